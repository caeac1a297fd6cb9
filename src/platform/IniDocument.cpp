#include "IniDocument.h"

#include "ProfileIni.h"
#include "RegularFile.h"
#include "VelmarError.h"

#include <QFileInfo>
#include <QHashFunctions>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);
const QByteArray Utf16LEBom("\xFF\xFE", 2);
const QByteArray Utf16BEBom("\xFE\xFF", 2);

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А..я in order. 0x98, unassigned, maps to
// U+0098 as the Windows conversion does.
constexpr char16_t Windows1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char16_t fromWindows1251(uchar b)
{
    return b < 0x80   ? char16_t(b)
           : b < 0xC0 ? Windows1251High[b - 0x80]
                      : char16_t(0x0410 + b - 0xC0);
}

// The text in Windows-1251, or nothing when the code page lacks one of its characters.
std::optional<QByteArray> toWindows1251(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes += char(u);
        } else if (u >= 0x0410 && u <= 0x044F) {
            bytes += char(0xC0 + u - 0x0410);
        } else {
            const auto *found =
                std::find(std::begin(Windows1251High), std::end(Windows1251High), u);
            if (found == std::end(Windows1251High))
                return std::nullopt;
            bytes += char(0x80 + (found - std::begin(Windows1251High)));
        }
    }
    return bytes;
}

IniDocument::Encoding detect(const QByteArray &bytes)
{
    using Encoding = IniDocument::Encoding;
    if (bytes.isEmpty())
        return Encoding::Utf16LE;
    if (bytes.startsWith(Utf16LEBom))
        return bytes.size() % 2 == 0 ? Encoding::Utf16LE : Encoding::Unknown;
    if (bytes.startsWith(Utf16BEBom))
        return Encoding::Unknown;
    if (bytes.startsWith(Utf8Bom))
        return QByteArrayView(bytes).sliced(Utf8Bom.size()).isValidUtf8() ? Encoding::Utf8WithBom
                                                                          : Encoding::Unknown;
    return QByteArrayView(bytes).isValidUtf8() ? Encoding::Utf8 : Encoding::Windows1251;
}

// The blanks the Windows profile functions drop around names and values.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x1A || u == 0x20;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Names are matched by their case-folded form. Latin and Cyrillic letters, which nearly all
// names here are made of, fold with a table-free step; QString::toCaseFolded() is several
// times slower and dominated the parsing of large translation files.
char16_t folded(char16_t u)
{
    if (u < 0x80)
        return (u >= u'A' && u <= u'Z') ? char16_t(u + 0x20) : u;
    if (u >= 0x0410 && u <= 0x042F) // А..Я
        return char16_t(u + 0x20);
    if (u >= 0x0400 && u <= 0x040F) // Ѐ..Џ
        return char16_t(u + 0x50);
    if (u >= 0x0430 && u <= 0x045F) // а..я, ѐ..џ
        return u;
    return QChar::isSurrogate(u) ? u : QChar::toCaseFolded(u);
}

// Whether a name, as spelled, folds to `folded`.
bool sameName(QStringView name, QStringView folded)
{
    if (name.size() != folded.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (::folded(name[i].unicode()) != folded[i].unicode())
            return false;
    }
    return true;
}

size_t sectionHash(QStringView folded)
{
    return qHash(folded, QHashSeed::globalSeed());
}

// Where a line's text ends, and where the next line starts: after CR, LF or CR LF. `unit` is
// the size of a code unit in the file's encoding, 2 in UTF-16LE, where only the code units
// 0x000D and 0x000A end a line, not those bytes inside other characters.
struct LineEnd
{
    qsizetype end;
    qsizetype next;
};

bool isLineEnd(QByteArrayView bytes, qsizetype at, qsizetype unit, char which)
{
    return at + unit <= bytes.size() && bytes[at] == which && (unit == 1 || bytes[at + 1] == '\0');
}

