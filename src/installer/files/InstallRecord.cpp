/*
 * Turns an installation's record to and from JSON, and reads or writes it as a state file. parse
 * walks the top-level members, handing "choices" to readChoices and each element of "files" to
 * readFile. Shape mistakes at the top level are gathered in a `fine` flag and raised once, while
 * bad choices or a bad file entry raise at once with their own message. toJson writes the members
 * in a fixed order, with folders and file paths sorted, so the same record gives the same bytes
 * whatever the hash order. read and write go through the JsonStateFile helpers, which add the
 * file's name to every message.
 */
#include "InstallRecord.h"

#include "InstallFiles.h"
#include "JsonStateFile.h"
#include "JsonText.h"
#include "platform/VelmarError.h"

#include <algorithm>

namespace {

// The format this build writes and reads; "format" comes first, so that a reader tells a format
// it does not know before anything else.
constexpr int Format = 1;
// A record holds about two hundred bytes for each file of an installation; one past this is no
// record of ours.
constexpr qint64 MaxRecordSize = 64 * 1024 * 1024;
constexpr qint64 MaxFirebirdVersion = 99;

using File = InstallRecord::File;

VelmarError notAFileOfTheInstallation(const QString &path)
{
    // Worded to follow "<name> is no record of an installation: ", which read_json_state_file puts
    // before every message parse raises.
    return VelmarError(
        QStringLiteral("its entry for \"%1\" is not a file of the installation.").arg(path));
}

void readFile(JsonReader &reader, InstallRecord &record)
{
    // A flag local to this entry, so a badly shaped entry raises here at once instead of going
    // through parse's flag.
    bool fine = true;
    // False when the member is absent, so an entry with an empty remote and no "configuration"
    // member is refused below.
    bool configuration = false;
    // Members beyond the shared entry come to this callback. Only "configuration" is read; the
    // others are skipped so unknown members do not stop the read.
    JsonFileEntry entry = read_json_file_entry(reader, fine, [&](const QString &name) {
        if (name == u"configuration")
            configuration = JsonValue::boolean(reader, fine);
        else
            reader.skip();
    });
    // A file the installer did not write came from the service, under a name of its.
    if (!fine || !is_relative_inside(entry.path) || record.files.contains(entry.path)
        || (entry.remote.isEmpty() && !configuration))
        throw notAFileOfTheInstallation(entry.path);
    // Duplicate paths were refused just above, so this insert always adds and never replaces.
    record.files.insert(entry.path, {std::move(entry.remote), entry.length,
                                     std::move(entry.sha256), std::move(entry.etag),
                                     configuration});
}

QStringList texts(JsonReader &reader, bool &fine)
{
    // A value that is no array leaves the list empty and clears `fine`; a non-string element adds
    // an empty string and also clears it.
    QStringList texts;
    if (JsonValue::array(reader, fine)) {
        while (reader.nextElement())
            texts << JsonValue::text(reader, fine);
    }
    return texts;
}

// A Firebird version is a small whole number.
int firebirdVersion(JsonReader &reader, bool &fine)
{
    // length already refuses negative and fractional values. The clamp keeps the int conversion in
    // range even when `fine` is cleared: 1000 becomes 99 with `fine` false, while 5 stays 5.
    const qint64 version = JsonValue::length(reader, fine);
    fine = fine && version <= MaxFirebirdVersion;
    return int(std::min(version, MaxFirebirdVersion));
}

void readChoices(JsonReader &reader, InstallRecord::Choices &choices)
{
    // Members absent from the object keep Choices' defaults (empty texts, version 0). A choices
    // value that is no object clears `fine` and raises below.
    bool fine = true;
    if (JsonValue::object(reader, fine)) {
        for (QString name; reader.nextMember(name);) {
            if (name == u"language")
                choices.language = JsonValue::text(reader, fine);
            else if (name == u"mode")
                choices.mode = JsonValue::text(reader, fine);
            else if (name == u"server")
                choices.server = JsonValue::text(reader, fine);
            else if (name == u"database_path")
                choices.database_path = JsonValue::text(reader, fine);
            else if (name == u"firebird_version")
                choices.firebird_version = firebirdVersion(reader, fine);
            else if (name == u"shortcuts")
                choices.shortcuts = texts(reader, fine);
            else
                reader.skip();
        }
    }
    if (!fine)
        throw VelmarError(QStringLiteral("its choices are not of the shape a record's are."));
}

// Writes with a leading comma, so it may only follow a member already written. toJson keeps this
// by writing "format" first at the top and "firebird_version" first inside choices.
void appendMember(QByteArray &json, const char *name, const QString &value)
{
    json += ",\"";
    json += name;
    json += "\":";
    append_json_string(json, value);
}

QByteArray flagMember(const char *name, bool value)
{
    return QByteArray(",\"") + name + (value ? "\":true" : "\":false");
}

void appendTexts(QByteArray &json, const QStringList &texts)
{
    json += '[';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            json += ',';
        append_json_string(json, texts.at(i));
    }
    json += ']';
}

} // namespace

