/*
 * A strict JSON pull reader over UTF-8 bytes, plus the matching string writer. The caller asks
 * peek for the next value's kind, then either calls beginObject or beginArray and steps with
 * nextMember or nextElement, or takes a string, a number or a skip. m_at is the byte offset, and
 * m_first holds one flag per open object or array telling whether its first item is still to come.
 * Every fault raises VelmarError with the byte offset. The JsonValue functions read a value of an
 * expected kind, or skip it and clear a shared `fine` flag, so a caller can finish the text and
 * report a wrong shape once.
 */
#include "JsonText.h"

#include "platform/VelmarError.h"

#include <QStringDecoder>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void appendUtf8(QByteArray &utf8, char32_t c)
{
    // QChar::fromUcs4 gives one or two UTF-16 units for the code point, which are then encoded as
    // UTF-8.
    utf8 += QStringView(QChar::fromUcs4(c)).toUtf8();
}

} // namespace

JsonReader::JsonReader(QByteArrayView text)
    : m_text(text)
{
}

void JsonReader::fail(const char *what) const
{
    // For example, fail("no value") at offset 12 raises "it is not JSON: no value at byte 12."
    throw VelmarError(
        QStringLiteral("it is not JSON: %1 at byte %2.").arg(QLatin1StringView(what)).arg(m_at));
}

void JsonReader::skipSpace()
{
    while (m_at < m_text.size()
           && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r'
               || m_text[m_at] == '\t'))
        ++m_at;
}

JsonReader::Kind JsonReader::peek()
{
    skipSpace();
    if (m_at == m_text.size())
        fail("the text ends where a value should be");
    // The first byte decides the kind; a literal's full spelling is checked only when it is
    // skipped.
    switch (m_text[m_at]) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
    case 'n':
        return Kind::Literal;
    default:
        if (m_text[m_at] == '-' || isDigit(m_text[m_at]))
            return Kind::Number;
        fail("no value");
    }
}

void JsonReader::open(char c)
{
    skipSpace();
    Q_ASSERT(at(c));
    // MaxDepth bounds the nesting, and with it the recursion of skip on deeply nested text.
    if (m_first.size() == MaxDepth)
        fail("arrays and objects nested too deep");
    ++m_at;
    // Starts as true because the first item of the new container needs no comma before it.
    m_first.append(true);
}

void JsonReader::beginObject()
{
    open('{');
}

void JsonReader::beginArray()
{
    open('[');
}

// Whether another member or element of the object or array open follows; its end is passed.
bool JsonReader::more(char close, const char *missing)
{
    Q_ASSERT(!m_first.isEmpty());
    skipSpace();
    if (at(close)) {
        ++m_at;
        m_first.removeLast();
        return false;
    }
    // Traced through "[1,2]": at 1 the flag is true, so no comma is wanted; at 2 the comma is
    // taken; at "]" the level is popped. "[1 2]" fails here for want of a comma. "[1,]" gets past
    // here but then fails in peek with "no value".
    if (!m_first.last()) {
        if (!at(','))
            fail(missing);
        ++m_at;
    }
    m_first.last() = false;
    return true;
}

bool JsonReader::nextMember(QString &name)
{
    if (!more('}', "no \",\" or \"}\" after a member"))
        return false;
    skipSpace();
    if (!at('"'))
        fail("no name where a member begins");
    // Names go through string(), so escapes in them are decoded. The reader is left at the
    // member's value, which must be read or skipped before the next call.
    name = string();
    skipSpace();
    if (!at(':'))
        fail("no \":\" after the name of a member");
    ++m_at;
    return true;
}

bool JsonReader::nextElement()
{
    return more(']', "no \",\" or \"]\" after an element");
}

uint JsonReader::hexQuad()
{
    if (m_text.size() - m_at < 4)
        fail("the text ends in an escape");
    uint value = 0;
    for (int i = 0; i < 4; ++i, ++m_at) {
        const char c = m_text[m_at];
        const int digit = isDigit(c)             ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            fail("an escape \\u without four hex digits");
        // For example, "00e9" gives 0xe9; m_at ends just past the four digits.
        value = value * 16 + uint(digit);
    }
    return value;
}

