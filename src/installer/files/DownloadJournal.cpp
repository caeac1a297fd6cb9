#include "DownloadJournal.h"

#include "InstallFiles.h"
#include "platform/FileInside.h"
#include "platform/StateFile.h"

#include <QByteArrayView>
#include <QDir>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>

namespace {

// Journals of the first version name no validators: their files are checked by their bytes.
const QByteArray Header = QByteArrayLiteral("velmar-install-journal 2");
const QByteArray FirstHeader = QByteArrayLiteral("velmar-install-journal 1");
// A journal holds a few lines for each file of a tree; one larger than this is not ours.
constexpr qint64 MaxJournalSize = 64 * 1024 * 1024;
// How long records may wait in memory.
constexpr qint64 FlushInterval = 500; // ms
// Past this much gathered they are written whatever the time.
constexpr qsizetype FlushSize = 256 * 1024;
// Or once the files they record as finished hold this many bytes.
constexpr qint64 FlushBytes = 4 * 1024 * 1024;

// Appends `text` in UTF-8 as one field: spaces part the fields and line feeds the records, so
// those, "%", other control characters and bytes past ASCII are percent-encoded. With
// `native`, the system's folder separators become "/". It runs for every file of a tree.
void appendField(QByteArray &out, QStringView text, bool native = false)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const char separator = native && QDir::separator() != u'/' ? QDir::separator().toLatin1() : 0;
    // Names are mostly ASCII: those go without a UTF-8 text made on the way.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray utf8 = ascii ? QByteArray() : text.toUtf8();
    const qsizetype size = ascii ? text.size() : utf8.size();
    // Gathered a piece at a time, each appended at once.
    char piece[256];
    qsizetype used = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = uchar(ascii ? char(text[i].unicode()) : utf8[i]);
        if (used > qsizetype(sizeof piece) - 3) {
            out.append(piece, used);
            used = 0;
        }
        if (separator && char(byte) == separator) {
            piece[used++] = '/';
        } else if (byte > ' ' && byte < 0x7F && byte != '%') {
            piece[used++] = char(byte);
        } else {
            piece[used++] = '%';
            piece[used++] = Hex[byte >> 4];
            piece[used++] = Hex[byte & 15];
        }
    }
    out.append(piece, used);
}

QByteArray field(const QString &text)
{
    QByteArray out;
    appendField(out, text);
    return out;
}

QString text(QByteArrayView field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field.toByteArray()));
}

std::optional<qint64> size(QByteArrayView field)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// A validator is an ETag as sent: printable ASCII, quotes and all. None is written "-", which
// no ETag is.
QByteArray versionField(const QByteArray &version)
{
    return version.isEmpty() ? QByteArrayLiteral("-") : field(QString::fromLatin1(version));
}

QByteArray version(QByteArrayView field)
{
    return field == "-" ? QByteArray() : QByteArray::fromPercentEncoding(field.toByteArray());
}

QByteArray line(std::initializer_list<QByteArray> fields)
{
    QByteArray joined;
    for (const QByteArray &part : fields) {
        if (!joined.isEmpty())
            joined += ' ';
        joined += part;
    }
    return joined + '\n';
}

// The partial file lies beside its target, under a name of its own (".velmar-<random>.part"),
// or, as earlier runs named it, under the target's name with ".<random>.part" added.
bool is_partial_file_of(const QString &part, const QString &target)
{
    const qsizetype slash = target.lastIndexOf(u'/') + 1;
    if (part.size() <= slash || !part.startsWith(QStringView(target).first(slash))
        || part.indexOf(u'/', slash) >= 0 || !part.endsWith(u".part"))
        return false;
    const QStringView name = QStringView(part).sliced(slash);
    const QString earlier = target.sliced(slash) + u'.';
    qsizetype prefix = 0;
    if (name.startsWith(u".velmar-"))
        prefix = 8;
    else if (name.startsWith(earlier))
        prefix = earlier.size();
    return prefix > 0 && name.size() > prefix + 5;
}

} // namespace

QString DownloadJournal::relative(const QString &folder, const QString &target)
{
    // A prefix taken off rather than a path worked out: it runs for every file of a tree. The
    // names of open files may come with "/" where the folder has the native separator.
    const QString base = QDir::fromNativeSeparators(folder);
    const QString path = QDir::fromNativeSeparators(target);
    return path.startsWith(base) ? path.mid(base.size()) : QString();
}