LineEnd findLineEnd(QByteArrayView bytes, qsizetype from, qsizetype unit)
{
    const char *data = bytes.data();
    for (qsizetype at = from; at + unit <= bytes.size(); at += unit) {
        const uchar c = uchar(data[at]);
        if (c > '\r' || (c != '\r' && c != '\n') || (unit == 2 && data[at + 1] != '\0'))
            continue;
        if (c == '\r' && isLineEnd(bytes, at + unit, unit, '\n'))
            return {at, at + 2 * unit};
        return {at, at + unit};
    }
    return {bytes.size(), bytes.size()};
}

// Whether the last code unit is `which`.
bool endsWith(QByteArrayView bytes, qsizetype unit, char which)
{
    return bytes.size() >= unit && isLineEnd(bytes, bytes.size() - unit, unit, which);
}

// Whether the bytes end with a line end: CR or LF as the last code unit.
bool endsLine(QByteArrayView bytes, qsizetype unit)
{
    return endsWith(bytes, unit, '\n') || endsWith(bytes, unit, '\r');
}

constexpr qint64 EmptySlot = std::numeric_limits<qint64>::min();

QString notRegular(const QString &fileName)
{
    return QStringLiteral("The file \"%1\" is not a regular file (a folder, a device, a pipe or a "
                          "socket is in its place), so it is neither read nor written.")
        .arg(fileName);
}

QByteArray readFile(const QString &fileName, bool *failed)
{
    QByteArray bytes;
    switch (read_regular_file(fileName, ProfileIni::MaxFileSize, bytes)) {
    case RegularFileRead::Read:
    case RegularFileRead::Missing:
        break;
    case RegularFileRead::Unreadable:
        *failed = true;
        break;
    case RegularFileRead::NotRegular:
        throw VelmarError(notRegular(fileName));
    case RegularFileRead::TooLarge:
        throw VelmarError(QStringLiteral("The file \"%1\" is larger than %2 MiB, more than any "
                                         "INI file holds, so it is neither read nor written.")
                              .arg(fileName)
                              .arg(ProfileIni::MaxFileSize / (1024 * 1024)));
    }
    return bytes;
}

} // namespace

// What one line holds, as views into the text it was parsed from.
struct IniDocument::Line
{
    enum class Kind { Other, Header, Key } kind = Kind::Other;
    QStringView name;  // header: the section's name; key: the key as spelled; both trimmed
    QStringView value; // key only: trimmed, quotes not yet stripped
    bool terminated = false;
};

template <typename Matches> qint64 *IniDocument::Index::find(size_t hash, const Matches &matches)
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot &slot = m_slots[at];
        if (slot.position == EmptySlot)
            return nullptr;
        if (slot.hash == hash && matches(slot.position))
            return &slot.position;
    }
}

void IniDocument::Index::insert(size_t hash, qint64 position)
{
    const auto place = [this](const Slot &slot) {
        const size_t mask = m_slots.size() - 1;
        size_t at = slot.hash & mask;
        while (m_slots[at].position != EmptySlot)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    };
    if ((m_count + 1) * 4 > m_slots.size() * 3) {
        std::vector<Slot> old(std::max<size_t>(16, m_slots.size() * 2), Slot{0, EmptySlot});
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (slot.position != EmptySlot)
                place(slot);
        }
    }
    place({hash, position});
    ++m_count;
}

IniDocument::Encoding IniDocument::encodingOf(const QString &fileName)
{
    bool failed = false;
    return detect(readFile(fileName, &failed));
}

QString IniDocument::refusal(const QString &fileName, Encoding encoding)
{
    if (encoding != Encoding::Unknown)
        return QString();
    return QStringLiteral("The file \"%1\" is in an encoding that cannot be read whole (UTF-16LE "
                          "with BOM, UTF-8 and Windows-1251 can), so it is left unchanged.")
        .arg(fileName);
}

IniDocument::IniDocument(const QString &fileName)
    : m_fileName(fileName)
{
    load();
}

