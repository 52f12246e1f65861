// The editor host driven in-process: its window on the sample document, an
// edit made through the property editor, undo and redo, saving, the SUMO
// file set and bad input; what a user of a map editor expects of it: the
// document opens fitted, true to its aspect, with its reading's progress in
// the status bar, and the tool bars stay still.
#include "altkeys.h"
#include "boxwatcher.h"
#include "editorwindow.h"
#include "hostileprologs.h"
#include "mapview.h"
#include "propertytyping.h"

#include "geometry/geoutil.h"
#include "model/network.h"
#include "netedit.h"
#include "networkg.h"
#include "propertyeditor/objecteditortree.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "testregistry.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGraphicsItem>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QTimer>
#include <QMessageBox>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace Kavrela;
using namespace Kavrelga;

namespace {

QString samplePath()
{
    return QStringLiteral(KAV_SOURCE_DIR "/examples/four-arm-junction.xml");
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The property editor's row of the property, anywhere in the tree.
QTreeWidgetItem *propertyRow(QTreeWidgetItem *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->data(0, Qt::UserRole).toString() == name)
            return child;
    }
    return nullptr;
}

QTreeWidgetItem *propertyRow(QTreeWidget *tree, const QString &name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem *row = propertyRow(tree->topLevelItem(i), name))
            return row;
    }
    return nullptr;
}

// A grid of n x n junctions, spacing metres apart, joined by two-lane
// roads both ways, written to fileName; without projection its coordinates
// are plain metres.
bool writeGrid(const QString &fileName, int n, double spacing, bool projected)
{
    Network net;
    if (projected)
        net.setProjectionBasePoint(30.3158, 59.9391);
    QVector<Node *> nodes;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            auto *node = new Node(QPointF(column * spacing, row * spacing), &net);
            node->setType(Node::Junction);
            net.addItem(node, 0);
            nodes.append(node);
        }
    }
    const auto road = [&net](Node *from, Node *to) {
        auto *edge = new Edge(&net);
        edge->setStart(from);
        edge->setEnd(to);
        net.addItem(edge, 0);
        edge->setLanesCount(2);
    };
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            Node *node = nodes.at(row * n + column);
            if (column + 1 < n) {
                road(node, nodes.at(row * n + column + 1));
                road(nodes.at(row * n + column + 1), node);
            }
            if (row + 1 < n) {
                road(node, nodes.at((row + 1) * n + column));
                road(nodes.at((row + 1) * n + column), node);
            }
        }
    }
    return net.save(fileName, false, false);
}

// The network's extent on the screen, in viewport pixels.
QRectF onScreen(EditorWindow &window)
{
    return window.view()->mapFromScene(window.networkExtent()).boundingRect();
}

// Whether the whole network shows, and how much of the view it fills in its
// fuller direction.
bool fitsWhole(EditorWindow &window, double *fill)
{
    const QRectF shown = onScreen(window);
    const QRectF area = window.view()->viewport()->rect();
    *fill = std::max(shown.width() / area.width(), shown.height() / area.height());
    return area.adjusted(-1, -1, 1, 1).contains(shown);
}

} // namespace

class KavEditorHostTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowSetUp();
    void editUndoRedoSave();
    void sumoFiles();
    void badInput_data();
    void badInput();
    void failedOpenKeepsTheDocument();
    void unwritableTargets();
    void opensFitted_data();
    void opensFitted();
    void zoomsOutToTheWholeNetwork();
    void trueAspect_data();
    void trueAspect();
    void readingProgress();
    void startsInSight();
    void readingCancelled();
    void savedAndExportedSaySo();
    void titleMarksChanges();
    void startWithBrokenDocument();
    void outsideTextShownPlain();
    void undoButtonsStayStill();
    void altKeysStartTheirModes();
    void refusedValueShownInStatusBar_data();
    void refusedValueShownInStatusBar();

private:
    QTemporaryDir m_dir;
};

void KavEditorHostTest::init()
{
    QVERIFY(m_dir.isValid());
}

