#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class QFile;
class QTcpSocket;

// Sends a byte range of a file as base64 text, then a closing text, on a socket whose reply
// headers and opening text have been written. The text is made block by block as the socket
// drains, so a 50 MB chunk never exists whole in memory. Lives as a child of the socket and
// deletes itself when done; a read failure mid-reply can only be told by dropping the
// connection, which the client reports as a broken reply.
class PayloadStreamer : public QObject
{
public:
    PayloadStreamer(QTcpSocket *socket, std::unique_ptr<QFile> file, qint64 count,
                    QByteArray suffix);
    ~PayloadStreamer() override;

    // The length of the base64 text of `count` bytes.
    static qint64 encodedSize(qint64 count);

private:
    void pump();

    QTcpSocket *m_socket;
    std::unique_ptr<QFile> m_file;
    qint64 m_remaining;
    QByteArray m_suffix;
    QByteArray m_block;
};
