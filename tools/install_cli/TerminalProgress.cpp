#include "TerminalProgress.h"

#include "platform/Terminal.h"

#include <QTime>

#include <algorithm>

namespace {

constexpr int BarWidth = 20;
// The file's line takes what is left of an 80-column terminal, and at least this.
constexpr qsizetype LineWidth = 79;
constexpr qsizetype LeastFileLineWidth = 16;

QString elapsed(qint64 milliseconds)
{
    return QTime::fromMSecsSinceStartOfDay(int(milliseconds % (24 * 3600 * 1000)))
        .toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

TerminalProgress::TerminalProgress(std::FILE *stream, QObject *parent)
    : QObject(parent)
    , m_stream(stream)
    , m_terminal(is_redrawable_terminal(stream))
{
    // A log gets a line for each file, thousands of them: gathered and written a few times a
    // second (showReceived) rather than one write each.
    if (!m_terminal)
        std::setvbuf(m_stream, nullptr, _IOFBF, 64 * 1024);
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

void TerminalProgress::redraw()
{
    const qint64 maximum = std::max<qint64>(m_overallMaximum, 1);
    const qint64 shown = std::clamp<qint64>(m_overall * 100 / maximum, 0, 100);
    const int filled = int(shown * BarWidth / 100);
    QString line = QStringLiteral("[%1%2] %3% (file %4%) ")
                       .arg(QString(filled, u'#'), QString(BarWidth - filled, u'.'))
                       .arg(shown, 3)
                       .arg(m_file, 3);
    if (const QString rate = m_rate.text(m_total); !rate.isEmpty())
        line += rate + u' ';
    const qsizetype room = std::max(LineWidth - line.size(), LeastFileLineWidth);
    line += m_fileLine.size() > room ? m_fileLine.left(room - 1) + u'…' : m_fileLine;
    // Back to the line's start, and clear what a longer line left behind.
    std::fprintf(m_stream, "\r%s\033[K", qUtf8Printable(line));
    std::fflush(m_stream);
    m_lineOpen = true;
}

void TerminalProgress::showReceived(qint64 bytes, qint64 total)
{
    // The worker reports bytes only after code 8, which started the clock.
    m_rate.add(m_clock.elapsed(), bytes);
    m_total = total;
    if (m_terminal)
        redraw();
    else
        std::fflush(m_stream);
}

void TerminalProgress::show(int code, qint64 value, const QString &text)
{
    switch (code) {
    case 1:
        m_file = value;
        break;
    case 2:
        m_overall = value;
        break;
    case 3:
        m_overallMaximum = value;
        break;
    case 4:
        m_fileLine = text;
        if (!m_terminal)
            print(QStringLiteral("[%1%] %2").arg(m_overall, 3).arg(text));
        break;
    case 5:
        print(QStringLiteral("ГРЕШКА: %1").arg(text));
        std::fflush(m_stream);
        return;
    case 8:
        m_clock.start();
        return;
    case 9:
        if (m_terminal)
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
