/*
 * Shows the modal message boxes from any thread by running them on the application's thread.
 * onUiThread calls the box directly when it is already on that thread or no application exists.
 * Otherwise it posts the call to the application object and blocks until it returns, then rethrows
 * any exception in the caller. show_error_message first offers the text to a main form that shows
 * errors itself.
 */
#include "MsgBUnit.h"

#include "unVsInfoMessageBox.h"
#include "unVsMessageBox.h"
#include "unVsQuestionBox.h"
#include "translate/ApplicationMainForm.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace {

// Runs `show` on the user-interface thread and waits for it there; exceptions are carried back
// to the calling thread, which is where the caller expects them.
template <typename Show>
auto onUiThread(Show show) -> decltype(show())
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is no event loop to post to, and a blocking queued call to
    // one's own thread would deadlock.
    if (!app || QThread::currentThread() == app->thread())
        return show();

    using Result = decltype(show());
    // An exception cannot cross the queued call, so it is caught there and rethrown here after the
    // wait.
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    show();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        // Result must be default-constructible and stays default when show throws.
        Result result{};
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    result = show();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }
}

} // namespace

void show_error_message(const QString &text, const QString &caption)
{
    onUiThread([&] {
        QWidget *mainForm = ApplicationMainForm::get();
        auto *target = dynamic_cast<TErrorHandOverTarget *>(mainForm);
        if (target && target->showsErrorsItself()) {
            // Queued, so the target handles the text later from the event loop. The text is
            // captured by value because it must outlive this call.
            QMetaObject::invokeMethod(
                mainForm, [target, text] { target->showHandedOverError(text); },
                Qt::QueuedConnection);
            return;
        }
        // Three lines: a heading line, an empty one, then the text.
        TfmVsMessageBox::execute(caption,
                                 {{QStringLiteral("ВНИМАНИЕ !!!!"), 0x5555FF},
                                  {QString(), 0},
                                  {text, 0}},
                                 true, false);
    });
}

void show_info_message(const QString &text, const QString &caption, bool show_extra_buttons)
{
    onUiThread([&] {
        TfmVsInfoMessageBox::execute(caption, {{text, 0}}, true, false, show_extra_buttons);
    });
}

int show_question_message(const QString &text, const QString &caption,
                          const QString &special_text)
{
    return onUiThread(
        [&] { return TfmVsQuestionBox::execute(caption, {{text, 0}}, special_text); });
}
