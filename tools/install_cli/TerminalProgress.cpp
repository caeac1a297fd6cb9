#include "TerminalProgress.h"

#include "platform/Terminal.h"

#include <QTime>

#include <algorithm>

namespace {

constexpr qsizetype BarWidth = 20;
// A terminal that does not say its width is taken for the usual 80 columns; a narrower one
// than this still gets a bar and the percentage, cut to this width.
constexpr int DefaultColumns = 80;
constexpr int LeastColumns = 20;
// Less of the file's line than this tells nothing: it is left out instead.
constexpr qsizetype LeastFileLineWidth = 16;

QString elapsed(qint64 milliseconds)
{
    return QTime::fromMSecsSinceStartOfDay(int(milliseconds % (24 * 3600 * 1000)))
        .toString(QStringLiteral("hh:mm:ss"));
}

// `text` in `width` characters at most: a longer one keeps its start and its end, which for a
// file's line say what is done and to which file.
QString cut_in_the_middle(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    qsizetype head = (width - 1) / 2;
    qsizetype tail = width - 1 - head;
    // No character is split in two.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + u'…' + text.right(tail);
}

// The progress line in `columns` less one: a character in the last column moves some
// terminals to the next line, and every redraw would then leave a line behind. What has no
// room goes: the file's percentage first, then the file's line, then the status; the bar
// shrinks only when nothing else is left. A file's line too long for its room is cut in the
// middle.
QString progress_line(int columns, qint64 overall, qint64 file, const QString &status,
                      const QString &fileLine)
{
    const qsizetype room = std::max(columns, LeastColumns) - 1;
    const QString percent = QStringLiteral(" %1%").arg(overall, 3);
    const QString filePercent = QStringLiteral(" (file %1%)").arg(file, 3);
    const QString statusPart = status.isEmpty() ? QString() : u' ' + status;
    const qsizetype bar = std::min(BarWidth, room - 2 - percent.size());
    qsizetype left = room - 2 - bar - percent.size();
    const auto take = [&left](qsizetype width) {
        if (width > left)
            return false;
        left -= width;
        return true;
    };
    const bool withStatus = take(statusPart.size());
    const bool withFileLine = !fileLine.isEmpty() && take(1 + LeastFileLineWidth);
    // Beside a file's line, its percentage only when the whole line has room: which file it
    // is says more.
    const qsizetype wholeFileLine = withFileLine ? fileLine.size() - LeastFileLineWidth : 0;
    const bool withFilePercent = left >= std::max<qsizetype>(wholeFileLine, 0) + filePercent.size()
                                 && take(filePercent.size());

    const qsizetype filled = overall * bar / 100;
    QString line = u'[' + QString(filled, u'#') + QString(bar - filled, u'.') + u']' + percent;
    if (withFilePercent)
        line += filePercent;
    if (withStatus)
        line += statusPart;
    if (withFileLine)
        line += u' ' + cut_in_the_middle(fileLine, LeastFileLineWidth + left);
    return line;
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE *stream, QObject *parent)
    : QObject(parent)
    , m_stream(stream)
    , m_terminal(is_redrawable_terminal(stream))
{
    // A log gets a line for each file, thousands of them: gathered and written a few times a
    // second (showReceived) rather than one write each.
    if (!m_terminal) {
        std::setvbuf(m_stream, nullptr, _IOFBF, 64 * 1024);
        return;
    }
    // Nothing comes while the download stalls, and the window may be resized meanwhile.
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (m_lineOpen)
            redraw();
    });
    m_refresh.start();
}

void TerminalProgress::print(const QString &line)
{
    finishLine();
    std::fprintf(m_stream, "%s\n", qUtf8Printable(line));
    if (m_terminal)
        std::fflush(m_stream);
}

void TerminalProgress::finishLine()
{
    if (!m_lineOpen)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_lineOpen = false;
}

qint64 TerminalProgress::overallPercent() const
{
    const qint64 maximum = std::max<qint64>(m_overallMaximum, 1);
    return std::clamp<qint64>(m_overall * 100 / maximum, 0, 100);
}

QString TerminalProgress::status() const
{
    if (!m_finished)
        return m_rate.text(m_total, m_clock.elapsed());
    // A rate or a time left means nothing once the run is over; what failed is said below.
    return overallPercent() == 100 ? QStringLiteral("done") : QString();
}

void TerminalProgress::redraw()
{
    const int columns = terminal_columns(m_stream);
    const QString line = progress_line(columns > 0 ? columns : DefaultColumns, overallPercent(),
                                       m_file, status(), m_fileLine);
    // Back to the line's start, and clear what a longer line left behind.
    std::fprintf(m_stream, "\r%s\033[K", qUtf8Printable(line));
    std::fflush(m_stream);
    m_lineOpen = true;
}

void TerminalProgress::showReceived(qint64 bytes, qint64 total)
{
    // The worker reports bytes only after ClockStart, which started the clock.
    m_rate.add(m_clock.elapsed(), bytes);
    m_total = total;
    if (m_terminal)
        redraw();
    else
        std::fflush(m_stream);
}

void TerminalProgress::show(ProgressCode code, qint64 value, const QString &text)
{
    switch (code) {
    case ProgressCode::FilePercent:
        m_file = value;
        break;
    case ProgressCode::OverallPercent:
        m_overall = value;
        break;
    case ProgressCode::OverallMaximum:
        m_overallMaximum = value;
        break;
    case ProgressCode::FileText:
        m_fileLine = text;
        if (!m_terminal)
            print(QStringLiteral("[%1%] %2").arg(m_overall, 3).arg(text));
        break;
    case ProgressCode::Error:
        print(QStringLiteral("ГРЕШКА: %1").arg(text));
        std::fflush(m_stream);
        return;
    case ProgressCode::ClockStart:
        m_clock.start();
        return;
    case ProgressCode::ClockStop:
        m_finished = true;
        m_refresh.stop();
        // The bar's last state, when there is a bar: a run that ended before the tree came
        // (a folder that could not be made) has none to show.
        if (m_lineOpen)
            redraw();
        print(QStringLiteral("Изминало време %1").arg(elapsed(m_clock.elapsed())));
        std::fflush(m_stream);
        return;
    default:
        return;
    }
    if (m_terminal)
        redraw();
}