// The editor's parts find their places in the window; closing the window
// takes the view, the editor and the editor's widgets with it.
void KavEditorHostTest::windowSetUp()
{
    auto *window = new EditorWindow;
    QVERIFY(window->openDocument(samplePath()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    NetEdit *edit = window->editor();
    QCOMPARE(edit->view(), static_cast<QGraphicsView *>(window->view()));
    QCOMPARE(window->view()->parentWidget(), window->centralWidget());
    auto *treeDock = window->findChild<QDockWidget *>(QStringLiteral("objectsDock"));
    auto *propertiesDock = window->findChild<QDockWidget *>(QStringLiteral("propertiesDock"));
    QVERIFY(treeDock && propertiesDock);
    QCOMPARE(treeDock->widget(), static_cast<QWidget *>(edit->objectsTree()));
    QCOMPARE(propertiesDock->widget(), static_cast<QWidget *>(edit->objectEditor()));
    for (const char *bar : {"viewToolbar", "actionsToolbar", "editToolbar"})
        QVERIFY2(window->findChild<QToolBar *>(QLatin1String(bar)), bar);
    QVERIFY(window->findChild<QAction *>(QStringLiteral("actionUndo")));
    QVERIFY(window->findChild<QAction *>(QStringLiteral("actionRedo")));
    QCOMPARE(window->undoStack(), edit->createUndoStack());
    QVERIFY(edit->objectsTree()->topLevelItemCount() > 0);
    QVERIFY(!window->network()->isChanged());

    // The view shows the network, north up, and the editor's invokables work.
    QVERIFY(window->view()->transform().m22() < 0);
    const QRectF bounds = window->network()->boundingRect();
    QVERIFY(!bounds.isEmpty());
    QVERIFY(window->view()->mapToScene(window->view()->viewport()->rect())
                .boundingRect()
                .contains(bounds.center()));
    QVERIFY(QMetaObject::invokeMethod(window->view(), "setEnabledPath",
                                      Q_ARG(QPainterPath, QPainterPath())));

    QPointer<NetEdit> editPointer(edit);
    QPointer<QTreeWidget> tree(edit->objectsTree());
    QPointer<ObjectEditorTree> properties(edit->objectEditor());
    delete window;
    QVERIFY(editPointer.isNull());
    QVERIFY(tree.isNull());
    QVERIFY(properties.isNull());
}

// One edit through the property editor makes one undo step once the
// editor's 100 ms have passed; undone, the saved document is the sample
// byte for byte; redone, it carries the edit.
void KavEditorHostTest::editUndoRedoSave()
{
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    NetEdit *edit = window.editor();
    QUndoStack *undo = window.undoStack();
    QCOMPARE(undo->count(), 0);

    auto *node = qobject_cast<Node *>(window.network()->findObject(2));
    QVERIFY(node);
    QVERIFY(node->objectName().isEmpty());
    edit->selectObjectInTree(node);
    ObjectEditorTree *properties = edit->objectEditor();
    QCOMPARE(properties->objects(), QList<QObject *>{node});
    QTreeWidgetItem *row = propertyRow(properties, QStringLiteral("name"));
    QVERIFY(row);
    row->setData(1, Qt::DisplayRole, QStringLiteral("east end"));
    QCOMPARE(node->objectName(), QStringLiteral("east end"));
    QTRY_COMPARE(undo->count(), 1);
    QCOMPARE(undo->index(), 1);
    QVERIFY(window.network()->isChanged());

    const QString undone = m_dir.filePath(QStringLiteral("undone.xml"));
    window.findChild<QAction *>(QStringLiteral("actionUndo"))->trigger();
    QVERIFY(node->objectName().isEmpty());
    QVERIFY(!window.network()->isChanged());
    QVERIFY2(window.saveDocument(undone), qPrintable(window.errorString()));
    QCOMPARE(readAll(undone), readAll(samplePath()));
    QCOMPARE(window.documentFile(), undone);

    const QString redone = m_dir.filePath(QStringLiteral("redone.xml"));
    window.findChild<QAction *>(QStringLiteral("actionRedo"))->trigger();
    QCOMPARE(node->objectName(), QStringLiteral("east end"));
    QVERIFY(window.network()->isChanged());
    QVERIFY2(window.saveDocument(redone), qPrintable(window.errorString()));
    QVERIFY(!window.network()->isChanged());
    const QByteArray edited = readAll(redone);
    QVERIFY(edited != readAll(samplePath()));
    // Only the node's element differs.
    QByteArray expected = readAll(samplePath());
    expected.replace(QByteArray("<Node id=\"2\" "), QByteArray("<Node name=\"east end\" id=\"2\" "));
    QCOMPARE(edited, expected);

    // The edited document opens again with the edit.
    QVERIFY(window.openDocument(redone));
    QCOMPARE(undo->count(), 0);
    auto *reread = qobject_cast<Node *>(window.network()->findObject(2));
    QVERIFY(reread);
    QCOMPARE(reread->objectName(), QStringLiteral("east end"));
}

// The SUMO file set of the sample, written through the library.
void KavEditorHostTest::sumoFiles()
{
    EditorWindow window;
    QVERIFY(window.openDocument(samplePath()));
    const QString out = m_dir.filePath(QStringLiteral("sumo/out"));
    QVERIFY2(window.writeSumoFiles(out), qPrintable(window.errorString()));
    for (const char *name : {"fourarm.net.xml", "fourarm.rou.xml", "fourarm.sumocfg"}) {
        const QFileInfo file(QDir(out).filePath(QLatin1String(name)));
        QVERIFY2(file.isFile() && file.size() > 0, name);
    }
    // Writing does not touch the document.
    QVERIFY(!window.network()->isChanged());
}

void KavEditorHostTest::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("place"); // what stands at the name instead of a file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << QString() << QStringLiteral("there is no such file");
    QTest::newRow("directory") << QByteArray() << QStringLiteral("directory")
                               << QStringLiteral(": it is a directory");
    // A device gives its bytes once.
    QTest::newRow("link to a device") << QByteArray() << QStringLiteral("/dev/null")
                                      << QStringLiteral(": it is not a regular file");
    QTest::newRow("empty") << QByteArray("") << QString() << QStringLiteral("cannot open");
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<Project/>\n") << QString()
                                << QStringLiteral("its root element is <Project>, not <Network>");
    QTest::newRow("broken") << QByteArray("<Network version=\"0.11\"><Node id=\"1\" pos=\"0,0\">")
                            << QString() << QStringLiteral("cannot read");
    // A document type declaration is refused before the reader parses it.
    const auto hostile = KavTest::hostileDocuments("Network", "<Network version=\"0.11\">", "</Network>");
    for (const KavTest::HostileDocument &d : hostile)
        QTest::newRow(d.name) << d.bytes << QString()
                              << QStringLiteral(": Error xml row %1, column %2: a network document has "
                                                "no document type declaration (DTD)")
                                     .arg(d.line)
                                     .arg(d.column);
}

// A document that cannot be read is refused with a message, and the
// document shown stays.
void KavEditorHostTest::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, place);
    QFETCH(QString, message);
    const QString file = m_dir.filePath(QStringLiteral("bad.xml"));
    QFile::remove(file);
    QDir(m_dir.path()).rmdir(QStringLiteral("bad.xml"));
    if (!content.isNull())
        QVERIFY(writeFile(file, content));
    if (place == QLatin1String("directory"))
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("bad.xml")));
    else if (!place.isEmpty())
        QVERIFY(QFile::link(place, file));

    EditorWindow window;
    QVERIFY(window.openDocument(samplePath()));
    const int objects = window.network()->findChildren<NetObject *>().size();
    QVERIFY(!window.openDocument(file));
    QVERIFY2(window.errorString().contains(message), qPrintable(window.errorString()));
    QVERIFY(window.errorString().contains(file));
    QCOMPARE(window.network()->findChildren<NetObject *>().size(), objects);
    QCOMPARE(window.documentFile(), samplePath());
}

