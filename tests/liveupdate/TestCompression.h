#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Replies compressed as a service sends them, for the client's tests.
namespace TestCompression {

enum class Coding {
    Gzip,
    Deflate,    // in its zlib wrapping, as the coding is defined
    RawDeflate, // without it, as some servers send "deflate"
};

QByteArray compressed(QByteArrayView bytes, Coding coding, int level = 6);
// What `coded`, one whole gzip stream, holds, inflated by zlib itself; "broken: " and zlib's
// words when it is not such a stream.
QByteArray gunzipped(QByteArrayView coded);

} // namespace TestCompression
