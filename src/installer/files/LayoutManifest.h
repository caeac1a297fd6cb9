#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

// The manifest of a site's own copy of the suite (velmar_install_cli --layout), kept at the top
// of the copy: the service it came from, and each file as the service listed it, with its
// SHA-256 and when it was fetched. It is what a later run brings the copy up to date against.
struct LayoutManifest
{
    static inline const QString FileName = QStringLiteral(".velmar-layout.json");

    struct File
    {
        QString remote;    // the service's name of it
        qint64 length = 0; // as listed
        QByteArray sha256; // in hex, lower case
        QDateTime fetched; // in UTC
    };

    QString service;
    QHash<QString, File> files; // by path relative to the copy, with "/" between folders

    // Raises VelmarError for what is no manifest: not JSON, not of this shape, or naming a
    // file outside the copy.
    static LayoutManifest parse(const QByteArray &json);
    QByteArray toJson() const;

    // The manifest in `folder` (which ends with a separator): none when there is no file;
    // raises VelmarError when there is one that cannot be read or is no manifest.
    static LayoutManifest read(const QString &folder);
    // Writes it into `folder` whole or not at all; raises VelmarError.
    void write(const QString &folder) const;
};

// The SHA-256 of the file at `path`, in hex, as the manifest keeps it; empty when it cannot be
// read.
QByteArray sha256_of(const QString &path);