// A truncated copy of the sample, opened over the sample with an edit made:
// the error is shown, and the map, the tree, the document and its undo step
// are all still there.
void KavEditorHostTest::failedOpenKeepsTheDocument()
{
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *node = qobject_cast<Node *>(window.network()->findObject(2));
    QVERIFY(node);
    window.editor()->selectObjectInTree(node);
    QTreeWidgetItem *row = propertyRow(window.editor()->objectEditor(), QStringLiteral("name"));
    QVERIFY(row);
    row->setData(1, Qt::DisplayRole, QStringLiteral("east end"));
    QTRY_COMPARE(window.undoStack()->count(), 1);
    const QString before = m_dir.filePath(QStringLiteral("before.xml"));
    QVERIFY(window.saveDocument(before));
    const int treeRows = window.editor()->objectsTree()->topLevelItemCount();
    const int items = window.view()->scene()->items().size();

    QByteArray sample = readAll(samplePath());
    const QString truncated = m_dir.filePath(QStringLiteral("truncated.xml"));
    QVERIFY(writeFile(truncated, sample.left(sample.size() * 2 / 3)));
    QVERIFY(!window.openDocument(truncated));
    QVERIFY2(window.errorString().startsWith(QStringLiteral("cannot read ")),
             qPrintable(window.errorString()));
    QCOMPARE(window.documentFile(), before);
    QCOMPARE(window.undoStack()->count(), 1);
    QCOMPARE(window.editor()->objectsTree()->topLevelItemCount(), treeRows);
    QCOMPARE(window.view()->scene()->items().size(), items);
    QVERIFY(window.view()->isVisible());
    QCOMPARE(node->objectName(), QStringLiteral("east end"));
    const QString after = m_dir.filePath(QStringLiteral("after.xml"));
    QVERIFY(window.saveDocument(after));
    QCOMPARE(readAll(after), readAll(before));
    // And the undo step still works.
    window.findChild<QAction *>(QStringLiteral("actionUndo"))->trigger();
    QVERIFY(node->objectName().isEmpty());
}