QByteArray IniDocument::encode(const QString &text) const
{
    switch (m_encoding) {
    case Encoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return encoder.encode(text);
    }
    case Encoding::Windows1251:
        if (const std::optional<QByteArray> bytes = toWindows1251(text))
            return *bytes;
        throw VelmarError(QStringLiteral("The file \"%1\" is in the Windows-1251 code page, which "
                                         "cannot hold the text \"%2\"; nothing was written.")
                              .arg(m_fileName, text.trimmed()));
    case Encoding::Utf8:
    case Encoding::Utf8WithBom:
    case Encoding::Unknown:
        break;
    }
    return text.toUtf8();
}

// Each line is decoded only while it is looked at: the document holds the bytes read and an
// index of positions, not a string for each line, which cost nine times the file's size.
QStringView IniDocument::decode(QByteArrayView bytes) const
{
    const qsizetype length = m_encoding == Encoding::Utf16LE ? bytes.size() / 2 : bytes.size();
    m_decoded.resize(length);
    QChar *out = m_decoded.data();
    switch (m_encoding) {
    case Encoding::Utf16LE:
        qFromLittleEndian<char16_t>(bytes.data(), length, out);
        return QStringView(out, length);
    case Encoding::Utf8:
    case Encoding::Utf8WithBom: {
        // A U+FEFF at a line's start is text: only the file's first bytes can be its BOM.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        return QStringView(out, decoder.appendToBuffer(out, bytes) - out);
    }
    case Encoding::Windows1251:
        for (qsizetype i = 0; i < length; ++i)
            out[i] = fromWindows1251(uchar(bytes[i]));
        return QStringView(out, length);
    case Encoding::Unknown:
        break;
    }
    return QStringView();
}

QStringView IniDocument::fold(QStringView name) const
{
    m_folded.resize(name.size());
    char16_t *out = reinterpret_cast<char16_t *>(m_folded.data());
    for (const QChar c : name)
        *out++ = folded(c.unicode());
    return m_folded;
}

size_t IniDocument::keyHash(qsizetype section, QStringView folded) const
{
    return qHash(folded, qHash(qint64(section), QHashSeed::globalSeed()));
}

qsizetype IniDocument::unitSize() const
{
    return m_encoding == Encoding::Utf16LE ? 2 : 1;
}

void IniDocument::load()
{
    m_bytes = readFile(m_fileName, &m_readFailed);
    m_encoding = detect(m_bytes);
    switch (m_encoding) {
    case Encoding::Utf16LE:
        m_start = m_bytes.isEmpty() ? 0 : Utf16LEBom.size();
        break;
    case Encoding::Utf8WithBom:
        m_start = Utf8Bom.size();
        break;
    case Encoding::Utf8:
    case Encoding::Windows1251:
        break;
    case Encoding::Unknown:
        // Never written, nothing found in it: the bytes are of no use.
        m_bytes.clear();
        return;
    }
    parse();
}

IniDocument::Line IniDocument::parseText(QStringView text)
{
    Line parsed;
    const QStringView line = trimmed(text);
    if (line.startsWith(u'[')) {
        const qsizetype close = line.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = Line::Kind::Header;
            parsed.name = trimmed(line.sliced(1, close - 1));
            return parsed;
        }
    }
    const qsizetype equals = line.startsWith(u';') ? -1 : line.indexOf(u'=');
    if (equals >= 0) {
        parsed.kind = Line::Kind::Key;
        parsed.name = trimmed(line.first(equals));
        parsed.value = trimmed(line.sliced(equals + 1));
    }
    return parsed;
}

IniDocument::Line IniDocument::parseLine(QByteArrayView raw) const
{
    const LineEnd end = findLineEnd(raw, 0, unitSize());
    Line parsed = parseText(decode(raw.first(end.end)));
    parsed.terminated = end.next > end.end;
    return parsed;
}

