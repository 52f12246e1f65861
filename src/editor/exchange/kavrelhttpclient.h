// One HTTP transfer of a network document under a modal progress dialog: a
// GET that downloads a document or a POST that uploads one. Logins asked by
// the server go through a login dialog; the password can be kept until the
// process ends (for the site it was typed for) or in the desktop wallet
// through the command-line tool kwalletcli. A self-signed server certificate
// can be accepted once or pinned as trusted by its SHA-256 digest.
#pragma once

#include "kavrelga_export.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QProgressDialog>
#include <QSslError>
#include <QUrl>

class QAuthenticator;
class QNetworkReply;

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

private slots:
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void updateDataExchangeProgress(qlonglong bytesRead, qlonglong totalBytes);
    void slotAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void sslErrors(QNetworkReply *reply, QList<QSslError> errors);

private:
    int runTransfer(QNetworkReply *started, bool isUpload);
    void warn(const QString &text);

    QUrl url;
    QNetworkAccessManager manager;
    QNetworkReply *reply = nullptr;
    bool aborted = false;
    // Challenges of the running reply answered so far: only the first is
    // answered with the kept password without asking.
    int challenges = 0;

public:
    QByteArray replyData;
};

} // namespace Kavrelga
