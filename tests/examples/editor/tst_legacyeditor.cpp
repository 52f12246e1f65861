// The editor host's legacy window driven in-process: the legacy sample opens
// fitted, drawn and listed in the object tree, with the legacy editor's tool
// bars and an empty undo stack; a document the legacy reader refuses leaves
// an error and the document shown as it was; the title marks unsaved
// changes; "Export to SUMO" writes a SUMO project.
#include "altkeys.h"
#include "boxwatcher.h"
#include "dialoganswer.h"
#include "hostileprologs.h"
#include "legacyeditorwindow.h"
#include "modalanswerer.h"
#include "propertytyping.h"
#include "mapview.h"

#include "legacy/editor/netedit.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/kavrelg.h"
#include "testregistry.h"

#include <QCryptographicHash>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtTest>

namespace {

QString samplePath()
{
    return QStringLiteral(KAV_SOURCE_DIR "/examples/legacy-junction.kvl");
}

// Pixels of the view drawn in the colour of a road's carriageway: a grey
// of the half-transparent black over the white background.
int roadPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 40 && qRed(c) < 170)
                ++n;
        }
    }
    return n;
}

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// What the window shows of its document: the objects, the tree's rows and
// the undo steps.
struct Shown
{
    int objects;
    int rows;
    int steps;
    QString file;
    bool operator==(const Shown &o) const
    {
        return objects == o.objects && rows == o.rows && steps == o.steps && file == o.file;
    }
};

Shown shown(LegacyEditorWindow &window)
{
    QTreeWidget *tree = window.editor()->objectsTree();
    int rows = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows += 1 + tree->topLevelItem(i)->childCount();
    return {window.network()->findChildren<NetObject *>().size(), rows,
            window.undoStack()->count(), window.documentFile()};
}

// The entry of a menu or of its submenus with the text, or null.
QAction *findEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (QMenu *sub = action->menu()) {
            if (QAction *found = findEntry(sub, text))
                return found;
        }
    }
    return nullptr;
}

} // namespace

class TestLegacyEditorHost : public QObject
{
    Q_OBJECT

private slots:
    void opensSample()
    {
        LegacyEditorWindow window;
        QVERIFY2(window.openDocument(samplePath()), qPrintable(window.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);

        // Drawn: the roads fill a good part of the view.
        const QImage shot = window.view()->viewport()->grab().toImage();
        const int pixels = roadPixels(shot);
        QVERIFY2(pixels > shot.width() * shot.height() / 100, qPrintable(QString::number(pixels)));

        // Listed: every top-level object under its class group.
        QTreeWidget *tree = window.editor()->objectsTree();
        QVERIFY(tree->topLevelItemCount() >= 5);
        int listed = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            listed += tree->topLevelItem(i)->childCount();
        int topLevel = 0;
        for (QObject *child : window.network()->children())
            topLevel += qobject_cast<NetObject *>(child) ? 1 : 0;
        QCOMPARE(listed, topLevel);
        QVERIFY(!window.network()->findChildren<Node *>().isEmpty());

        // The editor's tools are in the window; nothing to undo yet.
        QCOMPARE(window.findChildren<QToolBar *>().size(), 2);
        QCOMPARE(window.undoStack()->count(), 0);
        QVERIFY(!window.view()->isHidden());
    }

    void refusesOtherDocuments()
    {
        QTemporaryDir dir;
        const QString current = dir.filePath(QStringLiteral("current.xml"));
        QFile file(current);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<Network version=\"0.11\"/>\n");
        file.close();
        for (const QString &name : {current, dir.filePath(QStringLiteral("missing.kvl"))}) {
            LegacyEditorWindow window;
            QVERIFY(!window.openDocument(name));
            QVERIFY(window.errorString().startsWith(QStringLiteral("cannot open ")));
            // The legacy reader's message.
            Kavrel reader;
            QVERIFY(!reader.loadAside(name));
            QVERIFY(!reader.errorString().isEmpty());
            QCOMPARE(window.errorString().section(QStringLiteral(": "), 1, -1),
                     reader.errorString());
        }
    }