DownloadJournal::Contents DownloadJournal::parse(QByteArrayView bytes)
{
    Contents contents;
    qsizetype at = 0;
    bool first = true;
    int finishedFields = 5; // "D target remote length version"
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size(); // a last line cut short counts only if it is whole
        const QByteArrayView line = bytes.sliced(at, end - at);
        const bool whole = end < bytes.size();
        at = end + 1;
        if (first) {
            // Not a journal of this kind: nothing in it counts.
            if (line == FirstHeader)
                finishedFields = 4;
            else if (line != Header)
                return {};
            first = false;
            continue;
        }
        if (!whole)
            break;
        QList<QByteArrayView> fields;
        for (qsizetype from = 0; from <= line.size();) {
            qsizetype space = line.indexOf(' ', from);
            if (space < 0)
                space = line.size();
            fields.append(line.sliced(from, space - from));
            from = space + 1;
        }
        const QByteArrayView kind = fields.value(0);
        if (kind == "L" && fields.size() == 2) {
            contents.login_name = text(fields[1]);
        } else if ((kind == "P" && fields.size() == 5)
                   || (kind == "S" && fields.size() == 6 && finishedFields == 5)) {
            // "S": a partial file that holds the whole file, of the version named.
            const QString target = text(fields[1]);
            const QString part = text(fields[4]);
            const std::optional<qint64> length = size(fields[3]);
            if (!is_relative_inside(target) || !length || !is_relative_inside(part)
                || !is_partial_file_of(part, target))
                continue;
            const bool whole = kind == "S";
            contents.finished.remove(target);
            contents.partial.insert(target, {text(fields[2]), *length, part, whole ? *length : 0,
                                             whole ? version(fields[5]) : QByteArray()});
        } else if (kind == "B" && fields.size() == 3) {
            const auto partial = contents.partial.find(text(fields[1]));
            const std::optional<qint64> bytesWritten = size(fields[2]);
            if (partial != contents.partial.end() && bytesWritten)
                partial->bytes = *bytesWritten;
        } else if (kind == "V" && fields.size() == 3 && finishedFields == 5) {
            const auto partial = contents.partial.find(text(fields[1]));
            if (partial != contents.partial.end())
                partial->version = version(fields[2]);
        } else if (kind == "D" && fields.size() == finishedFields) {
            const QString target = text(fields[1]);
            const std::optional<qint64> length = size(fields[3]);
            if (!is_relative_inside(target) || !length)
                continue;
            contents.partial.remove(target);
            contents.finished.insert(target,
                                     {text(fields[2]), *length,
                                      finishedFields == 5 ? version(fields[4]) : QByteArray()});
        }
    }
    return contents;
}

DownloadJournal::DownloadJournal(QString folder)
    : m_folder(std::move(folder))
{
    // Only the run's own journal counts: a link, a pipe or a file with other names at its name
    // is no journal, and is replaced, not written through, when the run records.
    QByteArray earlier;
    if (read_state_file(path(), MaxJournalSize, earlier) == StateFileOpen::Opened)
        m_earlier = parse(earlier);
    for (const Partial &partial : std::as_const(m_earlier.partial))
        m_parts.insert(partial.part);

    // Begun anew with what still counts, so that it does not grow from run to run; a run with
    // nothing to take up makes one only once it has something to record.
    m_login_name = m_earlier.login_name;
    if (!m_earlier.partial.isEmpty() || !m_earlier.finished.isEmpty()) {
        for (auto it = m_earlier.partial.cbegin(); it != m_earlier.partial.cend(); ++it) {
            m_pending += line({"P", field(it.key()), field(it->remote),
                               QByteArray::number(it->length), field(it->part)});
            m_pending += line({"B", field(it.key()), QByteArray::number(it->bytes)});
            if (!it->version.isEmpty())
                m_pending += line({"V", field(it.key()), versionField(it->version)});
        }
        for (auto it = m_earlier.finished.cbegin(); it != m_earlier.finished.cend(); ++it) {
            m_pending += line({"D", field(it.key()), field(it->remote),
                               QByteArray::number(it->length), versionField(it->version)});
        }
        flush();
    } else {
        remove_inside(m_folder, FileName); // one that was no journal, or held nothing
    }
    m_flushed.start();
}

