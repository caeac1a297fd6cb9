#include "Base64Decoder.h"

#include "platform/VelmarError.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELMAR_BASE64_AVX2 1
#include <immintrin.h>
#endif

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
// What a decoder starts with: enough for a whole small file, little to allocate.
constexpr qsizetype FirstCapacity = 16 * 1024;

#ifdef VELMAR_BASE64_AVX2
// Decodes blocks of 32 alphabet characters into 24 bytes each, 32 characters a step, and
// stops before the first block that holds anything else (whitespace, padding, an invalid
// character) for the exact path to judge. Each step stores 32 bytes, so `out` needs 8 bytes
// of room past the last block's 24. Returns the blocks decoded.
__attribute__((target("avx2"))) qsizetype decodeBlocksAvx2(const quint8 *in, qsizetype blocks,
                                                           char *out)
{
    // Which characters are in the alphabet, by a bit that the character's low and high
    // nibbles must not share; then the offset that turns each into its 6-bit value.
    const __m256i lowBits =
        _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                         0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                         0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highBits =
        _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i offsets =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                         -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    // Four 6-bit values to one 24-bit value per 32-bit lane, then its three bytes in order.
    const __m256i pairs = _mm256_set1_epi32(0x01400140);
    const __m256i quads = _mm256_set1_epi32(0x00011000);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i packed = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);

    qsizetype done = 0;
    for (; done < blocks; ++done) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + done * 32));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibble);
        const __m256i low = _mm256_and_si256(text, nibble);
        if (!_mm256_testz_si256(_mm256_shuffle_epi8(lowBits, low),
                                _mm256_shuffle_epi8(highBits, high)))
            break;
        // "/" shares its high nibble with "+" and needs an offset of its own.
        const __m256i offset =
            _mm256_shuffle_epi8(offsets, _mm256_add_epi8(_mm256_cmpeq_epi8(text, slash), high));
        const __m256i values = _mm256_add_epi8(text, offset);
        const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pairs), quads);
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, order), packed);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + done * 24), bytes);
    }
    return done;
}

// Asked during static initialisation, perhaps before the runtime's own detection has run.
const bool HasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
std::atomic<bool> UseAvx2 = HasAvx2;
#endif

[[noreturn]] void fail(QStringView reason)
{
    throw VelmarError(QStringLiteral("Invalid base64 data: %1.").arg(reason));
}

} // namespace

Base64Decoder::Base64Decoder(Sink sink)
    : m_sink(std::move(sink))
    , m_out(new char[FirstCapacity])
    , m_capacity(FirstCapacity)
{
}

Base64Decoder::~Base64Decoder() = default;

bool Base64Decoder::setVectorised(bool on)
{
#ifdef VELMAR_BASE64_AVX2
    UseAvx2 = on && HasAvx2;
    return UseAvx2;
#else
    Q_UNUSED(on);
    return false;
#endif
}

void Base64Decoder::feed(QByteArrayView text)
{
    feed(text, -1);
}

qsizetype Base64Decoder::feedUntil(QByteArrayView text, char stop)
{
    return feed(text, static_cast<quint8>(stop));
}

qsizetype Base64Decoder::feed(QByteArrayView text, int stop)
{
    const auto *const begin = reinterpret_cast<const quint8 *>(text.data());
    const auto *p = begin;
    const quint8 *const end = p + text.size();
    while (p < end) {
        if (m_groupChars == 0 && !m_padded) {
            // Fast path: whole groups of four alphabet characters, which is all a sender that
            // does not wrap lines ever writes.
            char *out = m_out.get() + m_outSize;
            const char *const outEnd = m_out.get() + m_capacity - 3;
#ifdef VELMAR_BASE64_AVX2
            if (UseAvx2.load(std::memory_order_relaxed)) {
                const qsizetype room = (m_capacity - m_outSize - 8) / 24;
                const qsizetype blocks =
                    decodeBlocksAvx2(p, std::min<qsizetype>((end - p) / 32, room), out);
                p += blocks * 32;
                out += blocks * 24;
            }
#endif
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
            if (m_outSize > m_capacity - 3)
                makeRoom();
            if (end - p >= 4
                && ((Table[p[0]] | Table[p[1]] | Table[p[2]] | Table[p[3]]) & 0xC0) == 0)
                continue;
            if (p == end)
                break;
        }
        // What the fast path leaves goes one character at a time, a stop among them ending it.
        if (*p == stop)
            return p - begin;
        slowStep(static_cast<char>(*p++));
    }
    return text.size();
}

void Base64Decoder::slowStep(char c)
{
    const quint8 value = Table[static_cast<quint8>(c)];
    if (value == Whitespace)
        return;
    if (value == Invalid)
        fail(u"a character outside the base64 alphabet");
    if (m_outSize > m_capacity - 3)
        makeRoom();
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

// The buffer starts small, since most replies are, and grows up to OutCapacity; from then on
// a full buffer is handed over.
void Base64Decoder::makeRoom()
{
    if (m_capacity >= OutCapacity) {
        flush();
        return;
    }
    const qsizetype capacity = std::min(m_capacity * 2, OutCapacity);
    auto out = std::make_unique<char[]>(size_t(capacity));
    std::memcpy(out.get(), m_out.get(), size_t(m_outSize));
    m_out = std::move(out);
    m_capacity = capacity;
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
