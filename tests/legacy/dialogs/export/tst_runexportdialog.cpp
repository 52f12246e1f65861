// The legacy editor opens the export dialog: on the view, with the caller's
// key, directory and traffic-light id, the part of the scene the view shows,
// and the dialog's messages passed on as its own.
#include "testregistry.h"

#include "exportfixture.h"
#include "testhostview.h"

#include "legacy/editor/netedit.h"

#include <QLabel>
#include <QPointer>

using namespace LegacyExportTest;

class TestLegacyRunExportDialog : public QObject
{
    Q_OBJECT
private slots:
    void opensTheDialog()
    {
        SettingsSandbox sandbox;
        SumoRoot root;
        LegacyNet net;
        auto *view = new TestHostView(&net.scene);
        view->resize(400, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        auto *edit = new NetEdit(net.net.get(), view);
        QList<QPair<QString, QtMsgType>> messages;
        connect(edit, &NetEdit::logMessage, this,
                [&messages](const QString &text, QtMsgType type) { messages.append({text, type}); });

        QPointer<SUMOExportDlg> seen;
        QWidget *parent = nullptr;
        QRectF viewRect;
        QRectF shown;
        bool dirRowShown = true;
        bool listRowShown = true;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<SUMOExportDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            seen = dialog;
            parent = dialog->parentWidget();
            viewRect = dialog->viewRect;
            shown = view->mapToScene(view->viewport()->rect()).boundingRect();
            dirRowShown = !dialog->findChild<QLineEdit *>(QStringLiteral("tlConfigDir"))->isHidden();
            listRowShown = !dialog->findChild<QLineEdit *>(QStringLiteral("tlList"))->isHidden();
            emit dialog->logMessage(QStringLiteral("passed on"), QtWarningMsg);
            dialog->reject();
        });
        poll.start(20);
        edit->runExportDialog(QStringLiteral("net.xml"), QStringLiteral("/conf"), 7);

        QVERIFY(!seen); // destroyed when the call returns
        QCOMPARE(parent, static_cast<QWidget *>(view));
        QVERIFY(!viewRect.isNull());
        QCOMPARE(viewRect, shown);
        QVERIFY(!dirRowShown);
        QVERIFY(!listRowShown);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first, QStringLiteral("passed on"));
        QCOMPARE(messages.first().second, QtWarningMsg);
        // Cancelled: nothing remembered.
        QVERIFY(storedEntries().isEmpty());
        delete view; // and the editor with it
    }
};

KAV_TEST(TestLegacyRunExportDialog)
#include "tst_runexportdialog.moc"
