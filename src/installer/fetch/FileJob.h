#pragma once

#include "installer/files/InstallRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <algorithm>

class file_information;

// What became of one file's download.
struct FetchResult
{
    QString line;  // the log line of a file installed
    QString miss;  // why it was not installed
    QString fatal; // why the run gives up on the tree

    static FetchResult missed(const QString &why)
    {
        FetchResult result;
        result.miss = why;
        return result;
    }
};

// One file of the tree, or a refused folder, from its plan to what became of it.
struct FileJob
{
    const file_information *file = nullptr; // none for a refused folder
    // A tree has hundreds of thousands of files: the folder's name is shared by its files and
    // the file's name is a view of the listing's, the path put together when it is needed.
    QString folder;      // where it goes, with a separator at the end
    QStringView name;    // its listed name, as shown on the file's line
    QString stored_name; // the name it is kept under where that is not the listed one
    bool keep = true;
    bool in_new_folder = false; // made by this run: nothing in it to replace
    QString refused;            // why it is not fetched at all
    qint64 bytes = 0;           // what it counts for in the overall bar
    QByteArray sha256;          // of the file fetched, in hex; a layout's also of one in place
    QDateTime fetched_at;       // a layout's: when it was
    QString resume_part;        // a partial file an interrupted run left, to take up
    qint64 resume_at = 0;       // the bytes in it the journal vouches for
    // The file in place (from an interrupted run, or a layout's) is kept only once the service
    // shows that it still serves those bytes; `result` holds the line for that.
    bool confirm_in_place = false;
    // The service's validator (ETag) of the bytes on disk, as recorded when they came, and once
    // the file is fetched, of the bytes fetched; empty while none is known.
    QByteArray version;
    QString staged; // a layout's file that came whole, beside its target until the copy turns
    // Kept as the installation in the folder has it (its record's entry), not asked for: the
    // site's data, a configuration file edited since, a file a repair found intact.
    const InstallRecord::File *as_installed = nullptr;

    qint64 arrived = 0;   // counted in the overall bar so far
    bool fetched = false; // done with: `result` holds
    bool told = false;    // its line has been shown
    FetchResult result;

    QString target() const
    {
        QString path = folder;
        path += stored_name.isEmpty() ? name : QStringView(stored_name);
        return path;
    }

    // Counts the file's bytes up to `upto` as arrived and returns how many of them are new.
    // Bytes of a chunk that then fails come again: counted once, so that the bar never goes
    // back.
    qint64 count_arrived(qint64 upto)
    {
        const qint64 more = std::max<qint64>(std::min(upto, bytes) - arrived, 0);
        arrived += more;
        return more;
    }
};
