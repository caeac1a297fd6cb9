#pragma once

#include <QByteArrayView>

#include <functional>
#include <memory>

// A strict streaming base64 decoder (RFC 4648 alphabet with padding). Text is fed in pieces
// of any size; the decoded bytes go to the sink in blocks, so memory stays bounded whatever
// the length of the text. Whitespace between characters is allowed; any other character, a
// misplaced "=", data after the padding, non-zero bits left over in the last group and text
// that stops inside a group raise VelmarError.
class Base64Decoder
{
public:
    using Sink = std::function<void(QByteArrayView)>;

    explicit Base64Decoder(Sink sink);
    ~Base64Decoder();
    Base64Decoder(const Base64Decoder &) = delete;
    Base64Decoder &operator=(const Base64Decoder &) = delete;

    void feed(QByteArrayView text);
    // Feeds `text` up to the first `stop`, a character outside the alphabet that the caller
    // reads itself (the "&" of an XML reference); returns how much of `text` was fed, all of
    // it when it holds no `stop`.
    qsizetype feedUntil(QByteArrayView text, char stop);
    // Checks that the text ended on a group boundary and hands over the last bytes.
    void finish();

    // Bytes decoded so far, handed over or not.
    qint64 decodedBytes() const { return m_decoded; }

    // Decodes a whole text at once.
    static QByteArray decode(QByteArrayView text);

    // Whether whole runs of the alphabet are decoded with the processor's vector instructions
    // where it has them (the default). Off, every machine takes the portable path, so that
    // tests can check both on a machine that has the instructions. Returns whether the vector
    // path is in use now.
    static bool setVectorised(bool on);

private:
    // -1: no stop.
    qsizetype feed(QByteArrayView text, int stop);
    void makeRoom();
    void flush();
    void slowStep(char c);

    Sink m_sink;
    std::unique_ptr<char[]> m_out;
    qsizetype m_capacity;
    qsizetype m_outSize = 0;
    quint32 m_group = 0;
    int m_groupChars = 0;
    int m_paddingMissing = 0;
    bool m_padded = false;
    qint64 m_decoded = 0;
};
