#pragma once

#include "VsBoxForm.h"

#include <memory>

namespace Ui {
class TfmVsMessageBox;
}

// The suite's error box: a warning triangle or a red cross, the heading, the message lines and
// "ДОБРЕ". It opens on top of every window and stops being top-most once it is on screen.
class TfmVsMessageBox : public TVsBoxForm
{
    Q_OBJECT

public:
    // True when the box was closed with "ДОБРЕ". The button has the focus as the box opens,
    // whatever `focus_button_` says, so that Enter and Space take it.
    static bool execute(const QString &caption_, const TVsMessageBoxLines &VsMessageBoxLineInformation,
                        bool error_image, bool focus_button_);

    explicit TfmVsMessageBox(QWidget *parent = nullptr);
    ~TfmVsMessageBox() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfmVsMessageBox> ui;
};
