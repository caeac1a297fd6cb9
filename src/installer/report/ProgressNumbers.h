#pragma once

#include "TransferRate.h"

#include <QString>

struct TInstallerTexts;

// The numbers under the installer's progress bars, in the person's language: how much of the
// tree is done, the megabytes fetched of those to fetch, the rate and the time left; and, while
// nothing arrives, for how long, so that a bar that stands still is explained.
class ProgressNumbers
{
public:
    explicit ProgressNumbers(const TInstallerTexts &texts);

    // The bytes fetched so far of `total`, at `atMs` of a monotonic clock: what
    // TInstallProgram::received tells, also while nothing arrives.
    void received(qint64 atMs, qint64 bytes, qint64 total);
    // The line at `nowMs` for a tree `percent` done; empty until bytes were told.
    QString line(qint64 percent, qint64 nowMs) const;

private:
    const TInstallerTexts &m_texts;
    TransferRate m_rate;
    bool m_told = false;
    qint64 m_bytes = 0;
    qint64 m_total = 0;
};