void KavEditorHostTest::unwritableTargets()
{
    EditorWindow window;
    QVERIFY(window.openDocument(samplePath()));
    const QString plainFile = m_dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(plainFile, "x"));
    QVERIFY(!window.writeSumoFiles(plainFile));
    QVERIFY2(window.errorString().contains(QStringLiteral("not a directory")),
             qPrintable(window.errorString()));
    QVERIFY(!window.saveDocument(m_dir.filePath(QStringLiteral("no/such/dir/out.xml"))));
    QVERIFY2(window.errorString().contains(QStringLiteral("cannot save")),
             qPrintable(window.errorString()));
    QCOMPARE(readAll(plainFile), QByteArray("x"));
    QCOMPARE(window.documentFile(), samplePath());
}

void KavEditorHostTest::opensFitted_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("projected");
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("sample") << QString() << true << true;
    QTest::newRow("sample, opened before the window shows") << QString() << true << false;
    QTest::newRow("3 km grid without projection") << QStringLiteral("grid-metres.xml") << false
                                                  << true;
    QTest::newRow("grid with projection") << QStringLiteral("grid-degrees.xml") << true << true;
    // The sample saved after its junction went with its walking areas left
    // behind without items: such areas go when the document opens, and do
    // not widen the extent to the origin of the map.
    QTest::newRow("sample with walking areas without items")
        << QStringLiteral("sample-emptied-areas.xml") << true << true;
}

