#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// An INI file held in memory with the rules of the Windows profile functions (see ProfileIni),
// and the encoding rule shared by every platform, since the suite's files travel between them
// and the Windows functions read only UTF-16LE with BOM and the ANSI code page:
// - a new (missing or empty) file is written as UTF-16LE with BOM and CR LF;
// - an existing file is rewritten in its own encoding: UTF-16LE with BOM, UTF-8 with or without
//   BOM, or, without BOM and not valid UTF-8, Windows-1251 (the suite's legacy code page for
//   Bulgarian and Russian); a text Windows-1251 cannot hold is refused, never written as "?";
// - a file in another encoding (a UTF-16BE BOM) or that does not decode whole (UTF-16LE with an
//   odd number of bytes, invalid UTF-8 after a UTF-8 BOM) reads as empty and is never written.
// CR, LF and CR LF each end a line, as they do for the profile functions; a line written ends
// as the file's first line does, and every other line keeps its own. Only a regular file (or a
// link to one) of at most ProfileIni::MaxFileSize bytes is read or written.
// Failures are raised as VelmarError naming the file.
class IniDocument
{
public:
    enum class Encoding { Utf16LE, Utf8, Utf8WithBom, Windows1251, Unknown };

    // Reads the file when it exists.
    explicit IniDocument(const QString &fileName);

    // The encoding of the file as it is now on disk; a missing or empty file reads as the
    // encoding new files get.
    static Encoding encodingOf(const QString &fileName);
    // Why the file must not be written, or an empty text.
    static QString refusal(const QString &fileName, Encoding encoding);

    const QString &fileName() const { return m_fileName; }
    Encoding encoding() const { return m_encoding; }

    std::optional<QString> find(const QString &section, const QString &key) const;
    // Raises VelmarError, changing nothing, when the file must not be written or its encoding
    // cannot hold the text.
    void write(const QString &section, const QString &key, const QString &value);
    // Writes the changes, if any, replacing the file only once it is complete.
    void save();

private:
    // Positions found by a hash of the name they hold, each confirmed by the caller, since two
    // names can share a hash. A table of 16 bytes a name, where a hash of strings would cost a
    // string for each of the file's keys, several times the file's own size.
    class Index
    {
    public:
        // The stored position that `matches` confirms, to read or to change, or null.
        template <typename Matches> qint64 *find(size_t hash, const Matches &matches);
        void insert(size_t hash, qint64 position);

    private:
        struct Slot
        {
            size_t hash;
            qint64 position;
        };
        std::vector<Slot> m_slots; // open addressing: a power of two, at most 3/4 full
        size_t m_count = 0;
    };
    struct Section
    {
        qint64 header;   // the position of its "[name]" line
        qint64 insertAt; // where new keys go: after its last key line, or after the header
    };
    // A line written by us: a key replaced or added, or the header of a section added.
    struct Written
    {
        QByteArray raw;    // in the file's encoding, with the file's line end (none where it
                           // replaced a last line that had none)
        qint64 at;         // where it goes among the bytes read; a replaced line starts there
        qsizetype section; // its section: lines added at one place go in the order of theirs
        bool replaces;
    };
    struct Line;

    void load();
    void parse();
    // A position is an offset into the bytes read or, below zero, one of the lines written.
    QByteArrayView lineAt(qint64 position) const;
    qsizetype sectionOf(qint64 position) const;
    Line parseLine(QByteArrayView raw) const;
    static Line parseText(QStringView text);
    QStringView decode(QByteArrayView bytes) const;
    QStringView fold(QStringView name) const;
    size_t keyHash(qsizetype section, QStringView folded) const;
    qsizetype lookUpSection(size_t hash, QStringView folded) const;
    // The key's position, and in `line` what its line holds, valid until the next look-up.
    qint64 *lookUpKey(size_t hash, qsizetype section, QStringView folded, Line &line) const;
    qsizetype findSection(const QString &section) const;
    qint64 *findKey(qsizetype section, const QString &key, Line &line) const;
    QByteArray encode(const QString &text) const;
    qint64 addWritten(QByteArray raw, qint64 at, qsizetype section, bool replaces);
    qsizetype unitSize() const;

    QString m_fileName;
    Encoding m_encoding = Encoding::Utf16LE;
    QByteArray m_bytes;    // the file as read, BOM included
    qsizetype m_start = 0; // where its text starts, after the BOM
    QString m_lineBreak = QStringLiteral("\r\n");
    bool m_readFailed = false;
    bool m_changed = false;
    std::vector<Section> m_sections; // the first of each name in the file's order, then ours
    qsizetype m_sectionsRead = 0;    // how many of them are the file's
    std::vector<Written> m_written;
    mutable Index m_sectionIndex;            // folded name -> ordinal in m_sections
    mutable Index m_keyIndex;                // section ordinal and folded name -> line position
    mutable QString m_decoded;               // one line's text, the buffer reused from line to line
    mutable QString m_folded;                // the folded name looked up
    mutable bool m_lastSectionKnown = false; // findSection() remembers its last section
    mutable QString m_lastSectionName;
    mutable qsizetype m_lastSection = -1;
};
