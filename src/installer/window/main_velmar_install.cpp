#include "main_velmar_install.h"

#include "AccessibleNames.h"
#include "AccessibleRoles.h"
#include "BoxLanguage.h"
#include "FormFit.h"
#include "ProxyLoginBox.h"
#include "ShortcutTree.h"
#include "installer/lifecycle/InstallationState.h"
#include "installer/report/InstallEnding.h"
#include "installer/report/InstallLog.h"
#include "installer/report/InstallLogLines.h"
#include "installer/report/InstallerTexts.h"
#include "installer/report/ProgressNumbers.h"
#include "installer/run/InstallProgram.h"
#include "installer/shared/InstallDefaults.h"
#include "liveupdate/LiveUpdateSettings.h"
#include "msgbox/MsgBUnit.h"
#include "msgbox/VsMessageBoxLine.h"
#include "platform/ExitStatus.h"
#include "platform/ProgramFolder.h"
#include "platform/ShellLaunch.h"
#include "platform/SystemInfo.h"
#include "platform/TaskbarProgress.h"
#include "platform/VelmarError.h"
#include "translate/unTranslate_core.h"
#include "ui_main_velmar_install.h"
#include "widgets/FormLook.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

TForm2::TForm2(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm2>())
    , Timer1(new QTimer(this))
    , m_boxLanguage(std::make_unique<BoxLanguage>())
    , m_exitStatus(ExitStatus::Cancelled)
{
    AccessibleRoles::install();
    ui->setupUi(this);
    setFixedSize(size());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    setDesignFont(this, 11);
    for (QWidget *label : std::initializer_list<QWidget *>{
             ui->Label1, ui->Label3, ui->Label7, ui->Label4, ui->Label8, ui->Label9, ui->Label6,
             ui->Label5, ui->Label11, ui->Label12, ui->Edit2, ui->Edit3, ui->TreeView1})
        setDesignFont(label, 13);
    for (QWidget *big : std::initializer_list<QWidget *>{ui->Label2, ui->ComboBoxEx1, ui->ComboBox1,
                                                         ui->ComboBox2})
        setDesignFont(big, 19);
    for (QWidget *button : std::initializer_list<QWidget *>{ui->Edit1, ui->Button1, ui->Button2})
        setDesignFont(button, 16);
    setDesignFont(ui->RichEdit2, 12);
    setDesignFont(ui->Label10, 12);
    setDesignFont(ui->Button5, 11);
    setPaletteColor(ui->Label10, QPalette::WindowText, QColor(0, 128, 192));
    setPaletteColor(ui->RichEdit2, QPalette::Base, palette().color(QPalette::Window));
    setPaletteColor(ui->RichEdit2, QPalette::Text, QColor(0x60, 0x60, 0x60));
    const QColor infoTip = QColor(0xFF, 0xFF, 0xE1);
    setPaletteColor(ui->Edit2, QPalette::Base, infoTip);
    setPaletteColor(ui->Edit3, QPalette::Base, infoTip);
    setPaletteColor(ui->Panel1, QPalette::Window, Qt::white);
    setPaletteColor(ui->Panel2, QPalette::Window, Qt::white);

    ui->ComboBoxEx1->addItem(QIcon(QStringLiteral(":/installer/images/flag_bg.png")),
                             QStringLiteral("Български"));
    ui->ComboBoxEx1->addItem(QIcon(QStringLiteral(":/installer/images/flag_en.png")),
                             QStringLiteral("English"));
    ui->ComboBoxEx1->addItem(QIcon(QStringLiteral(":/installer/images/flag_ru.png")),
                             QStringLiteral("Русский"));
    for (int i = 0; i < 3; ++i)
        ui->ComboBoxEx1->addItem(QString());
    m_shortcutTree = new ShortcutTree(ui->TreeView1);
    set_tab_order();

    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm2::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TForm2::Button6Click);
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm2::ComboBox1Change);
    connect(ui->ComboBox2, &QComboBox::activated, this, &TForm2::ComboBox1Change);
    connect(ui->ComboBoxEx1, &QComboBox::activated, this, &TForm2::ComboBoxEx1Change);
    ui->Label10->installEventFilter(this);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    Timer1->setInterval(1000);

    FormCreate();
}

