// The editor host's legacy window driven in-process: the legacy sample opens
// fitted, drawn and listed in the object tree, with the legacy editor's tool
// bars and an empty undo stack; a document the legacy reader refuses leaves
// an error.
#include "legacyeditorwindow.h"
#include "modalanswerer.h"
#include "mapview.h"

#include "legacy/editor/netedit.h"
#include "legacy/road/edge.h"
#include "legacy/road/node.h"
#include "legacy/scene/kavrelg.h"
#include "testregistry.h"

#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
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
            QCOMPARE(window.errorString().section(QStringLiteral(": "), 1, -1),
                     window.network()->errorString());
            QVERIFY(!window.network()->errorString().isEmpty());
        }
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
};

KAV_TEST(TestLegacyEditorHost)
#include "tst_legacyeditor.moc"
