#include "LayoutManifest.h"

#include "InstallFiles.h"
#include "JsonText.h"
#include "platform/StateFile.h"
#include "platform/VelmarError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// The format this build writes. The first, which kept no validators nor times, wrote no number;
// "format" comes first, so that a reader tells a format it does not know before anything else.
constexpr int Format = 2;
// A manifest holds a few hundred bytes for each file of a tree; one past this is not ours.
constexpr qint64 MaxManifestSize = 256 * 1024 * 1024;
// How much of an unknown format a message shows.
constexpr qsizetype ShownFormat = 40;

using File = LayoutManifest::File;

VelmarError notAFileOfTheCopy(const QString &path)
{
    return VelmarError(QStringLiteral("its entry for \"%1\" is not a file of the copy.").arg(path));
}

// The format named by the next value, which must be one this build reads.
void readFormat(JsonReader &reader)
{
    const bool number = reader.peek() == JsonReader::Kind::Number;
    const QByteArrayView value = reader.skip();
    if (number && (value.toDouble() == 1 || value.toDouble() == Format))
        return;
    throw VelmarError(QStringLiteral("it is of format %1; this build reads formats 1 and %2.")
                          .arg(QString::fromUtf8(value.first(std::min(value.size(), ShownFormat))))
                          .arg(Format));
}

VelmarError noListOfFiles()
{
    return VelmarError(QStringLiteral("it holds no list of files."));
}

// One entry of the list of files, at the reader's place.
void readFile(JsonReader &reader, const LayoutManifest::EachFile &take)
{
    if (reader.peek() != JsonReader::Kind::Object) {
        reader.skip();
        throw notAFileOfTheCopy(QString());
    }
    QString path;
    File file;
    bool fine = true;
    reader.beginObject();
    for (QString name; reader.nextMember(name);) {
        if (name == u"path")
            path = JsonValue::text(reader, fine);
        else if (name == u"remote")
            file.remote = JsonValue::text(reader, fine);
        else if (name == u"length")
            file.length = JsonValue::length(reader, fine);
        else if (name == u"sha256")
            file.sha256 = JsonValue::bytes(reader, fine);
        else if (name == u"fetched")
            file.fetched = QDateTime::fromString(JsonValue::text(reader, fine), Qt::ISODate);
        else if (name == u"etag")
            file.etag = JsonValue::bytes(reader, fine);
        else if (name == u"mtime_ns")
            file.modified_ns = JsonValue::nanoseconds(reader, fine);
        else
            reader.skip();
    }
    if (!fine || !is_relative_inside(path) || file.remote.isEmpty() || !is_sha256_hex(file.sha256))
        throw notAFileOfTheCopy(path);
    take(std::move(path), std::move(file));
}

// Kept whole, each file by its path.
LayoutManifest::EachFile keptIn(LayoutManifest &manifest)
{
    return [&manifest](QString &&path, File &&file) {
        manifest.files.emplace(std::move(path), std::move(file));
    };
}

} // namespace

LayoutManifest LayoutManifest::parse(const QByteArray &json)
{
    LayoutManifest manifest;
    manifest.service = parseEach(json, keptIn(manifest));
    return manifest;
}

// Read a value at a time, never as a document: a manifest of a million files is a quarter of a
// gigabyte, and a document of it took several times that.
QString LayoutManifest::parseEach(const QByteArray &json, const EachFile &take)
{
    JsonReader reader(json);
    if (reader.peek() != JsonReader::Kind::Object) {
        reader.skip();
        reader.end();
        throw noListOfFiles();
    }
    QString service;
    bool listed = false;
    reader.beginObject();
    for (QString name; reader.nextMember(name);) {
        if (name == u"format") {
            readFormat(reader);
        } else if (name == u"service") {
            bool fine = true;
            service = JsonValue::text(reader, fine);
        } else if (name == u"files" && reader.peek() == JsonReader::Kind::Array) {
            listed = true;
            reader.beginArray();
            while (reader.nextElement())
                readFile(reader, take);
        } else {
            reader.skip();
        }
    }
    reader.end();
    if (!listed)
        throw noListOfFiles();
    return service;
}

// Written an entry at a time into the bytes of the file, never as a document, one entry a line.
QByteArray LayoutManifest::toJson() const
{
    QStringList paths = files.keys();
    paths.sort();
    QByteArray json = "{\"format\":" + QByteArray::number(Format) + ",\"service\":";
    append_json_string(json, service);
    json += ",\"files\":[";
    const char *before = "\n";
    for (const QString &path : std::as_const(paths)) {
        const File &file = files[path];
        json += before;
        before = ",\n";
        json += "{\"path\":";
        append_json_string(json, path);
        json += ",\"remote\":";
        append_json_string(json, file.remote);
        json += ",\"length\":" + QByteArray::number(file.length) + ",\"sha256\":";
        append_json_string(json, QString::fromLatin1(file.sha256));
        json += ",\"fetched\":";
        append_json_string(json, file.fetched.toUTC().toString(Qt::ISODate));
        json += ",\"etag\":";
        append_json_string(json, QString::fromLatin1(file.etag));
        json += ",\"mtime_ns\":\"" + QByteArray::number(file.modified_ns) + "\"}";
    }
    json += "\n]}\n";
    return json;
}

LayoutManifest LayoutManifest::read(const QString &folder)
{
    LayoutManifest manifest;
    manifest.service = readEach(folder, keptIn(manifest));
    return manifest;
}

QString LayoutManifest::readEach(const QString &folder, const EachFile &take)
{
    const QString name = QDir::toNativeSeparators(folder + FileName);
    QByteArray json;
    QString why;
    switch (read_state_file(folder + FileName, MaxManifestSize, json, &why)) {
    case StateFileOpen::Opened:
        break;
    case StateFileOpen::Missing:
        return QString();
    case StateFileOpen::NotOwn:
        throw VelmarError(QStringLiteral("%1 is no layout manifest: it is %2.").arg(name, why));
    case StateFileOpen::TooLarge:
        throw VelmarError(
            QStringLiteral("%1 is no layout manifest: it is larger than 256 MiB.").arg(name));
    case StateFileOpen::Failed:
        throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(name, why));
    }
    try {
        return parseEach(json, take);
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