TForm2::~TForm2()
{
    // Deleting the worker waits for it to end, which a stopped one does on its own.
    if (m_installProgram)
        m_installProgram->stop();
}

void TForm2::set_tab_order()
{
    // The pages' tabs are hidden, so the page control and its tab bar take no focus: Tab
    // goes round the controls of the page shown, in the order they are read, hidden ones left
    // out.
    ui->PageControl1->setFocusPolicy(Qt::NoFocus);
    ui->PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    QWidget *const order[] = {ui->Edit1,     ui->Button3,   ui->ComboBoxEx1, ui->ComboBox1,
                              ui->ComboBox2, ui->Edit2,     ui->Label10,     ui->Edit3,
                              ui->Button6,   ui->TreeView1, ui->Button1,     ui->Button2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm2::showEvent(QShowEvent *event)
{
    // Whole, and in the middle of the screen it opens on, also where no window manager places
    // it.
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *shown = screen()) {
            const QRect room = shown->availableGeometry();
            const QMargins frame = frame_of(*this);
            if (const double factor = fit_factor(size(), frame, room); factor < 1.0) {
                scale_design(*this, factor);
                fit_labels();
            }
            QRect framed = geometry().marginsAdded(frame);
            framed.moveCenter(room.center());
            move(framed.topLeft());
        }
    }
    QWidget::showEvent(event);
}

TInstallProgram *TForm2::InstallProgram() const
{
    return m_installProgram.get();
}

int TForm2::exit_status() const
{
    return m_exitStatus;
}

void TForm2::FormCreate()
{
    ui->Label11->clear();
    ui->Label12->clear();
    ui->PageControl1->tabBar()->hide();
    ui->PageControl1->setCurrentWidget(ui->tb_settings);

    ui->ComboBoxEx1->setCurrentIndex(0);
    ui->ComboBox1->setCurrentIndex(0);
    ui->ComboBox2->setCurrentIndex(0);
    ComboBox1Change();
    ComboBoxEx1Change();
    m_shortcutTree->fill_shortcut_tree();

    ui->Edit1->setText(default_install_folder());
    ui->Edit3->setText(InstallDefaults::database_path());

    // Loading the suite's translations is a convenience; nothing here depends on it.
    try {
        new TLoadingTranslateSystem;
    } catch (...) {
    }
}

void TForm2::ComboBox1Change()
{
    const bool client = ui->ComboBox1->currentIndex() == 1;
    for (QWidget *field : std::initializer_list<QWidget *>{ui->Label8, ui->Label9, ui->Label10,
                                                           ui->Edit2, ui->Edit3, ui->Button6})
        field->setVisible(client);
}

void TForm2::ComboBoxEx1Change()
{
    set_language(language_from_index(ui->ComboBoxEx1->currentIndex()));
}

void TForm2::set_language(TLanguage language)
{
    const int kind = ui->ComboBox1->currentIndex();
    const TInstallerTexts &texts = installer_texts(language);
    ui->Label2->setText(texts.Label2);
    ui->Label1->setText(texts.Label1);
    ui->Label3->setText(texts.Label3);
    ui->Label7->setText(texts.Label7);
    ui->Label8->setText(texts.Label8);
    ui->Label9->setText(texts.Label9);
    ui->Label10->setText(texts.Label10);
    ui->Button1->setText(texts.Button1);
    ui->Button2->setText(texts.Button2);
    ui->Button5->setText(texts.Button5);
    setWindowTitle(texts.Caption);
    m_texts = &texts;
    ui->ComboBox1->setItemText(0, texts.ComboBox1[0]);
    ui->ComboBox1->setItemText(1, texts.ComboBox1[1]);
    ui->RichEdit2->setPlainText(texts.RichEdit2);
    m_shortcutTree->set_captions(texts);
    set_accessible_names(language);
    ui->ComboBox1->setCurrentIndex(kind);
    fit_labels();
    m_boxLanguage->use(language);
}

