#pragma once

#include <QString>

#include <memory>
#include <optional>

// The one reader and writer of INI files in the system, with the rules of the Windows profile
// functions: section and key names match regardless of case, the first matching section and
// key win, blanks around names and values are dropped, one pair of enclosing quotes is
// stripped from a value, and a read returns at most 2047 characters.
//
// Open a file once and read or write as many keys as needed: writes change the object, and
// save() puts them into the file in one go, keeping every line it did not change. Only a
// regular file, or a link to one, is read or written: a folder, a device, a pipe or a socket in
// its place fails, as does a file larger than MaxFileSize. Failures are raised as VelmarError
// naming the file. An object is for one thread at a time.
class ProfileIni
{
public:
    // Reads the file when it exists; a missing file reads as empty.
    explicit ProfileIni(const QString &fileName);
    ~ProfileIni();
    ProfileIni(const ProfileIni &) = delete;
    ProfileIni &operator=(const ProfileIni &) = delete;

    const QString &fileName() const;

    // The value of the first matching key, or `defaultValue` when there is none.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    bool containsKey(const QString &section, const QString &key) const;
    // The value of the first matching key, or nothing when there is none.
    std::optional<QString> find(const QString &section, const QString &key) const;

    // Replaces the first matching key, or adds it at the end of its section (and the section
    // at the end of the file) when missing.
    void writeString(const QString &section, const QString &key, const QString &value);

    // Writes the changes, if any, replacing the file only once it is complete. Creates a
    // missing file, not a missing folder.
    void save();

    // One key at a time, for callers that touch a single key of a file.
    static QString read(const QString &fileName, const QString &section, const QString &key,
                        const QString &defaultValue = QString());
    static void write(const QString &fileName, const QString &section, const QString &key,
                      const QString &value);

    // The longest text one read returns, as the Windows functions' 2048-character buffer.
    static constexpr qsizetype MaxReadLength = 2047;
    // The largest file read or written, beyond which opening it fails. The suite's largest INI
    // file, a language's translations, is well under a megabyte; the bound keeps what a file in
    // its place can cost within a few hundred megabytes of memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