// The document opens with the whole network filling most of the view, also
// when it opens before the window shows (as the program opens the document
// of its command line).
void KavEditorHostTest::opensFitted()
{
    QFETCH(QString, document);
    QFETCH(bool, projected);
    QFETCH(bool, shownFirst);
    QString path = samplePath();
    const bool sample = document.isEmpty() || document.startsWith(QLatin1String("sample"));
    if (document.startsWith(QLatin1String("sample"))) {
        path = m_dir.filePath(document);
        QString text = QString::fromUtf8(readAll(samplePath()));
        const int areas = text.count(QStringLiteral("<WalkingArea "));
        QVERIFY(areas > 0);
        text.replace(QRegularExpression(QStringLiteral("\\s*<Item [^>]*/>")), QString());
        text.replace(QRegularExpression(QStringLiteral("(<WalkingArea [^>]*)>\\s*</WalkingArea>")),
                     QStringLiteral("\\1/>"));
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("<WalkingArea id=\"\\d+\"/>"))), areas);
        QVERIFY(writeFile(path, text.toUtf8()));
    } else if (!document.isEmpty()) {
        path = m_dir.filePath(document);
        QVERIFY(writeGrid(path, 7, 500, projected));
    }
    EditorWindow window;
    window.resize(1200, 800);
    if (!shownFirst)
        QVERIFY2(window.openDocument(path), qPrintable(window.errorString()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (shownFirst)
        QVERIFY2(window.openDocument(path), qPrintable(window.errorString()));
    QCOMPARE(window.view()->isGeographic(), projected);
    const QRectF extent = window.networkExtent();
    QVERIFY(!extent.isEmpty());
    // The roads reach to the network's extent: nothing else drawn at a
    // fixed size (zone circles) widens it.
    if (sample) {
        Kavrela::GeoUtil *geo = window.network()->geoUtil();
        const QRectF metres(geo->geoToXY(extent.topLeft()), geo->geoToXY(extent.bottomRight()));
        QVERIFY2(std::abs(metres.width()) < 320 && std::abs(metres.height()) < 320,
                 qPrintable(QStringLiteral("%1 x %2").arg(metres.width()).arg(metres.height())));
    }
    double fill = 0;
    QVERIFY2(fitsWhole(window, &fill), qPrintable(QStringLiteral("%1").arg(fill)));
    QVERIFY2(fill > 0.8, qPrintable(QStringLiteral("fills %1 of the view").arg(fill)));
    // Opening is no change of the document, also after the event loop ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.network()->isChanged());
}

// A network without projection wider than a city is seen whole, and the
// wheel zooms further out and back in about the pointer.
void KavEditorHostTest::zoomsOutToTheWholeNetwork()
{
    const QString path = m_dir.filePath(QStringLiteral("grid.xml"));
    QVERIFY(writeGrid(path, 7, 500, false));
    EditorWindow window;
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openDocument(path));
    MapView *view = window.view();
    const double fitted = view->level();
    const QPoint centre = view->viewport()->rect().center();
    const auto wheel = [&](int notches) {
        QWheelEvent event(centre, view->viewport()->mapToGlobal(centre), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    for (int i = 0; i < 3; ++i) {
        wheel(-1);
        double fill = 0;
        QVERIFY(fitsWhole(window, &fill));
    }
    QVERIFY(view->level() < fitted - 2.5);
    wheel(5);
    QVERIFY(view->level() > fitted + 1.5);
    double fill = 0;
    QVERIFY(!fitsWhole(window, &fill));
}

// At 60 degrees north a degree of longitude is half as long on the ground
// as one of latitude: 100 m east and 100 m north are as long on the screen,
// as they are in a document without projection, drawn in metres.
void KavEditorHostTest::trueAspect_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("sample") << QString();
    QTest::newRow("grid without projection") << QStringLiteral("grid-metres.xml");
}

void KavEditorHostTest::trueAspect()
{
    QFETCH(QString, document);
    QString path = samplePath();
    if (!document.isEmpty()) {
        path = m_dir.filePath(document);
        QVERIFY(writeGrid(path, 7, 500, false));
    }
    EditorWindow window;
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openDocument(path));
    Kavrela::GeoUtil *geo = window.network()->geoUtil();
    const bool projected = window.view()->isGeographic();
    QCOMPARE(projected, document.isEmpty());
    const auto screen = [&](const QPointF &metres) {
        return QPointF(window.view()->mapFromScene(projected ? geo->xyToGeo(metres) : metres));
    };
    const double east = QLineF(screen(QPointF(0, 0)), screen(QPointF(100, 0))).length();
    const double north = QLineF(screen(QPointF(0, 0)), screen(QPointF(0, 100))).length();
    QVERIFY2(std::abs(east / north - 1) < 0.02,
             qPrintable(QStringLiteral("%1 : %2").arg(east).arg(north)));
    // North is up.
    QVERIFY(screen(QPointF(0, 100)).y() < screen(QPointF(0, 0)).y());
}

