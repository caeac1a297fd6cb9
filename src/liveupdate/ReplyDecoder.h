#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// Undoes the content coding of a reply's body, gzip or deflate (with its zlib wrapping or, as
// some servers send it, without), a bounded piece at a time: a reply that inflates a thousand
// times over never takes more memory than the piece its reader asks for, and the coded bytes
// wait here rather than being inflated ahead of the reader.
class ReplyDecoder
{
public:
    // What requests offer in their Accept-Encoding header.
    static constexpr QByteArrayView Offered = "gzip, deflate";
    // Whether `coding`, a Content-Encoding header's value, is one of those offered.
    static bool decodes(QByteArrayView coding);

    // For a coding decodes() accepts.
    explicit ReplyDecoder(QByteArrayView coding);
    ~ReplyDecoder();
    ReplyDecoder(const ReplyDecoder &) = delete;
    ReplyDecoder &operator=(const ReplyDecoder &) = delete;

    // Takes the next bytes of the body, once what came before is decoded (pending() is false);
    // `coded` is left empty, with room for the next ones.
    void feed(QByteArray &coded);
    // Whether coded bytes wait to be decoded.
    bool pending() const;
    // Puts in `output`, in place of what it held, what the waiting bytes decode to: no more than
    // `room` bytes. Returns false, with `output` empty, for bytes that are not in the coding or
    // that follow the end of the coded data; problem() says what was wrong.
    bool decode(QByteArray &output, qsizetype room);
    // Whether the coded data has come to its end (for gzip, with its checksum verified).
    bool ended() const { return m_ended; }
    QString problem() const { return m_problem; }

private:
    bool start();
    qsizetype inflateSome(QByteArrayView input, QByteArray &output, qsizetype room);
    void fail(const QString &problem);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_gzip = false;
    bool m_ended = false;
    QByteArray m_coded;
    qsizetype m_taken = 0; // of m_coded, decoded
    // The last inflate filled its room: zlib may hold decoded bytes of what it took in (the
    // rest of a long repeat) that the next call hands over even without more coded bytes.
    bool m_held = false;
    QString m_problem;
};
