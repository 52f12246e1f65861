// One HTTP transfer of a network document under a modal progress dialog: a
// GET that downloads a document or a POST that uploads one. Logins asked by
// the server go through a login dialog; the password can be kept until the
// process ends or in the desktop wallet through the command-line tool
// kwalletcli, and either is offered only to the site it was typed for. A
// self-signed server certificate can be accepted once or pinned as trusted
// by its SHA-256 digest.
//
// A transfer is bounded: a reply larger than maximumReplySize bytes, a
// transfer that moves no byte for idleTimeoutMs, and one that has not ended
// after transferTimeLimitMs (a server that sends a byte now and then), is
// stopped with a warning. The bound holds on the bytes held: a reply is
// asked for uncompressed, and one compressed all the same is not inflated.
// What the server says (its realm, its error texts and bodies) is shown as
// plain text and cut to a readable length.
#pragma once

#include "kavrelga_export.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QProgressDialog>
#include <QSslError>
#include <QTimer>
#include <QUrl>

class QAuthenticator;
class QNetworkReply;
struct KavrelHttpClientTestAccess;

namespace Kavrelga {

class KAVRELGA_EXPORT KavrelHttpClient : public QProgressDialog
{
    Q_OBJECT

public:
    explicit KavrelHttpClient(QWidget *parent = nullptr);
    ~KavrelHttpClient() override;

    // GET of url; 1 when the transfer ended without error and without a
    // redirection, else 0. The bytes received are in replyData.
    int download(const QUrl &url);
    // POST of data as "text/xml" to url; the result as for download().
    int upload(const QUrl &url, const QByteArray &data);

    // Forgets the password kept for the session (a logout).
    static void forgetSessionLogin();

    // The bounds of a transfer: 256 MiB of reply, far above any network
    // document, 60 seconds without a byte moving either way, and 30 minutes
    // in all (the time stands still while the user answers a question).
    static constexpr qint64 defaultMaximumReplySize = qint64(256) * 1024 * 1024;
    static constexpr int defaultIdleTimeoutMs = 60000;
    static constexpr int defaultTransferTimeLimitMs = 30 * 60 * 1000;

private slots:
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void updateDataExchangeProgress(qlonglong bytesRead, qlonglong totalBytes);
    void slotAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void sslErrors(QNetworkReply *reply, QList<QSslError> errors);

private:
    friend struct ::KavrelHttpClientTestAccess;

    int runTransfer(QNetworkReply *started, bool isUpload);
    void warn(const QString &text);
    // Ends the running transfer with reason as its warning.
    void stopTransfer(const QString &reason);
    void tooLarge();
    void transferIdle();
    void transferTooLong();

    // The bounds in force; the tests lower them.
    static qint64 maximumReplySize;
    static int idleTimeoutMs;
    static int transferTimeLimitMs;

    QUrl url;
    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    bool aborted = false;
    // Challenges of the running reply answered so far: only the first is
    // answered with the kept password without asking.
    int challenges = 0;
    // Restarted by every byte that moves; its end stops the transfer.
    QTimer idleTimer;
    // Started with the transfer; its end stops the transfer.
    QTimer transferTimer;
    // Why the client stopped the transfer itself; empty otherwise.
    QString stopReason;

public:
    QByteArray replyData;
};

} // namespace Kavrelga
