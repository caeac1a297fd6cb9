#pragma once

#include <QString>

#include <functional>

// What a step the run goes on after tells: each thing it did, as a line of the install log, and
// each thing that did not run, with why, which the person installing is told once as well.
struct StepLog
{
    std::function<void(const QString &line)> done;
    std::function<void(const QString &why)> not_run;
};
