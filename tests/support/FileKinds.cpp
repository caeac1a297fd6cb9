/*
 * Turns a kind name into a call to the matching platform maker. A dangling link points at `target`
 * with ".gone" appended, and any other name gives false.
 */
#include "FileKinds.h"

#include <QDir>

namespace FileKinds {

bool make(const QString &kind, const QString &path, const QString &target)
{
    if (kind == u"link")
        return makeSymbolicLink(target, path);
    // Nothing is made at that appended name, so the link points at a name expected to be absent.
    if (kind == u"dangling-link")
        return makeSymbolicLink(target + QStringLiteral(".gone"), path);
    if (kind == u"hard-link")
        return makeHardLink(target, path);
    if (kind == u"pipe")
        return makePipe(path);
    if (kind == u"folder")
        return QDir().mkdir(path);
    return false;
}

} // namespace FileKinds
