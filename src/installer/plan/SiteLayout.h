#pragma once

#include "installer/fetch/FileJob.h"
#include "installer/files/LayoutManifest.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DownloadJournal;
class StopFlag;

// A site's own copy of the suite, laid out as the service lists it (names, folders, bytes;
// nothing of an installation), for its mirror to serve. Its manifest (LayoutManifest) records
// each file with its SHA-256; a later layout into the copy keeps what is unchanged, fetches the
// rest and removes what is no longer listed.
//
// A mirror may serve the copy all the while: what comes waits beside the files it is to replace,
// under names the mirror neither lists nor serves, and takes their places only once everything
// the service lists has come, all at once (switch_in). Until then the copy stays the version
// it was, whole; a run that ends earlier leaves what came for the next one to take up.
class SiteLayout
{
public:
    using Log = std::function<void(const QString &line)>;

    struct Options
    {
        // A file is kept only when its bytes still have the SHA-256 the manifest has of them.
        bool verify = false;
        // The service may list none, or fewer than half, of the files the copy has: else that
        // is taken for a fault of the service, and the copy is left as it was.
        bool allow_removal = false;
    };

    // `folder` ends with a separator.
    SiteLayout(QString folder, Options options, Log log);

    // Reads the manifest the last layout left, and marks the jobs of the files it has in place
    // as the service still lists them to be kept once the service confirms the version the
    // manifest recorded (FileJob::confirm_in_place). A manifest that is no manifest is said
    // and counts for nothing: every file is fetched again, and none is removed. Raises
    // VelmarError, before anything is fetched, when the listing would remove most of the copy
    // and that is not allowed.
    void keep_unchanged(const std::vector<std::unique_ptr<FileJob>> &jobs, const StopFlag &stop);
    // Once every file has come, puts the ones waiting beside their targets in their places, and
    // tells the journal. Raises VelmarError, and changes nothing, when some did not come.
    void switch_in(const std::vector<std::unique_ptr<FileJob>> &jobs, DownloadJournal &journal);
    // Ends the layout once its files are in place (after switch_in()): what the manifest had
    // that the service no longer lists goes, and the manifest is written anew for the files in place, naming
    // `service`. Raises VelmarError when it cannot be written.
    void finish(const std::vector<std::unique_ptr<FileJob>> &jobs, const QString &service);

private:
    QString m_folder;
    Options m_options;
    Log m_log;
    LayoutManifest m_manifest; // as the last layout left it
    QSet<QString> m_listed;    // the paths the service lists now, by listed_paths()
};
