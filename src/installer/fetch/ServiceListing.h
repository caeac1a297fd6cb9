#pragma once

#include <QString>

#include <functional>
#include <optional>

class HttpTransport;
class LiveUpdateClient;
class RequestWaiter;
class StallLimit;
class StopFlag;
class dir_info;

// A proxy's login; its password is never logged.
struct ProxyLogin
{
    QString user;
    QString password;
};

// What the person is asked when the proxy wants a login that was not given or that it did not
// accept.
struct ProxyLoginQuestion
{
    QString proxy;        // its address
    bool refused = false; // it did not accept the login given; else it wants one
    QString said;         // the failure, in the system's words
    QString user;         // the user given last, if any
};
// Asks the person; no answer ends the run.
using ProxyLoginAsker = std::function<std::optional<ProxyLogin>(const ProxyLoginQuestion &)>;

// What asking the service for the tree as a whole needs of the run.
struct ListingContext
{
    LiveUpdateClient &client;
    HttpTransport &transport; // takes the login the person gives
    RequestWaiter &waiter;    // waits out the pause before the listing is asked for again
    const StopFlag &stop;
    StallLimit &stall;
    // Asked, at most MaxProxyLoginAsks times, for the login a proxy wants; none: such a proxy
    // ends the run.
    ProxyLoginAsker ask;
    QString &proxy_user; // the user given or asked for last, for the next question
    std::function<void(const QString &line)> log;
};
constexpr int MaxProxyLoginAsks = 3;

// The tree of the suite's files, the run's first request: where a proxy that wants a login
// says so, and where it is asked for. A service that is busy or says its trouble may pass is
// asked again, as for a chunk, until the run gives up without progress; one that cannot be
// reached, or that will answer the same, ends the run at once: raises its failure
// (ProxyFailure, TransferFailure, ServiceFault...), or Stopped once the run is stopped.
dir_info get_download_list_B(const ListingContext &context);

// The suite's version as the service names it, for the installation's record; empty when it
// names none (a mirror may not offer it), which costs the installation nothing. Logs which.
QString suite_version(const ListingContext &context);
