// The HTTP transfer dialog against the test server: results and warnings,
// logins kept for the session and in the wallet stand-in, and self-signed
// certificates accepted once or pinned.
#include "kavrelhttpclient.h"
#include "testhttpserver.h"
#include "testregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using Kavrelga::KavrelHttpClient;

// Lowers the bounds of a transfer while it lives, so that the tests need
// neither hundreds of megabytes nor a minute.
struct KavrelHttpClientTestAccess
{
    // The bounds are static members of the client, so they hold for each client that runs while
    // this object lives. Create it before the transfer starts. A test that limits just the size or
    // the idle time leaves the whole time at its default.
    KavrelHttpClientTestAccess(qint64 size, int idleMs,
                               int wholeMs = KavrelHttpClient::defaultTransferTimeLimitMs)
    {
        KavrelHttpClient::maximumReplySize = size;
        KavrelHttpClient::idleTimeoutMs = idleMs;
        KavrelHttpClient::transferTimeLimitMs = wholeMs;
    }
    // Puts back the class defaults, not the values found at construction, so two of these objects
    // must not overlap. As a destructor it also runs when a failing QCOMPARE or QVERIFY returns
    // early from a test, and later tests then see the normal bounds.
    ~KavrelHttpClientTestAccess()
    {
        KavrelHttpClient::maximumReplySize = KavrelHttpClient::defaultMaximumReplySize;
        KavrelHttpClient::idleTimeoutMs = KavrelHttpClient::defaultIdleTimeoutMs;
        KavrelHttpClient::transferTimeLimitMs = KavrelHttpClient::defaultTransferTimeLimitMs;
    }
};

namespace {

// The bytes in the gzip format (RFC 1952), compressed by zlib.
QByteArray gzip(const QByteArray &data)
{
    // CRC-32 of the uncompressed data, worked out bit by bit with the low bit first. It starts
    // with all bits set and is inverted at the end, as the gzip trailer expects.
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // The mask 0 - (crc & 1) replaces a branch: a low bit of 1 gives 0xffffffff and the
        // polynomial is applied, a low bit of 0 gives 0 and the step is a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    // qCompress: a four-byte length, a two-byte zlib header, the deflate
    // stream, a four-byte Adler-32.
    const QByteArray zlib = qCompress(data);
    // Skips 4 + 2 bytes at the front and leaves off 4 at the end, hence the 10. Of a 30-byte
    // result, bytes 6 to 25 are kept, which are 20 bytes of raw deflate data. gzip brings its own
    // header and checksum, so the zlib ones must go.
    const QByteArray deflate = zlib.mid(6, zlib.size() - 10);
    // The length is given because the header contains zero bytes: built from the literal alone,
    // the array would end after the first three. It sets the deflate method, no flags, no time
    // stamp and an unknown system, so the deflate data follows at once.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += deflate;
    // The gzip trailer is the CRC and then the uncompressed size, each with the low byte first:
    // 0x01020304 is appended as 04 03 02 01. The size is that of the input, not of the compressed
    // stream.
    for (const quint32 word : {crc, quint32(data.size())}) {
        for (int k = 0; k < 4; ++k)
            out += char((word >> (8 * k)) & 0xff);
    }
    return out;
}

// A modal window the answerer met.
struct Seen
{
    QString kind; // "box" or "login"
    QString title;
    QString text;
    // Kept so that tests can require Qt::PlainText. With AutoText a label or message box may
    // interpret markup that came from the server.
    Qt::TextFormat format = Qt::AutoText;
    // Set when a message box carried the checkbox for saving the certificate; stays false for a
    // login form.
    bool saveBox = false;
    // Meaningful for a login form alone; a message box leaves it false.
    bool walletShown = false;
    // What the form held when it was met, before the test's handler typed anything. This is how
    // tests see what the client filled in by itself; the same goes for the password.
    QString user;
    QString password;
};

// The fields of the login form.
struct LoginForm
{
    // All pointers belong to the open dialog and are found by object name, so a LoginForm must not
    // be kept beyond the handler it is passed to.
    QDialog *dialog;
    QLineEdit *user;
    QLineEdit *password;
    QCheckBox *session;
    QCheckBox *wallet;
    // Clicks the real OK button, so the dialog takes its normal way out. Set the checkboxes first:
    // the click submits the form as it stands.
    void answer(const QString &u, const QString &p)
    {
        user->setText(u);
        password->setText(p);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }
};

// Answers every modal window from a timer: message boxes with the chosen
// button (ticking "Save certificate as trusted" on request), the login
// form through onLogin (rejected without one), the progress dialog's
// Cancel button on request.
class Answerer : public QObject
{
public:
    // A transfer call returns its result only when all is over, so the test function cannot answer
    // windows itself. The timer fires inside the event loops that run meanwhile, which is why an
    // Answerer has to exist before download() or upload() is called. With this object as context,
    // the connection ends with it.
    Answerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    // Applies to each message box met. A box without this button is answered with Ok instead.
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
    // Written to the checkbox in both directions, so false also clears a box that came up ticked.
    bool saveCertificate = false;
    // While false, the progress window is left alone and the transfer runs to its own end.
    bool cancelTransfer = false;
    // Called after the form has been recorded in seen, so changes made here do not show in that
    // record. An empty function means the form is rejected.
    std::function<void(LoginForm &)> onLogin;
    // In order of appearance. The progress window and dialogs of an unknown kind leave no entry,
    // so an empty list says that no message box and no login form came up.
    QList<Seen> seen;