void TForm2::set_accessible_names(TLanguage language)
{
    // The pages' tabs are hidden, yet a screen reader reads them: by these names, not by the
    // tabs' design captions.
    const TAccessibleNames &names = accessible_names(language);
    ui->Button3->setAccessibleName(names.Button3);
    ui->Button6->setAccessibleName(names.Button6);
    ui->TreeView1->setAccessibleName(m_texts->nodes[0]);
    ui->tb_settings->setAccessibleName(names.settings_page);
    ui->PageControl1->tabBar()->setAccessibleTabName(ui->PageControl1->indexOf(ui->tb_settings),
                                                     names.settings_page);
    name_install_page(m_texts->Label5);
}

// The install page's heading, which a screen reader reads as the page's name too.
void TForm2::name_install_page(const QString &heading)
{
    ui->Label5->setText(heading);
    ui->tb_install->setAccessibleName(heading);
    ui->PageControl1->tabBar()->setAccessibleTabName(ui->PageControl1->indexOf(ui->tb_install),
                                                     heading);
}

void TForm2::fit_labels()
{
    // Labels size themselves to their text; the link keeps its right edge.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label == ui->Label11 || label == ui->Label12 || label == ui->Image1)
            continue;
        const int right = label->geometry().right();
        label->adjustSize();
        if (label == ui->Label10)
            label->move(right - label->width() + 1, label->y());
    }
}

TActiveShortCuts TForm2::get_active_shortcuts() const
{
    return m_shortcutTree->get_active_shortcuts();
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Label10)
        return Label10Event(event);
    return QWidget::eventFilter(watched, event);
}

bool TForm2::Label10Event(QEvent *event)
{
    // The link takes a click, Space and Enter, and its access key, as a button does; the focus
    // shows as its underline.
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        Label10Click();
        return true;
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Label10Click();
            return true;
        default:
            return false;
        }
    case QEvent::Shortcut:
        ui->Label10->setFocus(Qt::ShortcutFocusReason);
        Label10Click();
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        QFont font = ui->Label10->font();
        font.setUnderline(event->type() == QEvent::FocusIn);
        ui->Label10->setFont(font);
        return false;
    }
    default:
        return false;
    }
}

void TForm2::Label10Click()
{
    const QString x86 = InstallDefaults::DatabasePathX86;
    ui->Edit3->setText(ui->Edit3->text().trimmed() == x86 ? InstallDefaults::DatabasePath : x86);
}

void TForm2::Button3Click()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), ui->Edit1->text());
    if (!folder.isEmpty())
        ui->Edit1->setText(QDir::toNativeSeparators(folder));
}

void TForm2::Button6Click()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QDir::fromNativeSeparators(ui->Edit3->text()));
    if (!file.isEmpty())
        ui->Edit3->setText(QDir::toNativeSeparators(file));
}

void TForm2::Button1Click()
{
    close();
}

