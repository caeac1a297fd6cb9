/*
 * Removes one file the installation record names and maps the platform's removal outcome to a
 * RecordedRemoval result. The checks run in a fixed order: a link on the way, then a missing file,
 * then Keep, then a change since recording, and only then the removal itself.
 */
#include "RecordedFileRemoval.h"

#include "installer/files/InstallFiles.h"
#include "installer/files/RecordedFile.h"
#include "platform/FileRemoval.h"

#include <QDir>
#include <QFileInfo>

RecordedRemoval remove_recorded_file(const QString &folder, const QString &relative,
                                     const InstallRecord::File &recorded, WhenThere when)
{
    using Result = RecordedRemoval::Result;
    // Checked before anything touches the path, so a link on the way is refused even when the file
    // behind it is missing.
    if (is_through_link(folder, relative))
        return {Result::NotRemoved, QStringLiteral("a folder on its way is a link, which a "
                                                   "removal does not go through")};
    const QString path = folder + QDir::toNativeSeparators(relative);
    // is_link is asked as well because QFileInfo::exists follows links, so a dangling link would
    // otherwise count as missing and stay.
    if (!QFileInfo::exists(path) && !is_link(path))
        return {Result::Missing, QString()};
    if (when == WhenThere::Keep)
        return {Result::Kept, QString()};
    if (when == WhenThere::RemoveUnlessChanged && !is_as_recorded(path, recorded))
        return {Result::Changed, QString()};
    RecordedRemoval removal;
    switch (remove_file(path, &removal.why)) {
    case FileRemoval::Removed:
        removal.result = Result::Removed;
        break;
    case FileRemoval::AtRestart:
        removal.result = Result::AtRestart;
        break;
    case FileRemoval::Failed:
        removal.result = Result::NotRemoved;
        break;
    }
    return removal;
}

bool is_through_link(const QString &folder, const QString &relative)
{
    // Tests each folder prefix ending before a slash: for "a/b/c.txt" it checks "a", then "a/b".
    // The file itself is not tested, and a leading slash (index 0) ends the loop at once.
    for (qsizetype slash = relative.indexOf(u'/'); slash > 0;
         slash = relative.indexOf(u'/', slash + 1)) {
        if (is_link(folder + QDir::toNativeSeparators(relative.left(slash))))
            return true;
    }
    return false;
}
