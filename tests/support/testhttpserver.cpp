/*
 * Serves scripted HTTP replies from the event loop, without threads. The static functions build
 * Reply values, which basicAuth, slow and drip refine; a start method then opens the port. Each
 * accepted socket gathers its bytes in m_buffers until readFrom can cut out a whole request, which
 * it records and hands to answer. There the reply is chosen by path, checked for credentials and
 * written at once, after a delay or piece by piece from a timer.
 */
#include "testhttpserver.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

// Names match without regard to case and the first match wins; an absent header gives an empty
// array, just as an empty value does.
QByteArray TestHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

TestHttpServer::Reply TestHttpServer::document(const QByteArray &bytes, const QByteArray &type)
{
    Reply r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), type));
    r.body = bytes;
    return r;
}

TestHttpServer::Reply TestHttpServer::garbage()
{
    static const char bytes[] = "\x01\x02<<not a document";
    // The size less one leaves out the terminating zero of the literal.
    return document(QByteArray(bytes, int(sizeof bytes) - 1), "application/octet-stream");
}

TestHttpServer::Reply TestHttpServer::serverError(const QByteArray &body)
{
    Reply r = document(body, "text/html");
    r.status = 500;
    r.reason = "Internal Server Error";
    return r;
}

TestHttpServer::Reply TestHttpServer::notFound()
{
    Reply r;
    r.status = 404;
    r.reason = "Not Found";
    return r;
}

TestHttpServer::Reply TestHttpServer::redirect(const QByteArray &location)
{
    Reply r;
    r.status = 302;
    r.reason = "Found";
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

TestHttpServer::Reply TestHttpServer::json(const QByteArray &bytes)
{
    return document(bytes, "application/json");
}

TestHttpServer::Reply TestHttpServer::slow(Reply reply, int delayMs)
{
    reply.delayMs = delayMs;
    return reply;
}

// The delay is 86400000 ms, which still fits an int. The request is recorded on arrival and the
// connection stays open; only the writing waits.
TestHttpServer::Reply TestHttpServer::silent()
{
    // Longer than any test waits.
    return slow(document("<Network/>"), 24 * 3600 * 1000);
}

TestHttpServer::Reply TestHttpServer::endlessDocument(const QByteArray &piece)
{
    Reply r = document(piece);
    r.endless = true;
    return r;
}

TestHttpServer::Reply TestHttpServer::drip(const QByteArray &piece, int intervalMs)
{
    Reply r = endlessDocument(piece);
    r.pieceIntervalMs = intervalMs;
    return r;
}

// Wraps a finished reply of whatever kind, since it changes only the credential fields. One
// non-empty field of user and password is enough to make answer ask for a login.
TestHttpServer::Reply TestHttpServer::basicAuth(Reply reply, const QByteArray &user,
                                                const QByteArray &password, const QByteArray &realm)
{
    reply.user = user;
    reply.password = password;
    reply.realm = realm;
    return reply;
}

TestHttpServer::TestHttpServer(QObject *parent) : QTcpServer(parent)
{
    m_default = notFound();
}

TestHttpServer::~TestHttpServer()
{
    // This ends listening only; accepted sockets are children of the server and are deleted with
    // it.
    close();
}

bool TestHttpServer::tlsAvailable()
{
    return QSslSocket::supportsSsl();
}

bool TestHttpServer::startPlain()
{
    m_tls = false;
    // Port 0 lets the system pick a free port, so url() is meaningful only after a successful
    // start.
    if (!listen(QHostAddress::LocalHost, 0)) {
        m_error = errorString();
        return false;
    }
    return true;
}

// Makes a fresh key and certificate, loads both and only then listens, so that the first
// connection already finds them. The call blocks while openssl runs, for up to 60 seconds.
bool TestHttpServer::startTls(const QByteArray &commonName, const QByteArray &ipAddress)
{
    if (!tlsAvailable()) {
        m_error = QStringLiteral("no TLS support in this Qt");
        return false;
    }
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    // With -nodes the key file has no passphrase, so QSslKey can read it without one.
    QStringList args{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                     QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                     QStringLiteral("-subj"), QStringLiteral("/CN=") + QString::fromLatin1(commonName)};
    if (!ipAddress.isEmpty())
        args << QStringLiteral("-addext") << QStringLiteral("subjectAltName=IP:") + QString::fromLatin1(ipAddress);
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), args);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        // When openssl cannot be started there is no error output, and the process's own error
        // string carries the reason.
        m_error = QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError())
            + openssl.errorString();
        return false;
    }
    QFile certFile(cert);
    QFile keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("certificate files missing");
        return false;
    }
    m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    m_key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    if (m_certificate.isNull() || m_key.isNull()) {
        m_error = QStringLiteral("certificate or key not readable");
        return false;
    }
    // Set before listening, because incomingConnection and url() choose between TLS and plain by
    // this flag.
    m_tls = true;
    if (!listen(QHostAddress::LocalHost, 0)) {
        m_error = errorString();
        return false;
    }
    return true;
}

