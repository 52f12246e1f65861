// Network downloads from the database exchange server and the warden web
// server, and uploads to both, against the test HTTP server.
#include "exchangefixture.h"
#include "netcommands.h"
#include "testhttpserver.h"

#include "hostileprologs.h"
#include "testregistry.h"

#include <QPainterPath>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QUndoStack>
#include <QUrlQuery>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;
using Exchange::DialogAnswerer;
using Exchange::Editor;

namespace {

// A network document with one node of this name.
QByteArray networkWith(const QString &name, const QPointF &pos, int id = 5001)
{
    // A second editor serves only to write the document; the returned bytes do not depend on it.
    // The default id 5001 is far from the ids that addNode() gives in these tests, which start at
    // -1.
    Editor other;
    auto *node = new Node(pos, other.net);
    node->setObjectName(name);
    other.net->addItem(node, id);
    return other.document();
}

// A default-constructed QSettings takes its place from the organisation and application names and
// the path set in initTestCase(). The codec must be the same here and in setting(), otherwise
// characters outside ASCII could come back changed.
void setSetting(const QString &key, const QString &value)
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
}

// A missing key and an empty value both give an empty string, so tests that expect no stored
// address simply compare with an empty one.
QString setting(const QString &key)
{
    QSettings settings;
    settings.setIniCodec("UTF-8");
    return settings.value(key).toString();
}

// Painter paths are compared element by element, so the expected areas have to be built in the
// same way as the editor's.
QPainterPath rectPath(const QRectF &r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

// Sorting makes the comparison independent of the order of the children, so expected lists must be
// written in sorted order. Duplicates are kept and show up as an extra entry.
QStringList nodeNames(Network *net)
{
    QStringList names;
    for (Node *n : net->findChildren<Node *>(QString(), Qt::FindDirectChildrenOnly))
        names << n->objectName();
    names.sort();
    return names;
}

} // namespace

// The tests start a local server with a prepared reply, store its address in the settings or type
// it into a dialog, and call the editor. The results are checked right after the call without
// waiting, so the transfers must be finished when the editor's methods return. DialogAnswerer gets
// its answers beforehand, because a modal dialog blocks the call that opens it.
class TransfersTest : public QObject
{
    Q_OBJECT

private:
    // The directory is removed together with this object. As a member it lasts for all tests of
    // the class, which keep their settings in it.
    QTemporaryDir m_settingsDir;

private slots:
    // This runs once before the other slots. The names and paths must be set before the first
    // QSettings object is made, so that the tests read and write in the temporary directory and
    // not in the settings of the user.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("KavrelaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("exchange"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // An address stored by an earlier row would change the course of later ones: qrxAddress(), for
    // example, expects the question that comes only while no address is stored.
    void init() { QSettings().clear(); }
    void cleanupTestCase() { QSettings().clear(); }

    // --- downloads -----------------------------------------------------------

    void areaRequest_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<QByteArray>("path");

