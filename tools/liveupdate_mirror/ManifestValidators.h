#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <array>

struct FileIdentity;

// The validators that the manifest velmar_install_cli --layout keeps at the top of a site's copy
// gives the files it served: a file still as the manifest saw it, of the same size and with the
// same modification time to the nanosecond, is tagged by its SHA-256, "sha256-<hex>", which
// copies of one tree laid out apart share where their times differ. The manifest is read when
// first needed, and again once it has changed.
class ManifestValidators
{
public:
    // `root`: the folder served, canonical.
    explicit ManifestValidators(const QString &root);

    // The validator the manifest gives the file at the canonical `path`, open as `identity`;
    // empty when it vouches for no such file.
    QByteArray validator(const QString &path, const FileIdentity &identity);

private:
    // What tells one version of the manifest's file from another, without reading it.
    struct Stamp
    {
        qint64 size = -1; // -1: no file
        qint64 modified_s = 0;
        qint64 modified_ns = 0; // within the second
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Stamp &) const = default;
    };
    // A file as the manifest vouches for it: no more than the validator needs, for a million.
    struct Vouched
    {
        std::array<char, 32> sha256; // the hash itself, not its hex
        qint64 size;
        qint64 modified_ns;
    };

    void refresh();

    QString m_folder;                // the root, with a separator at its end
    QHash<QString, Vouched> m_files; // by path relative to the root, "/" between folders
    Stamp m_read;                    // the manifest's file as last read
    QElapsedTimer m_looked;          // since the file was last looked at
};
