/*
 * Wraps zlib for the tests. compressed deflates one buffer in a single call into space sized by
 * deflateBound. gunzipped inflates in 1 MiB steps until the stream ends, and turns any error into
 * text instead of throwing.
 */
#include "TestCompression.h"

#include <zlib.h>

#include <stdexcept>

namespace TestCompression {

QByteArray compressed(QByteArrayView bytes, Coding coding, int level)
{
    // zlib picks the wrapping from windowBits: 15 + 16 = 31 writes a gzip header, 15 writes a zlib
    // header, and -15 writes raw deflate with no header.
    const int windowBits = coding == Coding::Gzip ? 15 + 16 : coding == Coding::Deflate ? 15 : -15;
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so one Z_FINISH call can finish; the buffer is cut
    // to total_out afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    return out;
}

QByteArray gunzipped(QByteArrayView coded)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(coded.data()));
    stream.avail_in = uInt(coded.size());
    QByteArray out;
    int result = Z_OK;
    // Each round adds 1 MiB and trims off what inflate left unused, so out holds only produced
    // bytes. For example, 300 KiB of output ends after one round with Z_STREAM_END.
    while (result == Z_OK) {
        const qsizetype before = out.size();
        out.resize(before + 1024 * 1024);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = 1024 * 1024;
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
    }
    const QByteArray problem = stream.msg ? QByteArray(stream.msg) : QByteArray("cut short");
    // Bytes left over after the gzip stream leave avail_in nonzero, and the result then counts as
    // broken.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? out : "broken: " + problem;
}

} // namespace TestCompression
