#pragma once

#include "StateFileNames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class QByteArrayView;

// What a download has done so far, kept in the installation folder while it runs so that a run
// that was killed, lost its power or gave up can be taken up by the next one: the files it put
// in place and the partial files of the large ones, with the bytes they held. Records are
// gathered in memory and written at most a few times a second, so that thousands of small
// files cost a few writes, and sooner once they stand for megabytes; a record lost with the
// process only costs a file fetched again.
// Each file comes with the service's validator (its ETag) of the bytes on disk where one came,
// so that the next run keeps them only while the service still serves that version.
// Every name is kept relative to the folder, and a journal that names anything outside it, or
// is not a journal at all, counts for nothing.
class DownloadJournal
{
public:
    static inline const QString FileName = JournalFileName;

    struct Partial
    {
        QString remote;    // the service's name of the file
        qint64 length = 0; // as listed then
        QString part;      // the partial file, relative to the folder
        qint64 bytes = 0;  // written to it, as last recorded
        QByteArray version; // the service's validator of those bytes; empty when unknown
    };
    struct Finished
    {
        QString remote;
        qint64 length = 0;
        QByteArray version;
    };
    // By target, relative to the folder with "/" between folders.
    struct Contents
    {
        QString login_name; // the name the login database was given
        QHash<QString, Partial> partial;
        QHash<QString, Finished> finished;
    };

    // A journal's records, later ones over earlier ones; lines that are no record are skipped.
    static Contents parse(QByteArrayView bytes);

    // Reads what an earlier run left in `folder` (which ends with a separator) and starts this
    // run's records from it. A journal that cannot be written leaves the run without one:
    // nothing is lost but the chance to resume (error() says why, once it is known).
    explicit DownloadJournal(QString folder);
    // Writes what is gathered.
    ~DownloadJournal();
    DownloadJournal(const DownloadJournal &) = delete;
    DownloadJournal &operator=(const DownloadJournal &) = delete;

    const Contents &earlier() const { return m_earlier; }
    QString error() const { return m_error; }

    // Paths are absolute, inside the folder.
    void record_login_name(const QString &name);
    void record_partial(const QString &target, const QString &remote, qint64 length,
                        const QString &part);
    void record_bytes(const QString &target, qint64 bytes);
    // The version of the file the partial file's bytes are of, once the service has named it.
    void record_version(const QString &target, const QByteArray &version);
    void record_finished(const QString &target, const QString &remote, qint64 length,
                         const QByteArray &version);
    // A file that came whole and waits beside its target, in `part`, to be put in its place.
    void record_staged(const QString &target, const QString &remote, qint64 length,
                       const QString &part, const QByteArray &version);

    // Writes what is gathered when it last did so a while ago.
    void flush_if_due();
    void flush();

    // The run is through with the tree: the journal goes, with the partial files it names
    // that are still there.
    void remove();

    // `target` relative to `folder` (which it starts with, whatever the separators), with "/"
    // between folders; an empty string when it does not start with it.
    static QString relative(const QString &folder, const QString &target);

private:
    QString path() const;
    void add(const QByteArray &line);

    QString m_folder;
    Contents m_earlier;
    QFile m_file;
    QSet<QString> m_parts; // every partial file named, relative
    QByteArray m_pending;
    qint64 m_pending_bytes = 0; // of the files the records gathered name as finished
    QString m_login_name;
    bool m_failed = false;
    QElapsedTimer m_flushed;
    QString m_error;
};
