#include "GzipStream.h"

#include <zlib.h>

#include <new>

namespace {

// The fastest level: on a link slow enough to be worth compressing for, the link waits for the
// bytes, not the compressor; the higher levels take three times as long for a few per cent.
constexpr int CompressingLevel = 1;
constexpr int WindowBits = 14;
constexpr int MemoryLevel = 6;
// Room made at a time for what deflate writes.
constexpr qsizetype OutputStep = 64 * 1024;

} // namespace

struct GzipStream::Stream
{
    z_stream zlib{};

    ~Stream() { deflateEnd(&zlib); }
};

GzipStream::GzipStream()
    : m_stream(std::make_unique<Stream>())
{
    // A window of 16 KiB and memory level 6, in gzip's wrapping: some 100 KiB a stream where
    // zlib's defaults take 256 KiB, for 2% more bytes. A mirror holds a stream for every reply
    // in flight, those to clients that read nothing too.
    if (deflateInit2(&m_stream->zlib, CompressingLevel, Z_DEFLATED, WindowBits + 16, MemoryLevel,
                     Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::bad_alloc();
}

GzipStream::~GzipStream() = default;

void GzipStream::write(QByteArrayView in, bool compress, QByteArray &out)
{
    z_stream &zlib = m_stream->zlib;
    if (compress != m_compressing) {
        // Takes effect with the next bytes; what deflate holds is written with the old level
        // first, for which it may want more room.
        for (;;) {
            const qsizetype before = out.size();
            out.resize(before + OutputStep);
            zlib.next_out = reinterpret_cast<Bytef *>(out.data() + before);
            zlib.avail_out = uInt(OutputStep);
            const int result =
                deflateParams(&zlib, compress ? CompressingLevel : 0, Z_DEFAULT_STRATEGY);
            out.resize(out.size() - qsizetype(zlib.avail_out));
            if (result != Z_BUF_ERROR)
                break;
        }
        m_compressing = compress;
    }
    zlib.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    zlib.avail_in = uInt(in.size());
    run(Z_NO_FLUSH, out);
}

void GzipStream::finish(QByteArray &out)
{
    m_stream->zlib.avail_in = 0;
    run(Z_FINISH, out);
}

void GzipStream::run(int flush, QByteArray &out)
{
    z_stream &zlib = m_stream->zlib;
    for (;;) {
        const qsizetype before = out.size();
        out.resize(before + OutputStep);
        zlib.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        zlib.avail_out = uInt(OutputStep);
        const int result = deflate(&zlib, flush);
        out.resize(out.size() - qsizetype(zlib.avail_out));
        // Done once deflate leaves room unused: it has taken all it was given.
        if (result == Z_STREAM_END || (flush != Z_FINISH && zlib.avail_out > 0))
            return;
    }
}

QByteArray GzipStream::compressed(QByteArrayView bytes)
{
    GzipStream stream;
    QByteArray out;
    out.reserve(bytes.size() / 2 + 64);
    stream.write(bytes, true, out);
    stream.finish(out);
    return out;
}
