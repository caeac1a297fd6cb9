/*
 * Path helpers and whole-file copying for the installer. Relative paths use backslashes and are
 * turned into local ones; listed paths use slashes and are checked step by step. Failures raise
 * VelmarError with the path and the system's reason.
 */
#include "InstallFiles.h"

#include "RemoteNames.h"

#include "platform/VelmarError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

QString native_path(const QString &folder, const QString &relative)
{
    // A copy, since replace changes the string in place: on a system whose separator is '/',
    // "Options\\Languages\\" becomes "Options/Languages/".
    QString path = relative;
    return folder + path.replace(u'\\', QDir::separator());
}

bool is_relative_inside(const QString &path)
{
    // Each step a plain name: "..", and on Windows ".. " too, which the system trims to it,
    // would lead out.
    const QList<QStringView> steps = QStringView(path).split(u'/');
    // One step that fails is_plain_remote_name rejects the whole path.
    return std::all_of(steps.begin(), steps.end(),
                       [](QStringView step) { return is_plain_remote_name(step); });
}

void make_directory_path(const QString &folder, const QString &message)
{
    // mkpath's result goes unused; the check that follows decides, so an existing folder passes
    // and a file standing at that path fails.
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        throw VelmarError(message + u' ' + folder);
}

void copy_file_replacing(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    // QSaveFile replaces `to` only on commit, so a copy that throws midway leaves the old target
    // as it was.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw VelmarError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    constexpr qint64 PieceSize = 1024 * 1024;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(PieceSize);
        // An empty read with no error is the end of the data.
        if (piece.isEmpty() && source.error() != QFileDevice::NoError)
            throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        if (target.write(piece) != piece.size())
            throw VelmarError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    }
    if (!target.commit())
        throw VelmarError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
}