    int count(const QString &kind) const
    {
        int n = 0;
        // The comparison binds tighter than +=, so each match adds 1: kinds box, login, login give
        // 2 for "login".
        for (const Seen &s : seen)
            n += s.kind == kind;
        return n;
    }

private:
    void poll()
    {
        // Gives the modal window on top, so a message box or login form lying over the progress
        // window is the one handled in this tick.
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        if (auto *client = qobject_cast<KavrelHttpClient *>(window)) {
            // The button is looked up without a name, so this relies on Cancel being the first
            // push button found in the progress window. The return below keeps that window out of
            // the branches for other dialogs.
            if (cancelTransfer)
                if (auto *button = client->findChild<QPushButton *>())
                    button->click();
            return;
        }
        // Must come before the QDialog branch: a QMessageBox is a QDialog too, and there it would
        // be rejected for its object name without being recorded.
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            Seen s;
            s.kind = QStringLiteral("box");
            s.title = box->windowTitle();
            s.text = box->text();
            s.format = box->textFormat();
            // The checkbox is recognised by its label, so a change of that wording makes saveBox
            // stay false. It is set before the button is clicked, because the click closes the
            // box.
            for (QCheckBox *check : box->findChildren<QCheckBox *>())
                if (check->text() == QLatin1String("Save certificate as trusted")) {
                    s.saveBox = true;
                    check->setChecked(saveCertificate);
                }
            seen.append(s);
            // button() returns null for a standard button the box does not have. With boxAnswer at
            // Ignore, a plain warning is closed by Ok; a box with neither is rejected, so that no
            // window stays open and blocks the test.
            QAbstractButton *button = box->button(boxAnswer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(window)) {
            // Some other dialog: closed so that the transfer can go on, but not recorded.
            if (dialog->objectName() != QLatin1String("AuthDlga")) {
                dialog->reject();
                return;
            }
            // The children are used without a null check, so the login form has to keep these
            // object names, as well as siteDescription below.
            LoginForm form{dialog, dialog->findChild<QLineEdit *>(QStringLiteral("userEdit")),
                           dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit")),
                           dialog->findChild<QCheckBox *>(QStringLiteral("keep_for_session")),
                           dialog->findChild<QCheckBox *>(QStringLiteral("keep_in_wallet"))};
            Seen s;
            s.kind = QStringLiteral("login");
            s.title = dialog->windowTitle();
            const auto *site = dialog->findChild<QLabel *>(QStringLiteral("siteDescription"));
            s.text = site->text();
            s.format = site->textFormat();
            // isHidden() tells whether the checkbox itself was hidden. isVisible() would also
            // depend on whether its parents are on screen.
            s.walletShown = !form.wallet->isHidden();
            s.user = form.user->text();
            s.password = form.password->text();
            // Recorded before the handler runs, since the handler overwrites the fields and may
            // close the form.
            seen.append(s);
            if (onLogin)
                onLogin(form);
            else
                dialog->reject();
        }
    }

    QTimer m_timer;
};

} // namespace

