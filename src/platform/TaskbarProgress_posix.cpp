/*
 * Every call does nothing and available() is false, since nothing here shows progress.
 */
#include "TaskbarProgress.h"

struct TaskbarProgress::Private
{
};

TaskbarProgress::TaskbarProgress(quintptr) {}

TaskbarProgress::~TaskbarProgress() = default;

bool TaskbarProgress::available() const
{
    return false;
}

void TaskbarProgress::setValue(int) {}

void TaskbarProgress::setFailed() {}

void TaskbarProgress::clear() {}
