/*
 * Carries out the file steps of an installation. It joins relative names onto a folder and checks
 * that a relative path stays inside its folder. It creates folders while noting which ones it
 * made, detects links, and copies a file so that the target is replaced only by a finished copy.
 * create_folder does the work behind make_directory_path, which turns its reason into a
 * VelmarError.
 */
#include "InstallFiles.h"

#include "RemoteNames.h"
#include "TargetFile.h"

#include "platform/VelmarError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

QString native_path(const QString &folder, const QString &relative)
{
    // A copy is needed because QString::replace works in place. On Windows the separator is
    // already "\" and nothing changes; elsewhere "Options\Languages\bg\information.ini" becomes
    // "Options/Languages/bg/information.ini".
    QString path = relative;
    return folder + path.replace(u'\\', QDir::separator());
}

bool is_relative_inside(const QString &path)
{
    // Each step a plain name: "..", and on Windows ".. " too, which the system trims to it,
    // would lead out.
    const QList<QStringView> steps = QStringView(path).split(u'/');
    // The path is split on "/" only, so a "\" inside a step reaches is_plain_remote_name as part
    // of that step.
    return std::all_of(steps.begin(), steps.end(),
                       [](QStringView step) { return is_plain_remote_name(step); });
}

QString create_folder(const QString &folder, QStringList *made)
{
    // The folders that are not there yet, innermost first.
    QStringList missing;
    if (made) {
        QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        // Walks up from the folder to the first ancestor that exists. The parent == path test
        // stops the walk at a root, whose parent is itself.
        while (!QFileInfo::exists(path)) {
            missing.append(path);
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
    }
    // The standard library's, for the system's reason, which Qt's mkpath does not give.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    // Reversed so the list runs outermost first. It stops at the first path that is not a folder
    // now, because nothing below that one can have been made.
    for (auto it = missing.crbegin(); it != missing.crend() && QFileInfo(*it).isDir(); ++it)
        made->append(*it);
    // The outcome decides, not the error code: a folder that was already there gives an empty
    // reason.
    if (QFileInfo(folder).isDir())
        return QString();
    return error ? QString::fromStdString(error.message()) : QStringLiteral("not a folder");
}

void make_directory_path(const QString &folder, const QString &message, QStringList *made)
{
    // For example, "Cannot create" with "D:/Apps/" and the reason "Access is denied." raises
    // "Cannot create D:/Apps/: Access is denied."
    const QString why = create_folder(folder, made);
    if (!why.isEmpty())
        throw VelmarError(message + u' ' + folder + QStringLiteral(": ") + why);
}

bool is_link(const QString &path)
{
    const QFileInfo info(path);
    // QFileInfo::isJunction is true only on Windows; elsewhere only symbolic links count.
    return info.isSymLink() || info.isJunction();
}

void copy_file_replacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    TargetFile target(to);
    target.set_sync(true);
    if (!target.open())
        throw VelmarError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    // The file is read in pieces of 1 MiB so it is never held whole; a 2.5 MiB file goes as 1, 1
    // and 0.5 MiB.
    constexpr qint64 PieceSize = 1024 * 1024;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(PieceSize);
        // An empty piece alone is no failure; only an empty piece together with a device error
        // counts as a failed read.
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        if (!target.write(piece))
            throw VelmarError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    }
    if (!target.commit())
        throw VelmarError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
}