void TForm2::Button2Click()
{
    ui->Edit1->setText(ProgramFolder::withTrailingSeparator(ui->Edit1->text()));
    const QString folder = ui->Edit1->text();
    // A folder that holds an installation is brought up to date with the choices it was made
    // with, unless the person asks for a new one with the choices on the form.
    using Kind = InstallationState::Kind;
    InstallationState state = InstallationState::take(folder, InstallationState::Asked::Install);
    QString unreadable = state.kind() == Kind::Unreadable ? state.why() : QString();
    std::optional<InstalledChoices> installed_with;
    if (state.kind() == Kind::Update) {
        try {
            installed_with = state.installed_choices();
        } catch (const VelmarError &error) {
            unreadable = error.message();
        }
    }
    if (!unreadable.isEmpty()) {
        // Nothing is offered: the person removes the record or picks another folder.
        show_error_message(m_texts->record_unreadable.arg(folder, unreadable),
                           QStringLiteral("ГРЕШКА"));
        ui->Edit1->setFocus();
        return;
    }
    if (installed_with) {
        switch (ask_update(*state.installed())) {
        case mrYes:
            start_installation(installed_with->info, installed_with->shortcuts,
                               installed_with->firebird_version, std::move(state));
            return;
        case mrIgnore:
            state.install_afresh(); // with the form's choices
            break;
        default:
            ui->Edit1->setFocus();
            return;
        }
    }

    // A field left empty is named in a box, and then has the focus to be filled in.
    const bool client = ui->ComboBox1->currentIndex() == 1;
    for (const auto &[field, message] : {std::pair{ui->Edit2, m_texts->msg_enter_server},
                                         std::pair{ui->Edit3, m_texts->msg_enter_database_path}}) {
        if (client && field->text().trimmed().isEmpty()) {
            show_info_message(message, QStringLiteral("ИНФОРМАЦИЯ"), false);
            field->setFocus();
            return;
        }
    }
    TInstalation_info info;
    info.install_folder = folder;
    info.Language = language_from_index(ui->ComboBoxEx1->currentIndex());
    if (client) {
        info.Instalation_mode_info.Install_mode = imClient;
        info.Instalation_mode_info.Server = ui->Edit2->text();
        info.Instalation_mode_info.Database_path = ui->Edit3->text();
    }
    start_installation(info, get_active_shortcuts(), InstallDefaults::FirebirdVersion,
                       std::move(state));
}

int TForm2::ask_update(const InstallRecord &installed)
{
    const QString version =
        installed.version.isEmpty() ? QString() : m_texts->update_version.arg(installed.version);
    const QString made =
        m_texts->locale.toString(installed.written.toLocalTime().date(), QLocale::ShortFormat);
    return show_question_message(m_texts->update_question.arg(ui->Edit1->text(), version, made),
                                 QStringLiteral("ВЪПРОС"), m_texts->update_afresh);
}

void TForm2::start_installation(const TInstalation_info &info, const TActiveShortCuts &shortcuts,
                                int firebird_version, InstallationState state)
{
    const bool update = state.kind() == InstallationState::Kind::Update;
    try {
        ui->Label12->clear();
        // Nothing has come yet: the bars start empty, not at the form's design position, which
        // a bar standing still while the proxy login or the file list is awaited would show.
        ui->ProgressBar1->setValue(0);
        ui->ProgressBar2->setValue(0);
        name_install_page(update ? m_texts->update_heading : m_texts->Label5);
        fit_labels();
        ui->PageControl1->setCurrentWidget(ui->tb_install);
        QCoreApplication::processEvents();

        const LiveUpdateSettings service = LiveUpdateSettings::load();
        log(update ? InstallLogLines::updating(info.install_folder, state.installed()->version)
                   : InstallLogLines::installing(info, shortcuts));
        log(InstallLogLines::service(service, QString()));
        auto worker = std::make_unique<TInstallProgram>(info, shortcuts, firebird_version,
                                                        m_texts->msg_downloading,
                                                        m_texts->msg_cannot_create_folder, service);
        worker->set_installation(std::move(state));
        connect(worker.get(), &TInstallProgram::progress, this, &TForm2::progress_message,
                Qt::DirectConnection);
        // The log takes lines from any thread, as they come.
        if (m_log) {
            connect(
                worker.get(), &TInstallProgram::logged, worker.get(),
                [log = m_log.get()](const QString &line) { log->write(line); },
                Qt::DirectConnection);
        }
        worker->set_proxy_login_asker(std::bind_front(ask_proxy_login, std::cref(*m_texts)));
        connect(worker.get(), &TInstallProgram::received, this, &TForm2::received,
                Qt::QueuedConnection);
        connect(
            worker.get(), &QThread::finished, this,
            [this] {
                const TInstallEnding ending = m_installProgram->ending();
                m_installProgram.reset();
                install_terminated(ending);
            },
            Qt::QueuedConnection);
        m_taskbar = std::make_unique<TaskbarProgress>(window()->winId());
        m_numbers.reset();
        m_runClock.start();
        m_installProgram = std::move(worker);
        m_installProgram->start();
    } catch (const VelmarError &error) {
        ui->PageControl1->setCurrentWidget(ui->tb_settings);
        show_info_message(error.message(), QStringLiteral("ИНФОРМАЦИЯ"), false);
    }
}

