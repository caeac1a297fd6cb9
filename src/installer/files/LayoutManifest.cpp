#include "LayoutManifest.h"

#include "InstallFiles.h"
#include "JsonStateFile.h"
#include "JsonText.h"
#include "platform/Sha256.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// The format this build writes. The first, which kept no validators nor times, wrote no number;
// "format" comes first, so that a reader tells a format it does not know before anything else.
constexpr int Format = 2;
// A manifest holds a few hundred bytes for each file of a tree; one past this is not ours.
constexpr qint64 MaxManifestSize = 256 * 1024 * 1024;

using File = LayoutManifest::File;

VelmarError notAFileOfTheCopy(const QString &path)
{
    return VelmarError(QStringLiteral("its entry for \"%1\" is not a file of the copy.").arg(path));
}

VelmarError noListOfFiles()
{
    return VelmarError(QStringLiteral("it holds no list of files."));
}

// One entry of the list of files, at the reader's place.
void readFile(JsonReader &reader, const LayoutManifest::EachFile &take)
{
    bool fine = true;
    QDateTime fetched;
    qint64 modified_ns = 0;
    JsonFileEntry entry = read_json_file_entry(reader, fine, [&](const QString &name) {
        if (name == u"fetched")
            fetched = QDateTime::fromString(JsonValue::text(reader, fine), Qt::ISODate);
        else if (name == u"mtime_ns")
            modified_ns = JsonValue::nanoseconds(reader, fine);
        else
            reader.skip();
    });
    if (!fine || !is_relative_inside(entry.path) || entry.remote.isEmpty())
        throw notAFileOfTheCopy(entry.path);
    take(std::move(entry.path),
         {std::move(entry.remote), entry.length, std::move(entry.sha256), fetched,
          std::move(entry.etag), modified_ns});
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
            read_json_format(reader, {1, Format});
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
        append_json_file_entry(json, {path, file.remote, file.length, file.sha256, file.etag});
        json += ",\"fetched\":";
        append_json_string(json, file.fetched.toUTC().toString(Qt::ISODate));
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
    QString service;
    read_json_state_file(folder + FileName, MaxManifestSize, QStringLiteral("layout manifest"),
                         [&service, &take](const QByteArray &json) {
                             service = parseEach(json, take);
                         });
    return service;
}

// Replaced whole, never written through whatever else had the name.
void LayoutManifest::write(const QString &folder) const
{
    write_json_state_file(folder + FileName, toJson());
}

QByteArray sha256_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    Sha256 hash;
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    for (qint64 read; (read = file.read(piece.data(), piece.size())) != 0;) {
        if (read < 0)
            return QByteArray();
        hash.addData(QByteArrayView(piece).first(read));
    }
    return hash.result().toHex();
}
