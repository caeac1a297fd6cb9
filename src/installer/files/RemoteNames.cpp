#include "RemoteNames.h"

#include "StateFileNames.h"

namespace {

// Characters that change how a name is shown rather than what it says: C0 and C1 controls,
// the line and paragraph separators, and the bidirectional marks, embeddings, overrides and
// isolates (U+202E shows "gnp.exe" as "exe.png").
bool is_format_character(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F
           || (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QString last_path_component(const QString &file_name)
{
    return file_name.sliced(file_name.lastIndexOf(u'\\') + 1);
}

bool is_plain_remote_name(QStringView name)
{
    bool onlyDotsAndSpaces = true;
    for (QChar c : name) {
        if (is_format_character(c.unicode()) || c == u'/' || c == u'\\' || c == u':')
            return false;
        if (c != u'.' && c != u' ')
            onlyDotsAndSpaces = false;
    }
    return !onlyDotsAndSpaces;
}

QString shown_name(QStringView name)
{
    QString shown;
    shown.reserve(name.size());
    for (QChar c : name) {
        if (is_format_character(c.unicode()))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

bool is_installers_own_name(QStringView name, bool top)
{
    if (top
        && (name.compare(InstallLockName, Qt::CaseInsensitive) == 0
            || name.compare(UninstallerFolder, Qt::CaseInsensitive) == 0
            || name.compare(JournalFileName, Qt::CaseInsensitive) == 0
            || name.compare(ManifestFileName, Qt::CaseInsensitive) == 0
            || name.compare(RecordFileName, Qt::CaseInsensitive) == 0))
        return true;
    return name.startsWith(u".velmar-", Qt::CaseInsensitive)
           && (name.endsWith(u".part", Qt::CaseInsensitive)
               || name.endsWith(u".new", Qt::CaseInsensitive));
}
