#pragma once

#include "HttpRequestReader.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class QTcpSocket;
class ReplyCompression;

// One client's connection to the mirror. It reads the client's requests one after another,
// hands each to the server and writes the answer, and keeps the connection for the next
// request unless the client asked to close it. It ends the connection on a request it refuses,
// after the idle timeout without a byte read or written, when a request's head takes longer
// than the head timeout to arrive whole and when the whole request takes longer than the idle
// timeout, so that silent and slow clients cannot hold it for ever. A connection it ends after
// an answer closes lingeringly (closeLingering()).
// It lives as a child of its socket, which deletes itself once disconnected.
class MirrorConnection : public QObject
{
public:
    using Handler = std::function<void(MirrorConnection &, const HttpRequest &)>;
    using Clock = std::chrono::steady_clock;

    // Replies go out in gzip where `compression` says so, and what is seen of the client's link
    // goes to it.
    MirrorConnection(QTcpSocket *socket, std::chrono::milliseconds idleTimeout,
                     std::chrono::milliseconds headTimeout, ReplyCompression &compression,
                     Handler handler);

    // Answers the request being handled; `etag`, when not empty, is sent as the reply's ETag.
    // It names the file's version, whatever the reply's coding, so that the chunks of one file
    // tell the same version whether they were compressed or not.
    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const QByteArray &etag = QByteArray());
    // Answers the request being handled with `prefix`, then `count` bytes of `file` from its
    // current position as base64 text, then `suffix`.
    void respondWithPayload(const QByteArray &contentType, const QByteArray &etag,
                            const QByteArray &prefix, std::unique_ptr<QFile> file, qint64 count,
                            const QByteArray &suffix);

    // Answers the request being handled with 503 and when to ask again, and ends the connection:
    // the mirror has no room for it now.
    void refuse(const QString &text);

    QTcpSocket *socket() const { return m_socket; }
    const QHostAddress &client() const { return m_client; }
    // Whether the connection waits for the client: for a request, or for the rest of one. Only
    // an answer in progress is the mirror's own work.
    bool isWaiting() const { return !m_answering; }
    // Since when it has waited, while it does.
    Clock::time_point waitingSince() const { return m_waitingSince; }
    void close();

    static QByteArray reasonPhrase(int status);
    // A whole response that ends the connection, for refusals outside a request's answer.
    static QByteArray closingResponse(int status, const QString &text);

private:
    void readRequests();
    void watchRequest();
    // A `length` of -1: the body comes in chunks.
    void writeHead(int status, const QByteArray &contentType, qint64 length, const QByteArray &etag,
                   bool gzip);
    void answered();
    // Ends the connection after an answer, once the client has had it: the client may still be
    // sending (the rest of a request refused before it was read whole, or requests after it),
    // and a close with its bytes unread would reset the connection, on which the client's
    // system drops the answer it has not read yet. So the mirror's side ends once the answer is
    // out, and what still comes is read and dropped until the client closes, for a bounded
    // time and a bounded number of bytes.
    void closeLingering();
    void shutDownWritingOnceWritten();
    void dropIncoming();

    QTcpSocket *m_socket;
    QHostAddress m_client;
    Handler m_handler;
    ReplyCompression &m_compression;
    HttpRequestReader m_reader;
    QTimer m_idle;
    QTimer m_headDeadline;
    QTimer m_requestDeadline;
    bool m_answering = false; // a request is being answered; the next ones wait
    bool m_keepAlive = true;  // of the request being answered
    bool m_gzip = false;      // whether the client takes the answer in gzip
    bool m_chunks = false;    // whether the client takes an answer in chunks (HTTP/1.1)
    bool m_lingering = false; // the last answer is given: what comes is dropped
    bool m_writingShut = false;
    qint64 m_dropped = 0;
    QTimer m_lingerDeadline;
    std::optional<Clock::time_point> m_answeredAt; // the last answer's, until a request follows
    Clock::time_point m_waitingSince = Clock::now();
};