    // The window reads a document twice (aside, then into the scene): a
    // path that gives its bytes once (a device, a pipe, a link to one) is
    // refused before it is read, with the reason the current window gives,
    // and the document shown stays.
    void notRegularFileRefused_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("device") << false;
        QTest::newRow("link to a device") << true;
    }

    void notRegularFileRefused()
    {
        QFETCH(bool, link);
        QTemporaryDir dir;
        QString path = QStringLiteral("/dev/null");
        if (link) {
            const QString linked = dir.filePath(QStringLiteral("piped.kvl"));
            QVERIFY(QFile::link(path, linked));
            path = linked;
        }
        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY2(window.openDocument(samplePath()), qPrintable(window.errorString()));
        const int objects = window.network()->findChildren<NetObject *>().size();

        QVERIFY(!window.openDocument(path));
        QCOMPARE(window.errorString(),
                 QStringLiteral("cannot open %1: it is not a regular file").arg(path));
        QCOMPARE(window.network()->findChildren<NetObject *>().size(), objects);
        QCOMPARE(window.documentFile(), QFileInfo(samplePath()).absoluteFilePath());
    }

    // The legacy reader takes the elements of any root element as objects:
    // a document of another root is refused before it is read, through
    // File > Open as on the command line, with its root named. The
    // document shown stays as it was, and so does the foreign file.
    void foreignRootRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("root");
        QTest::newRow("foo") << QByteArray("<?xml version=\"1.0\"?>\n<foo/>\n")
                             << QStringLiteral("foo");
        QTest::newRow("html") << QByteArray("<html><body><Node id=\"1\"/></body></html>\n")
                              << QStringLiteral("html");
        QTest::newRow("network in lower case")
            << QByteArray("<?xml version=\"1.0\"?>\n<network version=\"0.9\"/>\n")
            << QStringLiteral("network");
    }

    void foreignRootRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, root);
        QTemporaryDir dir;
        const QString shownFile = dir.filePath(QStringLiteral("document.kvl"));
        QVERIFY(writeFile(shownFile, contents(samplePath())));
        const QString foreign = dir.filePath(QStringLiteral("foreign.kvl"));
        QVERIFY(writeFile(foreign, document));

        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY2(window.openDocument(shownFile), qPrintable(window.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.undoStack()->push(new QUndoCommand(QStringLiteral("an edit")));
        const Shown before = shown(window);
        const QString refusal =
            QStringLiteral("cannot open %1: its root element is <%2>, not <Network>").arg(foreign, root);

        HostTest::BoxWatcher watcher(foreign);
        window.findChild<QAction *>(QStringLiteral("actionOpen"))->trigger();
        QCOMPARE(window.errorString(), refusal);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen.first().title, QStringLiteral("Open network"));
        QCOMPARE(watcher.seen.first().text, refusal);
        QVERIFY(shown(window) == before);
        QVERIFY(window.isWindowModified());

        QVERIFY(window.save());
        QCOMPARE(contents(foreign), document);
        Kavrel again;
        QVERIFY2(again.loadAside(shownFile), qPrintable(again.errorString()));
        QCOMPARE(again.findChildren<NetObject *>().size(), before.objects);
    }

    // A second document that does not read, or whose reading is cancelled,
    // leaves the document shown as it was: its objects, tree, undo steps and
    // file, so that a save afterwards writes it, not the broken one.
    void failedOpenKeepsDocument_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("truncated") << contents(samplePath()).left(1500) << false;
        QTest::newRow("current generation")
            << QByteArray("<?xml version=\"1.0\"?>\n<Network version=\"0.11\"/>\n") << false;
        QTest::newRow("cancelled") << contents(samplePath()) << true;
    }

    void failedOpenKeepsDocument()
    {
        QFETCH(QByteArray, broken);
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("document.kvl"));
        QVERIFY(writeFile(document, contents(samplePath())));
        const QString other = dir.filePath(QStringLiteral("other.kvl"));
        QVERIFY(writeFile(other, broken));

        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY2(window.openDocument(document), qPrintable(window.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.undoStack()->push(new QUndoCommand(QStringLiteral("an edit")));
        const Shown before = shown(window);
        const QRectF extent = window.networkExtent();

        // The cancel click lands at the reading's first report, whatever the
        // machine's speed; the progress and the button show meanwhile.
        bool busyShown = false;
        if (cancel) {
            QTimer::singleShot(0, &window, [&window, &busyShown] {
                busyShown = window.progressBar()->isVisible() && window.cancelButton()->isVisible()
                            && window.cancelButton()->isEnabled() && !window.view()->isEnabled();
                QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
            });
        }
        QVERIFY(!window.openDocument(other));
        if (cancel) {
            QVERIFY(busyShown);
            QVERIFY2(window.errorString().contains(QStringLiteral("cancelled")),
                     qPrintable(window.errorString()));
        } else {
            QVERIFY2(window.errorString().startsWith(QStringLiteral("cannot open ")),
                     qPrintable(window.errorString()));
        }
        QVERIFY(shown(window) == before);
        QCOMPARE(window.networkExtent(), extent);
        QVERIFY(window.view()->isEnabled());
        QVERIFY(!window.progressBar()->isVisible());
        QVERIFY(window.isWindowModified());

        QVERIFY(window.save());
        Kavrel again;
        QVERIFY2(again.loadAside(document), qPrintable(again.errorString()));
        QCOMPARE(again.findChildren<NetObject *>().size(), before.objects);
        QVERIFY(contents(document).size() > broken.size() / 2);
    }

    // Opening a document goes through two phases: the reading aside, which
    // Cancel stops (the document shown stays), then the drawing of the map,
    // which replaces the document and cannot be cancelled. The status says
    // which one runs, Cancel is disabled while the map is drawn, and a click
    // on Cancel given after the reading's last report still cancels.
    void openingPhasesShown()
    {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("document.kvl"));
        QVERIFY(writeFile(document, contents(samplePath())));
        const QString other = dir.filePath(QStringLiteral("other.kvl"));
        QVERIFY(writeFile(other, contents(
                                     QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/t-junction.kvl"))));

        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(document));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        struct Seen
        {
            QString message;
            bool cancelShown;
            bool cancelEnabled;
        };
        QVector<Seen> seen;
        const QMetaObject::Connection watch = connect(
            window.statusBar(), &QStatusBar::messageChanged, &window, [&](const QString &message) {
                seen.append({message, window.cancelButton()->isVisible(),
                             window.cancelButton()->isEnabled()});
            });
        QVERIFY2(window.openDocument(other), qPrintable(window.errorString()));
        disconnect(watch);
        const auto find = [&seen](const QString &message) {
            for (const Seen &s : seen) {
                if (s.message == message)
                    return s;
            }
            return Seen{QString(), false, false};
        };
        const Seen reading = find(QStringLiteral("Reading other.kvl"));
        QVERIFY(reading.cancelShown && reading.cancelEnabled);
        const Seen drawing = find(QStringLiteral("Opening other.kvl: drawing the map"));
        QVERIFY2(drawing.cancelShown && !drawing.cancelEnabled,
                 qPrintable(QStringLiteral("drawing shown %1 enabled %2 (%3 messages)")
                                .arg(drawing.cancelShown)
                                .arg(drawing.cancelEnabled)
                                .arg(seen.size())));

        // The click comes after the reading's first report has handled its
        // events: posted from an event handled there, it waits for the next
        // round of events, which the reading of a document this short does
        // not give.
        const QString empty = dir.filePath(QStringLiteral("empty.kvl"));
        QVERIFY(writeFile(empty, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<Network version=\"0.9\"/>\n")));
        QObject relay;
        bool clickPosted = false;
        const QMetaObject::Connection first = connect(
            window.statusBar(), &QStatusBar::messageChanged, &window, [&](const QString &message) {
                if (clickPosted || message != QStringLiteral("Reading empty.kvl"))
                    return;
                clickPosted = true;
                QTimer::singleShot(0, &relay, [&window] {
                    QPushButton *cancel = window.cancelButton();
                    const QPoint centre = cancel->rect().center();
                    QCoreApplication::postEvent(
                        cancel, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                cancel->mapToGlobal(centre), Qt::LeftButton,
                                                Qt::LeftButton, Qt::NoModifier));
                    QCoreApplication::postEvent(
                        cancel, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                cancel->mapToGlobal(centre), Qt::LeftButton,
                                                Qt::NoButton, Qt::NoModifier));
                });
            });
        QVERIFY(!window.openDocument(empty));
        disconnect(first);
        QVERIFY(clickPosted);
        QVERIFY2(window.errorString().contains(QStringLiteral("cancelled")),
                 qPrintable(window.errorString()));
        QCOMPARE(window.documentFile(), other);
    }

    // File > Open of a good document replaces the one shown, and the status
    // bar says so.
    void opensAnother()
    {
        LegacyEditorWindow window;
        QVERIFY(window.openDocument(samplePath()));
        const QString other = QStringLiteral(KAV_SOURCE_DIR "/tests/fixtures/legacy/t-junction.kvl");
        window.undoStack()->push(new QUndoCommand(QStringLiteral("an edit")));
        QVERIFY2(window.openDocument(other), qPrintable(window.errorString()));
        QCOMPARE(window.documentFile(), other);
        QCOMPARE(window.undoStack()->count(), 0);
        QVERIFY(!window.isWindowModified());
        Kavrel reference;
        QVERIFY(reference.loadAside(other));
        QCOMPARE(window.network()->findChildren<NetObject *>().size(),
                 reference.findChildren<NetObject *>().size());
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Opened %1").arg(QDir::toNativeSeparators(other)));
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("t-junction.kvl[*]")));
    }

    // The title marks unsaved changes: an undo step, and no more once it is
    // undone or saved.
    void titleMarksChanges()
    {
        QTemporaryDir dir;
        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(samplePath()));
        QVERIFY(!window.isWindowModified());
        QVERIFY(window.windowTitle().contains(QStringLiteral("legacy-junction.kvl[*]")));
        window.undoStack()->push(new QUndoCommand(QStringLiteral("an edit")));
        QVERIFY(window.isWindowModified());
        window.undoStack()->undo();
        QVERIFY(!window.isWindowModified());
        window.undoStack()->redo();
        QVERIFY(window.isWindowModified());
        const QString copy = dir.filePath(QStringLiteral("copy.kvl"));
        QVERIFY(window.saveDocument(copy));
        QVERIFY(!window.isWindowModified());
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("copy.kvl[*]")));
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(copy)));
    }

    // An edit that no undo step records (Duplicate junction) leaves the
    // document unsaved until a save: undoing or redoing the step before it
    // keeps the title's mark, Quit asks before the copies go, and the save
    // keeps them.
    void editWithoutUndoStepStaysUnsaved()
    {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("document.kvl"));
        QVERIFY(writeFile(document, contents(samplePath())));
        LegacyEditorWindow window;
        QVERIFY2(window.openDocument(document), qPrintable(window.errorString()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Kavrelg *net = window.network();
        const int nodes = net->findChildren<Node *>().size();

        // Add node: the tool, a click in a corner of the map, the tool off.
        QAction *addNode = window.findChild<QAction *>(QStringLiteral("addNode"));
        QVERIFY(addNode);
        addNode->trigger();
        QWidget *viewport = window.view()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        addNode->trigger();
        QCOMPARE(net->findChildren<Node *>().size(), nodes + 1);
        QCOMPARE(window.undoStack()->count(), 1);
        QVERIFY(window.isWindowModified());

        // Duplicate junction on Centre, chosen in the object tree, from the
        // map's context menu: the copy and a far end for each of its arms.
        QTreeWidget *tree = window.editor()->objectsTree();
        const QList<QTreeWidgetItem *> entries =
            tree->findItems(QStringLiteral("Centre (id=-1)"), Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!entries.isEmpty());
        tree->clearSelection();
        entries.first()->setSelected(true);
        Node *centre = qobject_cast<Node *>(net->findObject(-1));
        QVERIFY(centre && net->object2item(centre)->isSelected());
        int chosen = 0;
        PopupAnswer answer([&chosen](QMenu *popup) {
            if (QAction *duplicate = findEntry(popup, QStringLiteral("Duplicate junction"))) {
                duplicate->trigger();
                ++chosen;
            }
        });
        const QPoint pos = window.view()->mapFromScene(net->object2item(centre)->scenePos());
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        QCOMPARE(chosen, 1);
        const int duplicated = net->findChildren<Node *>().size();
        QCOMPARE(duplicated, nodes + 1 + 5);
        QCOMPARE(window.undoStack()->count(), 1);

        // Edit > Undo takes the added node away and leaves the copies.
        QAction *undo = window.findChild<QAction *>(QStringLiteral("actionUndo"));
        QAction *redo = window.findChild<QAction *>(QStringLiteral("actionRedo"));
        QVERIFY(undo && redo);
        for (QAction *step : {undo, redo, undo}) {
            step->trigger();
            QVERIFY2(window.isWindowModified(), qPrintable(step->objectName()));
        }
        QCOMPARE(net->findChildren<Node *>().size(), duplicated - 1);
        {
            ModalTest::ModalAnswerer answerer("LegacyEditorWindow", QMessageBox::Cancel);
            window.findChild<QAction *>(QStringLiteral("actionQuit"))->trigger();
            QVERIFY(window.isVisible());
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.first().title, QStringLiteral("Unsaved changes"));
        }
        QVERIFY(window.save());
        QVERIFY(!window.isWindowModified());
        Kavrel again;
        QVERIFY2(again.loadAside(document), qPrintable(again.errorString()));
        QCOMPARE(again.findChildren<Node *>().size(), duplicated - 1);
    }

    // A document that does not open at the start is reported in a message
    // box when the window is attended, and only in errorString() otherwise.
    void startWithBrokenDocument()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing.kvl"));
        for (const bool unattended : {false, true}) {
            LegacyEditorWindow window;
            window.setUnattended(unattended);
            ModalTest::ModalAnswerer answerer("LegacyEditorWindow", QMessageBox::Ok);
            QVERIFY(!window.showAndOpen(missing));
            QVERIFY(window.isVisible());
            QVERIFY(window.errorString().startsWith(QStringLiteral("cannot open ")));
            if (unattended) {
                QVERIFY(answerer.seen.isEmpty());
            } else {
                QCOMPARE(answerer.seen.size(), 1);
                QCOMPARE(answerer.seen.first().title, QStringLiteral("Open network"));
                QCOMPARE(answerer.seen.first().text, window.errorString());
            }
        }
    }

    // File > Export to SUMO opens the legacy export dialog, whose run
    // writes the SUMO project into the directory given; the status bar says
    // where. A directory that cannot be made is an error.
    void exportsToSumo()
    {
        ModalTest::SettingsSandbox settings;
        QTemporaryDir dir;
        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(samplePath()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.findChild<QAction *>(QStringLiteral("actionExportSumo")));
        const QString out = dir.filePath(QStringLiteral("export"));
        QVERIFY2(window.exportToSumo(out), qPrintable(window.errorString()));
        QCOMPARE(QDir(out).entryList({QStringLiteral("*.sumocfg")}, QDir::Files).size(), 1);
        QVERIFY(!QDir(out).entryList({QStringLiteral("*.net.xml")}, QDir::Files).isEmpty());
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Exported to SUMO into %1").arg(QDir::toNativeSeparators(out)));
        // The document's path names the dialog's settings entry.
        QSettings store;
        QCOMPARE(store.beginReadArray(QStringLiteral("SUMOExport2")), 1);
        store.setArrayIndex(0);
        QCOMPARE(store.value(QStringLiteral("hash")).toByteArray(),
                 QCryptographicHash::hash(samplePath().toUtf8(), QCryptographicHash::Md5));
        store.endArray();

        QVERIFY(writeFile(dir.filePath(QStringLiteral("a-file")), "x"));
        QVERIFY(!window.exportToSumo(dir.filePath(QStringLiteral("a-file/export"))));
        QVERIFY(!window.errorString().isEmpty());
    }

    // An edge deleted in the editor that the sample's demand matrix names,
    // or whose lane its pedestrian matrix names, leaves the export with
    // "Use demand matrix" and "Use pedestrian matrix" working: the pairs of
    // the edge or lane are left out and named in a warning, the rest is
    // exported and the dialog closes. Undo brings the edge back and its
    // pairs with it. Before, the export failed with "Selected matrix has
    // invalid edge names" and the dialog stayed open.
    void exportAfterMatrixEdgeDeleted_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<QStringList>("warnings");
        const QString demand = QStringLiteral(
            "These pairs of the demand matrix name an edge that is no longer in the network; "
            "their flows were left out: ");
        QTest::newRow("East arm")
            << "East arm"
            << QStringList{demand + "West arm -> missing edge -27, missing edge -27 -> West arm, "
                                    "missing edge -27 -> South arm"};
        QTest::newRow("North arm")
            << "North arm"
            << QStringList{demand + "West arm -> missing edge -48, missing edge -48 -> South arm, "
                                    "South arm -> missing edge -48",
                           "These pairs of the pedestrian matrix name a lane that is no longer in "
                           "the network; their trips were left out: missing lane -49 -> lane -66 "
                           "of South arm, lane -66 of South arm -> missing lane -49"};
    }
    void exportAfterMatrixEdgeDeleted()
    {
        QFETCH(QString, edge);
        QFETCH(QStringList, warnings);
        ModalTest::SettingsSandbox settings;
        QTemporaryDir dir;
        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(samplePath()));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // A first export leaves the document's settings; both matrices are
        // chosen in them, as the user ticks them in the dialog.
        QVERIFY2(window.exportToSumo(dir.filePath(QStringLiteral("first"))),
                 qPrintable(window.errorString()));
        {
            QSettings store;
            QCOMPARE(store.beginReadArray(QStringLiteral("SUMOExport2")), 1);
            store.endArray();
            store.beginWriteArray(QStringLiteral("SUMOExport2"), 1);
            store.setArrayIndex(0);
            store.setValue(QStringLiteral("use_od_matrix"), 1);
            store.setValue(QStringLiteral("od_matrix_name"), QStringLiteral("Morning peak"));
            store.setValue(QStringLiteral("use_od_ped_matrix"), 1);
            store.setValue(QStringLiteral("ped_matrix_name"), QStringLiteral("Crossings"));
            store.endArray();
        }
        const auto leftOutWarnings = [&window, &dir](const QString &name) {
            QStringList found;
            QSignalSpy spy(window.editor(), &NetEdit::logMessage);
            if (!window.exportToSumo(dir.filePath(name)))
                return QStringList{QStringLiteral("failed: ") + window.errorString()};
            for (const QList<QVariant> &message : qAsConst(spy)) {
                const QString text = message.at(0).toString();
                if (text.contains(QStringLiteral("left out")))
                    found << text;
            }
            return found;
        };
        QCOMPARE(leftOutWarnings(QStringLiteral("whole")), QStringList());

        NetObject *arm = nullptr;
        for (Edge *candidate : window.network()->findChildren<Edge *>()) {
            if (candidate->objectName() == edge)
                arm = candidate;
        }
        QVERIFY(arm);
        const int id = arm->id();
        window.editor()->selectObjectInTree(arm);
        window.view()->setFocus();
        QTest::keyClick(window.view()->viewport(), Qt::Key_Delete);
        QTRY_VERIFY(!window.network()->findObject(id));
        QCOMPARE(leftOutWarnings(QStringLiteral("deleted")), warnings);

        window.undoStack()->undo();
        QVERIFY(window.network()->findObject(id));
        QCOMPARE(leftOutWarnings(QStringLiteral("undone")), QStringList());
    }

    // Closing asks before unsaved edits go; a save writes a document that
    // opens again, and a failed one says why.
    void savesAndAsksBeforeLosingEdits()
    {
        QTemporaryDir dir;
        LegacyEditorWindow window;
        QVERIFY2(window.openDocument(samplePath()), qPrintable(window.errorString()));
        {
            ModalTest::ModalAnswerer answerer("LegacyEditorWindow", QMessageBox::Cancel);
            QVERIFY(window.close());
            QVERIFY(answerer.seen.isEmpty());
        }
        window.undoStack()->push(new QUndoCommand(QStringLiteral("an edit")));
        {
            ModalTest::ModalAnswerer answerer("LegacyEditorWindow", QMessageBox::Cancel);
            QVERIFY(!window.close());
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.first().title, QStringLiteral("Unsaved changes"));
        }
        QVERIFY(!window.saveDocument(dir.path()));
        QVERIFY(window.errorString().startsWith(QStringLiteral("cannot save ")));
        QVERIFY(!window.undoStack()->isClean());

        const QString copy = dir.filePath(QStringLiteral("copy.kvl"));
        QVERIFY2(window.saveDocument(copy), qPrintable(window.errorString()));
        QVERIFY(window.undoStack()->isClean());
        QCOMPARE(window.documentFile(), QFileInfo(copy).absoluteFilePath());
        LegacyEditorWindow again;
        QVERIFY2(again.openDocument(copy), qPrintable(again.errorString()));
        QCOMPARE(again.network()->findChildren<Node *>().size(),
                 window.network()->findChildren<Node *>().size());
        QCOMPARE(again.network()->findChildren<Edge *>().size(),
                 window.network()->findChildren<Edge *>().size());
        {
            ModalTest::ModalAnswerer answerer("LegacyEditorWindow", QMessageBox::Cancel);
            QVERIFY(window.close());
            QVERIFY(answerer.seen.isEmpty());
        }
    }

    // What a document or a file name holds is shown as it is, never read as
    // markup (an image element would make the box load the file it names):
    // the box of a document that does not open at the start and through
    // File > Open, and of a save that fails, show the message as plain
    // text. A document type declaration is refused before it is parsed.
    void outsideTextShownPlain()
    {
        QTemporaryDir dir;
        const QString unread = dir.filePath(QStringLiteral("never-read.png"));
        const QString markup = QStringLiteral("<img src=\"%1\">").arg(unread);
        const QString file = dir.filePath(QStringLiteral("markup.kvl"));
        QVERIFY(writeFile(file, "<?xml version=\"1.0\"?>\n<Network version=\""
                                    + markup.toHtmlEscaped().toUtf8() + "\"/>\n"));
        const auto shownPlain = [](const HostTest::SeenBox &box, const QString &title,
                                   const QString &text) {
            return box.title == title && box.text == text && box.format == Qt::PlainText
                   && box.labelsPlain;
        };
        {
            LegacyEditorWindow window;
            HostTest::BoxWatcher watcher;
            QVERIFY(!window.showAndOpen(file));
            QVERIFY2(window.errorString().contains(markup), qPrintable(window.errorString()));
            QCOMPARE(watcher.seen.size(), 1);
            QVERIFY(shownPlain(watcher.seen.first(), QStringLiteral("Open network"),
                               window.errorString()));
        }
        {
            LegacyEditorWindow window;
            window.setUnattended(true);
            QVERIFY(window.openDocument(samplePath()));
            window.show();
            HostTest::BoxWatcher watcher(file);
            window.findChild<QAction *>(QStringLiteral("actionOpen"))->trigger();
            QVERIFY2(window.errorString().contains(markup), qPrintable(window.errorString()));
            QCOMPARE(watcher.seen.size(), 1);
            QVERIFY(shownPlain(watcher.seen.first(), QStringLiteral("Open network"),
                               window.errorString()));
            QCOMPARE(window.documentFile(), QFileInfo(samplePath()).absoluteFilePath());
        }
        {
            // A document in a folder whose name is markup, which goes
            // before the save.
            QDir top(dir.path());
            const QString folderName = QStringLiteral("<u>folder");
            QVERIFY(top.mkdir(folderName));
            const QString copy = top.filePath(folderName + QStringLiteral("/copy.kvl"));
            QVERIFY(QFile::copy(samplePath(), copy));
            LegacyEditorWindow window;
            window.setUnattended(true);
            QVERIFY(window.openDocument(copy));
            window.show();
            QVERIFY(QDir(top.filePath(folderName)).removeRecursively());
            HostTest::BoxWatcher watcher;
            QVERIFY(!window.save());
            QVERIFY2(window.errorString().startsWith(QStringLiteral("cannot save ") + copy),
                     qPrintable(window.errorString()));
            QCOMPARE(watcher.seen.size(), 1);
            QVERIFY(shownPlain(watcher.seen.first(), QStringLiteral("Save network"),
                               window.errorString()));
        }
        {
            const auto hostile =
                KavTest::hostileDocuments("Network", "<Network version=\"0.9\">", "</Network>");
            LegacyEditorWindow window;
            window.setUnattended(true);
            for (const KavTest::HostileDocument &d : hostile) {
                QVERIFY(writeFile(file, d.bytes));
                QVERIFY(!window.openDocument(file));
                QVERIFY2(window.errorString().endsWith(
                             QStringLiteral(": Error xml row %1, column %2: a network document has "
                                            "no document type declaration (DTD)")
                                 .arg(d.line)
                                 .arg(d.column)),
                         qPrintable(QString::fromLatin1(d.name) + QLatin1Char(' ')
                                    + window.errorString()));
            }
        }
    }

    // Each mode that Alt and a letter start is started by its key in the
    // window: no menu of the menu bar takes the key with its mnemonic.
    void altKeysStartTheirModes()
    {
        LegacyEditorWindow window;
        window.setUnattended(true);
        QVERIFY(window.openDocument(samplePath()));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QList<QAction *> actions = HostTest::altKeyActions(&window);
        QCOMPARE(HostTest::objectNames(actions),
                 QStringList({"addCrosswalk", "addDetector", "addEdge", "addJunction",
                              "addLanesConnection", "addNode", "addPolygon", "addPtStop",
                              "addRoute", "addWalkingArea"}));
        window.view()->setFocus();
        const QStringList failed = HostTest::notStartedByTheirKeys(window.view(), actions);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral(", "))));
        const QStringList clashes = HostTest::mnemonicClashes(window.menuBar(), actions);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    }

    // A value typed into the property editor that is refused, by the field
    // or by the lane's setter, says why in the status bar, and the lane
    // keeps its speed. Before, the reason went only to the error output and
    // the cell snapped back without a word.
    void refusedValueShownInStatusBar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused by the lane")
            << "0"
            << "Lane::setMaxSpeed: 0 refused, no vehicle moves at a speed limit of 0 or below";
        QTest::newRow("refused by the field")
            << "1e20"
            << "ObjectEditorTree: property 'maxSpeed': 1e20 is refused, the field takes numbers "
               "from ";
    }
    void refusedValueShownInStatusBar()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        LegacyEditorWindow window;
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
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(message)));
        QVERIFY(HostTest::typeNumber(window.editor()->objectEditor(),
                                     QStringLiteral("maxSpeed"), typed));
        QVERIFY2(window.statusBar()->currentMessage().startsWith(message),
                 qPrintable(window.statusBar()->currentMessage()));
        QCOMPARE(lane->maxSpeed(), speed);
    }
};

KAV_TEST(TestLegacyEditorHost)
#include "tst_legacyeditor.moc"
