// The INI reader and writer: a key written and saved reads back as written, every other key
// keeps its value, every line the write did not touch keeps its bytes, and a file that cannot
// be written to is left as it was.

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

// The file's lines, each with its line feed: after each byte 0x0A, or in a UTF-16LE file (one
// with a BOM) after each code unit 0x000A, since other characters there hold that byte too.
QList<QByteArray> lines(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xFE"))
        return bytes.split('\n');
    QList<QByteArray> result;
    qsizetype start = 0;
    for (qsizetype at = 2; at + 1 < bytes.size(); at += 2) {
        if (bytes[at] == '\n' && bytes[at + 1] == '\0') {
            result << bytes.mid(start, at + 2 - start);
            start = at + 2;
        }
    }
    result << bytes.mid(start);
    return result;
}

// Whether `after` differs from `before` at one place only, by at most one line of `before`: a
// write replaces the key's line in place, or inserts a key at the end of its section or a
// section at the end of the file, where a last line without its line end may gain one.
bool keepsUntouchedLines(const QByteArray &before, const QByteArray &after)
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
    return old.size() - head - tail <= 1;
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
    fuzzCheck(keepsUntouchedLines(before, after));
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