// The escape at the reader's place (past its backslash), as UTF-8.
void JsonReader::appendEscaped(QByteArray &utf8)
{
    if (m_at == m_text.size())
        fail("the text ends in an escape");
    // The escapes of one character, and the characters they stand for.
    constexpr std::string_view Letters = "\"\\/bfnrt";
    constexpr std::string_view Meant = "\"\\/\b\f\n\r\t";
    const char c = m_text[m_at];
    // Letters and Meant line up by position: "n" sits at index 5 in Letters, which gives a line
    // feed from Meant.
    if (const size_t one = Letters.find(c); one != std::string_view::npos) {
        ++m_at;
        utf8 += Meant[one];
        return;
    }
    if (c != 'u')
        fail("an escape JSON has not");
    ++m_at;
    const uint unit = hexQuad();
    // A lone second half (0xdc00 to 0xdfff) is refused; any unit outside both halves' ranges
    // stands for one character by itself.
    if (unit >= 0xdc00 && unit <= 0xdfff)
        fail("the second half of a character without its first");
    if (unit < 0xd800 || unit > 0xdbff) {
        appendUtf8(utf8, char32_t(unit));
        return;
    }
    // The first half of a character beyond the 16 bits: the second must follow at once.
    if (m_text.size() - m_at < 2 || m_text[m_at] != '\\' || m_text[m_at + 1] != 'u')
        fail("the first half of a character without its second");
    m_at += 2;
    const uint low = hexQuad();
    if (low < 0xdc00 || low > 0xdfff)
        fail("the first half of a character without its second");
    appendUtf8(utf8, char32_t(0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
}

QString JsonReader::string()
{
    skipSpace();
    if (!at('"'))
        fail("no string");
    const qsizetype start = ++m_at;
    // Most strings are plain ASCII, taken as they stand; one with an escape is gathered as UTF-8
    // first.
    bool ascii = true;
    bool escaped = false;
    QByteArray gathered;
    // Marks where the unescaped run since the last escape begins; that run is copied into gathered
    // before each escape and once more after the loop.
    qsizetype plainFrom = start;
    for (;;) {
        if (m_at == m_text.size())
            fail("a string without its end");
        const uchar c = uchar(m_text[m_at]);
        if (c == '"')
            break;
        // Raw control bytes are refused, even though the escapes that stand for them are accepted.
        if (c < 0x20)
            fail("a control character in a string");
        ascii = ascii && c < 0x80;
        if (c != '\\') {
            ++m_at;
            continue;
        }
        gathered += m_text.sliced(plainFrom, m_at - plainFrom);
        ++m_at;
        appendEscaped(gathered);
        plainFrom = m_at;
        escaped = true;
    }
    if (escaped)
        gathered += m_text.sliced(plainFrom, m_at - plainFrom);
    const QByteArrayView utf8 =
        escaped ? QByteArrayView(gathered) : m_text.sliced(start, m_at - start);
    ++m_at;
    // Pure ASCII is read as Latin-1, which is identical for bytes below 0x80, and so skips the
    // decoder.
    if (ascii && !escaped)
        return QString::fromLatin1(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(utf8);
    if (decoder.hasError()) {
        // The offset reported is the first byte after the opening quote, because the decoder does
        // not say where it failed.
        m_at = start;
        fail("a string that is not UTF-8");
    }
    return text;
}

QByteArrayView JsonReader::number()
{
    skipSpace();
    const qsizetype start = m_at;
    const auto digits = [this] {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && isDigit(m_text[m_at]))
            ++m_at;
        return m_at > from;
    };
    if (at('-'))
        ++m_at;
    // A leading 0 takes no further digits, so in "01" the number ends after the 0 and the "1" is
    // left for the reader's next step to refuse.
    if (at('0'))
        ++m_at;
    else if (!digits())
        fail("a number without digits");
    if (at('.')) {
        ++m_at;
        if (!digits())
            fail("a number without digits after its point");
    }
    if (at('e') || at('E')) {
        ++m_at;
        if (at('+') || at('-'))
            ++m_at;
        if (!digits())
            fail("a number without digits in its exponent");
    }
    const QByteArrayView number = m_text.sliced(start, m_at - start);
    bool finite = false;
    const double value = number.toDouble(&finite);
    // "1e400", for example, is well formed but is no finite double; the offset reported is the
    // number's start.
    if (!finite || !qIsFinite(value)) {
        m_at = start;
        fail("a number beyond what a double holds");
    }
    // Returns the text rather than the value, so each caller compares or converts it as it needs.
    return number;
}

QByteArrayView JsonReader::skip()
{
    const Kind kind = peek();
    // start lies after any whitespace, so the returned view spans only the value's own text, which
    // read_json_format and JsonValue::boolean rely on.
    const qsizetype start = m_at;
    switch (kind) {
    case Kind::Object: {
        beginObject();
        QString name;
        while (nextMember(name))
            skip();
        break;
    }
    case Kind::Array:
        beginArray();
        while (nextElement())
            skip();
        break;
    case Kind::String:
        string();
        break;
    case Kind::Number:
        number();
        break;
    case Kind::Literal:
        for (const QByteArrayView literal : {"true", "false", "null"}) {
            // Only the prefix is checked: in "trueX" this takes "true", and the "X" fails at the
            // reader's next step.
            if (m_text.sliced(m_at).startsWith(literal)) {
                m_at += literal.size();
                return m_text.sliced(start, m_at - start);
            }
        }
        fail("no value");
    }
    return m_text.sliced(start, m_at - start);
}

void JsonReader::end()
{
    skipSpace();
    // Trailing whitespace is allowed; any other byte is refused.
    if (m_at != m_text.size())
        fail("more after the end of the text's value");
}

void append_json_string(QByteArray &json, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    json += '"';
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        // Only control bytes, the quote and the backslash are escaped; all other bytes, including
        // non-ASCII UTF-8, are copied in runs.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        json += QByteArrayView(utf8).sliced(plainFrom, i - plainFrom);
        json += '\\';
        if (c == '"' || c == '\\')
            json += char(c);
        else
            json += "u00" + QByteArray::number(c, 16).rightJustified(2, '0');
        plainFrom = i + 1;
    }
    json += QByteArrayView(utf8).sliced(plainFrom);
    json += '"';
}

namespace JsonValue {

// The longest a length can be and still be exact in a JSON number: 2^53 bytes.
constexpr double MaxLength = 9007199254740992.0;

bool object(JsonReader &reader, bool &fine)
{
    if (reader.peek() == JsonReader::Kind::Object) {
        reader.beginObject();
        return true;
    }
    // A value of another kind is skipped whole, so reading goes on at the next member, and `fine`
    // is cleared for the caller.
    reader.skip();
    fine = false;
    return false;
}

bool array(JsonReader &reader, bool &fine)
{
    if (reader.peek() == JsonReader::Kind::Array) {
        reader.beginArray();
        return true;
    }
    reader.skip();
    fine = false;
    return false;
}

QString text(JsonReader &reader, bool &fine)
{
    if (reader.peek() == JsonReader::Kind::String)
        return reader.string();
    reader.skip();
    fine = false;
    return QString();
}

QByteArray bytes(JsonReader &reader, bool &fine)
{
    const QString kept = text(reader, fine);
    fine =
        fine && std::all_of(kept.begin(), kept.end(), [](QChar c) { return c.unicode() < 0x100; });
    return kept.toLatin1();
}

bool boolean(JsonReader &reader, bool &fine)
{
    const bool literal = reader.peek() == JsonReader::Kind::Literal;
    const QByteArrayView value = reader.skip();
    // null is a literal but not a boolean; anything but true returns false.
    fine = fine && literal && value != "null";
    return literal && value == "true";
}

qint64 length(JsonReader &reader, bool &fine)
{
    const bool number = reader.peek() == JsonReader::Kind::Number;
    const double length = reader.skip().toDouble();
    // A number is accepted when it is whole and from 0 to 2^53: "1.0" and "1e3" give 1 and 1000,
    // while "-1" and "1.5" clear `fine` and give 0.
    const bool whole = number && length >= 0 && length <= MaxLength && std::floor(length) == length;
    fine = fine && whole;
    return whole ? qint64(length) : 0;
}

qint64 nanoseconds(JsonReader &reader, bool &fine)
{
    const QString digits = text(reader, fine);
    // Read from a string of decimal digits with an optional leading "-": "-5" gives -5, while
    // "+5", "-" and an empty string clear `fine`. toLongLong refuses a value beyond qint64, such
    // as twenty nines.
    const qsizetype sign = digits.startsWith(u'-') ? 1 : 0;
    bool number = digits.size() > sign
                  && std::all_of(digits.begin() + sign, digits.end(),
                                 [](QChar c) { return c >= u'0' && c <= u'9'; });
    const qint64 value = number ? digits.toLongLong(&number) : 0;
    fine = fine && number;
    return value;
}

} // namespace JsonValue

bool is_sha256_hex(QByteArrayView hex)
{
    // Lower case only: a digest in upper-case hex is refused.
    return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}
