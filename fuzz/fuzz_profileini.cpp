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

// Whether every line of `before` (split at each line-feed byte, whatever the encoding) is in
// `after`, in order, but for at most one: the line that held the key.
bool keepsUntouchedLines(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> old = before.split('\n');
    const QList<QByteArray> now = after.split('\n');
    qsizetype misses = 0;
    qsizetype j = 0;
    for (const QByteArray &line : old) {
        qsizetype k = j;
        while (k < now.size() && now[k] != line)
            ++k;
        if (k == now.size())
            ++misses;
        else
            j = k + 1;
    }
    return misses <= 1;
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
