#pragma once

#include "StateFileNames.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The record a successful installation leaves at the top of its folder: every file it put
// there, with its length and SHA-256 (and the service's validator for the files that came from
// the service), the choices it was made with, the service it came from and the suite's version
// the service named. It is what checking, mending, updating and removing the installation go
// by: a file the record does not name is none of the installation's.
struct InstallRecord
{
    static inline const QString FileName = RecordFileName;

    struct File
    {
        // The service's name of it; empty for a file the installer wrote itself (the
        // configuration, the language's selection), which a person may have edited since.
        QString remote;
        qint64 length = 0;
        QByteArray sha256; // in hex, lower case
        // The service's validator of it as fetched: an HTTP ETag as sent, quotes and all; empty
        // when it sent none.
        QByteArray etag = {};
        // Written or changed by the installer after it came (the configuration, the language's
        // selection): a person may have edited it since, so it is not simply fetched again.
        bool configuration = false;
    };

    // What the installation was asked for, in the words of its options: the language's folder
    // ("bg", "en", "ru"), "server" or "client" with the server and the database path, the
    // Firebird version and the desktop shortcuts by name.
    struct Choices
    {
        QString language;
        QString mode;
        QString server;
        QString database_path;
        int firebird_version = 0;
        QStringList shortcuts;
    };

    QDateTime written; // in UTC
    QString service;   // its address, without a user or password
    QString version;   // the suite's version as the service named it; empty when it named none
    Choices choices;
    QHash<QString, File> files; // by path relative to the folder, with "/" between folders
    // The folders the installation made inside its folder, relative as the files are: they go
    // with it once nothing else is in them. A record without them names none.
    QStringList folders;
    // The installation counts among those that share the runtime library in the system folder:
    // the last one removed takes it away.
    bool runtime_library = false;

    // Raises VelmarError for what is no record: not JSON, of another format, not of this shape,
    // or naming a file outside the folder.
    static InstallRecord parse(const QByteArray &json);
    QByteArray toJson() const;

    // The record in `folder` (which ends with a separator); none when nothing has its name.
    // Raises VelmarError when what has it cannot be read or is no record (a link, a second name
    // of another file, a file larger than any record).
    static std::optional<InstallRecord> read(const QString &folder);
    // What is said of `folder` when it holds no record: it holds no installation.
    static QString none_in(const QString &folder);
    // Writes it into `folder` whole or not at all, never through what had its name; raises
    // VelmarError.
    void write(const QString &folder) const;
};
