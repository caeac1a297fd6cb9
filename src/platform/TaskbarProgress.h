#pragma once

#include <QtGlobal>

#include <memory>

// The progress shown on a window's taskbar button while it works (Windows 7 on); nothing where
// the system has no such thing or the call is unavailable.
class TaskbarProgress
{
public:
    // `window`: the native handle of the top-level window (QWidget::winId()).
    explicit TaskbarProgress(quintptr window);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress &) = delete;
    TaskbarProgress &operator=(const TaskbarProgress &) = delete;

    // Whether the button shows anything.
    bool available() const;
    // Going, at `percent` of 100.
    void setValue(int percent);
    // Stopped by a failure: the bar stays where it was, in the failure colour.
    void setFailed();
    // No progress shown.
    void clear();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
