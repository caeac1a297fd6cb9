/*
 * Builds the error box and runs it modally. execute() picks one of two images by error_image,
 * fills the heading and the lines, and returns whether ShowModal ended with mrYes, which only
 * Button1 gives. It sets its look step by step instead of through setBoxLook. The text area gets a
 * context menu whose one item copies the selection. On show the box takes the focus and centres
 * itself, and a queued call then drops its stay-on-top flag.
 */
#include "unVsMessageBox.h"

#include "ui_unVsMessageBox.h"
#include "widgets/FormLook.h"

#include <QMenu>
#include <QWindow>

TfmVsMessageBox::TfmVsMessageBox(QWidget *parent)
    : TVsBoxForm(parent)
    , ui(std::make_unique<Ui::TfmVsMessageBox>())
{
    ui->setupUi(this);
    // Locks the box to its designed size.
    setFixedSize(size());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setBackground(ui->Panel2, 0xFFFFFF);
    setDesignFont(ui->Label1, 27);
    setTextColor(ui->Label1, 0x0066E1);
    setDesignFont(ui->RichEdit1, 16);
    setDesignFont(ui->Button1, 16);

    addAction(ui->Action1);
    connect(ui->Action1, &QAction::triggered, this, [this] { done(mrCancel); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(mrYes); });

    // The text area's own menu: one item bound to the copy action.
    ui->RichEdit1->addAction(ui->EditCopy1);
    // WidgetShortcut limits the copy shortcut to the text area, so the key is not taken from the
    // rest of the box.
    ui->EditCopy1->setShortcutContext(Qt::WidgetShortcut);
    connect(ui->EditCopy1, &QAction::triggered, ui->RichEdit1, &QTextEdit::copy);
    // The menu item triggers EditCopy1, so the menu and the shortcut both end in QTextEdit::copy.
    connect(ui->Copy1, &QAction::triggered, ui->EditCopy1, &QAction::trigger);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    menu->addAction(ui->Copy1);
    // The requested point is in the viewport's coordinates, so it is mapped through the viewport
    // to place the menu.
    connect(ui->RichEdit1, &QWidget::customContextMenuRequested, menu, [this, menu](QPoint at) {
        menu->popup(ui->RichEdit1->viewport()->mapToGlobal(at));
    });

    DoCreate();
}

TfmVsMessageBox::~TfmVsMessageBox() = default;

bool TfmVsMessageBox::execute(const QString &caption_,
                              const TVsMessageBoxLines &VsMessageBoxLineInformation,
                              bool error_image, bool focus_button_)
{
    Q_UNUSED(focus_button_);
    TfmVsMessageBox box;
    box.ui->Label1->setText(box.fixedText(caption_));
    // Exactly one of the two images is shown.
    box.ui->Image1->setVisible(!error_image);
    box.ui->Image2->setVisible(error_image);
    box.addLines(box.ui->RichEdit1, VsMessageBoxLineInformation);
    return box.ShowModal() == mrYes;
}

void TfmVsMessageBox::showEvent(QShowEvent *event)
{
    TVsBoxForm::showEvent(event);
    focusButton(ui->Button1);
    placeOnPrimaryMonitor();
    // Once on screen it need not cover other programs' windows any more. The native window's
    // flag is changed: changing the widget's would hide it and end the modal loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QWindow *window = windowHandle())
                window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
        },
        Qt::QueuedConnection);
}
