#pragma once

#include "ProgressPacing.h"
#include "installer/fetch/FetchScheduler.h"
#include "installer/report/ProgressCode.h"

#include <QString>

#include <functional>

struct ByteTally;
class HolderChannel;
class RunState;
class StopFlag;

// What the person sees of a run: its progress messages (ProgressCode), handed to the holder
// through its channel, the bars paced so that they move only on and about ten times a second
// while a file arrives, and the bytes received so far. The files are told in the tree's order
// (FileTeller): each file's line, its bar, then the overall bar as it is done with.
class RunProgress : public FileTeller
{
public:
    // The bytes received so far of `total` (ByteTally::received() and to_receive()).
    using Received = std::function<void(qint64 bytes, qint64 total)>;
    using Log = std::function<void(const QString &line)>;

    // `downloading` begins each file's line (TInstallerTexts::msg_downloading).
    RunProgress(HolderChannel &channel, const StopFlag &stop, const ByteTally &tally,
                RunState &state, QString downloading, Received received, Log log);

    // Gathers a message for the holder, to be delivered in order with the others of the moment;
    // a failure and the clock are delivered, and handled, before the run goes on. Raises
    // Stopped once the run is stopped.
    void send(ProgressCode code, qint64 value = 0, const QString &text = QString());
    // The overall bar as the tally has it.
    void show_overall();

    void begin(const FileJob &job) override;
    void coming(const FileJob &job, qint64 percent) override;
    void chunk_came(const FileJob &job, qint64 percent) override;
    void done(FileJob &job) override;
    QDeadlineTimer coming_due() const override;
    void waiting() override;
    void finished() override;

private:
    // The percentages of the file shown, not in its place yet, when they have grown.
    void show_unfinished(qint64 file);

    HolderChannel &m_channel;
    const StopFlag &m_stop;
    const ByteTally &m_tally;
    RunState &m_state;
    const QString m_downloading;
    Received m_received;
    Log m_log;
    ProgressPacing m_pacing;
};
