#include "MirrorConnection.h"

#include "GzipStream.h"
#include "PayloadStreamer.h"
#include "ReplyCompression.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

namespace {

// What one read takes off the socket. While a request is answered nothing is read, so a
// client that sends faster than it reads meets the socket's own bound.
constexpr qint64 ReadPieceSize = 64 * 1024;
// Smaller bodies gain too little from compression to be worth it.
constexpr qsizetype LeastCompressed = 1024;
// How long, and how much, a connection that ends drops of what its client still sends: time
// for the client to read the answer, and several times the largest request the mirror reads.
constexpr std::chrono::seconds LingerTime{5};
constexpr qint64 LingerBytes = 8 * 1024 * 1024;

} // namespace

MirrorConnection::MirrorConnection(QTcpSocket *socket, std::chrono::milliseconds idleTimeout,
                                   std::chrono::milliseconds headTimeout,
                                   ReplyCompression &compression, Handler handler)
    : QObject(socket)
    , m_socket(socket)
    , m_client(socket->peerAddress())
    , m_handler(std::move(handler))
    , m_compression(compression)
{
    socket->setReadBufferSize(ReadPieceSize);
    // A kept-alive connection otherwise meets Nagle's rule and the client's delayed
    // acknowledgement on the small tail of every reply: about 40 ms a request.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeout);
    m_headDeadline.setSingleShot(true);
    m_headDeadline.setInterval(headTimeout);
    m_requestDeadline.setSingleShot(true);
    m_requestDeadline.setInterval(idleTimeout);
    connect(&m_idle, &QTimer::timeout, this, &MirrorConnection::close);
    connect(&m_headDeadline, &QTimer::timeout, this, &MirrorConnection::close);
    connect(&m_requestDeadline, &QTimer::timeout, this, &MirrorConnection::close);
    m_lingerDeadline.setSingleShot(true);
    m_lingerDeadline.setInterval(LingerTime);
    connect(&m_lingerDeadline, &QTimer::timeout, this, &MirrorConnection::close);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        m_idle.start();
        if (m_lingering)
            dropIncoming();
        else
            readRequests();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        m_idle.start();
        if (m_lingering)
            shutDownWritingOnceWritten();
    });
    // The encrypted bytes of an https connection go out after its plain ones are taken.
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] {
            if (m_lingering)
                shutDownWritingOnceWritten();
        });
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_idle.start();
}

void MirrorConnection::close()
{
    m_socket->abort();
    m_socket->deleteLater();
}

void MirrorConnection::readRequests()
{
    while (!m_answering && m_socket->state() == QAbstractSocket::ConnectedState) {
        try {
            const QByteArray bytes = m_socket->read(ReadPieceSize);
            if (!bytes.isEmpty() && m_answeredAt) {
                // How long the client took to ask again: a round trip and its own work.
                const Clock::time_point now = Clock::now();
                m_compression.noteCycle(m_client, now - *m_answeredAt, now);
                m_answeredAt.reset();
            }
            if (!bytes.isEmpty())
                m_reader.append(bytes);
            std::optional<HttpRequest> request = m_reader.next();
            if (!request) {
                if (m_socket->bytesAvailable() > 0)
                    continue;
                watchRequest();
                return;
            }
            m_headDeadline.stop();
            m_requestDeadline.stop();
            m_answering = true;
            m_keepAlive = request->keepsAlive();
            m_gzip = m_compression.gzip(m_client, *request);
            m_chunks = request->version == "HTTP/1.1";
            m_handler(*this, *request);
        } catch (const HttpRefusal &refusal) {
            m_socket->write(closingResponse(refusal.status, refusal.text));
            closeLingering();
            return;
        }
    }
}

// The deadlines run from when the connection begins to wait for the rest of a request, not from
// its last byte, so that a client cannot keep them off with a trickle.
void MirrorConnection::watchRequest()
{
    if (!m_reader.inRequest()) {
        m_headDeadline.stop();
        m_requestDeadline.stop();
        return;
    }
    if (!m_requestDeadline.isActive())
        m_requestDeadline.start();
    if (!m_reader.inHead())
        m_headDeadline.stop();
    else if (!m_headDeadline.isActive())
        m_headDeadline.start();
}