// Indexes the first section of each name and the first key of each name in it; later ones stay
// in the file but are never found.
void IniDocument::parse()
{
    const qsizetype unit = unitSize();
    const QByteArrayView bytes = m_bytes;
    bool lineEndSeen = false;
    qsizetype section = -1; // the section read, when it is the first of its name
    for (qsizetype at = m_start; at < bytes.size();) {
        const LineEnd end = findLineEnd(bytes, at, unit);
        if (!lineEndSeen && end.next > end.end) {
            m_lineBreak = end.next - end.end == 2 * unit ? QStringLiteral("\r\n")
                          : bytes[end.end] == '\r'       ? QStringLiteral("\r")
                                                         : QStringLiteral("\n");
            lineEndSeen = true;
        }
        const Line line = parseText(decode(bytes.sliced(at, end.end - at)));
        if (line.kind == Line::Kind::Header) {
            const QStringView name = fold(line.name);
            const size_t hash = sectionHash(name);
            if (lookUpSection(hash, name) >= 0) {
                section = -1;
            } else {
                section = qsizetype(m_sections.size());
                m_sections.push_back({at, end.next});
                m_sectionsRead = qsizetype(m_sections.size());
                m_sectionIndex.insert(hash, section);
            }
        } else if (line.kind == Line::Kind::Key && section >= 0) {
            const QStringView name = fold(line.name);
            const size_t hash = keyHash(section, name);
            Line earlier;
            if (!lookUpKey(hash, section, name, earlier))
                m_keyIndex.insert(hash, at);
            m_sections[section].insertAt = end.next;
        }
        at = end.next;
    }
}

QByteArrayView IniDocument::lineAt(qint64 position) const
{
    if (position < 0)
        return m_written[size_t(-1 - position)].raw;
    const QByteArrayView bytes = m_bytes;
    const LineEnd end = findLineEnd(bytes, position, unitSize());
    return bytes.sliced(position, end.next - position);
}

qsizetype IniDocument::sectionOf(qint64 position) const
{
    if (position < 0)
        return m_written[size_t(-1 - position)].section;
    // The last section of the file's that starts before the line.
    const auto read = m_sections.begin() + m_sectionsRead;
    const auto after = std::upper_bound(m_sections.begin(), read, position,
                                        [](qint64 at, const Section &s) { return at < s.header; });
    return qsizetype(after - m_sections.begin()) - 1;
}

qsizetype IniDocument::lookUpSection(size_t hash, QStringView folded) const
{
    const qint64 *found = m_sectionIndex.find(hash, [&](qint64 ordinal) {
        return sameName(parseLine(lineAt(m_sections[size_t(ordinal)].header)).name, folded);
    });
    return found ? qsizetype(*found) : -1;
}

qint64 *IniDocument::lookUpKey(size_t hash, qsizetype section, QStringView folded, Line &line) const
{
    return m_keyIndex.find(hash, [&](qint64 position) {
        if (sectionOf(position) != section)
            return false;
        line = parseLine(lineAt(position));
        return sameName(line.name, folded);
    });
}

qsizetype IniDocument::findSection(const QString &section) const
{
    // Callers read many keys of one section in a row; its position is remembered.
    if (!m_lastSectionKnown || section != m_lastSectionName) {
        const QStringView name = fold(trimmed(section));
        m_lastSection = lookUpSection(sectionHash(name), name);
        m_lastSectionName = section;
        m_lastSectionKnown = true;
    }
    return m_lastSection;
}

qint64 *IniDocument::findKey(qsizetype section, const QString &key, Line &line) const
{
    if (section < 0)
        return nullptr;
    const QStringView name = fold(trimmed(key));
    return lookUpKey(keyHash(section, name), section, name, line);
}

std::optional<QString> IniDocument::find(const QString &section, const QString &key) const
{
    Line line;
    if (!findKey(findSection(section), key, line))
        return std::nullopt;
    QStringView value = line.value;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.first(qMin(value.size(), ProfileIni::MaxReadLength)).toString();
}

qint64 IniDocument::addWritten(QByteArray raw, qint64 at, qsizetype section, bool replaces)
{
    m_written.push_back({std::move(raw), at, section, replaces});
    return -qint64(m_written.size());
}

