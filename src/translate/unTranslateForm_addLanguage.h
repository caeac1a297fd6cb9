#pragma once

#include "VSForms.h"

#include <memory>

namespace Ui {
class TfmTranslateForm_addLanguage;
}

// Creates a new language on disk: a folder under "Language" beside the program with an
// information.ini that names the language. The editor's language scan then finds it.
class TfmTranslateForm_addLanguage : public TVSForm
{
    Q_OBJECT

public:
    // Shows the dialog modally; the caller rescans the languages afterwards.
    static void Execute();

    explicit TfmTranslateForm_addLanguage(QWidget *parent = nullptr);
    ~TfmTranslateForm_addLanguage() override;

private:
    void AdvGlowButton1Click();
    void createLanguage();

    std::unique_ptr<Ui::TfmTranslateForm_addLanguage> ui;
};
