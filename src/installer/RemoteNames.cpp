/*
 * Reduces the service's file names to their last part and tells which names are plain.
 */
#include "RemoteNames.h"

QString last_path_component(const QString &file_name)
{
    // With no backslash, lastIndexOf gives -1, so the whole name is kept.
    return file_name.sliced(file_name.lastIndexOf(u'\\') + 1);
}

bool is_plain_remote_name(QStringView name)
{
    bool onlyDotsAndSpaces = true;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || c == u'/' || c == u'\\' || c == u':')
            return false;
        if (c != u'.' && c != u' ')
            onlyDotsAndSpaces = false;
    }
    return !onlyDotsAndSpaces;
}
