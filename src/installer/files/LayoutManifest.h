#pragma once

#include "StateFileNames.h"
#include "platform/FileTimes.h" // modified_ns_of(): a file's time as the manifest keeps it

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

// The manifest of a site's own copy of the suite (velmar_install_cli --layout), kept at the top
// of the copy: the service it came from, and each file as the service listed it, with its
// SHA-256, when it was fetched, the service's validator of it and its time in the copy. It is
// what a later run brings the copy up to date against, and what a mirror serving the copy names
// a file's version by.
struct LayoutManifest
{
    static inline const QString FileName = ManifestFileName;

    struct File
    {
        QString remote;    // the service's name of it
        qint64 length = 0; // as listed
        QByteArray sha256; // in hex, lower case
        QDateTime fetched; // in UTC
        // The service's validator of it as fetched: an HTTP ETag as sent, quotes and all; empty
        // when it sent none.
        QByteArray etag = {};
        // Its modification time in the copy when the manifest was written (modified_ns_of); 0
        // when unknown, as in a manifest of the first format, which kept none.
        qint64 modified_ns = 0;
    };

    QString service;
    QHash<QString, File> files; // by path relative to the copy, with "/" between folders

    // Raises VelmarError for what is no manifest: not JSON, of a format other than 1 (before
    // the format was written down) or 2, not of this shape, or naming a file outside the copy.
    static LayoutManifest parse(const QByteArray &json);
    QByteArray toJson() const;

    // The manifest in `folder` (which ends with a separator): none when there is no file;
    // raises VelmarError when there is one that cannot be read or is no manifest.
    static LayoutManifest read(const QString &folder);
    // Writes it into `folder` whole or not at all; raises VelmarError.
    void write(const QString &folder) const;

    // A file of the manifest, by its path, as it is read.
    using EachFile = std::function<void(QString &&path, File &&file)>;
    // As parse() and read(), for a reader that keeps less of each file than all of it: each is
    // handed to `take` as it is read, and the service is returned. After a VelmarError, what was
    // handed over counts for nothing.
    static QString parseEach(const QByteArray &json, const EachFile &take);
    static QString readEach(const QString &folder, const EachFile &take);
};

// The SHA-256 of the file at `path`, in hex, as the manifest keeps it; empty when it cannot be
// read.
QByteArray sha256_of(const QString &path);
