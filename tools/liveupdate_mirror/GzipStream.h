#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// A gzip stream made a piece at a time, for a reply that is sent as it is made. Each piece is
// compressed or only stored, as the link it goes over calls for: storing costs little more than
// a copy, and a stream can switch between the two at any piece.
class GzipStream
{
public:
    GzipStream();
    ~GzipStream();
    GzipStream(const GzipStream &) = delete;
    GzipStream &operator=(const GzipStream &) = delete;

    // Appends to `out` the stream's bytes for `in`; some may follow only with later pieces.
    void write(QByteArrayView in, bool compress, QByteArray &out);
    // Appends to `out` the rest of the stream, its checksum and length at the end.
    void finish(QByteArray &out);

    // `bytes` compressed whole.
    static QByteArray compressed(QByteArrayView bytes);

private:
    void run(int flush, QByteArray &out);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_compressing = true;
};
