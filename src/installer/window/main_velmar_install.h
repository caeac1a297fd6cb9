#pragma once

#include "installer/report/ProgressCode.h"
#include "installer/shared/firebird_metadata.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

class BoxLanguage;
class InstallLog;
class InstallationState;
struct InstallRecord;
class ProgressNumbers;
class QTimer;
class ShortcutTree;
class TInstallProgram;
struct TInstallEnding;
struct TInstallerTexts;
namespace Ui {
class TForm2;
}

// The installer's window: a settings page (folder, language, server or client, desktop
// shortcuts) and an install page that follows the worker's progress. It translates itself from
// its own caption tables, and the suite's boxes it shows follow its language. When the worker
// has installed everything, it starts the suite's database re-installer and closes; otherwise
// it says what happened and closes, except when the folder could not be made: then it goes
// back to the settings page to have it mended. A folder that holds an installation is brought
// up to date with the choices it was made with, or installed afresh, as the person answers. On
// a screen too small for its design it is scaled down to fit.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // The shortcuts whose tree nodes are checked.
    TActiveShortCuts get_active_shortcuts() const;
    // The running worker, if any.
    TInstallProgram *InstallProgram() const;
    // The program's exit status once the window has closed (ExitStatus): that of the
    // installation's outcome, or Cancelled when the window closed without one.
    int exit_status() const;
    // The log each installation from this window appends its steps to, and whose place the
    // boxes that end one name; none, when there is no log.
    void set_log(std::unique_ptr<InstallLog> log);

public slots:
    // The worker's progress protocol (ProgressCode); other codes change nothing.
    void progress_message(ProgressCode code, qint64 value, const QString &text);
    // The worker's bytes received so far of `total` (TInstallProgram::received), for the
    // numbers under the bars.
    void received(qint64 bytes, qint64 total);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void Button1Click();
    // Installs into the folder chosen, or, when it holds an installation, asks whether to bring
    // that up to date with its own choices or to install afresh with the form's.
    void Button2Click();
    // The question about the installation in the folder: mrYes updates it, mrIgnore installs
    // afresh, anything else goes back to the settings.
    int ask_update(const InstallRecord &installed);
    // Starts the worker with these choices on the folder as `state` found it: an update of the
    // installation there, or a new one.
    void start_installation(const TInstalation_info &info, const TActiveShortCuts &shortcuts,
                            int firebird_version, InstallationState state);
    void Button3Click();
    void Button5Click();
    void Button6Click();
    // Closes the window; while it installs, stops the worker instead, and the window closes
    // once the worker has ended.
    void stop_and_close();
    void ComboBox1Change();
    void ComboBoxEx1Change();
    void Label10Click();
    void Timer1Timer();
    bool Label10Event(QEvent *event);
    void install_terminated(const TInstallEnding &ending);
    void hand_over(const TInstallEnding &ending);
    void show_numbers();
    // `text` with the install log's place under it, for a box that ends an installation.
    QString naming_log(const QString &text) const;
    void log(const QString &line);

    void set_language(TLanguage language);
    // What a screen reader reads for the parts that show no words of their own.
    void set_accessible_names(TLanguage language);
    void name_install_page(const QString &heading);
    void step_to(class QProgressBar *bar, qint64 position);
    void fit_labels();
    void set_tab_order();

    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Ui::TForm2> ui;
    QTimer *Timer1;
    ShortcutTree *m_shortcutTree; // owned by the tree
    std::unique_ptr<TInstallProgram> m_installProgram;
    std::unique_ptr<InstallLog> m_log;
    std::unique_ptr<class TaskbarProgress> m_taskbar; // while it installs
    std::unique_ptr<ProgressNumbers> m_numbers;       // while it installs
    QElapsedTimer m_runClock;                         // since it started installing
    const std::unique_ptr<BoxLanguage> m_boxLanguage;
    QDateTime startInstalation;
    int m_exitStatus;
    bool m_closing = false; // the worker is being stopped for the window to close
    bool m_placed = false;
    const TInstallerTexts *m_texts = nullptr; // of the language chosen
};