QString DownloadJournal::path() const
{
    return m_folder + FileName;
}

DownloadJournal::~DownloadJournal()
{
    flush();
}

void DownloadJournal::add(const QByteArray &record)
{
    if (m_failed)
        return;
    m_pending += record;
    if (m_pending.size() >= FlushSize)
        flush();
}

void DownloadJournal::record_login_name(const QString &name)
{
    // Written with the first records: alone it is nothing to take up.
    m_login_name = name;
}

void DownloadJournal::record_partial(const QString &target, const QString &remote, qint64 length,
                                     const QString &part)
{
    const QString relativePart = relative(m_folder, part);
    m_parts.insert(relativePart);
    add(line({"P", field(relative(m_folder, target)), field(remote), QByteArray::number(length),
              field(relativePart)}));
    // A partial file must be known before its bytes are worth anything.
    flush();
}

void DownloadJournal::record_bytes(const QString &target, qint64 bytes)
{
    add(line({"B", field(relative(m_folder, target)), QByteArray::number(bytes)}));
    // One for every few megabytes: worth writing at once.
    flush();
}

void DownloadJournal::record_version(const QString &target, const QByteArray &version)
{
    add(line({"V", field(relative(m_folder, target)), versionField(version)}));
}

void DownloadJournal::record_finished(const QString &target, const QString &remote, qint64 length,
                                      const QByteArray &version)
{
    if (m_failed || !target.startsWith(m_folder))
        return;
    // Straight into the records: one for every file of a tree.
    m_pending += "D ";
    appendField(m_pending, QStringView(target).sliced(m_folder.size()), true);
    m_pending += ' ';
    appendField(m_pending, remote);
    m_pending += ' ';
    char digits[24];
    const std::to_chars_result written =
        std::to_chars(std::begin(digits), std::end(digits), length);
    m_pending.append(digits, written.ptr - digits);
    m_pending += ' ';
    m_pending += versionField(version);
    m_pending += '\n';
    // Written soon once they stand for much to fetch again.
    m_pending_bytes += length;
    if (m_pending.size() >= FlushSize || m_pending_bytes >= FlushBytes)
        flush();
}

void DownloadJournal::record_staged(const QString &target, const QString &remote, qint64 length,
                                    const QString &part, const QByteArray &version)
{
    const QString relativePart = relative(m_folder, part);
    m_parts.insert(relativePart);
    add(line({"S", field(relative(m_folder, target)), field(remote), QByteArray::number(length),
              field(relativePart), versionField(version)}));
    // Written soon once they stand for much to fetch again.
    m_pending_bytes += length;
    if (m_pending_bytes >= FlushBytes)
        flush();
}

void DownloadJournal::flush_if_due()
{
    if (!m_pending.isEmpty() && m_flushed.hasExpired(FlushInterval))
        flush();
}

void DownloadJournal::flush()
{
    m_flushed.start();
    m_pending_bytes = 0;
    if (m_pending.isEmpty() || m_failed)
        return;
    if (!m_file.isOpen()) {
        // Made whole under its name, so that a run killed meanwhile leaves either none or one
        // that reads; then added to at its end.
        QByteArray start = Header + '\n';
        if (!m_login_name.isEmpty())
            start += line({"L", field(m_login_name)});
        QString why = replace_state_file(path(), start + m_pending);
        if (why.isEmpty()
            && open_state_file(m_file, path(), StateFileAccess::Append, &why)
                   != StateFileOpen::Opened
            && why.isEmpty())
            why = QStringLiteral("it is gone");
        if (!why.isEmpty()) {
            m_failed = true;
            m_error = QStringLiteral("The download journal %1 cannot be written, so an "
                                     "interrupted run cannot be taken up: %2")
                          .arg(QDir::toNativeSeparators(path()), why);
        }
        m_pending.clear();
        return;
    }
    // A failed write loses a chance to resume, nothing else.
    m_file.write(m_pending);
    m_file.flush();
    m_pending.clear();
}

void DownloadJournal::remove()
{
    m_pending.clear();
    m_file.close();
    for (const QString &part : std::as_const(m_parts))
        remove_inside(m_folder, part);
    remove_inside(m_folder, FileName);
}
