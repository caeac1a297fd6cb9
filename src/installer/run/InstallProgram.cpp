#include "InstallProgram.h"

#include "InstallRun.h"
#include "RunProgress.h"
#include "RunState.h"
#include "installer/fetch/ByteCounts.h"
#include "installer/lifecycle/InstallationState.h"
#include "installer/setup/DownloadTrust.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/RequestWaiter.h"
#include "platform/FolderLock.h"

#include <QScopeGuard>

TInstallProgram::TInstallProgram(const TInstalation_info &Instalation_info_,
                                 TActiveShortCuts ActiveShortCuts_, int firebird_version_,
                                 QString msg_downloading_, QString msg_cannot_create_folder_,
                                 const LiveUpdateSettings &service)
    : Instalation_info(Instalation_info_)
    , ActiveShortCuts(ActiveShortCuts_)
    , firebird_version(firebird_version_)
    , msg_downloading(std::move(msg_downloading_))
    , msg_cannot_create_folder(std::move(msg_cannot_create_folder_))
    , m_service(service)
    , m_code_may_run(downloaded_code_may_run(service))
    , m_transport(std::make_shared<HttpTransport>())
    , m_channel(this, m_stop, [this](ProgressCode code, qint64 value, const QString &text) {
        emit progress(code, value, text);
    })
{
}

TInstallProgram::~TInstallProgram()
{
    // A stopped run ends without its holder, which may be waiting here on its own thread.
    wait();
}

void TInstallProgram::set_installation(InstallationState state)
{
    Q_ASSERT(!isRunning());
    m_installation = std::make_unique<InstallationState>(std::move(state));
}

void TInstallProgram::set_proxy_login(const ProxyLogin &login)
{
    Q_ASSERT(!isRunning());
    m_proxy_user = login.user;
    m_transport->setProxyLogin(login.user, login.password);
}

void TInstallProgram::set_proxy_login_asker(ProxyLoginAsker asker)
{
    Q_ASSERT(!isRunning());
    m_ask_proxy_login = std::move(asker);
}

void TInstallProgram::set_allow_removal(bool allow)
{
    Q_ASSERT(!isRunning());
    m_allow_removal = allow;
}

void TInstallProgram::set_layout(const SiteLayout::Options &options)
{
    Q_ASSERT(!isRunning());
    m_layout = std::make_unique<SiteLayout>(Instalation_info.install_folder, options,
                                            [this](const QString &line) { emit logged(line); });
}

void TInstallProgram::set_give_up_after(std::chrono::seconds give_up_after)
{
    Q_ASSERT(!isRunning());
    m_give_up_after = give_up_after;
}

void TInstallProgram::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop.stop();
        if (m_waiter)
            m_waiter->wake();
    }
    m_transport->abort();
}

TInstallEnding TInstallProgram::ending() const
{
    QMutexLocker lock(&m_mutex);
    return m_ending;
}

// The answer is shared with the call on the holder's side, which may come after this run has
// ended.
std::optional<ProxyLogin> TInstallProgram::ask_proxy_login(const ProxyLoginQuestion &question)
{
    const auto login = std::make_shared<std::optional<ProxyLogin>>();
    m_channel.run_on_holder(
        [asker = m_ask_proxy_login, login, question] { *login = asker(question); });
    return *login;
}

void TInstallProgram::run()
{
    // Made here, where it waits: this thread moves its requests on itself while it waits for
    // them, however many there are, so that what they bring is decoded, written, counted and
    // told on this thread alone. The replies of the others wait in the kernel while it writes
    // one, and no thread switch comes between.
    RequestWaiter waiter(*m_transport);
    {
        QMutexLocker lock(&m_mutex);
        m_waiter = &waiter;
    }
    const auto forgetWaiter = qScopeGuard([this] {
        QMutexLocker lock(&m_mutex);
        m_waiter = nullptr;
    });
    const auto log = [this](const QString &line) {
        emit logged(line);
    };
    RunState state(log);
    ByteTally tally;
    RunProgress progress(
        m_channel, m_stop, tally, state, msg_downloading,
        [this](qint64 bytes, qint64 total) { emit received(bytes, total); }, log);

    // An update or a repair goes by the installation's record.
    using Kind = InstallationState::Kind;
    const Kind kind = m_installation ? m_installation->kind() : Kind::Install;
    const bool upkeep = kind == Kind::Update || kind == Kind::Repair;
    const RunOrder order{Instalation_info,
                         ActiveShortCuts,
                         firebird_version,
                         msg_cannot_create_folder,
                         m_service,
                         m_code_may_run,
                         m_layout.get(),
                         upkeep ? &*m_installation->installed() : nullptr,
                         kind == Kind::Repair,
                         m_installation && m_installation->installed()
                             && m_installation->installed()->runtime_library,
                         m_allow_removal,
                         m_give_up_after};
    ProxyLoginAsker ask;
    if (m_ask_proxy_login)
        ask = [this](const ProxyLoginQuestion &question) {
            return ask_proxy_login(question);
        };
    InstallRun steps(order,
                     {m_transport, waiter, m_stop, progress, state, tally, log, ask, m_proxy_user});
    try {
        // The lock goes to the run, and with it once its steps are done.
        steps.download_ftp_install_files(m_installation ? m_installation->hand_over_lock()
                                                        : std::unique_ptr<FolderLock>());
    } catch (const Stopped &) {
        state.stopped();
    }
    // The verdict, once everything is done.
    const TInstallEnding ending = state.verdict(m_code_may_run);
    // A run that did not install leaves none of the folders it made that stayed empty.
    if (ending.outcome != Outcome::Installed)
        steps.remove_made_folders();
    QMutexLocker locked(&m_mutex);
    m_ending = ending;
}
