/*
 * Asks for a proxy login in the suite's login box: a line naming the proxy and a line in grey with
 * what it said, with the user name already given.
 */
#include "ProxyLoginBox.h"

#include "installer/report/InstallerTexts.h"
#include "msgbox/unVsLoginBox.h"

std::optional<ProxyLogin> ask_proxy_login(const TInstallerTexts &texts,
                                          const ProxyLoginQuestion &question)
{
    const TVsMessageBoxLines lines = {
        {(question.refused ? texts.proxy_login_refused : texts.proxy_login_needed)
             .arg(question.proxy),
         0},
        {question.said, 0x808080}};
    const std::optional<TfmVsLoginBox::Login> login =
        TfmVsLoginBox::execute({texts.proxy_login_heading, texts.proxy_user, texts.proxy_password,
                                texts.proxy_log_in, texts.Button1},
                               lines, question.user);
    // A cancelled box gives no login rather than an empty user and password.
    if (!login)
        return std::nullopt;
    return ProxyLogin{login->user, login->password};
}
