#include "MirrorTree.h"

#include "installer/files/RemoteNames.h"
#include "platform/VelmarError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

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

// The names in the folder `path` as the system keeps them, in the order of their bytes (for UTF-8
// names the order of their characters): Qt would decode a name that is not UTF-8 into another
// that names nothing, and would list a folder it cannot read as an empty one. Returns why the
// folder cannot be read, or an empty string.
QString readNames(const QString &path, QList<QByteArray> &names)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(opendir(QFile::encodeName(path).constData()),
                                                      closedir);
    if (!folder)
        return qt_error_string(errno);
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(folder.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (errno != 0)
        return qt_error_string(errno);
    std::sort(names.begin(), names.end());
    return QString();
}

// A name as a message shows it: a control character, and a byte that is not UTF-8 text when
// the name is not, as \xNN.
QString shown(const QByteArray &name, bool utf8)
{
    QByteArray text;
    for (const char c : name) {
        const uchar byte = uchar(c);
        if (byte < 0x20 || byte == 0x7f || (!utf8 && byte >= 0x80))
            text += "\\x" + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            text += c;
    }
    return QString::fromUtf8(text);
}

} // namespace

void TreeGaps::add(const QString &gap)
{
    if (named.size() < MaxNamed)
        named.append(gap);
    ++count;
}

QString TreeGaps::summary(qsizetype few) const
{
    const QStringList first = named.first(std::min(few, named.size()));
    QString text = first.join(u"; ");
    if (count > first.size())
        text += QStringLiteral("; and %1 more").arg(count - first.size());
    return text;
}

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

dir_info MirrorTree::listing(TreeGaps &gaps) const
{
    return listFolder(m_root, QString(), gaps);
}

dir_info MirrorTree::listFolder(const QString &path, const QString &prefix, TreeGaps &gaps) const
{
    dir_info folder;
    QList<QByteArray> names;
    if (const QString failure = readNames(path, names); !failure.isEmpty()) {
        gaps.add(prefix.isEmpty() ? QStringLiteral("the top folder cannot be read: %1").arg(failure)
                                  : QStringLiteral("the folder \"%1\" cannot be read: %2")
                                        .arg(prefix.chopped(1), failure));
        return folder;
    }
    std::vector<file_information> files;
    std::vector<dir_info> directories;
    for (const QByteArray &bytes : std::as_const(names)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder(bytes);
        if (decoder.hasError()) {
            gaps.add(QStringLiteral("the name \"%1\" is not valid UTF-8")
                         .arg(prefix + shown(bytes, false)));
            continue;
        }
        if (!isPlainName(name)) {
            gaps.add(QStringLiteral("the name \"%1\" holds \\, : or a control character")
                         .arg(prefix + shown(bytes, true)));
            continue;
        }
        // What velmar_install_cli --layout keeps in a site's copy besides the suite (its manifest,
        // the journal and lock of a run, partial files while one runs) is none of the suite's.
        if (is_installers_own_name(name, prefix.isEmpty()))
            continue;
        const QFileInfo entry(path + u'/' + name);
        if (!entry.exists()) {
            // A link that leads nowhere is no file of the tree; what cannot even be looked at
            // may well be.
            if (!entry.isSymLink())
                gaps.add(QStringLiteral("\"%1\" cannot be read").arg(prefix + name));
            continue;
        }
        if (!isInside(entry.canonicalFilePath()))
            continue;
        if (entry.isDir()) {
            // A linked folder could lead back up the tree: list real folders only.
            if (entry.isSymLink())
                continue;
            dir_info sub = listFolder(entry.filePath(), prefix + name + u'\\', gaps);
            sub.name_ = name;
            directories.push_back(std::move(sub));
        } else if (entry.isFile()) {
            if (!entry.isReadable()) {
                gaps.add(QStringLiteral("the file \"%1\" cannot be read").arg(prefix + name));
                continue;
            }
            file_information file;
            file.file_name = prefix + name;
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
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!isPlainName(parts[i]) || is_installers_own_name(parts[i], i == 0))
            return QString();
    }
    const QFileInfo info(m_root + u'/' + parts.join(u'/'));
    if (!info.isFile() || !isInside(info.canonicalFilePath()))
        return QString();
    return info.canonicalFilePath();
}
