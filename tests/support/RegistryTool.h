#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

// The system's own registry tool, reg.exe, on the registry's 64-bit view: what the system finds
// of what the installer leaves there, and the clean-up after a test.
namespace RegistryTool {

// Whether there is a registry here at all: only Windows keeps one.
#ifdef Q_OS_WIN
constexpr bool Present = true;
#else
constexpr bool Present = false;
#endif

inline bool run(const QStringList &arguments)
{
    QProcess reg;
    reg.start(QStringLiteral("reg.exe"), arguments + QStringList{QStringLiteral("/reg:64")});
    return reg.waitForFinished(60000) && reg.exitStatus() == QProcess::NormalExit
           && reg.exitCode() == 0;
}

// The quoted text that starts at `at`, with the export's escapes (\\ and \") undone; `at` is
// left after its closing quote.
inline QString unquote(QStringView line, qsizetype &at)
{
    QString text;
    for (++at; at < line.size() && line[at] != u'"'; ++at) {
        if (line[at] == u'\\' && at + 1 < line.size())
            ++at;
        text += line[at];
    }
    ++at;
    return text;
}

// The values of the key `key` ("HKLM\\SOFTWARE\\..."), by name: a text as a QString, a number
// (REG_DWORD) as a uint, and another kind as the export writes it. Nothing when reg.exe finds no
// such key, or cannot be run. The key is exported, to a UTF-16 file: a query prints in the
// console's code page and loses every letter outside it ("Велмар" as "??????").
inline std::optional<QMap<QString, QVariant>> values(const QString &key)
{
    QTemporaryDir folder;
    const QString file = QDir::toNativeSeparators(folder.filePath(QStringLiteral("key.reg")));
    if (!run({QStringLiteral("export"), key, file, QStringLiteral("/y")}))
        return std::nullopt;
    QFile exported(file);
    if (!exported.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder utf16(QStringDecoder::Utf16);
    const QString text = utf16(exported.readAll());
    QMap<QString, QVariant> found;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!line.startsWith(u'"'))
            continue;
        qsizetype at = 0;
        const QString name = unquote(line, at);
        const QStringView value = line.sliced(std::min(at + 1, line.size())).trimmed();
        if (value.startsWith(u'"')) {
            qsizetype from = 0;
            found.insert(name, unquote(value, from));
        } else if (value.startsWith(u"dword:")) {
            found.insert(name, value.sliced(6).toUInt(nullptr, 16));
        } else {
            found.insert(name, value.toString());
        }
    }
    return found;
}

// Removes the key `key`, or its value `value`, if it is there.
inline void remove(const QString &key, const QString &value = QString())
{
    QStringList arguments{QStringLiteral("delete"), key, QStringLiteral("/f")};
    if (!value.isEmpty())
        arguments << QStringLiteral("/v") << value;
    run(arguments);
}

} // namespace RegistryTool
