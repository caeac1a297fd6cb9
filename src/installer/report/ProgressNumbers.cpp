#include "ProgressNumbers.h"

#include "InstallerTexts.h"

#include <QStringList>

namespace {

// Megabytes as the rate counts them, a thousand kilobytes each, with one decimal.
QString megabytes(const QLocale &locale, qint64 bytes)
{
    return locale.toString(double(bytes) / 1e6, 'f', 1);
}

} // namespace

ProgressNumbers::ProgressNumbers(const TInstallerTexts &texts)
    : m_texts(texts)
{
}

void ProgressNumbers::received(qint64 atMs, qint64 bytes, qint64 total)
{
    m_rate.add(atMs, bytes);
    m_told = true;
    m_bytes = bytes;
    m_total = total;
}

QString ProgressNumbers::line(qint64 percent, qint64 nowMs) const
{
    if (!m_told)
        return QString();
    const QLocale &locale = m_texts.locale;
    QStringList parts{
        QStringLiteral("%1%").arg(percent),
        m_texts.progress_megabytes.arg(megabytes(locale, m_bytes), megabytes(locale, m_total))};
    // Once everything is in, a quiet link is no stall: what follows the files takes its time.
    const std::optional<qint64> stalled =
        m_bytes < m_total ? m_rate.stalledMs(nowMs) : std::nullopt;
    const std::optional<double> rate = m_rate.bytesPerSecond();
    if (stalled) {
        parts << m_texts.progress_stalled.arg(*stalled / 1000);
    } else if (rate && *rate > 0.0) {
        parts << (*rate < 1e6 ? m_texts.progress_rate_kb.arg(locale.toString(*rate / 1e3, 'f', 0))
                              : m_texts.progress_rate_mb.arg(locale.toString(*rate / 1e6, 'f', 1)));
        if (const std::optional<qint64> left = m_rate.secondsLeft(m_total))
            parts << m_texts.progress_left.arg(TransferRate::durationText(*left));
    }
    return parts.join(QStringLiteral("  ·  "));
}
