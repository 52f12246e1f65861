// The editor host driven in-process: its window on the sample document, an
// edit made through the property editor, undo and redo, saving, the SUMO
// file set and bad input.
#include "editorwindow.h"
#include "mapview.h"

#include "model/network.h"
#include "netedit.h"
#include "networkg.h"
#include "propertyeditor/objecteditortree.h"
#include "road/node.h"
#include "testregistry.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QGraphicsItem>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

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
    void unwritableTargets();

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
    QCOMPARE(window->centralWidget(), static_cast<QWidget *>(window->view()));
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
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("there is no such file");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("cannot open");
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<Project/>\n")
                                << QStringLiteral("its root element is <Project>, not <Network>");
    QTest::newRow("broken") << QByteArray("<Network version=\"0.11\"><Node id=\"1\" pos=\"0,0\">")
                            << QStringLiteral("cannot read");
}

// A document that cannot be read is refused with a message; a file that is
// no network document leaves the document shown untouched.
void KavEditorHostTest::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString file = m_dir.filePath(QStringLiteral("bad.xml"));
    QFile::remove(file);
    if (!content.isNull())
        QVERIFY(writeFile(file, content));

    EditorWindow window;
    QVERIFY(window.openDocument(samplePath()));
    const int objects = window.network()->findChildren<NetObject *>().size();
    QVERIFY(!window.openDocument(file));
    QVERIFY2(window.errorString().contains(message), qPrintable(window.errorString()));
    QVERIFY(window.errorString().contains(file));
    if (!message.startsWith(QLatin1String("cannot read"))) {
        // Refused before loading: the sample stays.
        QCOMPARE(window.network()->findChildren<NetObject *>().size(), objects);
        QCOMPARE(window.documentFile(), samplePath());
    } else {
        QVERIFY(window.documentFile().isEmpty());
    }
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

KAV_TEST(KavEditorHostTest)
#include "tst_kaveditor.moc"
