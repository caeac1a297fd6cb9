#pragma once

#include "VSForms.h"

#include <memory>

namespace Ui {
class TfmTranslateForm_editRow;
}

// A roomy window for translating one long or multi-line text.
class TfmTranslateForm_editRow : public TVSForm
{
    Q_OBJECT

public:
    // Shows `Text` and lets the user edit `TranslateText`, which receives the new text only
    // when the dialog is accepted with "Запиши".
    static void execute(const QString &Text, QString &TranslateText);

    explicit TfmTranslateForm_editRow(QWidget *parent = nullptr);
    ~TfmTranslateForm_editRow() override;

private:
    std::unique_ptr<Ui::TfmTranslateForm_editRow> ui;
};
