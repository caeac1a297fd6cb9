/*
 * Wraps the platform's state-file read and replace in VelmarError messages that name the file. It
 * also holds the JSON pieces that the manifest and the record share: the format check, and reading
 * and writing one file entry. read_json_state_file maps each StateFileOpen outcome to a return
 * value or a message, then runs the caller's parser and prefixes that parser's message.
 * append_json_file_entry writes exactly the members that read_json_file_entry reads.
 */
#include "JsonStateFile.h"

#include "JsonText.h"
#include "platform/StateFile.h"
#include "platform/VelmarError.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace {

// How much of an unknown format a message shows.
constexpr qsizetype ShownFormat = 40;

} // namespace

bool read_json_state_file(const QString &path, qint64 max_size, const QString &what,
                          const std::function<void(const QByteArray &)> &parse)
{
    // Every message uses native separators, so "C:/Velmar/x" is shown as "C:\Velmar\x" on Windows.
    const QString name = QDir::toNativeSeparators(path);
    QByteArray json;
    QString why;
    switch (read_state_file(path, max_size, json, &why)) {
    case StateFileOpen::Opened:
        break;
    case StateFileOpen::Missing:
        return false;
    case StateFileOpen::NotOwn:
        throw VelmarError(QStringLiteral("%1 is no %2: it is %3.").arg(name, what, why));
    case StateFileOpen::TooLarge:
        throw VelmarError(QStringLiteral("%1 is no %2: it is larger than %3 MiB.")
                              .arg(name, what)
                              .arg(max_size / (1024 * 1024)));
    case StateFileOpen::Failed:
        throw VelmarError(QStringLiteral("Cannot read %1: %2").arg(name, why));
    }
    try {
        parse(json);
    } catch (const VelmarError &error) {
        // A parse message such as "it is not JSON: no value at byte 0." becomes "<name> is no
        // <what>: it is not JSON: no value at byte 0."
        throw VelmarError(QStringLiteral("%1 is no %2: %3").arg(name, what, error.message()));
    }
    return true;
}

void write_json_state_file(const QString &path, const QByteArray &json)
{
    const QString why = replace_state_file(path, json);
    if (!why.isEmpty())
        throw VelmarError(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), why));
}

void read_json_format(JsonReader &reader, std::initializer_list<int> formats)
{
    const bool number = reader.peek() == JsonReader::Kind::Number;
    const QByteArrayView value = reader.skip();
    // Compared as doubles, so 1, 1.0 and 1e0 all match format 1; a string such as "1" never
    // matches.
    if (number
        && std::any_of(formats.begin(), formats.end(),
                       [&value](int format) { return value.toDouble() == format; }))
        return;
    // The message shows the value's raw text cut to ShownFormat bytes, including the quotes of a
    // string. The list reads "format 1" for {1}, "formats 1 and 2" for {1, 2}, and "formats 1, 2
    // and 3" for {1, 2, 3}.
    QStringList known;
    for (int format : formats)
        known << QString::number(format);
    const QString last = known.takeLast();
    throw VelmarError(QStringLiteral("it is of format %1; this build reads %2.")
                          .arg(QString::fromUtf8(value.first(std::min(value.size(), ShownFormat))),
                               known.isEmpty() ? QStringLiteral("format ") + last
                                               : QStringLiteral("formats ") + known.join(u", ")
                                                     + QStringLiteral(" and ") + last));
}

JsonFileEntry read_json_file_entry(JsonReader &reader, bool &fine,
                                   const std::function<void(const QString &name)> &more)
{
    JsonFileEntry entry;
    // A value that is no object has already been skipped and `fine` cleared; the default entry
    // returned carries nothing from it.
    if (!JsonValue::object(reader, fine))
        return entry;
    for (QString name; reader.nextMember(name);) {
        if (name == u"path")
            entry.path = JsonValue::text(reader, fine);
        else if (name == u"remote")
            entry.remote = JsonValue::text(reader, fine);
        else if (name == u"length")
            entry.length = JsonValue::length(reader, fine);
        else if (name == u"sha256")
            entry.sha256 = JsonValue::bytes(reader, fine);
        else if (name == u"etag")
            entry.etag = JsonValue::bytes(reader, fine);
        else if (more)
            more(name);
        else
            reader.skip();
    }
    // A missing digest fails here, as does an upper-case one: the digest must be exactly 64
    // lower-case hex digits.
    fine = fine && is_sha256_hex(entry.sha256);
    return entry;
}

void append_json_file_entry(QByteArray &json, const JsonFileEntry &entry)
{
    json += "{\"path\":";
    append_json_string(json, entry.path);
    json += ",\"remote\":";
    append_json_string(json, entry.remote);
    json += ",\"length\":" + QByteArray::number(entry.length) + ",\"sha256\":";
    // The digest and the validator are bytes carried as Latin-1 text, and JsonValue::bytes maps
    // them back: a byte 0xE9 is written as "é" and reads back as 0xE9.
    append_json_string(json, QString::fromLatin1(entry.sha256));
    json += ",\"etag\":";
    append_json_string(json, QString::fromLatin1(entry.etag));
}
