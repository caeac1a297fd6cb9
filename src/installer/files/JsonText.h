#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// JSON text taken and made a piece at a time, for files of one known shape that can hold a
// million entries (a layout's manifest): a document of them all would take several times the
// text's size in memory, where this costs no more than what the caller keeps.

// A strict reader of JSON text that hands over one value at a time. Whatever is not JSON raises
// VelmarError, "it is not JSON: <what> at byte <offset>.", and arrays and objects nest at most
// MaxDepth deep.
class JsonReader
{
public:
    enum class Kind { Object, Array, String, Number, Literal };
    static constexpr int MaxDepth = 64;

    explicit JsonReader(QByteArrayView text);

    // What the next value is.
    Kind peek();

    // An object: beginObject(), then nextMember() until it returns false at the object's end;
    // after each true the member's value is read (or skipped) before the next call.
    void beginObject();
    bool nextMember(QString &name);
    // An array likewise: beginArray(), then nextElement() and its value, until false.
    void beginArray();
    bool nextElement();

    QString string();
    // A number's text as it stands, seen to be one that a double holds.
    QByteArrayView number();
    // Passes over the next value, whatever it is, and returns its text.
    QByteArrayView skip();
    // Raises unless only white space is left.
    void end();

private:
    [[noreturn]] void fail(const char *what) const;
    void skipSpace();
    bool at(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }
    bool more(char close, const char *missing);
    void open(char c);
    uint hexQuad();
    void appendEscaped(QByteArray &utf8);

    QByteArrayView m_text;
    qsizetype m_at = 0;
    QList<bool> m_first; // an entry for each object or array open: nothing of it read yet
};

// Appends `text` to `json` as a JSON string, between its quotes.
void append_json_string(QByteArray &json, QStringView text);

// The values of a file of one known shape, each read from the reader's place. A value of
// another kind, or out of range, is passed over and clears `fine`, so that a reader checks an
// entry once, after all its members.
namespace JsonValue {

// Begins the object, or the array, at the reader's place and returns true; a value of another
// kind is passed over, and false returned.
bool object(JsonReader &reader, bool &fine);
bool array(JsonReader &reader, bool &fine);
// A string.
QString text(JsonReader &reader, bool &fine);
// Bytes kept as the characters of a string, one for each (as an HTTP header's are).
QByteArray bytes(JsonReader &reader, bool &fine);
// true or false.
bool boolean(JsonReader &reader, bool &fine);
// A whole number of bytes a file can have: at least 0, and at most 2^53, where JSON's numbers
// (doubles) stop being exact.
qint64 length(JsonReader &reader, bool &fine);
// Nanoseconds since 1970, which exceed what a double holds exactly: kept as a string of digits.
qint64 nanoseconds(JsonReader &reader, bool &fine);

} // namespace JsonValue

// Whether `hex` is a SHA-256 as files of this kind keep it: 64 hex digits, lower case.
bool is_sha256_hex(QByteArrayView hex);
