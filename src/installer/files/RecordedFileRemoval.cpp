#include "RecordedFileRemoval.h"

#include "installer/files/InstallFiles.h"
#include "platform/FileInside.h"

#include <QDir>

namespace {

// Whether the file is no longer as the record has it. One that cannot be read (another program
// holds it) is not known to be changed: it goes, as the system lets it.
bool changed_since(FileInside &file, const InstallRecord::File &recorded)
{
    switch (file.state()) {
    case FileInside::State::File:
        if (file.size() != recorded.length)
            return true;
        if (const QByteArray hash = file.sha256(); !hash.isEmpty())
            return hash.toHex() != recorded.sha256;
        return false;
    case FileInside::State::InUse:
        return false;
    default:
        return true; // a link, or a folder, in its place
    }
}

} // namespace

RecordedRemoval remove_recorded_file(const QString &folder, const QString &relative,
                                     const InstallRecord::File &recorded, WhenThere when)
{
    using Result = RecordedRemoval::Result;
    // What is checked and what is removed is the entry opened here, through no link.
    FileInside file(folder, relative);
    if (file.state() == FileInside::State::Missing)
        return {Result::Missing, QString()};
    if (file.state() == FileInside::State::Unreachable)
        return {Result::NotRemoved, file.why()};
    if (when == WhenThere::Keep)
        return {Result::Kept, QString()};
    if (when == WhenThere::RemoveUnlessChanged && changed_since(file, recorded))
        return {Result::Changed, QString()};
    RecordedRemoval removal;
    switch (file.remove(&removal.why)) {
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
    for (qsizetype slash = relative.indexOf(u'/'); slash > 0;
         slash = relative.indexOf(u'/', slash + 1)) {
        if (is_link(folder + QDir::toNativeSeparators(relative.left(slash))))
            return true;
    }
    return false;
}
