/*
 * Asks the service for the suite's file tree and version, retrying only failures that may pass.
 * When a proxy wants a login, the person is asked through `context.ask`, and the answer goes to
 * the transport before the request is made again. A service that is busy, or whose fault may pass,
 * is asked again after a pause that doubles each time, until the stall limit gives up. The stop
 * flag is checked after each failure and each wait, so a stopped run raises Stopped instead of
 * asking again.
 */
#include "ServiceListing.h"

#include "FileFetch.h"
#include "StallLimit.h"
#include "installer/report/InstallLogLines.h"
#include "installer/shared/StopFlag.h"
#include "liveupdate/HttpTransport.h"
#include "liveupdate/LiveUpdateClient.h"
#include "liveupdate/ProxyFailure.h"
#include "liveupdate/RequestWaiter.h"
#include "liveupdate/ServiceFault.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cmath>

dir_info get_download_list_B(const ListingContext &context)
{
    // The pause doubles after each passing fault up to LongestRetryPause, and a login retry does
    // not reset it.
    std::chrono::milliseconds pause = FileFetch::FirstRetryPause;
    // `asked` counts login questions: with MaxProxyLoginAsks at 3, failures meeting 0, 1 and 2 ask
    // the person, and the fourth failure, meeting 3, rethrows.
    for (int asked = 0;;) {
        try {
            return context.client.get_install_files_information();
        } catch (const ProxyFailure &failure) {
            context.stop.check();
            if (failure.kind() == ProxyFailure::Kind::Unreachable || !context.ask
                || asked++ == MaxProxyLoginAsks)
                throw;
            const std::optional<ProxyLogin> login =
                context.ask({failure.proxy(), failure.kind() == ProxyFailure::Kind::LoginRefused,
                             failure.message(), context.proxy_user});
            context.stop.check();
            if (!login)
                throw;
            context.proxy_user = login->user;
            context.transport.setProxyLogin(login->user, login->password);
            context.log(InstallLogLines::proxy_login(failure.proxy(), login->user));
        } catch (const VelmarError &error) {
            context.stop.check();
            const auto *fault = dynamic_cast<const ServiceFault *>(&error);
            const auto *status = dynamic_cast<const ServiceStatus *>(&error);
            // Retried only for a ServiceFault that is not lasting or a ServiceStatus that is
            // passing; any other VelmarError ends the run.
            if (!(fault && !fault->lasting()) && !(status && status->passing()))
                throw;
            // Nothing here calls progressed(), so repeated faults raise once the time since the
            // last progress passes the limit.
            context.stall.check(QStringLiteral("the list of the suite's files"), error);
            context.log(InstallLogLines::listing_asked_again(error.message()));
            context.waiter.wait(QDeadlineTimer(pause));
            context.stop.check();
            pause = std::min(pause * 2, FileFetch::LongestRetryPause);
        }
    }
}

QString suite_version(const ListingContext &context)
{
    QString version;
    QString why;
    try {
        const double number = context.client.get_live_update_version(false, 0);
        // NaN, infinity or a negative number is logged as the answer given and leaves the version
        // empty; 2.5 becomes "2.5".
        if (std::isfinite(number) && number >= 0)
            version = QString::number(number, 'g', 15);
        else
            why = QStringLiteral("it answered %1.").arg(number);
    } catch (const VelmarError &error) {
        // A failure only leaves the version empty, but a stopped run still raises here.
        context.stop.check();
        why = error.message();
    }
    context.log(InstallLogLines::suite_version(version, why));
    return version;
}
