#include "ProfileIni.h"

#include "VelmarError.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <vector>

namespace {

enum class Encoding { Utf8, Utf8WithBom, Utf16LE };

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);
const QByteArray Utf16LEBom("\xFF\xFE", 2);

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
QString nameKey(QStringView name)
{
    const QStringView text = trimmed(name);
    QString folded(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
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
    return folded;
}

// Later sections and keys of the same name are kept in the file but never found.
void indexFirst(QHash<QString, size_t> &index, const QString &name, size_t position)
{
    if (!index.contains(name))
        index.insert(name, position);
}

// One line of the file as it was read (terminator included), or as written by us.
struct Line
{
    QByteArray raw;
    QString name;  // key lines only: the key as spelled in the file
    QString value; // key lines only: trimmed, quotes not yet stripped
};

struct Section
{
    QByteArray header;             // the "[name]" line as read; empty for the lines before any
    std::vector<Line> lines;       // the lines after the header, up to the next header
    QHash<QString, size_t> keys;   // folded name -> first line holding it
    qsizetype lastKeyLine = -1;    // where a new key goes after
};

} // namespace

struct ProfileIni::Private
{
    QString fileName;
    Encoding encoding = Encoding::Utf8;
    QByteArray lineBreak = "\r\n";
    bool readFailed = false;
    bool changed = false;
    std::vector<Section> sections;              // [0] holds the lines before the first header
    QHash<QString, size_t> sectionIndex;        // folded name -> first section with it
    mutable bool lastSectionKnown = false;      // findKey() remembers its last section
    mutable QString lastSectionName;
    mutable const Section *lastSection = nullptr;

    void load();
    void parse(const QString &text, const QByteArray &bytes);
    qsizetype nextLineBreak(const QByteArray &bytes, qsizetype from) const;
    bool isTerminated(const QByteArray &raw) const;
    QByteArray encode(const QString &text) const;
    const Line *findKey(const QString &section, const QString &key) const;
    void ensureTerminated(QByteArray &raw) const;
};

QByteArray ProfileIni::Private::encode(const QString &text) const
{
    if (encoding == Encoding::Utf16LE) {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return encoder.encode(text);
    }
    return text.toUtf8();
}

void ProfileIni::Private::load()
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        readFailed = true;
        return;
    }
    QByteArray bytes = file.readAll();

    QString text;
    if (bytes.startsWith(Utf16LEBom)) {
        encoding = Encoding::Utf16LE;
        bytes.remove(0, Utf16LEBom.size());
        QStringDecoder decoder(QStringConverter::Utf16LE);
        text = decoder.decode(bytes);
    } else {
        if (bytes.startsWith(Utf8Bom)) {
            encoding = Encoding::Utf8WithBom;
            bytes.remove(0, Utf8Bom.size());
        }
        text = QString::fromUtf8(bytes);
    }
    parse(text, bytes);
}

qsizetype ProfileIni::Private::nextLineBreak(const QByteArray &bytes, qsizetype from) const
{
    if (encoding != Encoding::Utf16LE)
        return bytes.indexOf('\n', from);
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\n' && bytes[i + 1] == '\0')
            return i;
    }
    return -1;
}

bool ProfileIni::Private::isTerminated(const QByteArray &raw) const
{
    return encoding == Encoding::Utf16LE ? raw.endsWith(QByteArray("\n\0", 2))
                                         : raw.endsWith('\n');
}

// Walks the decoded text and the bytes side by side: LF is one code unit in the text and one
// unit in the bytes, so each line keeps the exact bytes it was read from and is written back
// unchanged, whatever it holds, unless a write replaces it.
void ProfileIni::Private::parse(const QString &text, const QByteArray &bytes)
{
    const qsizetype unit = encoding == Encoding::Utf16LE ? 2 : 1;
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
            lineBreak = content.endsWith(u'\r') ? QByteArray("\r\n") : QByteArray("\n");
            lineBreakSeen = true;
        }

        const QStringView line = trimmed(content);
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close > 0) {
                indexFirst(sectionIndex, nameKey(line.sliced(1, close - 1)), sections.size());
                Section &added = sections.emplace_back();
                added.header = std::move(raw);
                continue;
            }
        }

        Section &current = sections.back();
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

