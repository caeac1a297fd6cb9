#pragma once

#include "liveupdate/liveUpdateTypes.h"

#include <QString>
#include <QStringList>

// What a listing of the tree had to leave out because the mirror cannot serve it: a folder it
// cannot read, a name that is not valid UTF-8 or that no name of the contract may be, a file it
// cannot read. The first MaxNamed are named; `count` counts them all.
struct TreeGaps
{
    static constexpr qsizetype MaxNamed = 20;

    QStringList named;
    qsizetype count = 0;

    void add(const QString &gap);
    // The first `few` named, one after another, then how many more there are.
    QString summary(qsizetype few) const;
};

// The folder a mirror serves. Files are named by their path relative to the root with "\"
// separators, as the installer expects; nothing outside the root is listed or resolved,
// whatever name a request carries and wherever a symbolic link points, and neither is what
// velmar_install_cli --layout keeps in a site's copy (is_installers_own_name).
class MirrorTree
{
public:
    // Raises VelmarError when `root` is not a readable folder.
    explicit MirrorTree(const QString &root);

    const QString &root() const { return m_root; }

    // The tree as get_install_files_information returns it: each folder's files and
    // subfolders by name; empty lists are left out. What it cannot serve goes to `gaps`.
    dir_info listing(TreeGaps &gaps) const;

    // The local path of a file named as in the listing, or an empty string when the name
    // names no regular file inside the root.
    QString resolve(const QString &fileName) const;

private:
    dir_info listFolder(const QString &path, const QString &prefix, TreeGaps &gaps) const;
    bool isInside(const QString &canonicalPath) const;

    QString m_root; // canonical, without a trailing separator
};