QUrl TestHttpServer::url(const QString &pathAndQuery) const
{
    // The path is filled in last, so percent escapes in it, such as %20, are not taken for place
    // markers by a later arg().
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(serverPort())
                    .arg(pathAndQuery));
}

// Takes over the descriptor itself instead of queueing a pending connection; the socket belongs to
// the server until it disconnects.
void TestHttpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        ssl->setLocalCertificate(m_certificate);
        ssl->setPrivateKey(m_key);
        // The server asks the client for no certificate. Certificate and key must be in place
        // before the handshake starts on the next line.
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    connect(socket, &QIODevice::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        // The buffer is keyed by the socket's address, so it goes with the socket; a later socket
        // at the same address would otherwise inherit old bytes.
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

// Data arrives in arbitrary portions: an incomplete request stays in the buffer for the next
// readyRead, and the loop answers several requests that came in together, in their order.
void TestHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return at each line's end, which trimmed()
        // removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        int length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Skips lines without a colon or with nothing before it.
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toInt();
        }
        // With the blank line found at 60 and a Content-Length of 10, the request needs 60 + 4 +
        // 10 = 74 bytes. Without that header the length stays 0 and the request ends at the blank
        // line.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        requests.append(request);
        answer(socket, request);
    }
}

void TestHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    QByteArray path = request.target;
    const int query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    // A request for /a?x=1 looks up /a; a path without a script gets the default reply, which is
    // 404 until a test sets another.
    Reply reply = m_replies.value(path, m_default);
    if (!reply.user.isEmpty() || !reply.password.isEmpty()) {
        // Clients send Basic credentials in UTF-8 or in Latin-1.
        const QByteArray utf8 = reply.user + ':' + reply.password;
        // The two encodings differ only outside ASCII: ü is two bytes in UTF-8 and one in Latin-1.
        const QByteArray latin1 = QString::fromUtf8(utf8).toLatin1();
        const QByteArray given = request.header("Authorization");
        if (given != "Basic " + utf8.toBase64() && given != "Basic " + latin1.toBase64()) {
            Reply challenge;
            challenge.status = 401;
            challenge.reason = "Unauthorized";
            challenge.headers.append(qMakePair(QByteArray("WWW-Authenticate"), "Basic realm=\"" + reply.realm + "\", charset=\"UTF-8\""));
            challenge.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
            challenge.body = "login required";
            // Replaces the whole reply, so a delay or an endless body of the scripted one does not
            // apply to the challenge.
            reply = challenge;
        }
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto &h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    // The lambdas below may run after the client has gone and the socket is deleted; the guarded
    // pointer is null by then.
    QPointer<QTcpSocket> target(socket);
    if (reply.endless) {
        // Without a length the body ends when the connection does: never.
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        // As a child of the socket the timer stops with it, which is the only end of this reply.
        auto *pump = new QTimer(socket);
        const QByteArray piece = reply.body;
        connect(pump, &QTimer::timeout, socket, [target, piece] {
            // Keeps a little ahead of the client, never far.
            if (target && target->state() == QAbstractSocket::ConnectedState
                && target->bytesToWrite() < 4 * piece.size())
                target->write(piece);
        });
        pump->start(reply.pieceIntervalMs);
        return;
    }
    if (reply.noLength)
        out += "Connection: close\r\n\r\n";
    else
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    out += reply.body;
    const bool close = reply.noLength;
    // Captures by value, because a delayed reply is sent after this function has returned.
    auto send = [target, out, close] {
        if (target && target->state() == QAbstractSocket::ConnectedState) {
            target->write(out);
            if (close)
                target->disconnectFromHost(); // after what was written has gone
        }
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}
