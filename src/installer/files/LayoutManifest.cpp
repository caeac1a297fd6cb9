#include "LayoutManifest.h"

#include "InstallFiles.h"
#include "platform/StateFile.h"
#include "platform/VelmarError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// A manifest holds a few hundred bytes for each file of a tree; one past this is not ours.
constexpr qint64 MaxManifestSize = 256 * 1024 * 1024;
// The longest a length can be and still be exact in a JSON number: 2^53 bytes.
constexpr double MaxLength = 9007199254740992.0;

bool isSha256(const QByteArray &hex)
{
    return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

LayoutManifest LayoutManifest::parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw VelmarError(QStringLiteral("it is not JSON: %1 at byte %2.")
                              .arg(error.errorString())
                              .arg(error.offset));
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(u"files").isArray())
        throw VelmarError(QStringLiteral("it holds no list of files."));
    LayoutManifest manifest;
    manifest.service = root.value(u"service").toString();
    for (const QJsonValue &value : root.value(u"files").toArray()) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(u"path").toString();
        File file;
        file.remote = entry.value(u"remote").toString();
        // JSON numbers are doubles: a length is a whole one that a file can have.
        const double length = entry.value(u"length").toDouble(-1);
        const bool whole = length >= 0 && length <= MaxLength && std::floor(length) == length;
        file.length = whole ? qint64(length) : 0;
        file.sha256 = entry.value(u"sha256").toString().toLatin1();
        file.fetched = QDateTime::fromString(entry.value(u"fetched").toString(), Qt::ISODate);
        if (!is_relative_inside(path) || file.remote.isEmpty() || !whole
            || !isSha256(file.sha256)) {
            throw VelmarError(
                QStringLiteral("its entry for \"%1\" is not a file of the copy.").arg(path));
        }
        manifest.files.insert(path, file);
    }
    return manifest;
}

QByteArray LayoutManifest::toJson() const
{
    QStringList paths = files.keys();
    paths.sort();
    QJsonArray list;
    for (const QString &path : std::as_const(paths)) {
        const File &file = files[path];
        list.append(QJsonObject{{u"path"_qs, path},
                                {u"remote"_qs, file.remote},
                                {u"length"_qs, double(file.length)},
                                {u"sha256"_qs, QString::fromLatin1(file.sha256)},
                                {u"fetched"_qs, file.fetched.toUTC().toString(Qt::ISODate)}});
    }
    return QJsonDocument(QJsonObject{{u"service"_qs, service}, {u"files"_qs, list}}).toJson();
}

LayoutManifest LayoutManifest::read(const QString &folder)
{
    const QString name = QDir::toNativeSeparators(folder + FileName);
    QByteArray json;
    QString why;
    switch (read_state_file(folder + FileName, MaxManifestSize, json, &why)) {
    case StateFileOpen::Opened:
        break;
    case StateFileOpen::Missing:
        return {};
    case StateFileOpen::NotOwn:
        throw VelmarError(QStringLiteral("%1 is no layout manifest: it is %2.").arg(name, why));
    case StateFileOpen::TooLarge:
        throw VelmarError(
            QStringLiteral("%1 is no layout manifest: it is larger than 256 MiB.").arg(name));
    case StateFileOpen::Failed:
        throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(name, why));
    }
    try {
        return parse(json);
    } catch (const VelmarError &error) {
        throw VelmarError(
            QStringLiteral("%1 is no layout manifest: %2").arg(name, error.message()));
    }
}

// Replaced whole, never written through whatever else had the name.
void LayoutManifest::write(const QString &folder) const
{
    const QString why = replace_state_file(folder + FileName, toJson());
    if (!why.isEmpty())
        throw VelmarError(QStringLiteral("Cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(folder + FileName), why));
}

QByteArray sha256_of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}
