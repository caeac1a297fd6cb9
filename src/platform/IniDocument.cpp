#include "IniDocument.h"

#include "ProfileIni.h"
#include "VelmarError.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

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

QString fromWindows1251(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto b = uchar(byte);
        *out++ = b < 0x80 ? char16_t(b) : b < 0xC0 ? Windows1251High[b - 0x80] : char16_t(0x0410 + b - 0xC0);
    }
    return text;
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
            const auto *found = std::find(std::begin(Windows1251High), std::end(Windows1251High), u);
            if (found == std::end(Windows1251High))
                return std::nullopt;
            bytes += char(0x80 + (found - std::begin(Windows1251High)));
        }
    }
    return bytes;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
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
        return isUtf8(QByteArrayView(bytes).sliced(Utf8Bom.size())) ? Encoding::Utf8WithBom
                                                                     : Encoding::Unknown;
    return isUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1251;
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
void foldInto(QStringView text, QChar *folded)
{
    char16_t *out = reinterpret_cast<char16_t *>(folded);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *out++ = (u >= u'A' && u <= u'Z') ? char16_t(u + 0x20) : u;
        else if (u >= 0x0410 && u <= 0x042F) // А..Я
            *out++ = char16_t(u + 0x20);
        else if (u >= 0x0400 && u <= 0x040F) // Ѐ..Џ
            *out++ = char16_t(u + 0x50);
        else if (u >= 0x0430 && u <= 0x045F) // а..я, ѐ..џ
            *out++ = u;
        else
            *out++ = QChar::isSurrogate(u) ? u : QChar::toCaseFolded(u);
    }
}

QString nameKey(QStringView name)
{
    const QStringView text = trimmed(name);
    QString folded(text.size(), Qt::Uninitialized);
    foldInto(text, folded.data());
    return folded;
}

// The same into `folded`, so that look-ups reuse one buffer instead of a string per key.
void nameKeyInto(QStringView name, QString &folded)
{
    const QStringView text = trimmed(name);
    folded.resize(text.size());
    foldInto(text, folded.data());
}

// Later sections and keys of the same name are kept in the file but never found.
void indexFirst(QHash<QString, size_t> &index, const QString &name, size_t position)
{
    // One hash look-up: a new name grows the index, a known one leaves its size as it was.
    const qsizetype before = index.size();
    size_t &slot = index[name];
    if (index.size() != before)
        slot = position;
}

QByteArray readAll(const QString &fileName, bool *failed)
{
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        *failed = true;
        return QByteArray();
    }
    return file.readAll();
}

} // namespace

IniDocument::Encoding IniDocument::encodingOf(const QString &fileName)
{
    bool failed = false;
    return detect(readAll(fileName, &failed));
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
    m_sections.emplace_back();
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

void IniDocument::load()
{
    QByteArray bytes = readAll(m_fileName, &m_readFailed);
    m_encoding = detect(bytes);

    QString text;
    switch (m_encoding) {
    case Encoding::Utf16LE:
        if (bytes.startsWith(Utf16LEBom)) {
            bytes.remove(0, Utf16LEBom.size());
            QStringDecoder decoder(QStringConverter::Utf16LE);
            text = decoder.decode(bytes);
        }
        break;
    case Encoding::Utf8WithBom:
        bytes.remove(0, Utf8Bom.size());
        text = QString::fromUtf8(bytes);
        break;
    case Encoding::Utf8:
        text = QString::fromUtf8(bytes);
        break;
    case Encoding::Windows1251:
        text = fromWindows1251(bytes);
        break;
    case Encoding::Unknown:
        return;
    }
    parse(text, bytes);
}

qsizetype IniDocument::nextLineBreak(const QByteArray &bytes, qsizetype from) const
{
    if (m_encoding != Encoding::Utf16LE)
        return bytes.indexOf('\n', from);
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\n' && bytes[i + 1] == '\0')
            return i;
    }
    return -1;
}

bool IniDocument::isTerminated(const QByteArray &raw) const
{
    return m_encoding == Encoding::Utf16LE ? raw.endsWith(QByteArray("\n\0", 2))
                                           : raw.endsWith('\n');
}

// Walks the decoded text and the bytes side by side: LF is one code unit in the text and one
// unit in the bytes, so each line keeps the exact bytes it was read from and is written back
// unchanged, whatever it holds, unless a write replaces it.
void IniDocument::parse(const QString &text, const QByteArray &bytes)
{
    const qsizetype unit = m_encoding == Encoding::Utf16LE ? 2 : 1;
    bool lineBreakSeen = false;
    qsizetype textPos = 0;
    qsizetype bytePos = 0;
    while (bytePos < bytes.size()) {
        const qsizetype byteBreak = nextLineBreak(bytes, bytePos);
        const qsizetype byteNext = byteBreak < 0 ? bytes.size() : byteBreak + unit;
        QByteArray raw = bytes.sliced(bytePos, byteNext - bytePos);
        bytePos = byteNext;

        const qsizetype textBreak = text.indexOf(u'\n', textPos);
        const qsizetype textEnd = textBreak < 0 ? text.size() : textBreak;
        const QStringView content = QStringView(text).sliced(textPos, textEnd - textPos);
        textPos = textBreak < 0 ? text.size() : textBreak + 1;

        if (!lineBreakSeen && textBreak >= 0) {
            m_lineBreak = content.endsWith(u'\r') ? QByteArray("\r\n") : QByteArray("\n");
            lineBreakSeen = true;
        }

        const QStringView line = trimmed(content);
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close > 0) {
                indexFirst(m_sectionIndex, nameKey(line.sliced(1, close - 1)), m_sections.size());
                Section &added = m_sections.emplace_back();
                added.header = std::move(raw);
                continue;
            }
        }

        Section &current = m_sections.back();
        Line &entry = current.lines.emplace_back();
        entry.raw = std::move(raw);
        const qsizetype equals = line.startsWith(u';') ? -1 : line.indexOf(u'=');
        if (equals >= 0) {
            entry.name = trimmed(line.first(equals)).toString();
            entry.value = trimmed(line.sliced(equals + 1)).toString();
            indexFirst(current.keys, nameKey(line.first(equals)), current.lines.size() - 1);
            current.lastKeyLine = qsizetype(current.lines.size()) - 1;
        }
    }
}

