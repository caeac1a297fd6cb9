#include "unTranslateForm_editRow.h"

#include "ui_unTranslateForm_editRow.h"
#include "widgets/FormLook.h"

enum : int { mrCancel = 2, mrYes = 6 };

TfmTranslateForm_editRow::TfmTranslateForm_editRow(QWidget *parent)
    : TVSForm(parent)
    , ui(std::make_unique<Ui::TfmTranslateForm_editRow>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setDesignFont(this, 11);
    addAction(ui->Action1);
    connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(ui->AdvGlowButton2, &QPushButton::clicked, ui->Action1, &QAction::trigger);
    connect(ui->Action1, &QAction::triggered, this, [this] { done(mrCancel); });
    DoCreate();
}

TfmTranslateForm_editRow::~TfmTranslateForm_editRow() = default;

void TfmTranslateForm_editRow::execute(const QString &Text, QString &TranslateText)
{
    TfmTranslateForm_editRow dialog;
    dialog.ui->Memo1->setPlainText(Text);
    dialog.ui->Memo2->setPlainText(TranslateText);
    // The memo turns every kind of line break into LF, so what it shows is compared with what
    // it showed at first: a text left alone comes back exactly as it was given, lone CRs kept.
    const QString shown = dialog.ui->Memo2->toPlainText();
    dialog.ui->Memo2->setFocus();
    if (dialog.ShowModal() == mrYes) {
        const QString edited = dialog.ui->Memo2->toPlainText();
        // The suite's texts break lines with CR LF.
        if (edited != shown)
            TranslateText = QString(edited).replace(u'\n', QStringLiteral("\r\n"));
    }
}
