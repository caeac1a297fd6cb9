#pragma once

class QUrl;

// Whether code that came with the installed tree may be run or registered (the runtime
// library's registration, the Firebird re-installer): only when the tree came over a channel
// an attacker on the network cannot alter. That is an https endpoint, or a mirror on this
// machine (127.0.0.0/8, ::1, "localhost"), or a site that says so with "allow_insecure=1" in
// section "liveupdate" of velmar_install.ini beside the program.
bool downloaded_code_may_run(const QUrl &endpoint);

// The same rule with the setting given.
bool downloaded_code_may_run(const QUrl &endpoint, bool allow_insecure);
