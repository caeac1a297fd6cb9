/*
 * Builds the login box and runs it modally. execute() fills every text from the caller, puts the
 * known user in the first field, and returns both fields only when the box ends with mrOk. Button1
 * ends the box with mrOk and Button2 with mrCancel. Enter in the password field and Esc are routed
 * to those buttons' clicks, so every way in or out of the box goes through the two buttons.
 */
#include "unVsLoginBox.h"

#include "ui_unVsLoginBox.h"
#include "widgets/FormLook.h"

#include <QAction>

TfmVsLoginBox::TfmVsLoginBox(QWidget *parent)
    : TVsBoxForm(parent)
    , ui(std::make_unique<Ui::TfmVsLoginBox>())
{
    ui->setupUi(this);
    setBoxLook(0xD6BD9E, ui->Panel2, ui->Label1, ui->RichEdit1, 17);
    for (QWidget *caption : {ui->Label2, ui->Label3})
        setDesignFont(caption, 17, true);
    for (QWidget *field : {ui->Edit1, ui->Edit2})
        setDesignFont(field, 17);
    setDesignFont(ui->Button1, 19, true);
    setDesignFont(ui->Button2, 19);
    setTextColor(ui->Button2, 0x0000FF);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    setButtonRow({ui->Button1, ui->Button2});
    // Enter in the user's field goes on to the password; in the password's, logs in.
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit2, qOverload<>(&QWidget::setFocus));
    // Clicking the button instead of calling done() keeps a single path for logging in.
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Button1, &QPushButton::click);
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // Esc goes through Button2's click, so it gives mrCancel just as the button does.
    connect(escape, &QAction::triggered, ui->Button2, &QPushButton::click);
    addAction(escape);

    DoCreate();
}

TfmVsLoginBox::~TfmVsLoginBox() = default;

std::optional<TfmVsLoginBox::Login>
TfmVsLoginBox::execute(const Texts &texts, const TVsMessageBoxLines &lines, const QString &user)
{
    TfmVsLoginBox box;
    box.ui->Label1->setText(texts.heading);
    box.ui->Label2->setText(texts.user);
    box.ui->Label3->setText(texts.password);
    box.ui->Button1->setText(texts.log_in);
    box.ui->Button2->setText(texts.cancel);
    box.ui->Edit1->setText(user);
    box.addLines(box.ui->RichEdit1, lines);
    // Any result but mrOk counts as a cancel, whether it came from Button2, Esc or the title bar.
    if (box.ShowModal() != mrOk)
        return std::nullopt;
    // Both fields are returned exactly as typed, with no trimming.
    return Login{box.ui->Edit1->text(), box.ui->Edit2->text()};
}

void TfmVsLoginBox::showEvent(QShowEvent *event)
{
    TVsBoxForm::showEvent(event);
    // A user already known leaves only the password to type.
    if (ui->Edit1->text().isEmpty())
        ui->Edit1->setFocus();
    else
        ui->Edit2->setFocus();
    // Centred after the focus is set; a failure only leaves the box where it is.
    placeOnPrimaryMonitor();
}