void IniDocument::write(const QString &section, const QString &key, const QString &value)
{
    const QString refused = refusal(m_fileName, m_encoding);
    if (!refused.isEmpty())
        throw VelmarError(refused);

    const QString keyName = trimmed(key).toString();
    const QString sectionName = trimmed(section).toString();
    // Everything is encoded before anything changes, so a text the encoding cannot hold
    // leaves the document as it was.
    const QByteArray header = encode(u'[' + sectionName + u']' + m_lineBreak);
    QByteArray entry = encode(keyName + u'=' + value + m_lineBreak);

    qsizetype s = findSection(section);
    m_changed = true;
    Line existing;
    if (qint64 *line = findKey(s, key, existing)) {
        // Keep the key's spelling, and no line end on a last line that had none.
        entry = encode(existing.name.toString() + u'=' + value
                       + (existing.terminated ? m_lineBreak : QString()));
        if (*line < 0)
            m_written[size_t(-1 - *line)].raw = std::move(entry);
        else
            *line = addWritten(std::move(entry), *line, s, true);
        return;
    }

    if (s < 0) {
        s = qsizetype(m_sections.size());
        const qint64 end = m_bytes.size();
        m_sections.push_back({addWritten(header, end, s, false), end});
        m_sectionIndex.insert(sectionHash(fold(sectionName)), s);
        m_lastSectionKnown = false;
    }
    const qint64 added = addWritten(std::move(entry), m_sections[size_t(s)].insertAt, s, false);
    m_keyIndex.insert(keyHash(s, fold(keyName)), added);
}

// Writes the bytes read with the lines written in their places, straight into the file.
void IniDocument::save()
{
    if (!m_changed)
        return;
    if (m_readFailed)
        throw VelmarError(QStringLiteral("The file \"%1\" cannot be read, so it is not rewritten.")
                              .arg(m_fileName));
    // Another thing may have taken the file's place since it was read; a device or a pipe
    // behind a link must never be replaced by a file.
    const QFileInfo target(m_fileName);
    if (target.exists() && !target.isFile())
        throw VelmarError(notRegular(m_fileName));

    std::vector<size_t> order(m_written.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const Written &x = m_written[a];
        const Written &y = m_written[b];
        return x.at != y.at ? x.at < y.at : x.section < y.section;
    });

    QSaveFile file(m_fileName);
    const auto cannotWrite = [&] {
        return VelmarError(
            QStringLiteral("Cannot write the file \"%1\": %2").arg(m_fileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite();
    const qsizetype unit = unitSize();
    const QByteArrayView bytes = m_bytes;
    const auto put = [&file](QByteArrayView part) {
        file.write(part.data(), part.size());
    };
    if (bytes.isEmpty() && m_encoding == Encoding::Utf16LE)
        put(Utf16LEBom);
    qsizetype copied = 0;
    bool lineEnded = true; // what is written so far ends with a line end, or holds no line
    bool loneCR = false;   // it ends with a line of ours whose line end is CR alone
    const auto copyTo = [&](qsizetype end) {
        if (end <= copied)
            return;
        // That CR and the LF starting the next line would read as one line end, joining the
        // lines: the line of ours ends with CR LF instead.
        if (loneCR && isLineEnd(bytes, copied, unit, '\n'))
            put(encode(QStringLiteral("\n")));
        put(bytes.sliced(copied, end - copied));
        copied = end;
        lineEnded = end <= m_start || endsLine(bytes.first(end), unit);
        loneCR = false;
    };
    for (const size_t i : order) {
        const Written &line = m_written[i];
        copyTo(line.at);
        if (line.replaces)
            copied = findLineEnd(bytes, line.at, unit).next;
        else if (!lineEnded)
            put(encode(m_lineBreak));
        put(line.raw);
        lineEnded = endsLine(line.raw, unit);
        loneCR = endsWith(line.raw, unit, '\r');
    }
    copyTo(bytes.size());
    // A failed write is remembered and fails the commit, which leaves the file as it was.
    if (!file.commit())
        throw cannotWrite();
    m_changed = false;
}