InstallRecord InstallRecord::parse(const QByteArray &json)
{
    JsonReader reader(json);
    InstallRecord record;
    // Set only by a "files" member that is an array. Any other "files" value is skipped and leaves
    // this false, so the text is refused.
    bool listed = false;
    bool formatted = false;
    bool fine = true;
    if (JsonValue::object(reader, fine)) {
        for (QString name; reader.nextMember(name);) {
            if (name == u"format") {
                // Raises at once for an unknown format, wherever the member stands; any members
                // before it have already been read by then.
                read_json_format(reader, {Format});
                formatted = true;
            } else if (name == u"written") {
                // Unparseable text gives an invalid QDateTime, which is refused after the loop
                // just as a missing "written" is.
                record.written =
                    QDateTime::fromString(JsonValue::text(reader, fine), Qt::ISODate).toUTC();
            } else if (name == u"service") {
                record.service = JsonValue::text(reader, fine);
            } else if (name == u"version") {
                record.version = JsonValue::text(reader, fine);
            } else if (name == u"choices") {
                readChoices(reader, record.choices);
            } else if (name == u"runtime_library") {
                record.runtime_library = JsonValue::boolean(reader, fine);
            } else if (name == u"folders") {
                record.folders = texts(reader, fine);
                fine = fine && std::all_of(record.folders.cbegin(), record.folders.cend(),
                                           [](const QString &folder) {
                                               return is_relative_inside(folder);
                                           });
            } else if (name == u"files" && reader.peek() == JsonReader::Kind::Array) {
                listed = true;
                reader.beginArray();
                // Each entry is checked as it is read, so the first bad one raises. Entries of a
                // second "files" array add to the first, and a path repeated across the two is
                // refused.
                while (reader.nextElement())
                    readFile(reader, record);
            } else {
                reader.skip();
            }
        }
    }
    // Refuses anything but whitespace after the top-level value.
    reader.end();
    if (!fine || !formatted || !listed || !record.written.isValid())
        throw VelmarError(QStringLiteral("it is not the record of an installation."));
    return record;
}

QByteArray InstallRecord::toJson() const
{
    QByteArray json = "{\"format\":" + QByteArray::number(Format);
    // Written in UTC with milliseconds, a form that Qt::ISODate in parse reads back.
    appendMember(json, "written", written.toUTC().toString(Qt::ISODateWithMs));
    appendMember(json, "service", service);
    appendMember(json, "version", version);
    json += ",\"choices\":{\"firebird_version\":" + QByteArray::number(choices.firebird_version);
    appendMember(json, "language", choices.language);
    appendMember(json, "mode", choices.mode);
    appendMember(json, "server", choices.server);
    appendMember(json, "database_path", choices.database_path);
    json += ",\"shortcuts\":";
    appendTexts(json, choices.shortcuts);
    json += "},\"folders\":";
    // Sorting copies of the folders and of the file paths keeps the output independent of the
    // order the list and the hash hold them in.
    QStringList made = folders;
    made.sort();
    appendTexts(json, made);
    json += flagMember("runtime_library", runtime_library);
    json += ",\"files\":[";
    QStringList paths = files.keys();
    paths.sort();
    // Each entry goes on its own line: the first right after the opening bracket, the rest after a
    // comma.
    const char *before = "\n";
    for (const QString &path : std::as_const(paths)) {
        const File &file = files[path];
        json += before;
        before = ",\n";
        append_json_file_entry(json, {path, file.remote, file.length, file.sha256, file.etag});
        // append_json_file_entry leaves the object open, so the "configuration" flag joins it
        // before the closing brace.
        json += flagMember("configuration", file.configuration);
        json += '}';
    }
    json += "\n]}\n";
    return json;
}

std::optional<InstallRecord> InstallRecord::read(const QString &folder)
{
    InstallRecord record;
    // parse runs inside the reader, so its VelmarError arrives prefixed with the file's name; a
    // missing file gives std::nullopt instead.
    if (!read_json_state_file(folder + FileName, MaxRecordSize,
                              QStringLiteral("record of an installation"),
                              [&record](const QByteArray &json) { record = parse(json); }))
        return std::nullopt;
    return record;
}

QString InstallRecord::none_in(const QString &folder)
{
    return QStringLiteral("%1 holds no installation: it has no record %2.").arg(folder, FileName);
}

// Replaced whole, never written through whatever else had the name.
void InstallRecord::write(const QString &folder) const
{
    write_json_state_file(folder + FileName, toJson());
}