void TForm2::step_to(QProgressBar *bar, qint64 position)
{
    // Forward, back and forward again: the bar shows the new position at once instead of
    // animating towards it.
    const int delta = int(position) - bar->value();
    bar->setValue(bar->value() + delta);
    bar->setValue(bar->value() - delta);
    bar->setValue(bar->value() + delta);
}

void TForm2::progress_message(ProgressCode code, qint64 value, const QString &text)
{
    // This runs inside the worker's hand-over of a batch, so it handles no other events: the
    // end of a stopped run would delete the worker under it. What changes here is painted once
    // the batch is through, which is soon: the worker hands over at least ten times a second.
    // A failure's box, which the worker waits for, is modal: the window cannot close under it.
    if (m_closing)
        return;
    switch (code) {
    case ProgressCode::FilePercent:
        step_to(ui->ProgressBar1, value);
        break;
    case ProgressCode::OverallPercent:
        step_to(ui->ProgressBar2, value);
        if (m_taskbar)
            m_taskbar->setValue(int(value * 100 / std::max(ui->ProgressBar2->maximum(), 1)));
        show_numbers();
        break;
    case ProgressCode::OverallMaximum:
        ui->ProgressBar2->setMaximum(int(value));
        break;
    case ProgressCode::FileText:
        ui->Label6->setText(text);
        fit_labels();
        break;
    case ProgressCode::Error:
        if (m_taskbar)
            m_taskbar->setFailed();
        show_error_message(naming_log(text), QStringLiteral("ГРЕШКА"));
        break;
    case ProgressCode::OverallText:
        ui->Label5->setText(text);
        fit_labels();
        break;
    case ProgressCode::Caption:
        setWindowTitle(text);
        break;
    case ProgressCode::ClockStart:
        startInstalation = QDateTime::currentDateTime();
        Timer1->start();
        break;
    case ProgressCode::ClockStop:
        startInstalation = QDateTime::currentDateTime();
        Timer1->stop();
        break;
    default:
        break;
    }
}

void TForm2::received(qint64 bytes, qint64 total)
{
    if (m_closing)
        return;
    if (!m_numbers) {
        m_numbers = std::make_unique<ProgressNumbers>(*m_texts);
    }
    if (!m_runClock.isValid())
        m_runClock.start();
    m_numbers->received(m_runClock.elapsed(), bytes, total);
    show_numbers();
}

void TForm2::show_numbers()
{
    if (!m_numbers)
        return;
    const qint64 percent =
        qint64(ui->ProgressBar2->value()) * 100 / std::max(ui->ProgressBar2->maximum(), 1);
    ui->Label12->setText(m_numbers->line(percent, m_runClock.elapsed()));
}

void TForm2::Timer1Timer()
{
    // Hours wrap at a day, as a time of day does; the words are Bulgarian in every language.
    const qint64 seconds = startInstalation.secsTo(QDateTime::currentDateTime());
    const QTime elapsed = QTime(0, 0).addSecs(int(seconds % 86400));
    ui->Label11->setText(QStringLiteral("Изминало време ")
                         + elapsed.toString(QStringLiteral("hh:mm:ss")));
}

