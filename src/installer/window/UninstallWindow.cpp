#include "UninstallWindow.h"

#include "BoxLanguage.h"
#include "RemovalDialog.h"
#include "installer/files/InstallRecord.h"
#include "installer/lifecycle/InstallRemoval.h"
#include "installer/lifecycle/InstallationState.h"
#include "installer/report/InstallLog.h"
#include "installer/report/InstallerTexts.h"
#include "installer/report/RemovalEnding.h"
#include "installer/shared/StopFlag.h"
#include "msgbox/MsgBUnit.h"
#include "msgbox/VsMessageBoxLine.h"
#include "platform/ExitStatus.h"

#include <functional>
#include <optional>

namespace {

// The removal's options: its steps go to the log; the data stays, as it always does here.
RemovalOptions logged_to(InstallLog *log)
{
    RemovalOptions options;
    if (log)
        options.log = std::bind_front(&InstallLog::write, log);
    return options;
}

// Ends the log with how the removal ended and gives the exit status for it.
int log_ending(RemovalResult::Outcome outcome, InstallLog *log)
{
    const RemovalEnding ending = removal_ending(outcome);
    if (log)
        log->write(ending.log_line());
    return ending.status;
}

// Ends the log with how the removal ended and tells the person `text`, with the log's place
// under it: in an error box for a removal that failed, in an information box otherwise. Gives
// the exit status.
int tell_ending(RemovalResult::Outcome outcome, const QString &text, const TInstallerTexts &texts,
                InstallLog *log)
{
    const int status = log_ending(outcome, log);
    const QString told =
        log ? text + QStringLiteral("\n\n") + texts.log_place.arg(log->fileName()) : text;
    using Outcome = RemovalResult::Outcome;
    if (outcome == Outcome::Removed || outcome == Outcome::RestartNeeded
        || outcome == Outcome::Stopped)
        show_info_message(told, QStringLiteral("ИНФОРМАЦИЯ"), false);
    else
        show_error_message(told, QStringLiteral("ГРЕШКА"));
    return status;
}

} // namespace

int uninstall_with_window(const QString &folder, InstallLog *log)
{
    using Outcome = RemovalResult::Outcome;
    using Kind = InstallationState::Kind;
    BoxLanguage boxes;
    InstallationState state = InstallationState::take(folder, InstallationState::Asked::Uninstall);
    if (state.kind() == Kind::Unreadable) {
        const TInstallerTexts &texts = installer_texts(lBulgara);
        boxes.use(lBulgara);
        if (log)
            log->write(state.why());
        return tell_ending(Outcome::Failed, texts.record_unreadable.arg(folder, state.why()), texts,
                           log);
    }
    // The suite speaks the language it was installed in.
    const std::optional<InstallRecord> &record = state.installed();
    const TLanguage language =
        record ? language_from_code(record->choices.language).value_or(lBulgara) : lBulgara;
    const TInstallerTexts &texts = installer_texts(language);
    boxes.use(language);
    if (state.kind() == Kind::NothingInstalled)
        return tell_ending(Outcome::NothingInstalled, texts.uninstall_nothing.arg(folder), texts,
                           log);
    if (show_question_message(texts.uninstall_question.arg(folder), QStringLiteral("ВЪПРОС"),
                              QString())
        != mrYes)
        return ExitStatus::Cancelled;

    RemovalDialog dialog(texts, folder);
    const RemovalResult result = dialog.run(
        [&state](const RemovalOptions &options, const StopFlag &stop) {
            return remove_installation(state, options, stop);
        },
        logged_to(log));
    return tell_ending(result.outcome, removal_report(result, texts, folder), texts, log);
}

int uninstall_quietly(const QString &folder, InstallLog *log)
{
    InstallationState state = InstallationState::take(folder, InstallationState::Asked::Uninstall);
    const StopFlag never;
    return log_ending(remove_installation(state, logged_to(log), never).outcome, log);
}
