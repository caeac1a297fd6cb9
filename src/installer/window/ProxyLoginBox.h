#pragma once

#include "installer/fetch/ServiceListing.h"

#include <optional>

struct TInstallerTexts;

// Asks the person, in the suite's login box and in the language of `texts`, for the login a
// proxy wants: the box names the proxy, says whether it refused the login given or wants one,
// and shows what it said in grey. None when the person cancels.
std::optional<ProxyLogin> ask_proxy_login(const TInstallerTexts &texts,
                                          const ProxyLoginQuestion &question);
