#pragma once

#include <QByteArray>
#include <QHash>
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
    // One line of the file as it was read (terminator included), or as written by us.
    struct Line
    {
        QByteArray raw;
        QString name;  // key lines only: the key as spelled in the file
        QString value; // key lines only: trimmed, quotes not yet stripped
    };
    struct Section
    {
        QByteArray header;           // the "[name]" line as read; empty for the lines before any
        std::vector<Line> lines;     // the lines after the header, up to the next header
        QHash<QString, size_t> keys; // folded name -> first line holding it
        qsizetype lastKeyLine = -1;  // where a new key goes after
    };

    void load();
    void parse(const QString &text, const QByteArray &bytes);
    qsizetype nextLineBreak(const QByteArray &bytes, qsizetype from) const;
    bool isTerminated(const QByteArray &raw) const;
    QByteArray encode(const QString &text) const;
    const Line *findKey(const QString &section, const QString &key) const;
    void ensureTerminated(QByteArray &raw) const;

    QString m_fileName;
    Encoding m_encoding = Encoding::Utf16LE;
    QByteArray m_lineBreak = "\r\n";
    bool m_readFailed = false;
    bool m_changed = false;
    std::vector<Section> m_sections;         // [0] holds the lines before the first header
    QHash<QString, size_t> m_sectionIndex;   // folded name -> first section with it
    mutable bool m_lastSectionKnown = false; // findKey() remembers its last section
    mutable QString m_lastSectionName;
    mutable const Section *m_lastSection = nullptr;
    mutable QString m_foldedName; // findKey()'s buffer, reused from look-up to look-up
};
