#pragma once

#include "VsBoxForm.h"

#include <memory>

namespace Ui {
class TfmVsQuestionBox;
}

// The suite's question box: a blue "?", the heading, the message lines, "Да" and "Не", and a
// third button with the caller's own text when one is given.
class TfmVsQuestionBox : public TVsBoxForm
{
    Q_OBJECT

public:
    // mrYes, mrNo, mrIgnore (the third button) or mrCancel (the title-bar close button).
    static int execute(const QString &caption_, const TVsMessageBoxLines &VsMessageBoxLineInformation,
                       const QString &SpecialLinkText);

    explicit TfmVsQuestionBox(QWidget *parent = nullptr);
    ~TfmVsQuestionBox() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfmVsQuestionBox> ui;
};
