#pragma once

#include <QString>

// A main form that shows errors itself: show_error_message asks it first and, when it says
// so, hands the text over instead of showing the error box.
class TErrorHandOverTarget
{
public:
    virtual ~TErrorHandOverTarget() = default;
    virtual bool showsErrorsItself() const = 0;
    // Called later from the event loop, never inside show_error_message.
    virtual void showHandedOverError(const QString &text) = 0;
};

// The one-call message functions. Each shows one modal box and returns once the user has
// closed it; called from a worker thread, the box appears on the user-interface thread and the
// worker waits for it.
void show_error_message(const QString &text, const QString &caption);
void show_info_message(const QString &text, const QString &caption, bool show_extra_buttons);
// mrYes, mrNo, mrIgnore (the special button) or mrCancel (closed by the title-bar button).
int show_question_message(const QString &text, const QString &caption,
                          const QString &special_text);
