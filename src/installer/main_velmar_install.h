#pragma once

#include "firebird_metadata.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>

class QTimer;
class QTreeWidgetItem;
class TInstallProgram;
namespace Ui {
class TForm2;
}

// The installer's window: a settings page (folder, language, server or client, desktop
// shortcuts) and an install page that follows the worker's progress. It translates itself from
// its own caption tables. When the worker ends, it starts the suite's database re-installer and
// closes.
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

public slots:
    // The worker's progress protocol, codes 1 to 9; other codes change nothing.
    void progress_message(int code, qint64 value, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void ComboBox1Change();
    void ComboBoxEx1Change();
    void Label10Click();
    void Timer1Timer();
    bool TreeView1MouseDown(QMouseEvent *event);
    void install_terminated();

    void set_language(TLanguage language);
    void fill_shortcut_tree();
    QTreeWidgetItem *add_shortcut_node(QTreeWidgetItem *parent, const QString &caption, int id,
                                       int state);
    void set_shortcut_caption(int id, const QString &caption);
    void set_node_state(QTreeWidgetItem *node, bool unchecked, bool recursive);
    void toggle_node_state(QTreeWidgetItem *node);
    int get_subtree_state(QTreeWidgetItem *node, bool startUnchecked) const;
    static int node_state(const QTreeWidgetItem *node);
    void show_state(QTreeWidgetItem *node, int state);
    void step_to(class QProgressBar *bar, qint64 position);
    void fit_labels();
    void set_tab_order();

    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Ui::TForm2> ui;
    QTimer *Timer1;
    QPointer<TInstallProgram> m_installProgram;
    std::unique_ptr<class TaskbarProgress> m_taskbar; // while it installs
    QDateTime startInstalation;
    bool m_closing = false;
    bool m_placed = false;
    QString msg_enter_server;
    QString msg_enter_database_path;
    QString msg_confirm_cancel;
    QString msg_downloading;
    QString msg_cannot_create_folder;
    QString msg_downloaded_code_not_run;
};
