#pragma once

#include "VsBoxForm.h"

#include <memory>
#include <optional>

namespace Ui {
class TfmVsLoginBox;
}

// The suite's box that asks for a user and password: the heading band with a blue "?", the
// message lines, the two fields, and a button to log in beside one to cancel. The texts are
// the caller's, in the language the person chose.
class TfmVsLoginBox : public TVsBoxForm
{
    Q_OBJECT

public:
    struct Texts
    {
        QString heading;
        QString user; // the fields' captions
        QString password;
        QString log_in; // the buttons'
        QString cancel;
    };
    struct Login
    {
        QString user;
        QString password;
    };

    // The login typed, or none when the person cancelled (the button, Esc or the title bar's
    // close button). `user` fills the user's field at first.
    static std::optional<Login> execute(const Texts &texts, const TVsMessageBoxLines &lines,
                                        const QString &user);

    explicit TfmVsLoginBox(QWidget *parent = nullptr);
    ~TfmVsLoginBox() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfmVsLoginBox> ui;
};
