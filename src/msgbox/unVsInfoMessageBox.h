#pragma once

#include "VsBoxForm.h"

#include <memory>

class TSaveDialog;
class TVSCollectConstants;
namespace Ui {
class TfmVsInfoMessageBox;
}

// The suite's information box: a blue "i", the heading, the message lines and "Добре", with
// buttons that copy the text to the clipboard or save it to a file when asked for.
class TfmVsInfoMessageBox : public TVsBoxForm
{
    Q_OBJECT

public:
    // True when the box was closed with "Добре". `error_image` has no effect here. "Добре" has
    // the focus as the box opens, whatever `focus_button_` says, so that Enter and Space take
    // it.
    static bool execute(const QString &caption_,
                        const TVsMessageBoxLines &VsMessageBoxLineInformation, bool error_image,
                        bool focus_button_, bool showAditionalsButtons);

    explicit TfmVsInfoMessageBox(QWidget *parent = nullptr);
    ~TfmVsInfoMessageBox() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void copyToClipboard();
    void saveToFile();

    std::unique_ptr<Ui::TfmVsInfoMessageBox> ui;
    TSaveDialog *SaveDialog1;
    TVSCollectConstants *SaveMessages;
};
