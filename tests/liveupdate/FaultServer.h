#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A small HTTP server on 127.0.0.1 for client tests: it answers each request with the next
// scripted reply (the last one repeats) and can misbehave in the ways a real network does.
// It lives in the test's thread; a client call that blocks that thread runs a local event
// loop, which serves this server too.
class FaultServer : public QTcpServer
{
public:
    enum class Behaviour {
        Complete,   // send the whole reply, then close
        DropAfter,  // send `bytes` bytes of it, then drop the connection
        StallAfter, // send `bytes` bytes of it, then say nothing more
        Trickle,    // send it `bytes` bytes at a time, every 100 ms
        DripAfter,  // send `bytes` bytes of it, then one byte every 100 ms
    };

    struct Reply
    {
        QByteArray bytes; // the raw HTTP response
        Behaviour behaviour = Behaviour::Complete;
        qsizetype count = 0;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
    };

    FaultServer();

    QUrl url() const;
    void setReplies(QList<Reply> replies);
    void setReply(Reply reply) { setReplies({std::move(reply)}); }
    // Answers each request with what `answer` makes of it instead, for clients that send
    // several at once, whose order the server cannot foresee.
    void setAnswer(std::function<Reply(const Request &)> answer) { m_answer = std::move(answer); }
    const QList<Request> &requests() const { return m_requests; }
    // The TCP connections accepted so far.
    int connections() const { return m_connections; }
    // Connections accepted after an earlier one had ended: a client that keeps connections
    // alive opens none while it works.
    int reconnections() const { return m_reconnections; }
    // Bytes of replies written that the system has not yet taken from the server: how much a
    // client that reads slowly leaves unread.
    qint64 bytesNotTaken() const;
    // get_live_update_version, which an installation asks besides its files, is answered apart
    // from the script and left out of requests(), as a service that names no version answers
    // it (a fault), unless `scripted`: tests of that request set it.
    void setVersionScripted(bool scripted) { m_versionScripted = scripted; }
    // Complete replies then leave their connection open for the next request (without their
    // "Connection: close"), as a service that keeps connections alive does.
    void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }

    // An HTTP response with a Content-Length, or without one (the body then ends with the
    // connection) when `withLength` is false.
    static QByteArray http(int status, const QByteArray &body,
                           const QByteArray &contentType = "text/xml; charset=utf-8",
                           bool withLength = true);

private:
    void readRequest(QTcpSocket *socket);
    void respond(QTcpSocket *socket);
    void write(QTcpSocket *socket, const QByteArray &reply);

    QList<QPointer<QTcpSocket>> m_sockets;
    QList<Reply> m_replies;
    std::function<Reply(const Request &)> m_answer;
    QList<Request> m_requests;
    int m_connections = 0;
    int m_ended = 0;
    int m_reconnections = 0;
    bool m_keepAlive = false;
    bool m_versionScripted = false;
};