const Line *ProfileIni::Private::findKey(const QString &section, const QString &key) const
{
    // Callers read many keys of one section in a row; its position is remembered.
    if (!lastSectionKnown || section != lastSectionName) {
        const auto s = sectionIndex.constFind(nameKey(section));
        lastSectionName = section;
        lastSection = s == sectionIndex.cend() ? nullptr : &sections[*s];
        lastSectionKnown = true;
    }
    if (!lastSection)
        return nullptr;
    const auto k = lastSection->keys.constFind(nameKey(key));
    return k == lastSection->keys.cend() ? nullptr : &lastSection->lines[*k];
}

void ProfileIni::Private::ensureTerminated(QByteArray &raw) const
{
    if (!raw.isEmpty() && !isTerminated(raw))
        raw += encode(QString::fromLatin1(lineBreak));
}

ProfileIni::ProfileIni(const QString &fileName)
    : d(std::make_unique<Private>())
{
    d->fileName = fileName;
    d->sections.emplace_back();
    d->load();
}

ProfileIni::~ProfileIni() = default;

const QString &ProfileIni::fileName() const
{
    return d->fileName;
}

std::optional<QString> ProfileIni::find(const QString &section, const QString &key) const
{
    const Line *line = d->findKey(section, key);
    if (!line)
        return std::nullopt;
    QStringView value = line->value;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.first(qMin(value.size(), MaxReadLength)).toString();
}

void ProfileIni::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString keyName = trimmed(key).toString();
    const QByteArray lineBreak = QByteArray(d->lineBreak);
    Line entry;
    entry.name = keyName;
    entry.value = trimmed(value).toString();
    entry.raw = d->encode(keyName + u'=' + value + QString::fromLatin1(lineBreak));
    d->changed = true;

    const QString sectionName = nameKey(section);
    auto s = d->sectionIndex.constFind(sectionName);
    if (s == d->sectionIndex.cend()) {
        Section &last = d->sections.back();
        if (!last.lines.empty())
            d->ensureTerminated(last.lines.back().raw);
        else
            d->ensureTerminated(last.header);
        Section added;
        added.header = d->encode(u'[' + trimmed(section).toString() + u']'
                                 + QString::fromLatin1(lineBreak));
        s = d->sectionIndex.insert(sectionName, d->sections.size());
        d->sections.push_back(std::move(added));
        d->lastSectionKnown = false;
    }

    Section &target = d->sections[*s];
    const QString folded = nameKey(key);
    const auto k = target.keys.constFind(folded);
    if (k != target.keys.cend()) {
        Line &existing = target.lines[*k];
        // Keep the key's spelling and the line's own terminator (none on an unterminated
        // last line).
        const bool terminated = d->isTerminated(existing.raw);
        entry.name = existing.name;
        entry.raw = d->encode(entry.name + u'=' + value
                              + (terminated ? QString::fromLatin1(lineBreak) : QString()));
        existing = std::move(entry);
        return;
    }

    const size_t at = size_t(target.lastKeyLine + 1);
    if (at > 0)
        d->ensureTerminated(target.lines[at - 1].raw);
    else
        d->ensureTerminated(target.header);
    target.lines.insert(target.lines.begin() + qsizetype(at), std::move(entry));
    target.keys.insert(folded, at);
    target.lastKeyLine = qsizetype(at);
}

void ProfileIni::save()
{
    if (!d->changed)
        return;
    if (d->readFailed)
        throw VelmarError(QStringLiteral("The file \"%1\" cannot be read, so it is not rewritten.")
                              .arg(d->fileName));

    QByteArray out;
    if (d->encoding == Encoding::Utf16LE)
        out += Utf16LEBom;
    else if (d->encoding == Encoding::Utf8WithBom)
        out += Utf8Bom;
    for (const Section &section : d->sections) {
        out += section.header;
        for (const Line &line : section.lines)
            out += line.raw;
    }

    QSaveFile file(d->fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw VelmarError(QStringLiteral("Cannot write the file \"%1\": %2")
                              .arg(d->fileName, file.errorString()));
    d->changed = false;
}
