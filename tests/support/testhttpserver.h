// A small HTTP server for tests: listens on 127.0.0.1 at a free port, plain
// or TLS with a self-signed certificate made by `openssl req -x509` in a
// temporary directory. It runs on the thread that made it (the GUI thread,
// whose event loop the modal dialogs of the client turn), answers each
// request path with a scripted reply and records every request.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

class QTcpSocket;

class TestHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Milliseconds to wait before answering.
        int delayMs = 0;
        // When set, the body has no end: after the header (without a
        // length) the server sends body over and over while the client
        // listens.
        bool endless = false;
        // Milliseconds between two pieces of an endless body.
        int pieceIntervalMs = 1;
        // When set, the reply has no length: the body ends when the server
        // closes the connection after it.
        bool noLength = false;
        // When set, requests without these Basic credentials (UTF-8) get a
        // 401 challenge of the realm instead of the reply.
        QByteArray user;
        QByteArray password;
        QByteArray realm;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    // Scripted replies.
    static Reply document(const QByteArray &bytes, const QByteArray &type = "text/xml");
    static Reply garbage();
    static Reply serverError(const QByteArray &body);
    static Reply notFound();
    static Reply redirect(const QByteArray &location);
    static Reply json(const QByteArray &bytes);
    static Reply slow(Reply reply, int delayMs);
    // A server that takes the request and then sends nothing at all.
    static Reply silent();
    // A document without end, sent in pieces of piece.
    static Reply endlessDocument(const QByteArray &piece);
    // An endless document sent one piece every intervalMs.
    static Reply drip(const QByteArray &piece, int intervalMs);
    static Reply basicAuth(Reply reply, const QByteArray &user, const QByteArray &password,
                           const QByteArray &realm = "kavrela test");

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Whether this Qt can speak TLS at all.
    static bool tlsAvailable();

    // Listens on 127.0.0.1 at a free port, plain. False on failure.
    bool startPlain();
    // Listens with TLS; the certificate names commonName, and the IP address
    // ipAddress in its alternative names when that is not empty. False when
    // openssl or TLS is missing, with the reason in errorText().
    bool startTls(const QByteArray &commonName = "127.0.0.1", const QByteArray &ipAddress = "127.0.0.1");

    QString errorText() const { return m_error; }
    QSslCertificate certificate() const { return m_certificate; }
    // The server's base URL plus path (and query), host 127.0.0.1.
    QUrl url(const QString &pathAndQuery = QString()) const;

    // The reply to requests of path (the target without query); the default
    // reply answers every other path.
    void setReply(const QByteArray &path, const Reply &reply) { m_replies.insert(path, reply); }
    void setDefaultReply(const Reply &reply) { m_default = reply; }

    QList<Request> requests;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QTemporaryDir m_dir;
    QString m_error;
    QHash<QByteArray, Reply> m_replies;
    Reply m_default;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

Q_DECLARE_METATYPE(TestHttpServer::Reply)