const IniDocument::Line *IniDocument::findKey(const QString &section, const QString &key) const
{
    // Callers read many keys of one section in a row; its position is remembered.
    if (!m_lastSectionKnown || section != m_lastSectionName) {
        nameKeyInto(section, m_foldedName);
        const auto s = m_sectionIndex.constFind(m_foldedName);
        m_lastSectionName = section;
        m_lastSection = s == m_sectionIndex.cend() ? nullptr : &m_sections[*s];
        m_lastSectionKnown = true;
    }
    if (!m_lastSection)
        return nullptr;
    nameKeyInto(key, m_foldedName);
    const auto k = m_lastSection->keys.constFind(m_foldedName);
    return k == m_lastSection->keys.cend() ? nullptr : &m_lastSection->lines[*k];
}

void IniDocument::ensureTerminated(QByteArray &raw) const
{
    if (!raw.isEmpty() && !isTerminated(raw))
        raw += encode(QString::fromLatin1(m_lineBreak));
}

std::optional<QString> IniDocument::find(const QString &section, const QString &key) const
{
    const Line *line = findKey(section, key);
    if (!line)
        return std::nullopt;
    const QString &stored = line->value;
    QStringView value = stored;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    value = value.first(qMin(value.size(), ProfileIni::MaxReadLength));
    // Nearly every value is read whole, and then shares the stored text rather than copying it.
    if (value.size() == stored.size())
        return stored;
    return value.toString();
}

void IniDocument::write(const QString &section, const QString &key, const QString &value)
{
    const QString refused = refusal(m_fileName, m_encoding);
    if (!refused.isEmpty())
        throw VelmarError(refused);

    const QString keyName = trimmed(key).toString();
    const QString sectionName = trimmed(section).toString();
    const QString lineBreak = QString::fromLatin1(m_lineBreak);
    // Everything is encoded before anything changes, so a text the encoding cannot hold
    // leaves the document as it was.
    const QByteArray header = encode(u'[' + sectionName + u']' + lineBreak);
    Line entry;
    entry.name = keyName;
    entry.value = trimmed(value).toString();
    entry.raw = encode(keyName + u'=' + value + lineBreak);

    const QString sectionKey = nameKey(section);
    auto s = m_sectionIndex.constFind(sectionKey);
    const QString folded = nameKey(key);
    if (s != m_sectionIndex.cend()) {
        Section &target = m_sections[*s];
        const auto k = target.keys.constFind(folded);
        if (k != target.keys.cend()) {
            Line &existing = target.lines[*k];
            // Keep the key's spelling and the line's own terminator (none on an unterminated
            // last line).
            entry.name = existing.name;
            entry.raw = encode(entry.name + u'=' + value
                               + (isTerminated(existing.raw) ? lineBreak : QString()));
            existing = std::move(entry);
            m_changed = true;
            return;
        }
    }
    m_changed = true;

    if (s == m_sectionIndex.cend()) {
        Section &last = m_sections.back();
        ensureTerminated(last.lines.empty() ? last.header : last.lines.back().raw);
        Section added;
        added.header = header;
        s = m_sectionIndex.insert(sectionKey, m_sections.size());
        m_sections.push_back(std::move(added));
        m_lastSectionKnown = false;
    }

    Section &target = m_sections[*s];
    const size_t at = size_t(target.lastKeyLine + 1);
    ensureTerminated(at > 0 ? target.lines[at - 1].raw : target.header);
    target.lines.insert(target.lines.begin() + qsizetype(at), std::move(entry));
    target.keys.insert(folded, at);
    target.lastKeyLine = qsizetype(at);
}

void IniDocument::save()
{
    if (!m_changed)
        return;
    if (m_readFailed)
        throw VelmarError(QStringLiteral("The file \"%1\" cannot be read, so it is not rewritten.")
                              .arg(m_fileName));

    QByteArray out;
    if (m_encoding == Encoding::Utf16LE)
        out += Utf16LEBom;
    else if (m_encoding == Encoding::Utf8WithBom)
        out += Utf8Bom;
    for (const Section &section : m_sections) {
        out += section.header;
        for (const Line &line : section.lines)
            out += line.raw;
    }

    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw VelmarError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(m_fileName, file.errorString()));
    m_changed = false;
}
