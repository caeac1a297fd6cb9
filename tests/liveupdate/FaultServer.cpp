/*
 * Implements the scripted HTTP server. Each accepted socket is kept in `m_sockets` and counted,
 * and `readRequest` parses a request only once its headers and body have all arrived.
 * get_live_update_version requests get a SOAP fault unless scripted. Any other request is stored
 * and handed to `respond`, which takes the next reply from the answer function or the script and
 * sends it according to its Behaviour. `write` either closes the connection after a whole reply or
 * keeps it open and goes on to a request already waiting.
 */
#include "FaultServer.h"

#include <QTcpSocket>
#include <QTimer>

// Names are compared without regard to case, and the first match wins; an absent header gives an
// empty value.
QByteArray FaultServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

FaultServer::FaultServer()
{
    // Port 0 lets the system pick a free port, read back by `url()`. A server that cannot listen
    // ends the test program at once.
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("the fault server cannot listen");
    connect(this, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection, since one signal can stand for several.
        while (QTcpSocket *socket = nextPendingConnection()) {
            ++m_connections;
            // A connection counts as a reconnection if any earlier connection has already ended.
            if (m_ended > 0)
                ++m_reconnections;
            // Held through a QPointer, so a socket that was deleted after its disconnect is
            // skipped in `bytesNotTaken`.
            m_sockets.append(socket);
            connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_ended; });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

qint64 FaultServer::bytesNotTaken() const
{
    // Sums what is still queued on each live socket.
    qint64 bytes = 0;
    for (const QPointer<QTcpSocket> &socket : m_sockets) {
        if (socket)
            bytes += socket->bytesToWrite();
    }
    return bytes;
}

QUrl FaultServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/ComunicationService/liveUpdate.asmx")
                    .arg(serverPort()));
}

void FaultServer::setReplies(QList<Reply> replies)
{
    m_replies = std::move(replies);
}

QByteArray FaultServer::http(int status, const QByteArray &body, const QByteArray &contentType,
                             bool withLength)
{
    // Every response says "Status" whatever its code and carries "Connection: close", which
    // `write` removes when keeping connections alive.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status)
                      + " Status\r\n"
                        "Content-Type: "
                      + contentType + "\r\nConnection: close\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

void FaultServer::readRequest(QTcpSocket *socket)
{
    // Everything of one request is small: wait until all of it is there.
    QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    // Split on '\n'; each key and value is trimmed, which removes the '\r'.
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before a colon are ignored.
        if (colon > 0)
            request.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // No Content-Length converts to 0, so such a request has an empty body.
    const qsizetype length = request.header("Content-Length").toLongLong();
    // E.g. headers ending at 100 with a length of 20 need 124 bytes before the request is handled.
    if (data.size() < headerEnd + 4 + length)
        return;
    request.body = data.mid(headerEnd + 4, length);
    // Consumes only this request, so a pipelined next one stays in the buffer.
    socket->read(headerEnd + 4 + length);
    if (!m_versionScripted && request.header("SOAPAction").endsWith("/get_live_update_version\"")) {
        // This fault uses none of the script and leaves `requests()` unchanged.
        write(socket, http(500, "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                                "<faultstring>No version here.</faultstring></soap:Fault>"
                                "</soap:Body></soap:Envelope>"));
        return;
    }
    m_requests.append(request);
    respond(socket);
}

// A whole reply, on a connection that stays open when the server keeps connections alive.
void FaultServer::write(QTcpSocket *socket, const QByteArray &reply)
{
    if (m_keepAlive) {
        // Works on a copy, so the reply passed in keeps its header.
        socket->write(QByteArray(reply).replace("Connection: close\r\n", ""));
        // A next request may be in already.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                socket, [this, socket] { readRequest(socket); }, Qt::QueuedConnection);
        return;
    }
    socket->write(reply);
    // The socket disconnects once the pending bytes have been written.
    socket->disconnectFromHost();
}

void FaultServer::respond(QTcpSocket *socket)
{
    // The answer function takes precedence. Otherwise the script is consumed while more than one
    // reply remains, so the last one repeats; an empty script gives a default Reply, with no bytes
    // and Complete.
    const Reply reply = m_answer               ? m_answer(m_requests.constLast())
                        : m_replies.size() > 1 ? m_replies.takeFirst()
                                               : m_replies.value(0);
    switch (reply.behaviour) {
    case Behaviour::Complete:
        write(socket, reply.bytes);
        break;
    case Behaviour::DropAfter:
        socket->write(reply.bytes.left(reply.count));
        // Flushed so the first `count` bytes go out before `abort` discards what is still
        // buffered.
        socket->flush();
        socket->abort();
        break;
    case Behaviour::StallAfter:
        // The connection stays open with nothing more sent, until the client gives up.
        socket->write(reply.bytes.left(reply.count));
        break;
    case Behaviour::Trickle:
    case Behaviour::DripAfter: {
        const bool drip = reply.behaviour == Behaviour::DripAfter;
        // A child of the socket, so it is deleted with the socket.
        auto *timer = new QTimer(socket);
        // Shared, so the lambda's copies all advance one counter.
        auto sent = std::make_shared<qsizetype>(0);
        if (drip) {
            socket->write(reply.bytes.left(reply.count));
            *sent = reply.count;
        }
        const qsizetype piece = drip ? 1 : reply.count;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply, piece] {
            socket->write(reply.bytes.mid(*sent, piece));
            *sent += piece;
            // E.g. a 250-byte Trickle with count 100 sends 100, 100, then 50 (mid stops at the
            // end) and closes on the third tick.
            if (*sent >= reply.bytes.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(100);
        break;
    }
    }
}