void TForm2::Button5Click()
{
    if (show_question_message(m_texts->msg_confirm_cancel, QStringLiteral("ВЪПРОС"), QString())
        == 6)
        stop_and_close();
}

void TForm2::stop_and_close()
{
    if (!m_installProgram) {
        close();
        return;
    }
    // Stopped at once: no further step, and no re-installer. The window closes once the
    // worker has ended and what it left has been told.
    m_closing = true;
    m_installProgram->stop();
}

void TForm2::install_terminated(const TInstallEnding &ending)
{
    m_taskbar.reset();
    m_numbers.reset();
    using Outcome = TInstallProgram::Outcome;
    // Closed now, the program ends with the status of this run.
    m_exitStatus = ::exit_status(ending.outcome);
    // A folder that cannot be had has been told in the worker's own box.
    if (ending.outcome != Outcome::Installed) {
        log(ending_log_line(ending, m_exitStatus));
        if (ending.outcome != Outcome::FolderNotCreated)
            show_error_message(naming_log(ending_report(ending, *m_texts, ui->Edit1->text())),
                               QStringLiteral("ГРЕШКА"));
    }
    // Nothing was installed, and what stood in the way can be mended from here (the folder, the
    // service's address, the proxy's login, another run into the folder): everything chosen is
    // still there to try again.
    const bool again = ending.outcome == Outcome::FolderNotCreated
                       || ending.outcome == Outcome::TreeNotFetched
                       || ending.outcome == Outcome::FolderBusy;
    if (again && !m_closing) {
        ui->PageControl1->setCurrentWidget(ui->tb_settings);
        ui->Edit1->setFocus();
        return;
    }
    if (ending.outcome == Outcome::Installed) {
        if (!m_closing) // asked to stop as it ended: no step more
            hand_over(ending);
        log(ending_log_line(ending, m_exitStatus));
    }
    close();
}

void TForm2::hand_over(const TInstallEnding &ending)
{
    // The re-installer arrives with the downloaded tree; it is run only when that tree came
    // over a channel that proves where it came from. Otherwise the user is told, once, what
    // was left out (the runtime library's registration too) and which setting allows it.
    if (!ending.code_may_run) {
        show_info_message(m_texts->msg_downloaded_code_not_run, QStringLiteral("ИНФОРМАЦИЯ"),
                          false);
        return;
    }
    const QString folder = ui->Edit1->text();
    const QString reinstaller = folder + QStringLiteral("reInstall_firebird.exe");
    // Said in the suite's box, naming the file, rather than in the system's.
    if (!QFileInfo(reinstaller).isFile()) {
        log(InstallLogLines::reinstaller_missing(reinstaller));
        m_exitStatus = ExitStatus::Failed; // a failure told in a box is one for whatever started it
        show_error_message(naming_log(m_texts->reinstaller_missing.arg(reinstaller)),
                           QStringLiteral("ГРЕШКА"));
        return;
    }
    const QString parameters = QStringLiteral("1000");
    log(InstallLogLines::handed_over(
        reinstaller, parameters, shell_start(elevation_verb(), reinstaller, parameters, folder)));
}

void TForm2::set_log(std::unique_ptr<InstallLog> log)
{
    m_log = std::move(log);
}

void TForm2::log(const QString &line)
{
    if (m_log)
        m_log->write(line);
}

QString TForm2::naming_log(const QString &text) const
{
    if (!m_log)
        return text;
    return text + QStringLiteral("\n\n") + m_texts->log_place.arg(m_log->fileName());
}

void TForm2::closeEvent(QCloseEvent *event)
{
    if (m_installProgram) {
        // The close button and Alt+F4 ask as Cancel does. The question waits for the event
        // loop: inside the close event, the window could not close when the worker ends
        // meanwhile.
        event->ignore();
        if (!m_closing) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_installProgram && !m_closing)
                        Button5Click();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    event->accept();
}
