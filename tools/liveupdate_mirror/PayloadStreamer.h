#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class GzipStream;
class QFile;
class QTcpSocket;
class ReplyCompression;

// Sends an opening text, a byte range of a file as base64 text, then a closing text, on a
// socket whose reply headers have been written. The text is made block by block as the socket
// drains, so a 50 MB chunk never exists whole in memory. Lives as a child of the socket and
// deletes itself when done; a read failure mid-reply can only be told by dropping the
// connection, which the client reports as a broken reply.
//
// A reply in gzip goes out in chunks (its length is not known before its end), each block
// compressed or only stored as the compression policy says when it is made; while the socket
// cannot keep up, how fast it takes the bytes tells the policy what the client's link is like.
class PayloadStreamer : public QObject
{
public:
    // In gzip for `client` when `compression` is given.
    PayloadStreamer(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 count,
                    QByteArray prefix, QByteArray suffix, ReplyCompression *compression = nullptr,
                    const QHostAddress &client = QHostAddress());
    ~PayloadStreamer() override;

    // The length of the base64 text of `count` bytes.
    static qint64 encodedSize(qint64 count);

private:
    void pump();
    void send(QByteArrayView text);
    void writeChunk(const QByteArray &bytes);
    void end();
    void drained(qint64 bytes);

    QTcpSocket *m_socket;
    std::unique_ptr<QFile> m_file;
    qint64 m_remaining;
    QByteArray m_suffix;
    QByteArray m_block;
    // In gzip only.
    std::unique_ptr<GzipStream> m_gzip;
    ReplyCompression *m_compression = nullptr;
    QHostAddress m_client;
    QByteArray m_coded;
    // Since when the socket has kept the next bytes waiting, and what it has taken since.
    std::optional<std::chrono::steady_clock::time_point> m_waitingSince;
    qint64 m_drained = 0;
};