        const QRectF area(QPointF(30.1, 59.9), QPointF(30.2, 60.0));
        // The base path may be missing and may end with a slash or not. The request must have
        // exactly one slash before dbget in all these cases, so /api and /api/ both lead to
        // /api/dbget.
        QTest::newRow("no base path") << QString() << area << QByteArray("/dbget");
        QTest::newRow("base path /") << QStringLiteral("/") << area << QByteArray("/dbget");
        QTest::newRow("base path /api/") << QStringLiteral("/api/") << area << QByteArray("/api/dbget");
        QTest::newRow("base path /api") << QStringLiteral("/api") << area << QByteArray("/api/dbget");
        // The corners are swapped, which gives a width and a height below zero. The expected query
        // is the same as in the other rows, so the smaller value of each axis must be sent as the
        // minimum.
        QTest::newRow("area of negative size")
            << QString() << QRectF(QPointF(30.2, 60.0), QPointF(30.1, 59.9)) << QByteArray("/dbget");
    }

    void areaRequest()
    {
        QFETCH(QString, basePath);
        QFETCH(QRectF, area);
        QFETCH(QByteArray, path);

        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(networkWith("n", QPointF(1, 2))));
        setSetting(QStringLiteral("QRX/url"), server.url(basePath).toString());
        Editor e;
        e.edit->downloadNetworkForArea(area, false);
        QCOMPARE(server.requests.size(), 1);
        const QUrl target(QString::fromLatin1(server.requests.at(0).target));
        QCOMPARE(target.path().toLatin1(), path);
        const QUrlQuery query(target);
        // The pairs are compared as an ordered list, so their order in the query counts as well.
        // The numbers are expected with eight decimals, 30.1 as 30.10000000.
        const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
        const QList<QPair<QString, QString>> expected{{"min_lng", "30.10000000"},
                                                      {"min_lat", "59.90000000"},
                                                      {"max_lng", "30.20000000"},
                                                      {"max_lat", "60.00000000"}};
        QCOMPARE(items, expected);
        // The enabled area is the rectangle as given.
        QCOMPARE(e.view->enabledPath(), rectPath(area));
        QCOMPARE(nodeNames(e.net), QStringList{"n"});
    }

    void granuleRequest()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(networkWith("g", QPointF(1, 2))));
        setSetting(QStringLiteral("QRX/url"), server.url(QStringLiteral("/base/")).toString());
        Editor e;
        // An area is set beforehand, so that the check at the end shows it being cleared and not
        // merely absent from the start.
        e.view->setEnabledPath(rectPath(QRectF(0, 0, 1, 1)));
        // The characters of this id have a meaning in an address. Unescaped, & would begin a
        // second parameter max_lat, # would cut off the rest as a fragment and + could be read as
        // a space. The checks below expect no fragment and a single pair with the id unchanged.
        const QString id = QStringLiteral("7&max_lat=1#frag+ ä");
        e.edit->downloadGranule(id);
        QCOMPARE(server.requests.size(), 1);
        const QUrl target(QString::fromLatin1(server.requests.at(0).target));
        QCOMPARE(target.path(), QStringLiteral("/base/granule"));
        QVERIFY(target.fragment().isEmpty());
        const QList<QPair<QString, QString>> items = QUrlQuery(target).queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).first, QStringLiteral("id"));
        QCOMPARE(items.at(0).second, id);
        // A granule replaces the network and clears the enabled area.
        QCOMPARE(nodeNames(e.net), QStringList{"g"});
        QVERIFY(e.view->enabledPath().isEmpty());
    }

    void wardenDownload()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(networkWith("w", QPointF(1, 2))));
        Editor e;
        const QString address = server.url(QStringLiteral("/some/where")).toString();
        {
            // The inner block ends the first answerer before the second one is made. Cancelling
            // must send no request and leave the stored address alone, and the dialog must have
            // offered that address as its value.
            DialogAnswerer answerer;
            answerer.cancel();
            setSetting(QStringLiteral("warden_web/url"), QStringLiteral("http://old"));
            e.edit->downloadNetworkFromWarden();
            QCOMPARE(server.requests.size(), 0);
            QCOMPARE(setting(QStringLiteral("warden_web/url")), QStringLiteral("http://old"));
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Download network"));
            QCOMPARE(answerer.seen.at(0).text, QStringLiteral("download address:"));
            QCOMPARE(answerer.seen.at(0).value, QStringLiteral("http://old"));
        }
        DialogAnswerer answerer;
        answerer.input(address);
        e.edit->downloadNetworkFromWarden();
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).method, QByteArray("GET"));
        // Of the typed address only the server part is used for the request: /some/where gives way
        // to /get_net. The setting nevertheless keeps the address exactly as typed.
        QCOMPARE(server.requests.at(0).target, QByteArray("/get_net"));
        QCOMPARE(setting(QStringLiteral("warden_web/url")), address);
        QCOMPARE(nodeNames(e.net), QStringList{"w"});
    }

    // Joining or replacing is combined with and without an undo stack, because the network and the
    // enabled area must come out the same whether or not a command carries out the step.
    void loadModes_data()
    {
        QTest::addColumn<bool>("join");
        QTest::addColumn<bool>("undo");
        QTest::newRow("replace") << false << false;
        QTest::newRow("join") << true << false;
        QTest::newRow("replace, undo stack") << false << true;
        QTest::newRow("join, undo stack") << true << true;
    }

    void loadModes()
    {
        QFETCH(bool, join);
        QFETCH(bool, undo);

        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(networkWith("new", QPointF(300, 400))));
        setSetting(QStringLiteral("QRX/url"), server.url().toString());
        Editor e;
        QUndoStack *stack = undo ? e.edit->createUndoStack() : nullptr;
        // The stack exists before this node is added, yet one command is expected at the end. The
        // fixture's addNode() therefore must not push a command of its own.
        e.addNode(QPointF(1, 1), "old");
        const QRectF oldArea(0, 0, 10, 10);
        const QRectF newArea(5, 5, 20, 20);
        e.view->setEnabledPath(rectPath(oldArea));
        const QByteArray before = e.document();

        e.edit->downloadNetworkForArea(newArea, join);
        QCOMPARE(server.requests.size(), 1);
        const QStringList expectedNames = join ? QStringList{"new", "old"} : QStringList{"new"};
        QCOMPARE(nodeNames(e.net), expectedNames);
        // A join adds the new area to the old one, and replacing puts the new area in its place.
        // The union is formed in the order old, new, because the comparison looks at the elements
        // of the path and not just at the covered surface.
        const QPainterPath expectedArea = join ? rectPath(oldArea).united(rectPath(newArea)) : rectPath(newArea);
        QCOMPARE(e.view->enabledPath(), expectedArea);
        // The view records the names of the calls it receives. This shows which operation was
        // used, beyond the resulting area.
        QCOMPARE(e.view->calls.last(), QString::fromLatin1(join ? "uniteEnabledPath" : "setEnabledPath"));
        QVERIFY(e.net->isChanged());
        // The object tree lists the loaded nodes.
        for (Node *n : e.net->findChildren<Node *>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(e.d->objectItems.contains(n), qPrintable(n->objectName()));
        if (!stack)
            return;

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->command(0)->id(), 8);
        QCOMPARE(stack->command(0)->text(), QStringLiteral("Download network"));
        const QByteArray after = e.document();
        // The second round starts from the state that the first redo produced, so a command that
        // can restore its states just once would fail here. The document and the enabled area have
        // to change together in both directions.
        for (int round = 0; round < 2; ++round) {
            stack->undo();
            QCOMPARE(e.document(), before);
            QCOMPARE(e.view->enabledPath(), rectPath(oldArea));
            stack->redo();
            QCOMPARE(e.document(), after);
            QCOMPARE(e.view->enabledPath(), expectedArea);
        }
        // The cast is unchecked and relies on the command being a DownloadNetCommand; its id was
        // compared above. The flag must still be clear after the last redo.
        QVERIFY(!static_cast<const DownloadNetCommand *>(stack->command(0))->loadFailed());
    }

    void badReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("join");
        QTest::addColumn<bool>("undo");
        const QByteArray foreign("<?xml version=\"1.0\"?>\n<html><body><p>maintenance</p></body></html>\n");
        // One entity referenced many times would fill the memory.
        QByteArray references;
        // In the first document 2000 references to 4000 characters make 8 million. The 270000
        // references in the root of the second one would make 1,080,000,000 characters.
        for (int i = 0; i < 2000; ++i)
            references += "&e;";
        const QByteArray entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \""
            + QByteArray(4000, 'x') + "\">]>\n<Network version=\"0.11\">\n<PointObject id=\"1\" "
            "pos=\"0.5,0.5\" note=\"" + references + "\"/>\n</Network>\n";
        // The root's own attribute, whose expansion would pass a gigabyte:
        // nothing may read the root before the declaration is refused.
        const QByteArray rootEntities = "<?xml version=\"1.0\"?>\n<!DOCTYPE Network [<!ENTITY e \""
            + QByteArray(4000, 'x') + "\">]>\n<Network version=\"0.11\" name=\""
            + QByteArray("&e;").repeated(270000) + "\"/>\n";
        // Five bodies with two modes, each with and without an undo stack, give 20 rows. The tag
        // is added to the row names to keep them distinct.
        for (bool undo : {false, true}) {
            for (bool join : {false, true}) {
                const QByteArray tag = QByteArray(join ? "join" : "replace") + (undo ? ", undo stack" : "");
                QTest::newRow("garbage, " + tag) << TestHttpServer::garbage().body << join << undo;
                QTest::newRow("empty body, " + tag) << QByteArray() << join << undo;
                QTest::newRow("foreign root, " + tag) << foreign << join << undo;
                QTest::newRow("document type, " + tag) << entities << join << undo;
                QTest::newRow("document type, references in the root, " + tag) << rootEntities << join << undo;
            }
        }
    }

    void badReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, join);
        QFETCH(bool, undo);

        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(body));
        setSetting(QStringLiteral("QRX/url"), server.url().toString());
        Editor e;
        QUndoStack *stack = undo ? e.edit->createUndoStack() : nullptr;
        e.addNode(QPointF(1, 1), "old");
        e.view->setEnabledPath(rectPath(QRectF(0, 0, 10, 10)));
        // Both values are taken after the setup, so the recorded calls already include the one
        // that set the enabled area. Any further call to the view during the download makes the
        // lists differ.
        const QByteArray before = e.document();
        const QStringList calls = e.view->calls;

        // The transfer itself succeeds here and the content is at fault. Such a reply is reported
        // in the log as critical, while a transfer that fails opens a message box, as
        // failedTransferChangesNothing() shows.
        e.edit->downloadNetworkForArea(QRectF(5, 5, 20, 20), join);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(e.document(), before);
        QCOMPARE(e.view->calls, calls);
        if (stack)
            QCOMPARE(stack->count(), 0);
        QCOMPARE(e.log.size(), 1);
        QCOMPARE(e.log.at(0).second, QtCriticalMsg);
        QVERIFY(!e.log.at(0).first.isEmpty());
        if (body.contains("<!DOCTYPE"))
            QVERIFY2(e.log.at(0).first.endsWith(
                         "a network document has no document type declaration (DTD)"),
                     qPrintable(e.log.at(0).first));
        // The tree still follows additions.
        Node *later = e.addNode(QPointF(2, 2), "later");
        // A refused load must not leave the object tree cut off from the network. A node added
        // afterwards would then be missing from objectItems.
        QVERIFY(e.d->objectItems.contains(later));
    }

    // A downloaded document that declares a document type is refused in
    // its bytes, before any reader parses (and expands) the declaration,
    // wherever it stands and in every encoding the reader takes, with the
    // place where it begins.
    void hostileDocumentTypeInReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("join");
        QTest::addColumn<QString>("message");
        const auto documents = KavTest::hostileDocuments(
            "Network", "<Network version=\"0.11\">", "</Network>");
        for (const KavTest::HostileDocument &d : documents) {
            const QString message = QStringLiteral("Error xml row %1, column %2: a network document "
                                                   "has no document type declaration (DTD)")
                                        .arg(d.line)
                                        .arg(d.column);
            // Joining and replacing get a row each for the same document, with the same message
            // expected, since the refusal must not depend on what would have been done with the
            // network.
            for (const bool join : {false, true})
                QTest::addRow("%s, %s", d.name, join ? "join" : "replace") << d.bytes << join << message;
        }
    }
    void hostileDocumentTypeInReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, join);
        QFETCH(QString, message);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(body));
        setSetting(QStringLiteral("QRX/url"), server.url().toString());
        Editor e;
        // The stack makes the download take the way with a command. Its count of 0 below shows
        // that the document is refused before anything is pushed.
        QUndoStack *stack = e.edit->createUndoStack();
        e.addNode(QPointF(1, 1), "old");
        const QByteArray before = e.document();
        e.edit->downloadNetworkForArea(QRectF(5, 5, 20, 20), join);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(e.document(), before);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(e.log.size(), 1);
        // The full text is compared, including the row and column, so the place reported must be
        // the one where the declaration begins.
        QCOMPARE(e.log.at(0).first, message);
        QCOMPARE(e.log.at(0).second, QtCriticalMsg);
    }

    void failedTransferChangesNothing()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::notFound());
        setSetting(QStringLiteral("QRX/url"), server.url().toString());
        Editor e;
        e.addNode(QPointF(1, 1), "old");
        const QByteArray before = e.document();
        DialogAnswerer answerer;
        // The answer has to be ready before the download starts, because the box with the failure
        // is closed during that call.
        answerer.box(QMessageBox::Ok);
        e.edit->downloadNetworkForArea(QRectF(5, 5, 20, 20), false);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(e.document(), before);
        // The user learns of the failure through the box alone, so the log stays empty. Only the
        // beginning of the text is compared, as the rest depends on the cause of the failure.
        QVERIFY(e.log.isEmpty());
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen.at(0).text.startsWith(QLatin1String("Download failed: ")));
    }

    void failedCommandLoadIsReported()
    {
        Editor e;
        QUndoStack *stack = e.edit->createUndoStack();
        e.addNode(QPointF(1, 1), "old");
        // The command is pushed directly, with a body that breaks off inside a tag, so that it
        // meets a document it cannot load. push() calls redo() at once, which is why loadFailed()
        // can be asked right after it.
        stack->push(new DownloadNetCommand(e.edit, QPainterPath(), true, QByteArray("<Network><Node")));
        const auto *cmd = static_cast<const DownloadNetCommand *>(stack->command(0));
        QVERIFY(cmd->loadFailed());
        QCOMPARE(e.log.size(), 1);
        QCOMPARE(e.log.at(0).second, QtWarningMsg);
        // The network keeps the text of its last error, and the command must log that very text,
        // here as a warning.
        QCOMPARE(e.log.at(0).first, e.net->errorString());
        // The stack still owns the command after an undo, so cmd stays usable. Undo must clear the
        // flag and leave the old node as the only one.
        stack->undo();
        QVERIFY(!cmd->loadFailed());
        QCOMPARE(nodeNames(e.net), QStringList{"old"});
    }

    // Without a writable temporary directory the commands cannot keep the
    // state before the step: nothing is pushed and nothing changes.
    void noTemporaryFiles()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document(networkWith("new", QPointF(3, 4))));
        setSetting(QStringLiteral("QRX/url"), server.url().toString());
        Editor e;
        QUndoStack *stack = e.edit->createUndoStack();
        e.addNode(QPointF(1, 1), "old");
        const QByteArray before = e.document();
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/proc"); // a directory where no file can be made
        // Both kinds of download are tried. Two requests reach the server, so the refusal comes
        // when the loaded data is to be applied and not before the transfer.
        e.edit->downloadNetworkForArea(QRectF(0, 0, 1, 1), false);
        e.edit->downloadGranule(QStringLiteral("1"));
        // The variable is put back before the checks, since a failing check would return and leave
        // later tests without a temporary directory.
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(e.document(), before);
        QCOMPARE(e.log.size(), 2);
        QCOMPARE(e.log.at(0).second, QtCriticalMsg);
    }

    // --- the database server's address ---------------------------------------

    void qrxAddress_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("typed"); // null: input cancelled
        QTest::addColumn<QString>("result");
        QTest::newRow("declined") << false << QString() << QString();
        // This address is only stored and read back; getQRXUrl() is not followed by a transfer, so
        // no server has to listen there.
        QTest::newRow("given") << true << QStringLiteral("http://127.0.0.1:9/api") << QStringLiteral("http://127.0.0.1:9/api");
        QTest::newRow("input cancelled") << true << QString() << QString();
    }

    void qrxAddress()
    {
        QFETCH(bool, yes);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        Editor e;
        DialogAnswerer answerer;
        // The answers are given in the order in which the dialogs open, first the question and
        // then the input. When the question is declined, the second answer is not used and just
        // one dialog is seen.
        answerer.box(yes ? QMessageBox::Yes : QMessageBox::No);
        if (typed.isNull())
            answerer.cancel();
        else
            answerer.input(typed);
        // Without an address the result is an empty URL, whose text compares equal to the null
        // string of the row. Nothing may be stored in that case either.
        QCOMPARE(e.d->getQRXUrl().toString(), result);
        QCOMPARE(setting(QStringLiteral("QRX/url")), result);
        QCOMPARE(answerer.seen.size(), yes ? 2 : 1);
        QCOMPARE(answerer.seen.at(0).title, QCoreApplication::applicationName());
        QCOMPARE(answerer.seen.at(0).text,
                 QStringLiteral("Address of server for exchange with database is not set. Do you want to "
                                "define it now?"));
        if (yes) {
            QCOMPARE(answerer.seen.at(1).kind, QStringLiteral("input"));
            QCOMPARE(answerer.seen.at(1).text, QStringLiteral("URL:"));
        }
        // A stored address is taken without a question.
        if (!result.isEmpty()) {
            // This answerer has no answers prepared and serves as a recorder: a dialog opened by
            // the second call would appear in its list.
            DialogAnswerer quiet;
            QCOMPARE(e.d->getQRXUrl().toString(), result);
            QCOMPARE(quiet.seen.size(), 0);
        }
    }

    // --- uploads -------------------------------------------------------------

    void uploadPath_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("no base path") << QString() << QByteArray("/dbput");
        QTest::newRow("base path /") << QStringLiteral("/") << QByteArray("/dbput");
        QTest::newRow("base path /api") << QStringLiteral("/api") << QByteArray("/api/dbput");
        QTest::newRow("base path /api/") << QStringLiteral("/api/") << QByteArray("/api/dbput");
    }

    void uploadPath()
    {
        QFETCH(QString, basePath);
        QFETCH(QByteArray, path);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::json("{}"));
        setSetting(QStringLiteral("QRX/url"), server.url(basePath).toString());
        Editor e;
        Node *node = e.addNode(QPointF(1, 1), "Main");
        // The bytes are kept before the upload, so the body received by the server can be compared
        // with exactly what was passed in.
        const QByteArray doc = e.document();
        e.d->uploadData(doc);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).method, QByteArray("POST"));
        QCOMPARE(server.requests.at(0).target, path);
        // Only the beginning is compared, which leaves room for a parameter such as a character
        // set after the type.
        QVERIFY(server.requests.at(0).header("Content-Type").startsWith("text/xml"));
        QCOMPARE(server.requests.at(0).body, doc);
        // An empty map changes no id.
        QCOMPARE(node->id(), -1);
        QVERIFY(e.log.isEmpty());
    }

    void uploadReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("mainId");     // id of the node "Main" afterwards
        QTest::addColumn<QString>("treeText");
        QTest::addColumn<QString>("message"); // regular expression; empty: none

        // The reply maps present ids, written as strings, to new ones: the node with id -1 gets
        // 1001, and its row in the tree must show the new number.
        QTest::newRow("id map") << QByteArray("{\"-1\": 1001}") << 1001 << QStringLiteral("Main (id=1001)")
                                << QString();
        // Valid JSON that is not an object is taken without a message and changes no id, while
        // text that is not JSON is logged with the offset of the error.
        QTest::newRow("not an object") << QByteArray("[1, 2]") << -1 << QStringLiteral("Main (id=-1)") << QString();
        QTest::newRow("broken JSON") << QByteArray("{\"-1\": ") << -1 << QStringLiteral("Main (id=-1)")
                                     << QStringLiteral("JSON parse error at offset \\d+: .+");
        // The second node "Other" already has the id -2. Giving it to "Main" as well would leave
        // two objects with one id, so the map is rejected and "Main" keeps -1.
        QTest::newRow("taken id") << QByteArray("{\"-1\": -2}") << -1 << QStringLiteral("Main (id=-1)")
                                  << QStringLiteral(".+");
    }

    void uploadReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, mainId);
        QFETCH(QString, treeText);
        QFETCH(QString, message);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::json(reply));
        setSetting(QStringLiteral("QRX/url"), server.url().toString());
        Editor e;
        Node *node = e.addNode(QPointF(1, 1), "Main");
        e.addNode(QPointF(2, 2), "Other");
        // The replies name the id -1, so the test depends on the first added node having it.
        QCOMPARE(node->id(), -1);
        e.d->uploadData(e.document());
        QCOMPARE(node->id(), mainId);
        // The lookup by id must agree with the id stored in the node. A change made in just one of
        // the two places would be noticed here.
        QCOMPARE(e.net->findObject(mainId), node);
        QTreeWidgetItem *row = e.d->objectItems.value(node);
        QVERIFY(row);
        QCOMPARE(row->text(0), treeText);
        if (message.isEmpty()) {
            QVERIFY(e.log.isEmpty());
            return;
        }
        QCOMPARE(e.log.size(), 1);
        QCOMPARE(e.log.at(0).second, QtCriticalMsg);
        // anchoredPattern() makes the expression match the whole message, so text before or after
        // the expected part fails.
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(message)).match(e.log.at(0).first).hasMatch(),
                 qPrintable(e.log.at(0).first));
        if (QTest::currentDataTag() == QByteArray("taken id"))
            QCOMPARE(e.log.at(0).first, e.net->errorString());
    }

    void wardenUpload()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document("ok", "text/plain"));
        Editor e;
        e.addNode(QPointF(1, 1), "Main");
        // The flag is set by hand, so that the last check can tell whether the upload cleared it.
        e.net->setChanged(true);
        {
            DialogAnswerer answerer;
            answerer.cancel();
            e.edit->uploadNetworkToWarden();
            QCOMPARE(server.requests.size(), 0);
            // Cancelling must leave no trace: no request is sent, and the address is not stored,
            // so the setting that init() cleared is still empty.
            QVERIFY(setting(QStringLiteral("warden_web/url")).isEmpty());
            QCOMPARE(answerer.seen.size(), 1);
            QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Upload network"));
            QCOMPARE(answerer.seen.at(0).text, QStringLiteral("upload address:"));
        }
        const QString address = server.url(QStringLiteral("/typed/path")).toString();
        DialogAnswerer answerer;
        answerer.input(address);
        e.edit->uploadNetworkToWarden();
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).method, QByteArray("POST"));
        // As with the download, the typed path is replaced, here /typed/path by /put_net, while
        // the setting keeps the address as typed.
        QCOMPARE(server.requests.at(0).target, QByteArray("/put_net"));
        QVERIFY(server.requests.at(0).header("Content-Type").startsWith("text/xml"));
        // The document is written again after the upload and must equal the body, so the upload
        // sent the whole network and did not alter it.
        QCOMPARE(server.requests.at(0).body, e.document());
        QCOMPARE(setting(QStringLiteral("warden_web/url")), address);
        // Nothing was saved to a file: the edits still count as unsaved.
        QVERIFY(e.net->isChanged());
    }
};

KAV_TEST(TransfersTest)
#include "tst_transfers.moc"