QByteArray MirrorConnection::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 413:
        return QByteArrayLiteral("Content Too Large");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    case 501:
        return QByteArrayLiteral("Not Implemented");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    case 505:
        return QByteArrayLiteral("HTTP Version Not Supported");
    }
    return QByteArrayLiteral("Status");
}

QByteArray MirrorConnection::closingResponse(int status, const QString &text)
{
    const QByteArray body = text.toUtf8() + '\n';
    // A mirror with no room now has room again soon: a client asks again after a second.
    const QByteArray retry = status == 503 ? QByteArrayLiteral("\r\nRetry-After: 1") : QByteArray();
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + retry
           + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void MirrorConnection::refuse(const QString &text)
{
    m_keepAlive = false;
    m_socket->write(closingResponse(503, text));
    answered();
}

void MirrorConnection::writeHead(int status, const QByteArray &contentType, qint64 length,
                                 const QByteArray &etag, bool gzip)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status);
    head += length < 0 ? QByteArray("\r\nTransfer-Encoding: chunked")
                       : "\r\nContent-Length: " + QByteArray::number(length);
    if (gzip)
        head += "\r\nContent-Encoding: gzip";
    if (m_compression.mode() != ReplyCompression::Mode::Off)
        head += "\r\nVary: Accept-Encoding";
    if (!contentType.isEmpty())
        head += "\r\nContent-Type: " + contentType;
    if (!etag.isEmpty())
        head += "\r\nETag: " + etag;
    head += m_keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    m_socket->write(head);
}

void MirrorConnection::respond(int status, const QByteArray &contentType, const QByteArray &body,
                               const QByteArray &etag)
{
    if (m_gzip && body.size() >= LeastCompressed) {
        const QByteArray compressed = GzipStream::compressed(body);
        writeHead(status, contentType, compressed.size(), etag, true);
        m_socket->write(compressed);
    } else {
        writeHead(status, contentType, body.size(), etag, false);
        m_socket->write(body);
    }
    answered();
}

void MirrorConnection::respondWithPayload(const QByteArray &contentType, const QByteArray &etag,
                                          const QByteArray &prefix, std::unique_ptr<QFile> file,
                                          qint64 count, const QByteArray &suffix)
{
    PayloadStreamer *streamer = nullptr;
    if (m_gzip && m_chunks && m_compression.gzipPayload(m_client, count)) {
        writeHead(200, contentType, -1, etag, true);
        streamer = new PayloadStreamer(m_socket, std::move(file), count, prefix, suffix,
                                       &m_compression, m_client);
    } else {
        writeHead(200, contentType,
                  prefix.size() + PayloadStreamer::encodedSize(count) + suffix.size(), etag, false);
        streamer = new PayloadStreamer(m_socket, std::move(file), count, prefix, suffix);
    }
    connect(streamer, &QObject::destroyed, this, &MirrorConnection::answered);
}

void MirrorConnection::answered()
{
    m_answering = false;
    m_waitingSince = Clock::now();
    m_answeredAt = m_waitingSince;
    if (!m_keepAlive) {
        closeLingering();
        return;
    }
    // Requests that came while this one was answered.
    QMetaObject::invokeMethod(this, &MirrorConnection::readRequests, Qt::QueuedConnection);
}

void MirrorConnection::closeLingering()
{
    m_lingering = true;
    m_headDeadline.stop();
    m_requestDeadline.stop();
    m_lingerDeadline.start();
    shutDownWritingOnceWritten();
    dropIncoming();
}

// The client reads the end of the answer as the end of the connection, and closes its side.
void MirrorConnection::shutDownWritingOnceWritten()
{
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket);
    if (m_writingShut || m_socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0))
        return;
    m_writingShut = true;
    if (::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) != 0)
        close();
}

void MirrorConnection::dropIncoming()
{
    m_dropped += m_socket->skip(m_socket->bytesAvailable());
    if (m_dropped > LingerBytes)
        close();
}