// Reading a document shows its progress in the status bar, with a cancel
// button; afterwards both go away and the status bar says what opened.
void KavEditorHostTest::readingProgress()
{
    const QString path = m_dir.filePath(QStringLiteral("grid.xml"));
    QVERIFY(writeGrid(path, 16, 100, true));
    EditorWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList messages;
    connect(window.statusBar(), &QStatusBar::messageChanged,
            [&messages](const QString &text) { messages << text; });
    QList<int> values;
    bool shownWithCancel = false;
    connect(window.progressBar(), &QProgressBar::valueChanged, [&](int value) {
        values << value;
        shownWithCancel = shownWithCancel
                          || (window.progressBar()->isVisible() && window.cancelButton()->isVisible());
    });
    QVERIFY(window.openDocument(path));
    QVERIFY2(messages.contains(QStringLiteral("Reading grid.xml")), qPrintable(messages.join('|')));
    QVERIFY2(values.size() >= 2, qPrintable(QString::number(values.size())));
    QVERIFY(shownWithCancel);
    QVERIFY(std::is_sorted(values.begin(), values.end()) || values.size() > 2);
    QVERIFY(!window.progressBar()->isVisible());
    QVERIFY(!window.cancelButton()->isVisible());
    QVERIFY2(window.statusBar()->currentMessage().startsWith(QStringLiteral("Opened ")),
             qPrintable(window.statusBar()->currentMessage()));
}

// Started with a document, the host is up while it reads it: the reading's
// progress is in sight from the start. The map's place stays while the
// editor hides the view for the load: the docks keep their widths.
void KavEditorHostTest::startsInSight()
{
    const QString path = m_dir.filePath(QStringLiteral("grid.xml"));
    QVERIFY(writeGrid(path, 16, 100, true));
    EditorWindow window;
    auto *treeDock = window.findChild<QDockWidget *>(QStringLiteral("objectsDock"));
    QVERIFY(treeDock);
    int reports = 0;
    int inSight = 0;
    int widestDock = 0;
    // Each reading's progress is set to zero before its bar shows.
    connect(window.progressBar(), &QProgressBar::valueChanged, [&](int value) {
        if (value == 0)
            return;
        ++reports;
        if (window.isVisible() && window.progressBar()->isVisible())
            ++inSight;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        widestDock = qMax(widestDock, treeDock->width());
    });
    QVERIFY(window.showAndOpen(path));
    QVERIFY(reports > 0);
    QCOMPARE(inSight, reports);
    QVERIFY2(widestDock <= treeDock->width() + 2,
             qPrintable(QStringLiteral("%1 > %2").arg(widestDock).arg(treeDock->width())));
    QVERIFY(window.isVisible());
    QCOMPARE(window.documentFile(), QFileInfo(path).absoluteFilePath());
    QVERIFY(window.statusBar()->currentMessage().startsWith(QStringLiteral("Opened ")));
}

// The cancel button stops the reading: the document shown stays.
void KavEditorHostTest::readingCancelled()
{
    const QString path = m_dir.filePath(QStringLiteral("grid.xml"));
    QVERIFY(writeGrid(path, 16, 100, true));
    EditorWindow window;
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int objects = window.network()->findChildren<NetObject *>().size();
    // The click lands at the reading's first report, which takes the events
    // waiting, whatever the machine's speed.
    bool clicked = false;
    QTimer::singleShot(0, &window, [&window, &clicked] {
        clicked = window.cancelButton()->isVisible() && window.cancelButton()->isEnabled();
        QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    });
    QVERIFY(!window.openDocument(path));
    QVERIFY2(window.errorString().contains(QStringLiteral("cancelled")),
             qPrintable(window.errorString()));
    QVERIFY(clicked);
    QCOMPARE(window.documentFile(), samplePath());
    QCOMPARE(window.network()->findChildren<NetObject *>().size(), objects);
    QVERIFY(window.view()->isEnabled());
    QVERIFY(!window.progressBar()->isVisible());
}

// A save and an export say in the status bar that they finished, and where
// the files went.
void KavEditorHostTest::savedAndExportedSaySo()
{
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString saved = m_dir.filePath(QStringLiteral("saved.xml"));
    QVERIFY(window.saveDocument(saved));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(saved)));
    const QString exported = m_dir.filePath(QStringLiteral("export"));
    QVERIFY2(window.exportToSumo(exported), qPrintable(window.errorString()));
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Exported to SUMO into %1").arg(QDir::toNativeSeparators(exported)));
}

