#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>

class JsonReader;

// A file of one known JSON shape that a run keeps its state in (a layout's manifest, an
// installation's record): read whole under a bound, never through a link or a second name at
// its name, and written in one step.

// Reads the file at `path` when it has at most `max_size` bytes and hands them to `parse`,
// which raises VelmarError for what is not of its shape. Returns false when nothing has the
// name. Raises VelmarError "<name> is no <what>: <why>" when what has the name is something
// else, is larger, or is not of the shape; "Cannot read <name>: <why>" when the system refused.
bool read_json_state_file(const QString &path, qint64 max_size, const QString &what,
                          const std::function<void(const QByteArray &)> &parse);

// Gives `path` the contents `json` whole or not at all; raises VelmarError
// "Cannot write <name>: <why>".
void write_json_state_file(const QString &path, const QByteArray &json);

// Reads the "format" member's value, which must be one of `formats` (in rising order); raises
// VelmarError "it is of format <value>; this build reads formats 1 and 2." otherwise.
void read_json_format(JsonReader &reader, std::initializer_list<int> formats);

// An entry of a state file's list of files, as a layout's manifest and an installation's record
// keep them: the file's path in the folder (with "/" between folders), the service's name of
// it, its length, its SHA-256 in hex and the service's validator of it (an HTTP ETag as sent).
struct JsonFileEntry
{
    QString path;
    QString remote;
    qint64 length = 0;
    QByteArray sha256;
    QByteArray etag = {};
};

// Reads the entry at the reader's place. A member beyond these is handed to `more` with the
// reader at its value, to be read or passed over; without `more` it is passed over. `fine` is
// cleared when the entry is no object or a member is not of its kind; the path is not checked.
JsonFileEntry read_json_file_entry(JsonReader &reader, bool &fine,
                                   const std::function<void(const QString &name)> &more = {});
// Appends the entry as an object without its closing "}", for the members a file keeps beyond
// these.
void append_json_file_entry(QByteArray &json, const JsonFileEntry &entry);
