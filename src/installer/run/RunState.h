#pragma once

#include "installer/report/InstallEnding.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a run has come to, gathered as it goes on its thread, and the verdict taken from it once,
// after the last step: stopped; else ended where a step failed; else every file installed or not.
class RunState
{
public:
    using Outcome = TInstallEnding::Outcome;
    using Obstacle = TInstallEnding::Obstacle;
    using Log = std::function<void(const QString &line)>;

    // The first files or folders not installed that the verdict names; all are logged.
    static constexpr qsizetype MaxMissesKept = 100;

    explicit RunState(Log log);

    // How far the run has got: a step that fails from here on ends it so. A run starts as
    // not having the folder (FolderNotCreated).
    void reached(Outcome outcome);
    Outcome how_far() const { return m_reached; }
    // The step under way failed, for `why`: the run ends as far as it reached.
    void failed(const QString &why, Obstacle obstacle = Obstacle::None);
    // The run was stopped: nothing more is done.
    void stopped();
    // A file or folder of the tree that is not installed, for `why`; the rest goes on.
    void miss(const QString &why);
    bool missed() const { return m_miss_count > 0; }
    // A step after the files that did not run, for `why`, which the person is told once; the
    // run goes on.
    void not_run(const QString &why);

    // The verdict; `code_may_run` as the run decided it.
    TInstallEnding verdict(bool code_may_run) const;

private:
    Log m_log;
    Outcome m_reached = Outcome::FolderNotCreated;
    std::optional<QString> m_failure;
    Obstacle m_obstacle = Obstacle::None;
    bool m_stopped = false;
    QStringList m_misses;
    qsizetype m_miss_count = 0;
    QStringList m_not_run;
};