// The Undo and Redo buttons keep their names and their sizes; the step
// they would undo or redo shows in their tool tips and in the Edit menu.
void KavEditorHostTest::undoButtonsStayStill()
{
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *bar = window.findChild<QToolBar *>(QStringLiteral("editToolbar"));
    QVERIFY(bar);
    QAction *undo = window.findChild<QAction *>(QStringLiteral("actionUndo"));
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(undo));
    QVERIFY(button);
    const QList<QWidget *> buttons = bar->findChildren<QWidget *>();
    QMap<QWidget *, QRect> places;
    for (QWidget *w : buttons)
        places.insert(w, w->geometry());
    auto *node = qobject_cast<Node *>(window.network()->findObject(2));
    window.editor()->selectObjectInTree(node);
    QTreeWidgetItem *row = propertyRow(window.editor()->objectEditor(), QStringLiteral("name"));
    row->setData(1, Qt::DisplayRole, QStringLiteral("a long name for the east end of the road"));
    QTRY_COMPARE(window.undoStack()->count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(button->text(), QStringLiteral("Undo"));
    QVERIFY2(undo->toolTip().contains(window.undoStack()->undoText()), qPrintable(undo->toolTip()));
    QVERIFY(undo->text().contains(window.undoStack()->undoText()));
    for (QWidget *w : buttons)
        QCOMPARE(w->geometry(), places.value(w));
}

// The title marks unsaved changes: an edit, and no more once it is undone
// or saved.
void KavEditorHostTest::titleMarksChanges()
{
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("four-arm-junction.xml[*]")));
    QVERIFY(!window.isWindowModified());
    auto *node = qobject_cast<Node *>(window.network()->findObject(2));
    window.editor()->selectObjectInTree(node);
    QTreeWidgetItem *row = propertyRow(window.editor()->objectEditor(), QStringLiteral("name"));
    QVERIFY(row);
    row->setData(1, Qt::DisplayRole, QStringLiteral("east end"));
    QTRY_COMPARE(window.undoStack()->count(), 1);
    QVERIFY(window.isWindowModified());
    window.undoStack()->undo();
    QVERIFY(!window.isWindowModified());
    window.undoStack()->redo();
    QVERIFY(window.isWindowModified());
    const QString saved = m_dir.filePath(QStringLiteral("titled.xml"));
    QVERIFY(window.saveDocument(saved));
    QVERIFY(!window.isWindowModified());
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("titled.xml[*]")));
}

// A document that does not open at the start is reported in a message box
// when the window is attended, and only in errorString() otherwise.
void KavEditorHostTest::startWithBrokenDocument()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.xml"));
    for (const bool unattended : {false, true}) {
        EditorWindow window;
        window.setUnattended(unattended);
        QStringList boxes;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, &window, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
            }
        });
        answerer.start(20);
        QVERIFY(!window.showAndOpen(missing));
        QVERIFY(window.isVisible());
        QVERIFY(window.errorString().startsWith(QStringLiteral("cannot open ")));
        if (unattended)
            QVERIFY(boxes.isEmpty());
        else
            QCOMPARE(boxes, QStringList{QStringLiteral("Open network|") + window.errorString()});
    }
}

