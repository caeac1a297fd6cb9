#include "ReplyDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <new>

struct ReplyDecoder::Stream
{
    z_stream zlib{};
    bool started = false;
    QByteArray head; // the first byte of a deflate body, until the second tells its wrapping

    ~Stream()
    {
        if (started)
            inflateEnd(&zlib);
    }
};

bool ReplyDecoder::decodes(QByteArrayView coding)
{
    const QByteArrayView name = coding.trimmed();
    return name.compare("gzip", Qt::CaseInsensitive) == 0
           || name.compare("x-gzip", Qt::CaseInsensitive) == 0
           || name.compare("deflate", Qt::CaseInsensitive) == 0;
}

ReplyDecoder::ReplyDecoder(QByteArrayView coding)
    : m_stream(std::make_unique<Stream>())
    , m_gzip(coding.trimmed().compare("deflate", Qt::CaseInsensitive) != 0)
{
}

ReplyDecoder::~ReplyDecoder() = default;

void ReplyDecoder::feed(QByteArray &coded)
{
    Q_ASSERT(!pending());
    m_coded.resize(0); // keeps its room for the caller's next bytes
    std::swap(m_coded, coded);
    m_taken = 0;
}

// Sets the stream up once the body's first bytes tell how: a deflate body in its zlib
// wrapping starts with a header whose two bytes are a multiple of 31 and name deflate with a
// window zlib can take; one without starts with a block. Until two bytes have come, the first
// waits in the stream's head.
bool ReplyDecoder::start()
{
    Stream &stream = *m_stream;
    int windowBits = 15 + 16; // gzip's wrapping, checksum and all
    if (!m_gzip) {
        const qsizetype moved =
            std::min<qsizetype>(2 - stream.head.size(), m_coded.size() - m_taken);
        stream.head += QByteArrayView(m_coded).sliced(m_taken, moved);
        m_taken += moved;
        if (stream.head.size() < 2)
            return false;
        const auto method = uchar(stream.head[0]);
        const bool wrapped = (method & 0x0f) == Z_DEFLATED && (method >> 4) <= 7
                             && ((method << 8) | uchar(stream.head[1])) % 31 == 0;
        windowBits = wrapped ? 15 : -15;
    }
    const int made = inflateInit2(&stream.zlib, windowBits);
    if (made == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (made != Z_OK) {
        fail(QString::fromLatin1(zError(made)));
        return false;
    }
    stream.started = true;
    return true;
}

bool ReplyDecoder::decode(QByteArray &output, qsizetype room)
{
    output.resize(0);
    if (!m_problem.isEmpty()) {
        m_taken = m_coded.size();
        return false;
    }
    Stream &stream = *m_stream;
    if (m_taken < m_coded.size() && !stream.started && !start())
        return m_problem.isEmpty();
    // The bytes that told the wrapping go in first; they are within the room, since no block
    // yields more than a byte or two from them.
    if (!stream.head.isEmpty()) {
        const qsizetype used = inflateSome(stream.head, output, room);
        if (used < 0)
            return false;
        stream.head.remove(0, used);
    }
    while ((m_taken < m_coded.size() || m_held) && output.size() < room) {
        const qsizetype before = output.size();
        const qsizetype used = inflateSome(QByteArrayView(m_coded).sliced(m_taken), output, room);
        if (used < 0) {
            output.resize(0); // nothing of a reply that does not decode is handed on
            return false;
        }
        if (used == 0 && output.size() == before)
            break; // nothing more to be had from these bytes until more come
        m_taken += used;
    }
    return true;
}

// Inflates the start of `input` onto the end of `output`, up to `room` bytes in all, and
// returns how much of `input` that took, or -1 on a problem.
qsizetype ReplyDecoder::inflateSome(QByteArrayView input, QByteArray &output, qsizetype room)
{
    if (m_ended) {
        fail(QStringLiteral("bytes follow the end of its compressed data"));
        return -1;
    }
    z_stream &zlib = m_stream->zlib;
    input = input.first(std::min<qsizetype>(input.size(), 1 << 30));
    const qsizetype before = output.size();
    output.resize(room);
    zlib.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    zlib.avail_in = uInt(input.size());
    zlib.next_out = reinterpret_cast<Bytef *>(output.data() + before);
    zlib.avail_out = uInt(room - before);
    const int result = inflate(&zlib, Z_NO_FLUSH);
    output.resize(room - qsizetype(zlib.avail_out));
    m_held = zlib.avail_out == 0 && result != Z_STREAM_END;
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result == Z_STREAM_END)
        m_ended = true;
    else if (result != Z_OK && result != Z_BUF_ERROR) {
        fail(QString::fromLatin1(zlib.msg ? zlib.msg : zError(result)));
        return -1;
    }
    return input.size() - qsizetype(zlib.avail_in);
}

bool ReplyDecoder::pending() const
{
    return m_taken < m_coded.size() || m_held
           || (m_stream->started && !m_stream->head.isEmpty());
}

void ReplyDecoder::fail(const QString &problem)
{
    m_problem = problem;
    m_taken = m_coded.size();
    m_held = false;
    m_stream->head.clear();
}
