#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;
class QFileDevice;

// Where a download streams to until it is committed: a temporary file beside the file it is to
// become, which takes the target's name only then, or, for a file of a folder this run made, the
// target's name itself; dropped unless committed. The temporary file's short name leaves the
// target's whole length to the target's name.
//
// A file that replaces one already there is synced to the disk before it takes the old one's
// place, so that a crash never leaves a half-written file where a good one was. A file that did
// not exist is not synced unless set_sync() asks for it: it is renamed into place, or, written
// in place, only closed. There is nothing to lose, and a sync per file would be most of the time
// of installing many small files (the installation syncs the file system once at the end where
// it can; see FileSystemSync).
//
// Nothing is ever written through a link or junction at the target's name: the file takes the
// place of the link itself.
class TargetFile
{
public:
    // `in_new_folder`: the target's folder was made by this run, so nothing had the name
    // before and open() does not look for it (one that appears all the same is refused by
    // commit()).
    explicit TargetFile(QString target, bool in_new_folder = false);
    ~TargetFile();
    TargetFile(const TargetFile &) = delete;
    TargetFile &operator=(const TargetFile &) = delete;

    // Sync a new file too before it takes its name.
    void set_sync(bool sync) { m_sync = sync; }
    // Whether commit() syncs the file to the disk before it takes its name.
    bool syncs() const { return m_sync || m_replacing; }
    enum class Writing {
        Beside, // into a temporary file of its own
        // Under the target's name from the start, for a target in a folder this run made:
        // nothing had the name, so nothing is lost if the process dies half-way, and the
        // temporary file's creation and rename are a third of the system's work for a small
        // file. Only a process that dies half-way leaves the file short there; a caller that
        // may take a run up again must not trust a file it did not see committed. A failed or
        // dropped file goes, as a temporary one does.
        InPlace,
    };
    // A file that appears at the target's name is refused: by commit() when writing beside,
    // at once when in place (only for a TargetFile made with `in_new_folder`).
    bool open(Writing writing = Writing::Beside);
    // Instead of open(): takes up the partial file `part` that an earlier run left beside the
    // target, positioned at `bytes` (and cut there), readable too so that its last bytes can
    // be checked. A file at the target's name, as an update leaves the old one, is replaced.
    bool resume(const QString &part, qint64 bytes);
    // The partial file's name, when one was created beside the target or taken up.
    QString part_path() const;
    // Whether an uncommitted partial file stays when this goes, for a later run to take up.
    void keep_partial(bool keep) { m_keep_partial = keep; }
    // Valid once open() succeeded. Unbuffered: what write() takes is with the system.
    QFileDevice &device();
    // Writes all of `bytes` at the device's position; else errorString() says why, in the
    // system's words ("No space left on device").
    bool write(QByteArrayView bytes);
    // Puts the file in the target's place. A file that did not exist at open() is refused
    // when one has appeared since: it is not replaced unsynced.
    bool commit();
    // Instead of commit(), for a file written beside the target: ends it where it is (synced
    // when set_sync() asks for it), for put_in_place() to give it the target's place later, so
    // that many files can take their places at once.
    bool finish();
    // Gives the finished file `part` the place of `target`, over the file or link that has the
    // name. Returns an empty string, or why it did not.
    static QString put_in_place(const QString &part, const QString &target);
    QString errorString() const;

    // A full disk on demand, for tests: from now on all targets together take `bytes` more
    // bytes, and then every write fails as it does on a full disk. A negative number gives
    // the disk its room back.
    static void set_space_left(qint64 bytes);
    // What is left of that full disk, or -1 when none is set.
    static qint64 space_left();

private:
    bool close(bool sync);

    QString m_target;
    bool m_in_new_folder;
    bool m_sync = false;
    bool m_replacing = false; // something had the target's name at open()
    bool m_in_place = false;
    std::unique_ptr<QFile> m_file;
    QString m_path; // where m_file is, which a file opened by the system's handle does not say
    bool m_committed = false; // given its place, or finished for the caller to
    bool m_keep_partial = false;
    QString m_error;
};
