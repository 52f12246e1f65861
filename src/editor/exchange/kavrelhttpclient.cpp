#include "kavrelhttpclient.h"

#include "scene/common/showntext_p.h"
#include "sumo/platform.h"
#include "ui_authdlga.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaType>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSslCertificate>

namespace Kavrelga {

namespace {

// The login kept for the session, shared by every client until the process
// ends; the password only for the origin it was typed for.
struct SessionLogin
{
    QString password;
    QString origin;
    bool remember = false;
};

SessionLogin &sessionLogin()
{
    static SessionLogin login;
    return login;
}

// Scheme, host and port of url: the site a password belongs to.
QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    int port = url.port();
    if (port < 0)
        port = scheme == QLatin1String("https") ? 443 : (scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower()
        + QLatin1Char(':') + QString::number(port);
}

// How much of a server's realm the login form shows.
const int maximumRealmLength = 200;

const QString walletTool = QStringLiteral("kwalletcli");
const QString walletFolder = QStringLiteral("KavrelEdit");
const int walletTimeout = 3000;

// Waits for the wallet tool's end; one that overruns the time is stopped.
bool finishedInTime(QProcess &process)
{
    if (process.waitForFinished(walletTimeout))
        return true;
    process.kill();
    process.waitForFinished(walletTimeout);
    return false;
}

// The wallet tool counts as present when it runs to its end in time.
bool walletAvailable()
{
    QProcess process;
    if (!Kavrela::Platform::startProgram(process, walletTool, {}))
        return false;
    return finishedInTime(process);
}

// The password kept in the wallet for login; null when there is none.
QString walletPassword(const QString &login)
{
    QProcess process;
    if (!Kavrela::Platform::startProgram(process, walletTool,
                                         {QStringLiteral("-f"), walletFolder, QStringLiteral("-e"), login}))
        return QString();
    if (!finishedInTime(process) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Stores password for login in the wallet; the password travels on the
// tool's standard input only. True when the tool took it.
bool storeWalletPassword(const QString &login, const QString &password)
{
    QProcess process;
    if (!Kavrela::Platform::startProgram(
            process, walletTool,
            {QStringLiteral("-f"), walletFolder, QStringLiteral("-e"), login, QStringLiteral("-P")}))
        return false;
    if (!process.waitForStarted(walletTimeout))
        return false;
    process.write(password.toUtf8());
    process.closeWriteChannel();
    return finishedInTime(process) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// Stops the transfer's clocks while the user answers a question of the
// client: afterwards the idle time starts anew and the transfer's whole time
// goes on where it stood.
class IdlePause
{
public:
    IdlePause(QTimer &idle, QTimer &whole)
        : m_timer(idle), m_active(idle.isActive()), m_whole(whole),
          m_wholeLeft(whole.isActive() ? whole.remainingTime() : -1)
    {
        m_timer.stop();
        m_whole.stop();
    }
    ~IdlePause()
    {
        if (m_active)
            m_timer.start();
        if (m_wholeLeft >= 0)
            m_whole.start(m_wholeLeft);
    }
    IdlePause(const IdlePause &) = delete;
    IdlePause &operator=(const IdlePause &) = delete;

private:
    QTimer &m_timer;
    bool m_active;
    QTimer &m_whole;
    int m_wholeLeft;
};

QByteArray certificateDigest(const QSslCertificate &certificate)
{
    return QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
}

} // namespace

qint64 KavrelHttpClient::maximumReplySize = KavrelHttpClient::defaultMaximumReplySize;
int KavrelHttpClient::idleTimeoutMs = KavrelHttpClient::defaultIdleTimeoutMs;
int KavrelHttpClient::transferTimeLimitMs = KavrelHttpClient::defaultTransferTimeLimitMs;

KavrelHttpClient::KavrelHttpClient(QWidget *parent) : QProgressDialog(parent)
{
    qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
    setAutoClose(false);
    idleTimer.setSingleShot(true);
    connect(&idleTimer, &QTimer::timeout, this, &KavrelHttpClient::transferIdle);
    transferTimer.setSingleShot(true);
    connect(&transferTimer, &QTimer::timeout, this, &KavrelHttpClient::transferTooLong);
    connect(&manager, &QNetworkAccessManager::authenticationRequired, this,
            &KavrelHttpClient::slotAuthenticationRequired);
    connect(&manager, &QNetworkAccessManager::sslErrors, this, &KavrelHttpClient::sslErrors);
    connect(this, &QProgressDialog::canceled, this, &KavrelHttpClient::cancelDownload);
}

KavrelHttpClient::~KavrelHttpClient()
{
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        delete reply;
        reply = nullptr;
    }
}

void KavrelHttpClient::forgetSessionLogin()
{
    sessionLogin() = SessionLogin();
}

namespace {

// A request of the transfer. It asks for the reply as it stands: given no
// Accept-Encoding of its own, Qt asks for a compressed reply and inflates
// it whole before it hands over a byte, so a few megabytes could become
// gigabytes in memory before the reply's bound is looked at. A server that
// compresses all the same gets its bytes kept as they came, never inflated
// (and no network document reads from them).
QNetworkRequest transferRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

} // namespace

int KavrelHttpClient::download(const QUrl &target)
{
    url = target;
    return runTransfer(manager.get(transferRequest(url)), false);
}

int KavrelHttpClient::upload(const QUrl &target, const QByteArray &data)
{
    url = target;
    QNetworkRequest request = transferRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
    return runTransfer(manager.post(request, data), true);
}

int KavrelHttpClient::runTransfer(QNetworkReply *started, bool isUpload)
{
    reply = started;
    aborted = false;
    challenges = 0;
    stopReason.clear();
    connect(reply, &QNetworkReply::finished, this, &KavrelHttpClient::httpFinished);
    connect(reply, &QIODevice::readyRead, this, &KavrelHttpClient::httpReadyRead);
    // Every byte that moves, either way, shows the server is still there.
    const auto alive = [this] {
        if (reply)
            idleTimer.start(idleTimeoutMs);
    };
    connect(reply, &QNetworkReply::uploadProgress, this, alive);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64, qint64 total) {
        if (!reply)
            return;
        idleTimer.start(idleTimeoutMs);
        if (total > maximumReplySize)
            tooLarge();
    });
    idleTimer.start(idleTimeoutMs);
    // Bytes that come now and then keep the idle time short of its end: the
    // whole transfer has a time of its own.
    transferTimer.start(transferTimeLimitMs);
    if (isUpload) {
        connect(reply, &QNetworkReply::uploadProgress, this, &KavrelHttpClient::updateDataExchangeProgress);
        setWindowTitle(tr("Uploading network"));
        setLabelText(tr("Uploading ..."));
    } else {
        connect(reply, &QNetworkReply::downloadProgress, this, &KavrelHttpClient::updateDataExchangeProgress);
        setWindowTitle(tr("Downloading network"));
        setLabelText(tr("Downloading ..."));
    }
    return exec();
}

void KavrelHttpClient::cancelDownload()
{
    aborted = true;
    if (reply)
        reply->abort();
}

void KavrelHttpClient::stopTransfer(const QString &reason)
{
    if (!reply || !stopReason.isEmpty())
        return;
    stopReason = reason;
    // What arrived is no whole reply; the bytes go at once.
    replyData.clear();
    reply->abort();
}

void KavrelHttpClient::tooLarge()
{
    stopTransfer(tr("The reply is larger than %1 MB; the transfer was stopped.")
                     .arg(maximumReplySize / (1024.0 * 1024.0)));
}

void KavrelHttpClient::transferIdle()
{
    stopTransfer(tr("The server sent nothing for %1 seconds; the transfer was stopped.")
                     .arg(idleTimeoutMs / 1000.0));
}

void KavrelHttpClient::transferTooLong()
{
    stopTransfer(tr("The transfer did not end within %1 minutes; it was stopped.")
                     .arg(transferTimeLimitMs / 60000.0));
}

void KavrelHttpClient::warn(const QString &text)
{
    // Server texts are shown as they are, never read as markup, and only
    // their first lines.
    QMessageBox box(QMessageBox::Warning, tr("HTTP"), ShownText::firstLines(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void KavrelHttpClient::httpFinished()
{
    QNetworkReply *finished = reply;
    if (!finished)
        return;
    idleTimer.stop();
    transferTimer.stop();
    if (!stopReason.isEmpty() && !aborted) {
        finished->deleteLater();
        reply = nullptr;
        warn(stopReason);
        cancel();
        return;
    }
    if (aborted) {
        finished->deleteLater();
        reply = nullptr;
        cancel();
        return;
    }
    const QVariant redirectionTarget = finished->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (finished->error() != QNetworkReply::NoError) {
        if (replyData.isEmpty())
            warn(tr("Download failed: %1.").arg(finished->errorString()));
        else
            warn(ShownText::shownPartOf(replyData));
        cancel();
    } else if (redirectionTarget.isNull()) {
        accept();
    } else {
        warn(tr("Redirection not supported"));
        cancel();
    }
    finished->deleteLater();
    reply = nullptr;
}

void KavrelHttpClient::httpReadyRead()
{
    if (!reply || !stopReason.isEmpty())
        return;
    idleTimer.start(idleTimeoutMs);
    // Never more than the bound is kept: a reply that goes past it is no
    // network document, and one without end would fill the memory.
    if (reply->bytesAvailable() > maximumReplySize - replyData.size()) {
        tooLarge();
        return;
    }
    replyData += reply->readAll();
    setValue(maximum());
}

void KavrelHttpClient::updateDataExchangeProgress(qlonglong bytesRead, qlonglong totalBytes)
{
    if (aborted)
        return;
    setMaximum(int(totalBytes));
    setValue(int(bytesRead));
}

void KavrelHttpClient::slotAuthenticationRequired(QNetworkReply *challenged, QAuthenticator *authenticator)
{
    const IdlePause pause(idleTimer, transferTimer);
    SessionLogin &session = sessionLogin();
    const QString origin = originOf(challenged ? challenged->url() : url);
    ++challenges;

    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("KavrelHttpClient"));
    const bool keepInWallet = settings.value(QStringLiteral("keep_in_kwallet"), false).toBool();
    const QString lastLogin = settings.value(QStringLiteral("last_login")).toString();
    // The site the wallet's password was kept for: it is offered there only.
    const QString walletOrigin = settings.value(QStringLiteral("kwallet_origin")).toString();

    // A kept password answers the first challenge of a reply for its own
    // site; a second challenge means it was refused: forget it and ask.
    if (challenges > 1 && session.origin == origin)
        session.password.clear();
    if (challenges == 1 && session.remember && !lastLogin.isEmpty() && !session.password.isEmpty()
        && session.origin == origin) {
        authenticator->setUser(lastLogin);
        authenticator->setPassword(session.password);
        return;
    }

    const bool wallet = walletAvailable();

    QDialog dialog;
    Ui::AuthDlga form;
    form.setupUi(&dialog);
    form.keep_in_wallet->setVisible(wallet);
    form.keep_for_session->setChecked(session.remember);
    form.keep_in_wallet->setEnabled(!session.remember);
    form.keep_in_wallet->setChecked(keepInWallet);

    QString offered = session.origin == origin ? session.password : QString();
    if (wallet && !lastLogin.isEmpty() && keepInWallet && challenges == 1 && walletOrigin == origin) {
        const QString stored = walletPassword(lastLogin);
        if (!stored.isNull())
            offered = stored;
    }

    // The realm is the server's text: plain (the form shows it so) and cut.
    form.siteDescription->setText(form.siteDescription->text().arg(
        ShownText::cut(authenticator->realm(), maximumRealmLength), url.host(QUrl::FullyDecoded)));
    if (!lastLogin.isEmpty())
        form.userEdit->setText(lastLogin);
    if (!offered.isEmpty())
        form.passwordEdit->setText(offered);

    if (dialog.exec() != QDialog::Accepted) {
        aborted = true;
        return;
    }

    const QString user = form.userEdit->text();
    const QString password = form.passwordEdit->text();
    settings.setValue(QStringLiteral("last_login"), user);
    settings.setValue(QStringLiteral("keep_in_kwallet"), form.keep_in_wallet->isChecked());
    settings.sync();
    session.password = password;
    session.origin = origin;
    authenticator->setUser(user);
    authenticator->setPassword(password);
    session.remember = form.keep_for_session->isChecked();

    if (wallet && form.keep_in_wallet->isChecked()
        && (user != lastLogin || password != offered || walletOrigin != origin)) {
        // A password the tool did not take leaves the wallet's old one,
        // which then belongs to no site.
        if (storeWalletPassword(user, password))
            settings.setValue(QStringLiteral("kwallet_origin"), origin);
        else
            settings.remove(QStringLiteral("kwallet_origin"));
        settings.sync();
    }

    if (!session.remember) {
        session.password.clear();
        session.origin.clear();
    }
}

void KavrelHttpClient::sslErrors(QNetworkReply *failing, QList<QSslError> errors)
{
    const IdlePause pause(idleTimer, transferTimer);
    QSettings settings;
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("KavrelHttpClient"));
    const QByteArray trusted =
        QByteArray::fromHex(settings.value(QStringLiteral("trusted_cert_digest")).toString().toLatin1());

    QByteArray digest;
    QString message;
    QList<QSslError> pinned;
    QList<QSslError> shown;
    for (const QSslError &error : errors) {
        if (error.error() == QSslError::SelfSignedCertificate) {
            const QByteArray certDigest = certificateDigest(error.certificate());
            if (!trusted.isEmpty() && trusted == certDigest) {
                digest.clear();
                pinned.append(error);
                continue;
            }
            digest = certDigest;
        }
        if (!message.isEmpty())
            message += QLatin1Char('\n');
        message += error.errorString();
        shown.append(error);
    }

    if (message.isEmpty()) {
        failing->ignoreSslErrors(pinned);
        return;
    }

    QMessageBox box(QMessageBox::Warning, tr("HTTP"),
                    tr("One or more SSL errors has occurred:\n%1").arg(message),
                    QMessageBox::Ignore | QMessageBox::Abort, this);
    box.setTextFormat(Qt::PlainText);
    QCheckBox *save = nullptr;
    if (!digest.isEmpty() && box.layout()) {
        save = new QCheckBox(tr("Save certificate as trusted"), &box);
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
            grid->addWidget(save, grid->rowCount() - 2, 1, 1, grid->columnCount() - 1);
        else
            box.layout()->addWidget(save);
    }
    if (box.exec() == QMessageBox::Ignore) {
        failing->ignoreSslErrors(pinned + shown);
        if (save && save->isChecked()) {
            settings.setValue(QStringLiteral("trusted_cert_digest"), QString::fromLatin1(digest.toHex()));
            settings.sync();
        }
        return;
    }
    // Not accepted: the handshake fails and the transfer ends without a
    // further message.
    aborted = true;
}

} // namespace Kavrelga
