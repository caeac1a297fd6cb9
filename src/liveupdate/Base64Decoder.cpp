#include "Base64Decoder.h"

#include "platform/VelmarError.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace {

constexpr quint8 Whitespace = 64;
constexpr quint8 Padding = 65;
constexpr quint8 Invalid = 255;

// Decoded value of each character; the values 64 and up are the markers above. Every marker
// has bit 6 or 7 set, so one OR over a group tells the fast path to step aside.
constexpr std::array<quint8, 256> makeTable()
{
    std::array<quint8, 256> table{};
    for (auto &value : table)
        value = Invalid;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<quint8>(alphabet[i])] = static_cast<quint8>(i);
    for (char c : {' ', '\t', '\r', '\n'})
        table[static_cast<quint8>(c)] = Whitespace;
    table['='] = Padding;
    return table;
}

constexpr std::array<quint8, 256> Table = makeTable();

// Large enough that the sink is called rarely, small enough to be irrelevant to memory use.
constexpr qsizetype OutCapacity = 192 * 1024;

[[noreturn]] void fail(QStringView reason)
{
    throw VelmarError(QStringLiteral("Invalid base64 data: %1.").arg(reason));
}

} // namespace

Base64Decoder::Base64Decoder(Sink sink)
    : m_sink(std::move(sink))
    , m_out(new char[OutCapacity])
{
}

Base64Decoder::~Base64Decoder() = default;

void Base64Decoder::feed(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const quint8 *>(text.data());
    const quint8 *const end = p + text.size();
    while (p < end) {
        if (m_groupChars == 0 && !m_padded) {
            // Fast path: whole groups of four alphabet characters, which is all a sender that
            // does not wrap lines ever writes.
            char *out = m_out.get() + m_outSize;
            const char *const outEnd = m_out.get() + OutCapacity - 3;
            while (end - p >= 4 && out <= outEnd) {
                const quint32 a = Table[p[0]], b = Table[p[1]], c = Table[p[2]], d = Table[p[3]];
                if ((a | b | c | d) & 0xC0)
                    break;
                const quint32 bits = a << 18 | b << 12 | c << 6 | d;
                out[0] = static_cast<char>(bits >> 16);
                out[1] = static_cast<char>(bits >> 8);
                out[2] = static_cast<char>(bits);
                out += 3;
                p += 4;
            }
            m_decoded += (out - m_out.get()) - m_outSize;
            m_outSize = out - m_out.get();
            if (m_outSize > OutCapacity - 3)
                flush();
            if (end - p >= 4
                && ((Table[p[0]] | Table[p[1]] | Table[p[2]] | Table[p[3]]) & 0xC0) == 0)
                continue;
            if (p == end)
                break;
        }
        slowStep(static_cast<char>(*p++));
    }
}

void Base64Decoder::slowStep(char c)
{
    const quint8 value = Table[static_cast<quint8>(c)];
    if (value == Whitespace)
        return;
    if (value == Invalid)
        fail(u"a character outside the base64 alphabet");
    if (m_outSize > OutCapacity - 3)
        flush();
    if (value == Padding) {
        if (m_paddingMissing > 0) {
            --m_paddingMissing;
            return;
        }
        if (m_padded || m_groupChars < 2)
            fail(u"a misplaced \"=\"");
        // Two characters carry one byte and four spare bits, three carry two bytes and two
        // spare bits; an encoder always leaves the spare bits zero.
        if (m_groupChars == 2) {
            if (m_group & 0xF)
                fail(u"non-zero bits after the last byte");
            m_out[m_outSize++] = static_cast<char>(m_group >> 4);
            m_decoded += 1;
            m_paddingMissing = 1;
        } else {
            if (m_group & 0x3)
                fail(u"non-zero bits after the last byte");
            m_out[m_outSize++] = static_cast<char>(m_group >> 10);
            m_out[m_outSize++] = static_cast<char>(m_group >> 2);
            m_decoded += 2;
        }
        m_padded = true;
        m_group = 0;
        m_groupChars = 0;
        return;
    }
    if (m_padded)
        fail(u"data after the padding");
    m_group = m_group << 6 | value;
    if (++m_groupChars == 4) {
        m_out[m_outSize++] = static_cast<char>(m_group >> 16);
        m_out[m_outSize++] = static_cast<char>(m_group >> 8);
        m_out[m_outSize++] = static_cast<char>(m_group);
        m_decoded += 3;
        m_group = 0;
        m_groupChars = 0;
    }
}

void Base64Decoder::finish()
{
    if (m_groupChars != 0 || m_paddingMissing != 0)
        fail(u"the text ends inside a group of four characters");
    flush();
}

void Base64Decoder::flush()
{
    if (m_outSize == 0)
        return;
    const qsizetype size = m_outSize;
    m_outSize = 0;
    m_sink(QByteArrayView(m_out.get(), size));
}

QByteArray Base64Decoder::decode(QByteArrayView text)
{
    QByteArray result;
    result.reserve(text.size() / 4 * 3);
    Base64Decoder decoder([&result](QByteArrayView bytes) { result.append(bytes); });
    decoder.feed(text);
    decoder.finish();
    return result;
}
