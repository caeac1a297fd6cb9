#pragma once

#include "HttpRequestReader.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QFile;
class QTcpSocket;

// One client's connection to the mirror. It reads the client's requests one after another,
// hands each to the server and writes the answer, and keeps the connection for the next
// request unless the client asked to close it. It ends the connection on a request it refuses,
// after the idle timeout without a byte read or written, and when a request takes longer than
// the idle timeout to arrive whole, so that silent and slow clients cannot hold it for ever.
// It lives as a child of its socket, which deletes itself once disconnected.
class MirrorConnection : public QObject
{
public:
    using Handler = std::function<void(MirrorConnection &, const HttpRequest &)>;

    MirrorConnection(QTcpSocket *socket, std::chrono::milliseconds idleTimeout, Handler handler);

    // Answers the request being handled.
    void respond(int status, const QByteArray &contentType, const QByteArray &body);
    // Answers the request being handled with `prefix`, then `count` bytes of `file` from its
    // current position as base64 text, then `suffix`.
    void respondWithPayload(const QByteArray &contentType, const QByteArray &prefix,
                            std::unique_ptr<QFile> file, qint64 count, const QByteArray &suffix);

    QTcpSocket *socket() const { return m_socket; }
    // Whether the connection waits for a client that has sent nothing of a next request.
    bool isIdle() const;
    void close();

    static QByteArray reasonPhrase(int status);
    // A whole response that ends the connection, for refusals outside a connection's life.
    static QByteArray closingResponse(int status, const QString &text);

private:
    void readRequests();
    void writeHead(int status, const QByteArray &contentType, qint64 length);
    void answered();

    QTcpSocket *m_socket;
    Handler m_handler;
    HttpRequestReader m_reader;
    QTimer m_idle;
    QTimer m_requestDeadline;
    bool m_answering = false; // a request is being answered; the next ones wait
    bool m_keepAlive = true;  // of the request being answered
};