// What a document or a file name holds is shown as it is, never read as
// markup (an image element would make the box load the file it names): the
// box of a document that does not open at the start and through File >
// Open, and of a save that fails, show the message as plain text.
void KavEditorHostTest::outsideTextShownPlain()
{
    const QString unread = m_dir.filePath(QStringLiteral("never-read.png"));
    const QString markup = QStringLiteral("<img src=\"%1\">").arg(unread);
    const QString file = m_dir.filePath(QStringLiteral("markup.xml"));
    QVERIFY(writeFile(file, "<?xml version=\"1.0\"?>\n<Network version=\""
                                + markup.toHtmlEscaped().toUtf8() + "\"/>\n"));
    const auto shownPlain = [](const HostTest::SeenBox &box, const QString &title,
                               const QString &text) {
        return box.title == title && box.text == text && box.format == Qt::PlainText
               && box.labelsPlain;
    };
    {
        EditorWindow window;
        HostTest::BoxWatcher watcher;
        QVERIFY(!window.showAndOpen(file));
        QVERIFY2(window.errorString().contains(markup), qPrintable(window.errorString()));
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(shownPlain(watcher.seen.first(), QStringLiteral("Open network"), window.errorString()));
    }
    {
        EditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(samplePath()));
        window.show();
        HostTest::BoxWatcher watcher(file);
        window.findChild<QAction *>(QStringLiteral("actionOpen"))->trigger();
        QVERIFY2(window.errorString().contains(markup), qPrintable(window.errorString()));
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(shownPlain(watcher.seen.first(), QStringLiteral("Open network"), window.errorString()));
        QCOMPARE(window.documentFile(), samplePath());
    }
    {
        // A document in a folder whose name is markup, which goes before
        // the save.
        QDir dir(m_dir.path());
        const QString folderName = QStringLiteral("<u>folder");
        QVERIFY(dir.mkdir(folderName));
        const QString copy = dir.filePath(folderName + QStringLiteral("/copy.xml"));
        QVERIFY(QFile::copy(samplePath(), copy));
        EditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(copy));
        window.show();
        QVERIFY(QDir(dir.filePath(folderName)).removeRecursively());
        HostTest::BoxWatcher watcher;
        window.findChild<QAction *>(QStringLiteral("actionSave"))->trigger();
        QVERIFY2(window.errorString().startsWith(QStringLiteral("cannot save ") + copy),
                 qPrintable(window.errorString()));
        QCOMPARE(watcher.seen.size(), 1);
        QVERIFY(shownPlain(watcher.seen.first(), QStringLiteral("Save network"), window.errorString()));
    }
}

// Each mode that Alt and a letter start is started by its key in the
// window: no menu of the menu bar takes the key with its mnemonic.
void KavEditorHostTest::altKeysStartTheirModes()
{
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QList<QAction *> actions = HostTest::altKeyActions(&window);
    QCOMPARE(HostTest::objectNames(actions),
             QStringList({"addCompositeDetector", "addCrosswalk", "addDetector", "addEdge",
                          "addEdgeGroup", "addEmergencyDetector", "addJunction",
                          "addLanesConnection", "addNode", "addPolygon", "addPtStop", "addRoute",
                          "addTaz", "addWalkingArea"}));
    window.view()->setFocus();
    const QStringList failed = HostTest::notStartedByTheirKeys(window.view(), actions);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral(", "))));
    const QStringList clashes = HostTest::mnemonicClashes(window.menuBar(), actions);
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
}

// A value typed into the property editor that is refused, by the field or
// by the lane's setter, says why in the status bar, and the lane keeps its
// speed. Before, the reason went only to the error output and the cell
// snapped back without a word.
void KavEditorHostTest::refusedValueShownInStatusBar_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused by the lane")
        << "0" << "Lane::setMaxSpeed: 0 refused, no vehicle moves at a speed limit of 0 or below";
    QTest::newRow("refused by the field")
        << "1e20" << "ObjectEditorTree: property 'maxSpeed': 1e20 is refused, the field takes numbers from ";
}

void KavEditorHostTest::refusedValueShownInStatusBar()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    EditorWindow window;
    window.setUnattended(true);
    QVERIFY(window.openDocument(samplePath()));
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QList<Lane *> lanes = window.network()->findChildren<Lane *>();
    QVERIFY(!lanes.isEmpty());
    Lane *lane = lanes.first();
    const double speed = lane->maxSpeed();
    window.editor()->selectObjectInTree(lane);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(message)));
    QVERIFY(HostTest::typeNumber(window.editor()->objectEditor(), QStringLiteral("maxSpeed"),
                                 typed));
    QVERIFY2(window.statusBar()->currentMessage().startsWith(message),
             qPrintable(window.statusBar()->currentMessage()));
    QCOMPARE(lane->maxSpeed(), speed);
}

KAV_TEST(KavEditorHostTest)
#include "tst_kaveditor.moc"
