#pragma once

#include "installer/lifecycle/InstallRemoval.h"
#include "installer/shared/StopFlag.h"

#include <QDialog>

#include <functional>

class QProgressBar;
struct TInstallerTexts;

// The small window a removal of an installation runs under, in the look of the installer's
// install page: a line naming the folder, a bar of the files dealt with, and Cancel, which asks
// and then stops the removal between files (what was removed stays removed). The removal runs
// on a thread of its own; the window closes itself once it has ended.
class RemovalDialog : public QDialog
{
    Q_OBJECT

public:
    // What removes: remove_installation of the state the window took (tests give a stand-in).
    using Removal = std::function<RemovalResult(const RemovalOptions &, const StopFlag &)>;

    RemovalDialog(const TInstallerTexts &texts, const QString &folder, QWidget *parent = nullptr);

    // Shows the window and runs `removal` with `options` until it has ended, its progress shown
    // here; returns what became of it.
    RemovalResult run(const Removal &removal, RemovalOptions options);

    // Esc and the title bar's close button ask as Cancel does.
    void reject() override;

private:
    void ask_to_stop();

    const TInstallerTexts &m_texts;
    QProgressBar *m_bar = nullptr;
    StopFlag m_stop;
};
