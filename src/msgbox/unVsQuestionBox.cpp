/*
 * Builds the question box and runs it modally. execute() sets the heading, the optional third
 * button and the lines, and returns the ShowModal code unchanged. Button1 gives mrYes, Button2
 * gives mrNo and Button3 gives mrIgnore. Esc clicks Button2.
 */
#include "unVsQuestionBox.h"

#include "ui_unVsQuestionBox.h"
#include "widgets/FormLook.h"

#include <QAction>

TfmVsQuestionBox::TfmVsQuestionBox(QWidget *parent)
    : TVsBoxForm(parent)
    , ui(std::make_unique<Ui::TfmVsQuestionBox>())
{
    ui->setupUi(this);
    setBoxLook(0xD6BD9E, ui->Panel2, ui->Label1, ui->RichEdit1, 21);
    setDesignFont(ui->Button1, 19, true);
    setDesignFont(ui->Button2, 19);
    setTextColor(ui->Button2, 0x0000FF);
    setDesignFont(ui->Button3, 11);
    setTextColor(ui->Button3, 0x0000FF);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    // The third button comes first. It is hidden when no text is given, and then the arrows pass
    // over it.
    setButtonRow({ui->Button3, ui->Button1, ui->Button2});
    // Esc answers "Не", also while the third button is shown.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, ui->Button2, &QPushButton::click);
    addAction(escape);

    DoCreate();
}

TfmVsQuestionBox::~TfmVsQuestionBox() = default;

int TfmVsQuestionBox::execute(const QString &caption_,
                              const TVsMessageBoxLines &VsMessageBoxLineInformation,
                              const QString &SpecialLinkText)
{
    TfmVsQuestionBox box;
    box.ui->Label1->setText(box.fixedText(caption_));
    box.ui->Button3->setText(SpecialLinkText);
    // An empty SpecialLinkText hides the third button, which leaves only Yes and No.
    box.ui->Button3->setVisible(!SpecialLinkText.isEmpty());
    box.addLines(box.ui->RichEdit1, VsMessageBoxLineInformation);
    // Every code the box ends with is passed on, including mrCancel from the title bar.
    return box.ShowModal();
}

void TfmVsQuestionBox::showEvent(QShowEvent *event)
{
    TVsBoxForm::showEvent(event);
    // The Yes button takes the focus on each show, so Enter answers Yes.
    focusButton(ui->Button1);
    placeOnPrimaryMonitor();
}