// Qt Test calls initTestCase once, init before each test function and each of its data rows, and
// cleanupTestCase at the end. A slot ending in _data fills the table for the slot of the same
// name. The tests share settings, the PATH variable, the client's session login and the wallet
// directory, so init brings these back to a known start where a test depends on it.
class TestHttpClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_walletStore;
    // PATH as it was at the start; usePath builds on it and cleanupTestCase puts it back.
    QByteArray m_path;

    // The given directory goes in front, so its programs are found before installed ones of the
    // same name, while the rest of the path stays usable.
    void usePath(const QByteArray &first)
    {
        qputenv("PATH", first + ':' + m_path);
    }

    static QString hex(const QString &text) { return QString::fromLatin1(text.toUtf8().toHex()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QVERIFY(m_walletStore.isValid());
        // The names and paths must be set before the first QSettings object is made: the default
        // constructor takes its file from them, and setPath affects only objects created later.
        // The temporary directory keeps the user's own settings out of the tests.
        QCoreApplication::setOrganizationName(QStringLiteral("KavrelaTests"));
        QCoreApplication::setApplicationName(QStringLiteral("exchange"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        m_path = qgetenv("PATH");
        // Passed through the environment, so that a wallet program started as a child process
        // inherits it. The tests look in this directory for stored passwords and the log of calls.
        qputenv("KAV_WALLET_STORE", QFile::encodeName(m_walletStore.path()));
    }

    // Clearing the settings drops a pinned certificate, the last login and the wallet choice. The
    // session login has to be forgotten separately, because it outlives the client objects.
    void init()
    {
        QSettings().clear();
        KavrelHttpClient::forgetSessionLogin();
        // Also undoes walletBoxHidden, which replaces the whole of PATH.
        usePath(KAV_WALLET_DIR);
        // Removes the log alone, so that a test finds just its own calls in it. Password files
        // written by earlier tests stay in the store.
        QFile::remove(m_walletStore.filePath(QStringLiteral("calls.log")));
    }

    void cleanupTestCase()
    {
        qputenv("PATH", m_path);
        QSettings().clear();
    }

    void download_data()
    {
        QTest::addColumn<TestHttpServer::Reply>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("warning"); // empty: none; "*" ending: a prefix

        const QByteArray doc = "<?xml version=\"1.0\"?>\n<network/>\n";
        QTest::newRow("document") << TestHttpServer::document(doc) << 1 << doc << QString();
        QTest::newRow("garbage") << TestHttpServer::garbage() << 1 << TestHttpServer::garbage().body << QString();
        QTest::newRow("json") << TestHttpServer::json("{\"-1\": 1001}") << 1 << QByteArray("{\"-1\": 1001}")
                              << QString();
        // A server error gives result 0, yet its body stays in replyData and is also the text of
        // the warning. The tags and the ampersand must arrive unchanged, neither interpreted nor
        // escaped.
        QTest::newRow("500 with body")
            << TestHttpServer::serverError("<b>database</b> is <i>down</i> & out") << 0
            << QByteArray("<b>database</b> is <i>down</i> & out")
            << QStringLiteral("<b>database</b> is <i>down</i> & out");
        QTest::newRow("404") << TestHttpServer::notFound() << 0 << QByteArray()
                             << QStringLiteral("Download failed: *");
        // The target is on another port, so following it would fail in its own way; the expected
        // text shows that the client stops at the redirect itself.
        QTest::newRow("302") << TestHttpServer::redirect("http://127.0.0.1:1/elsewhere") << 0 << QByteArray()
                             << QStringLiteral("Redirection not supported");
    }

    void download()
    {
        QFETCH(TestHttpServer::Reply, reply);
        QFETCH(int, result);
        QFETCH(QByteArray, data);
        QFETCH(QString, warning);

        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        // The reply is registered for the bare path while the request carries a query. The check
        // of the target below makes sure that the query reaches the server.
        server.setReply("/dbget", reply);
        Answerer answerer;
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/dbget?id=7"))), result);
        QCOMPARE(client.replyData, data);
        // Exactly one request: the client neither repeats a failed transfer nor comes back after a
        // redirect.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).method, QByteArray("GET"));
        QCOMPARE(server.requests.at(0).target, QByteArray("/dbget?id=7"));
        if (warning.isEmpty()) {
            QCOMPARE(answerer.seen.size(), 0);
            return;
        }
        QCOMPARE(answerer.seen.size(), 1);
        const Seen &box = answerer.seen.at(0);
        QCOMPARE(box.kind, QStringLiteral("box"));
        QCOMPARE(box.title, QStringLiteral("HTTP"));
        QCOMPARE(box.format, Qt::PlainText);
        // For "Download failed: *" the star is cut off and the rest must start the text. The
        // middle is left open; the reason "Not Found" and a closing period are required.
        if (warning.endsWith(QLatin1Char('*'))) {
            QVERIFY2(box.text.startsWith(warning.chopped(1)), qPrintable(box.text));
            QVERIFY2(box.text.endsWith(QLatin1Char('.')), qPrintable(box.text));
            QVERIFY2(box.text.contains(QLatin1String("Not Found")), qPrintable(box.text));
        } else {
            QCOMPARE(box.text, warning);
        }
    }

    void upload()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setReply("/api/dbput", TestHttpServer::json("{\"-1\": 1001}"));
        Answerer answerer;
        KavrelHttpClient client;
        const QByteArray doc = "<network><node id=\"-1\"/></network>";
        // The document goes out as the raw request body, and the server's answer ends up in
        // replyData just as after a download.
        QCOMPARE(client.upload(server.url(QStringLiteral("/api/dbput")), doc), 1);
        QCOMPARE(client.replyData, QByteArray("{\"-1\": 1001}"));
        // The title still names the kind of transfer after it has ended, which is why it can be
        // read here.
        QCOMPARE(client.windowTitle(), QStringLiteral("Uploading network"));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.at(0).method, QByteArray("POST"));
        QCOMPARE(server.requests.at(0).header("Content-Type"), QByteArray("text/xml"));
        QCOMPARE(server.requests.at(0).body, doc);
        QCOMPARE(answerer.seen.size(), 0);
    }

    void cancelGivesZero()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        // The delay of 20 seconds leaves the Answerer, which looks every 20 ms, ample time to
        // press Cancel before a reply arrives.
        server.setDefaultReply(TestHttpServer::slow(TestHttpServer::document("<network/>"), 20000));
        Answerer answerer;
        answerer.cancelTransfer = true;
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/get_net"))), 0);
        QCOMPARE(client.windowTitle(), QStringLiteral("Downloading network"));
        // Cancelling is the user's own act, so the result is 0 without a warning.
        QCOMPARE(answerer.seen.size(), 0);
    }

    // "keep for the session" answers the next challenge of the same origin
    // without a dialog; another port is another site and asks.
    void sessionLoginPerOrigin()
    {
        TestHttpServer a, b;
        QVERIFY2(a.startPlain(), qPrintable(a.errorText()));
        QVERIFY2(b.startPlain(), qPrintable(b.errorText()));
        // Both servers get the same realm, login and password, so the port is the one thing that
        // tells the two sites apart.
        const auto reply = TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "sekret",
                                                     "qrx");
        a.setDefaultReply(reply);
        b.setDefaultReply(reply);
        Answerer answerer;
        // The box is ticked before answer(), which submits the form.
        answerer.onLogin = [](LoginForm &form) {
            form.session->setChecked(true);
            form.answer(QStringLiteral("anna"), QStringLiteral("sekret"));
        };
        {
            // Each transfer uses a new client object, so a login that carries over must be kept
            // outside the object.
            KavrelHttpClient client;
            QCOMPARE(client.download(a.url(QStringLiteral("/dbget"))), 1);
            QCOMPARE(client.replyData, QByteArray("<network/>"));
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        QCOMPARE(answerer.seen.at(0).title, QStringLiteral("Http authentication required"));
        QCOMPARE(answerer.seen.at(0).text, QStringLiteral("qrx at 127.0.0.1"));
        QCOMPARE(QSettings().value(QStringLiteral("KavrelHttpClient/last_login")).toString(),
                 QStringLiteral("anna"));
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(a.url(QStringLiteral("/dbget"))), 1);
        }
        // Still 1: the second transfer was answered from the kept login.
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(b.url(QStringLiteral("/dbget"))), 1);
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 2);
        // The user name comes from the settings and is filled in for any site. The password
        // belongs to its origin and stays empty here.
        QCOMPARE(answerer.seen.last().user, QStringLiteral("anna"));
        QCOMPARE(answerer.seen.last().password, QString()); // not offered to another site
        QCOMPARE(answerer.count(QStringLiteral("box")), 0);
        // No password is written to the settings.
        QFile ini(QSettings().fileName());
        if (ini.open(QIODevice::ReadOnly))
            QVERIFY(!ini.readAll().contains("sekret"));
    }

    void rejectedSessionPasswordAsksAgain()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "sekret"));
        Answerer answerer;
        // Captured by reference below, so a later assignment changes what the same handler types.
        QString typed = QStringLiteral("sekret");
        answerer.onLogin = [&typed](LoginForm &form) {
            form.session->setChecked(true);
            form.answer(QStringLiteral("anna"), typed);
        };
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        // The server now wants another password: the kept one is tried once,
        // then the dialog returns without offering it.
        server.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "neu"));
        typed = QStringLiteral("neu");
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        }
        // One more dialog, not two: the refusal of the kept password is not shown, and the form
        // follows directly.
        QCOMPARE(answerer.count(QStringLiteral("login")), 2);
        QCOMPARE(answerer.seen.last().password, QString());
        // The new password is kept in its place.
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 2);
        // A wrong password typed in the dialog brings the dialog back too.
        KavrelHttpClient::forgetSessionLogin();
        int round = 0;
        answerer.onLogin = [&round](LoginForm &form) {
            // The increment comes before the comparison, so the first call types the wrong
            // password and the second the right one. A round of 2 at the end shows that the form
            // came back exactly once.
            form.answer(QStringLiteral("anna"), ++round == 1 ? QStringLiteral("falsch") : QStringLiteral("neu"));
        };
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        }
        QCOMPARE(round, 2);
        QCOMPARE(answerer.count(QStringLiteral("box")), 0);
    }

    void refusedLoginIsSilent()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "sekret"));
        Answerer answerer; // rejects the login form
        KavrelHttpClient client;
        // Giving up the login ends the transfer like a cancel: result 0, asked once, no warning
        // box.
        QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 0);
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        QCOMPARE(answerer.count(QStringLiteral("box")), 0);
    }

    void walletKeepsNonAsciiPassword()
    {
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        // Nine characters but 13 bytes in UTF-8, as the umlauts take two each and the euro sign
        // three. The euro sign does not exist in Latin-1, so the login succeeds only if the client
        // sends its credentials as UTF-8.
        const QString password = QStringLiteral("p\u00e4ssw\u00f6rd\u20ac");
        server.setDefaultReply(TestHttpServer::basicAuth(TestHttpServer::document("<network/>"),
                                                         QStringLiteral("j\u00f6rg").toUtf8(), password.toUtf8()));
        Answerer answerer;
        // The session box follows the last login (none yet: off); the
        // wallet box is usable only while it is off.
        QList<bool> walletEnabled;
        // Uses click() so that the checkbox behaves as under the user's hand. The session box
        // starts off because init cleared the settings; on disables the wallet box and off enables
        // it again, hence true, false, true. The wallet is ticked last, while its box is usable.
        answerer.onLogin = [&password, &walletEnabled](LoginForm &form) {
            walletEnabled << form.wallet->isEnabled();
            form.session->click();
            walletEnabled << form.wallet->isEnabled();
            form.session->click();
            walletEnabled << form.wallet->isEnabled();
            form.wallet->setChecked(true);
            form.answer(QStringLiteral("j\u00f6rg"), password);
        };
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        QCOMPARE(walletEnabled, (QList<bool>{true, false, true}));
        QVERIFY(answerer.seen.at(0).walletShown);
        QFile stored(m_walletStore.filePath(hex(QStringLiteral("KavrelEdit")) + QLatin1Char('-')
                                            + hex(QStringLiteral("j\u00f6rg"))));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), password.toUtf8());
        QFile log(m_walletStore.filePath(QStringLiteral("calls.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray calls = log.readAll();
        // The log holds the arguments one per line. Folder and entry are passed as arguments,
        // while the password must reach the program another way, which the next check makes sure
        // of.
        QVERIFY(calls.contains(QStringLiteral("-f\nKavrelEdit\n-e\nj\u00f6rg\n-P\n\n").toUtf8()));
        QVERIFY(!calls.contains(password.toUtf8())); // never on the command line
        QCOMPARE(QSettings().value(QStringLiteral("KavrelHttpClient/keep_in_kwallet")).toBool(), true);

        // Not kept for the session: the next login reads the wallet.
        answerer.onLogin = [](LoginForm &form) { form.answer(form.user->text(), form.password->text()); };
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        }
        // The wallet fills in the form but does not answer in the user's place, so a second dialog
        // is expected, unlike with a login kept for the session.
        QCOMPARE(answerer.count(QStringLiteral("login")), 2);
        QCOMPARE(answerer.seen.last().user, QStringLiteral("j\u00f6rg"));
        QCOMPARE(answerer.seen.last().password, password);
    }

    // A password kept in the wallet is offered to the site it was typed
    // for, and to no other.
    void walletPasswordOnlyForItsSite()
    {
        // Both sites use the login anna, so the user name alone cannot decide whether the stored
        // password may be offered.
        TestHttpServer own, other;
        QVERIFY2(own.startPlain(), qPrintable(own.errorText()));
        QVERIFY2(other.startPlain(), qPrintable(other.errorText()));
        own.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "sekret", "qrx"));
        other.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "x", "other"));
        Answerer answerer;
        answerer.onLogin = [](LoginForm &form) {
            // Cleared first, because the wallet box cannot be used while the session box is on,
            // and because a session login would keep the later dialogs from opening.
            form.session->setChecked(false);
            form.wallet->setChecked(true);
            form.answer(QStringLiteral("anna"), QStringLiteral("sekret"));
        };
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(own.url(QStringLiteral("/dbget"))), 1);
        }
        QFile stored(m_walletStore.filePath(hex(QStringLiteral("KavrelEdit")) + QLatin1Char('-')
                                            + hex(QStringLiteral("anna"))));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("sekret"));

        // Another site: the form comes with the login but without the kept
        // password.
        answerer.onLogin = nullptr;
        {
            KavrelHttpClient client;
            // Result 0 because the form is rejected without a handler; the point is what it showed
            // when it opened.
            QCOMPARE(client.download(other.url(QStringLiteral("/get_net"))), 0);
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 2);
        QCOMPARE(answerer.seen.last().user, QStringLiteral("anna"));
        QCOMPARE(answerer.seen.last().password, QString());

        // Its own site still gets it.
        answerer.onLogin = [](LoginForm &form) { form.answer(form.user->text(), form.password->text()); };
        {
            KavrelHttpClient client;
            // Succeeds with the form as filled in, so the visit to the other site has not
            // displaced the stored password.
            QCOMPARE(client.download(own.url(QStringLiteral("/dbget"))), 1);
        }
        QCOMPARE(answerer.count(QStringLiteral("login")), 3);
        QCOMPARE(answerer.seen.last().password, QStringLiteral("sekret"));
        QCOMPARE(answerer.count(QStringLiteral("box")), 0);
    }

    // The realm is the server's text: shown as plain text (markup would make
    // the form load what it names) and cut to a readable length.
    void realmShownAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("realm");
        QTest::addColumn<QString>("shown");
        const QByteArray markup = "<img src='file:///nonexistent/kavrela.png'><b>Bank</b> &amp; co";
        // The expected text still has the tags and the undecoded &amp;, as the label has to show
        // them.
        QTest::newRow("markup") << markup << QString::fromLatin1(markup) + " at 127.0.0.1";
        // 500 characters are cut to 200 plus an ellipsis. The host is added after the cut, so an
        // overlong realm cannot push it out of the text.
        QTest::newRow("long") << QByteArray(500, 'r')
                              << QString(200, QLatin1Char('r')) + QChar(0x2026) + " at 127.0.0.1";
    }
    void realmShownAsPlainText()
    {
        QFETCH(QByteArray, realm);
        QFETCH(QString, shown);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "sekret", realm));
        Answerer answerer; // refuses the login
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 0);
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        QCOMPARE(answerer.seen.at(0).text, shown);
        QCOMPARE(answerer.seen.at(0).format, Qt::PlainText);
    }

    // A transfer reads no more than its bound and gives up on a server that
    // sends nothing; each ends with a warning that says so.
    void transferLimits_data()
    {
        QTest::addColumn<TestHttpServer::Reply>("reply");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("warning");
        // The same figure as the size bound set in transferLimits, and the "1 MB" of the warning.
        const int mb = 1024 * 1024;
        // Rows about the size wait long for bytes, so that a loaded machine
        // does not end them early.
        const int patient = 60000;
        const QString tooLarge = QStringLiteral("The reply is larger than 1 MB; the transfer was stopped.");
        const QString idle =
            QStringLiteral("The server sent nothing for 2 seconds; the transfer was stopped.");
        // The bound itself is allowed: 1048576 bytes pass, and the next row with 1048577 is
        // refused.
        QTest::newRow("at the bound") << TestHttpServer::document(QByteArray(mb, 'x')) << false
                                      << patient << 1 << QString();
        QTest::newRow("a byte over") << TestHttpServer::document(QByteArray(mb + 1, 'x')) << false
                                     << patient << 0 << tooLarge;
        QTest::newRow("many times over")
            << TestHttpServer::document(QByteArray(8 * mb, 'x')) << false << patient << 0 << tooLarge;
        // This reply never completes, so the client must count while the bytes arrive; a check at
        // the end would not be reached.
        QTest::newRow("no end") << TestHttpServer::endlessDocument(QByteArray(64 * 1024, 'x'))
                                << false << patient << 0 << tooLarge;
        QTest::newRow("no end, upload")
            << TestHttpServer::endlessDocument(QByteArray(64 * 1024, 'x')) << true << patient << 0
            << tooLarge;
        // The size bound comes before the handling of server errors: the warning is about the
        // size, not the text of the body.
        QTest::newRow("error body over")
            << TestHttpServer::serverError(QByteArray(8 * mb, 'e')) << false << patient << 0
            << tooLarge;
        // The idle time of 2000 ms is what the warning gives as 2 seconds.
        QTest::newRow("silent") << TestHttpServer::silent() << false << 2000 << 0 << idle;
        QTest::newRow("silent, upload") << TestHttpServer::silent() << true << 2000 << 0 << idle;
        // A pause of 300 ms is well below the idle time of 2000 ms, so a slow but living server is
        // not cut off.
        QTest::newRow("slow within the time")
            << TestHttpServer::slow(TestHttpServer::document("<network/>"), 300) << false << 2000
            << 1 << QString();
    }
    void transferLimits()
    {
        QFETCH(TestHttpServer::Reply, reply);
        QFETCH(bool, upload);
        QFETCH(int, idleMs);
        QFETCH(int, result);
        QFETCH(QString, warning);
        // Declared first, so the lowered bounds are in force before the client exists and are
        // lifted after it is gone.
        const KavrelHttpClientTestAccess limits(1024 * 1024, idleMs);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(reply);
        Answerer answerer;
        KavrelHttpClient client;
        const QUrl url = server.url(QStringLiteral("/get_net"));
        QCOMPARE(upload ? client.upload(url, QByteArray(4096, 'u')) : client.download(url), result);
        if (warning.isEmpty()) {
            QCOMPARE(answerer.seen.size(), 0);
            // A row without a warning is a success, and the reply must be complete to the last
            // byte.
            QCOMPARE(client.replyData, reply.body);
            return;
        }
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).title, QStringLiteral("HTTP"));
        QCOMPARE(answerer.seen.at(0).text, warning);
        QCOMPARE(answerer.seen.at(0).format, Qt::PlainText);
        // What arrived before the stop is dropped, so a caller cannot take part of a document for
        // the whole.
        QVERIFY(client.replyData.isEmpty());
    }

    // A reply compressed for transport is held as it came: the request asks
    // for the identity encoding, and what a server compresses all the same
    // is never inflated, so that what the transfer holds stays within the
    // bound (here 8 MiB of document in some kilobytes, under a bound of
    // 1 MiB, which Qt's own inflating passed before the bound was looked
    // at).
    void compressedReplyIsNotInflated_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("length");
        QTest::addColumn<bool>("upload");
        QTest::newRow("gzip") << QByteArray("gzip") << true << false;
        // Without a length the client cannot judge the size beforehand and has to rely on what it
        // receives.
        QTest::newRow("gzip without a length") << QByteArray("gzip") << false << false;
        QTest::newRow("deflate") << QByteArray("deflate") << true << false;
        QTest::newRow("gzip, upload") << QByteArray("gzip") << true << true;
    }
    void compressedReplyIsNotInflated()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, length);
        QFETCH(bool, upload);
        const KavrelHttpClientTestAccess limits(1024 * 1024, 60000);
        const QByteArray document =
            "<?xml version=\"1.0\"?>\n<network>" + QByteArray(8 * 1024 * 1024, ' ') + "</network>\n";
        // For "deflate" HTTP means the zlib format, so only the four-byte length that qCompress
        // puts in front is removed. gzip() builds the other container.
        const QByteArray body = encoding == "gzip" ? gzip(document) : qCompress(document).mid(4);
        // Makes the test meaningful: the bytes on the wire lie far below the bound of 1 MiB and
        // the inflated document far above it, so inflating would end in the size warning.
        QVERIFY(body.size() < 64 * 1024);
        TestHttpServer::Reply reply = TestHttpServer::document(body);
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), encoding));
        reply.noLength = !length;
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(reply);
        Answerer answerer;
        KavrelHttpClient client;
        const QUrl url = server.url(QStringLiteral("/get_net"));
        const int result = upload ? client.upload(url, QByteArray("<network/>")) : client.download(url);
        // value(0) yields an empty entry when the list is empty, so the message can be built in
        // either case.
        QVERIFY2(answerer.seen.isEmpty(), qPrintable(answerer.seen.value(0).text));
        QCOMPARE(result, 1);
        // The caller gets the bytes as sent, still compressed, and the transfer counts as a
        // success.
        QCOMPARE(client.replyData, body);
        QCOMPARE(server.requests.size(), 1);
        // Setting this header itself also turns off Qt's automatic decompression, which applies
        // only when Qt adds the header.
        QCOMPARE(server.requests.at(0).header("Accept-Encoding"), QByteArray("identity"));
    }

    // A server that sends a byte now and then never lets the idle time run
    // out: the transfer's whole time does, and nothing of it is kept.
    void slowDrip_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void slowDrip()
    {
        QFETCH(bool, upload);
        // The whole time of 3000 ms is 3000 / 60000 = 0.05 minutes, the figure in the expected
        // warning.
        const KavrelHttpClientTestAccess limits(1024 * 1024, KavrelHttpClient::defaultIdleTimeoutMs,
                                                3000);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        // One byte every 100 ms makes about 30 bytes in the 3 seconds, nowhere near the size
        // bound, so the whole time is the limit that ends this transfer.
        server.setDefaultReply(TestHttpServer::drip("x", 100));
        Answerer answerer;
        KavrelHttpClient client;
        const QUrl url = server.url(QStringLiteral("/get_net"));
        QCOMPARE(upload ? client.upload(url, QByteArray(4096, 'u')) : client.download(url), 0);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).title, QStringLiteral("HTTP"));
        QCOMPARE(answerer.seen.at(0).text,
                 QStringLiteral("The transfer did not end within 0.05 minutes; it was stopped."));
        QCOMPARE(answerer.seen.at(0).format, Qt::PlainText);
        QVERIFY(client.replyData.isEmpty());
    }

    // An error body is the server's own message: its first lines are shown,
    // each cut, never the whole of a large body.
    void errorBodyFirstLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QByteArray lines;
        QStringList first;
        for (int i = 1; i <= 5000; ++i) {
            // The lines end in CR LF, while the expected text has a bare line feed: the carriage
            // return must not show.
            lines += "line " + QByteArray::number(i) + "\r\n";
            if (i <= 20)
                first << QStringLiteral("line %1").arg(i);
        }
        // 20 of the 5000 lines remain, followed by an ellipsis on a line of its own that marks the
        // cut.
        QTest::newRow("many lines") << lines << first.join('\n') + '\n' + QChar(0x2026);
        // The cut within a line puts the ellipsis directly after the 200th character, without a
        // line break.
        QTest::newRow("one long line")
            << QByteArray(4 * 1024 * 1024, 'x') << QString(200, 'x') + QChar(0x2026);
        // The tab and the escape character each become a space, so the rest of the colour sequence
        // shows as harmless text. The line feed is kept as a line break.
        QTest::newRow("control characters")
            << QByteArray("database\tdown\x1b[31m\nretry later")
            << QStringLiteral("database down [31m\nretry later");
    }
    void errorBodyFirstLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::serverError(body));
        Answerer answerer;
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 0);
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen.at(0).text, shown);
        QCOMPARE(answerer.seen.at(0).format, Qt::PlainText);
    }

    void walletBoxHidden_data()
    {
        QTest::addColumn<QByteArray>("dir");
        QTest::newRow("absent") << QByteArray("/nonexistent-kavrela-wallet");
        // The wallet program exists here but answers slowly; for the form this has to look the
        // same as no program at all.
        QTest::newRow("slow") << QByteArray(KAV_WALLET_SLOW_DIR);
    }

    void walletBoxHidden()
    {
        QFETCH(QByteArray, dir);
        // Replaces PATH instead of extending it, so that a wallet program installed on the machine
        // cannot be found.
        qputenv("PATH", dir); // the tool alone, or nothing, on the path
        // Settings from a time when the wallet was in use. Without them a hidden box would prove
        // less, as the client would have no reason to look for a password.
        QSettings().setValue(QStringLiteral("KavrelHttpClient/keep_in_kwallet"), true);
        QSettings().setValue(QStringLiteral("KavrelHttpClient/last_login"), QStringLiteral("anna"));
        TestHttpServer server;
        QVERIFY2(server.startPlain(), qPrintable(server.errorText()));
        server.setDefaultReply(
            TestHttpServer::basicAuth(TestHttpServer::document("<network/>"), "anna", "sekret"));
        Answerer answerer;
        answerer.onLogin = [](LoginForm &form) {
            // With the session box off, a missing wallet box cannot be put down to the session
            // choice. The transfer itself must still work without a wallet.
            form.session->setChecked(false);
            form.answer(QStringLiteral("anna"), QStringLiteral("sekret"));
        };
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/dbget"))), 1);
        QCOMPARE(answerer.count(QStringLiteral("login")), 1);
        QVERIFY(!answerer.seen.at(0).walletShown);
        QCOMPARE(answerer.seen.at(0).password, QString());
    }

    void selfSignedCertificate_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("result");
        QTest::newRow("ignore and save") << int(QMessageBox::Ignore) << true << 1;
        QTest::newRow("ignore once") << int(QMessageBox::Ignore) << false << 1;
        // Saving is ticked here too, which shows that the tick alone pins nothing: the certificate
        // must also be accepted.
        QTest::newRow("abort") << int(QMessageBox::Abort) << true << 0;
    }

    void selfSignedCertificate()
    {
        QFETCH(int, answer);
        QFETCH(bool, save);
        QFETCH(int, result);
        TestHttpServer server;
        if (!TestHttpServer::tlsAvailable())
            QSKIP("no TLS support in this Qt");
        QVERIFY2(server.startTls(), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document("<network/>"));
        Answerer answerer;
        answerer.boxAnswer = QMessageBox::StandardButton(answer);
        answerer.saveCertificate = save;
        {
            KavrelHttpClient client;
            QCOMPARE(client.download(server.url(QStringLiteral("/get_net"))), result);
        }
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY2(answerer.seen.at(0).text.startsWith(QLatin1String("One or more SSL errors has occurred:\n")),
                 qPrintable(answerer.seen.at(0).text));
        QVERIFY(answerer.seen.at(0).saveBox);
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(server.certificate().toDer(), QCryptographicHash::Sha256).toHex());
        const QString stored = QSettings().value(QStringLiteral("KavrelHttpClient/trusted_cert_digest")).toString();
        // The pin is the SHA-256 of the certificate in DER form, written as hex, and exists only
        // if the user accepted and asked to save. Accepting once leaves the setting empty.
        QCOMPARE(stored, result == 1 && save ? digest : QString());

        // The next transfer: silent when pinned, asked again otherwise.
        answerer.boxAnswer = QMessageBox::Abort;
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/get_net"))), stored.isEmpty() ? 0 : 1);
        QCOMPARE(answerer.seen.size(), stored.isEmpty() ? 2 : 1);
    }

    // A pinned certificate covers only its self-signed error: a host name
    // that does not match still asks, without the save box; an old MD5 pin
    // no longer matches.
    void pinnedCertificateOtherErrors_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<bool>("saveBox");
        QTest::newRow("sha-256 pin") << int(QCryptographicHash::Sha256) << false;
        QTest::newRow("old md5 pin") << int(QCryptographicHash::Md5) << true;
    }

    void pinnedCertificateOtherErrors()
    {
        QFETCH(int, algorithm);
        QFETCH(bool, saveBox);
        TestHttpServer server;
        if (!TestHttpServer::tlsAvailable())
            QSKIP("no TLS support in this Qt");
        QVERIFY2(server.startTls("kavrela.test", QByteArray()), qPrintable(server.errorText()));
        server.setDefaultReply(TestHttpServer::document("<network/>"));
        // Writes the pin straight into the settings, in the form the client stores. With MD5 the
        // digest belongs to the same certificate but cannot equal its SHA-256.
        QSettings().setValue(QStringLiteral("KavrelHttpClient/trusted_cert_digest"),
                             QString::fromLatin1(QCryptographicHash::hash(server.certificate().toDer(), QCryptographicHash::Algorithm(algorithm)).toHex()));
        Answerer answerer;
        answerer.boxAnswer = QMessageBox::Ignore;
        KavrelHttpClient client;
        QCOMPARE(client.download(server.url(QStringLiteral("/get_net"))), 1);
        QCOMPARE(answerer.seen.size(), 1);
        // With a valid pin just the host name error is left, and no save box is offered for it.
        // With the MD5 pin the self-signed error is open again, so the box returns.
        QCOMPARE(answerer.seen.at(0).saveBox, saveBox);
        const QString text = answerer.seen.at(0).text;
        // The texts are taken from QSslError itself, so the test does not depend on Qt's wording.
        // The self-signed error is listed only where the pin does not cover it.
        QVERIFY2(text.contains(QSslError(QSslError::HostNameMismatch).errorString()), qPrintable(text));
        QCOMPARE(text.contains(QSslError(QSslError::SelfSignedCertificate).errorString()), saveBox);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it; without that its slots could not be found and run.
KAV_TEST(TestHttpClient)
#include "tst_httpclient.moc"
