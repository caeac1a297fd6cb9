#pragma once

#include "installer/report/ProgressCode.h"

#include <QElapsedTimer>

#include <chrono>

// When an installation's progress is worth telling its holder: a bar only when it moves on,
// never back, and while a file arrives its bars and the byte count about ten times a second,
// so that thousands of small files or a fast link do not flood the window with messages.
class ProgressPacing
{
public:
    static constexpr std::chrono::milliseconds Interval{100};

    // Whether `percent` moves the bar that `code` names (FilePercent or OverallPercent) on.
    bool moves(ProgressCode code, qint64 percent) const;
    // A message was sent; a percentage moves its bar to `value`.
    void sent(ProgressCode code, qint64 value);
    // Whether the bars of a file on its way are due to move again.
    bool bars_due() const;
    // Whether the byte count is due to be told again; when it is, it counts as told.
    bool take_count_due();

private:
    qint64 m_file = 0;
    qint64 m_overall = 0;
    QElapsedTimer m_bars;  // since a bar was last sent
    QElapsedTimer m_count; // since the byte count was last told
};
