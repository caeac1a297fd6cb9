#pragma once

class QUrl;
struct LiveUpdateSettings;

// Whether code that came with the installed tree may be run or registered (the runtime
// library's registration, the Firebird re-installer): only when the tree came over a channel
// an attacker on the network cannot alter. That is an https endpoint, or a mirror on this
// machine (127.0.0.0/8, ::1, "localhost"), or a site that says so (`allow_insecure`).
bool downloaded_code_may_run(const QUrl &endpoint, bool allow_insecure);

// The same for the service an installation uses, with the site's setting.
bool downloaded_code_may_run(const LiveUpdateSettings &service);
