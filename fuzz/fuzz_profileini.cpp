// The INI reader and writer: a key written and saved reads back as written, every other key
// keeps its value, every line the write did not touch keeps its bytes, a line written ends as the
// file's lines do, and a file that cannot be written to is left as it was.

#include "FuzzSplit.h"
#include "platform/ProfileIni.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <array>

namespace {

// The names a seed file uses, Cyrillic ones among them, so that the fuzzer meets them.
const std::array<QString, 3> Sections = {QStringLiteral("s"), QStringLiteral("Settings"),
                                         QStringLiteral("Раздел")};
const std::array<QString, 3> Keys = {QStringLiteral("k"), QStringLiteral("LoginDB"),
                                     QStringLiteral("ключ")};
const std::array<QString, 3> Values = {QStringLiteral("value"), QStringLiteral("стойност"),
                                       QStringLiteral("a b")};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's lines, each with its line end: CR, LF or CR LF, and in a UTF-16LE file (one with a
// BOM) only the code units 0x000D and 0x000A, since other characters there hold those bytes too.
QList<QByteArray> lines(const QByteArray &bytes)
{
    const qsizetype unit = bytes.startsWith("\xFF\xFE") ? 2 : 1;
    const auto isUnit = [&](qsizetype at, char c) {
        return at + unit <= bytes.size() && bytes[at] == c && (unit == 1 || bytes[at + 1] == '\0');
    };
    QList<QByteArray> result;
    qsizetype start = 0;
    for (qsizetype at = unit == 2 ? 2 : 0; at + unit <= bytes.size(); at += unit) {
        if (!isUnit(at, '\r') && !isUnit(at, '\n'))
            continue;
        const qsizetype end =
            isUnit(at, '\r') && isUnit(at + unit, '\n') ? at + 2 * unit : at + unit;
        result << bytes.mid(start, end - start);
        start = end;
        at = end - unit;
    }
    result << bytes.mid(start);
    return result;
}

// The line end a line of lines() closes with; nothing on a last line without one.
QByteArray lineEndOf(const QByteArray &line, qsizetype unit)
{
    qsizetype begin = line.size();
    while (begin >= unit && line.size() - begin < 2 * unit
           && (line[begin - unit] == '\r' || line[begin - unit] == '\n')
           && (unit == 1 || line[begin - 1] == '\0'))
        begin -= unit;
    return line.sliced(begin);
}

// Whether `after` differs from `before` at one place only, by at most one line of `before` (a
// write replaces the key's line in place, or inserts a key at the end of its section or a section
// at the end of the file, where a last line without its line end may gain one), and each line
// there ends with the file's own line end, but for a replaced last line that had none.
// `after` starts with a UTF-16LE BOM when `before` does, or when `before` is empty.
bool changesSoundly(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> old = lines(before);
    const QList<QByteArray> now = lines(after);
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head
           && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    if (old.size() - head - tail > 1)
        return false;
    // The file's first line end, or CR LF in a file that has none, in UTF-16LE when it is new.
    const qsizetype unit = after.startsWith("\xFF\xFE") ? 2 : 1;
    QByteArray lineEnd = lineEndOf(old.constFirst(), unit);
    if (lineEnd.isEmpty())
        lineEnd = unit == 2 ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
    const QByteArray cr = lineEnd.first(unit);
    const QByteArray crLf = unit == 2 ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
    for (qsizetype i = head; i < now.size() - tail; ++i) {
        const QByteArray end = lineEndOf(now[i], unit);
        const bool lastWithout = end.isEmpty() && i == now.size() - 1;
        // A CR alone before a line that starts with LF would join it: CR LF is written there.
        const bool joinAvoided = lineEnd == cr && end == crLf && i + 1 < now.size()
                                 && now[i + 1].startsWith(crLf.sliced(unit));
        if (end != lineEnd && !lastWithout && !joinAvoided)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (size == 0)
        return 0;
    const QString &section = Sections[data[0] % 3];
    const QString &key = Keys[data[0] / 3 % 3];
    const QString &value = Values[data[0] / 9 % 3];
    const QByteArray before(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const QString path = folder.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzzCheck(file.write(before) == before.size());
    }

    std::array<std::optional<QString>, 9> others;
    try {
        ProfileIni ini(path);
        for (size_t i = 0; i < others.size(); ++i)
            others[i] = ini.find(Sections[i % 3], Keys[i / 3]);
        ini.writeString(section, key, value);
        ini.save();
    } catch (const VelmarError &) {
        // Refused: then nothing of the file may have changed.
        fuzzCheck(readAll(path) == before);
        return 0;
    }

    const QByteArray after = readAll(path);
    fuzzCheck(changesSoundly(before, after));
    try {
        const ProfileIni ini(path);
        fuzzCheck(ini.readString(section, key) == value);
        for (size_t i = 0; i < others.size(); ++i) {
            if (Sections[i % 3] != section || Keys[i / 3] != key)
                fuzzCheck(ini.find(Sections[i % 3], Keys[i / 3]) == others[i]);
        }
    } catch (const VelmarError &) {
        fuzzCheck(false); // what it wrote, it reads
    }
    return 0;
}
