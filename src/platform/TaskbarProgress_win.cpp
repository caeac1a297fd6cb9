#include "TaskbarProgress.h"

#include <windows.h>

#include <shobjidl.h>

struct TaskbarProgress::Private
{
    HWND window = nullptr;
    bool comStarted = false;          // this object's share of COM on its thread
    ITaskbarList3 *taskbar = nullptr; // none when the system offers none
};

TaskbarProgress::TaskbarProgress(quintptr window)
    : d(std::make_unique<Private>())
{
    d->window = reinterpret_cast<HWND>(window);
    // Usually the window's platform has set COM up on this thread already; this counts once
    // more (or fails harmlessly when it was set up another way).
    d->comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ITaskbarList3 *taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void **>(&taskbar)))) {
        return;
    }
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return;
    }
    d->taskbar = taskbar;
}

TaskbarProgress::~TaskbarProgress()
{
    if (d->taskbar) {
        d->taskbar->SetProgressState(d->window, TBPF_NOPROGRESS);
        d->taskbar->Release();
    }
    if (d->comStarted)
        CoUninitialize();
}

bool TaskbarProgress::available() const
{
    return d->taskbar;
}

void TaskbarProgress::setValue(int percent)
{
    if (!d->taskbar)
        return;
    d->taskbar->SetProgressState(d->window, TBPF_NORMAL);
    d->taskbar->SetProgressValue(d->window, ULONGLONG(qBound(0, percent, 100)), 100);
}

void TaskbarProgress::setFailed()
{
    if (d->taskbar)
        d->taskbar->SetProgressState(d->window, TBPF_ERROR);
}

void TaskbarProgress::clear()
{
    if (d->taskbar)
        d->taskbar->SetProgressState(d->window, TBPF_NOPROGRESS);
}
