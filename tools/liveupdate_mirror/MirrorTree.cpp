#include "MirrorTree.h"

#include "platform/VelmarError.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A name that cannot be turned into a path outside the folder it is looked up in.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':')
            return false;
    }
    return true;
}

// What velmar_install_cli keeps at the top of a site's copy of the suite (--layout) besides
// the suite: its manifest, and the journal and lock of a run into it. None is the suite's.
bool isLayoutsOwn(const QString &name)
{
    return name == u".velmar-layout.json" || name == u".velmar_install.journal"
           || name == u".velmar_install.lock";
}

} // namespace

MirrorTree::MirrorTree(const QString &root)
{
    const QFileInfo info(root);
    if (!info.isDir() || !info.isReadable())
        throw VelmarError(QStringLiteral("\"%1\" is not a readable folder.").arg(root));
    m_root = info.canonicalFilePath();
}

bool MirrorTree::isInside(const QString &canonicalPath) const
{
    return canonicalPath.startsWith(m_root + u'/')
           || (m_root == u"/" && canonicalPath.startsWith(u'/'));
}

dir_info MirrorTree::listing() const
{
    return listFolder(m_root, QString());
}

dir_info MirrorTree::listFolder(const QString &path, const QString &prefix) const
{
    dir_info folder;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    std::vector<file_information> files;
    std::vector<dir_info> directories;
    for (const QFileInfo &entry : entries) {
        if (!isPlainName(entry.fileName()) || !isInside(entry.canonicalFilePath())
            || (prefix.isEmpty() && isLayoutsOwn(entry.fileName())))
            continue;
        const QString name = prefix + entry.fileName();
        if (entry.isDir()) {
            // A linked folder could lead back up the tree: list real folders only.
            if (entry.isSymLink())
                continue;
            dir_info sub = listFolder(entry.filePath(), name + u'\\');
            sub.name_ = entry.fileName();
            directories.push_back(std::move(sub));
        } else if (entry.isFile()) {
            file_information file;
            file.file_name = name;
            file.length = entry.size();
            files.push_back(std::move(file));
        }
    }
    if (!files.empty())
        folder.files = std::move(files);
    if (!directories.empty())
        folder.directories = std::move(directories);
    return folder;
}

QString MirrorTree::resolve(const QString &fileName) const
{
    const QStringList parts = fileName.split(u'\\');
    for (const QString &part : parts) {
        if (!isPlainName(part))
            return QString();
    }
    if (parts.size() == 1 && isLayoutsOwn(parts[0]))
        return QString();
    const QFileInfo info(m_root + u'/' + parts.join(u'/'));
    if (!info.isFile() || !isInside(info.canonicalFilePath()))
        return QString();
    return info.canonicalFilePath();
}
