#include "TerminalProgress.h"

#include "ProgressLine.h"
#include "platform/Terminal.h"

#include <QTime>

#include <algorithm>

namespace {

// A terminal that does not say its width is taken for the usual 80 columns.
constexpr int DefaultColumns = 80;

QString elapsed(qint64 milliseconds)
{
    return QTime::fromMSecsSinceStartOfDay(int(milliseconds % (24 * 3600 * 1000)))
        .toString(QStringLiteral("hh:mm:ss"));
}

// Megabytes as the status shows them: whole ones, a tenth below ten.
QString megabytes(qint64 bytes)
{
    const double value = double(bytes) / 1e6;
    return QString::number(value, 'f', value < 10.0 ? 1 : 0);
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
    write_text(m_stream, line + u'\n');
    if (m_terminal)
        std::fflush(m_stream);
}

void TerminalProgress::finishLine()
{
    if (!m_lineOpen)
        return;
    write_text(m_stream, QStringLiteral("\n"));
    std::fflush(m_stream);
    m_lineOpen = false;
}

qint64 TerminalProgress::overallPercent() const
{
    const qint64 maximum = std::max<qint64>(m_overallMaximum, 1);
    return std::clamp<qint64>(m_overall * 100 / maximum, 0, 100);
}

QStringList TerminalProgress::status() const
{
    if (!m_finished) {
        QStringList parts = m_rate.parts(m_total, m_clock.elapsed());
        // Less than a megabyte to fetch is over before its figures say anything.
        if (m_total >= 1000000)
            parts.prepend(QStringLiteral("%1/%2 MB").arg(megabytes(m_bytes), megabytes(m_total)));
        return parts;
    }
    // A rate or a time left means nothing once the run is over; what failed is said below.
    return overallPercent() == 100 ? QStringList{QStringLiteral("done")} : QStringList();
}

void TerminalProgress::redraw()
{
    const int columns = terminal_columns(m_stream);
    const QString line = progress_line(columns > 0 ? columns : DefaultColumns, overallPercent(),
                                       m_file, status(), m_fileLine);
    // Back to the line's start, and clear what a longer line left behind.
    write_text(m_stream, u'\r' + line + QStringLiteral("\033[K"));
    std::fflush(m_stream);
    m_lineOpen = true;
}

void TerminalProgress::showReceived(qint64 bytes, qint64 total)
{
    // The worker reports bytes only after ClockStart, which started the clock.
    m_rate.add(m_clock.elapsed(), bytes);
    m_bytes = bytes;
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
        print(QStringLiteral("Error: %1").arg(text));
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
        print(QStringLiteral("Elapsed time %1").arg(elapsed(m_clock.elapsed())));
        std::fflush(m_stream);
        return;
    default:
        return;
    }
    if (m_terminal)
        redraw();
}
