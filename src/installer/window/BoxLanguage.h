#pragma once

#include "installer/shared/firebird_metadata.h"

#include <QTemporaryDir>

// The suite's message boxes in the language the person chose in the installer. The installer
// carries the boxes' English and Russian language files; a box's file for that language in
// the language folder beside the program ("Language/en/TfmVsQuestionBox.ini") is taken
// instead. The boxes read them through the framework's own form translation, from a language
// folder of the chosen files that lives as long as this object.
class BoxLanguage
{
public:
    BoxLanguage();
    ~BoxLanguage();
    BoxLanguage(const BoxLanguage &) = delete;
    BoxLanguage &operator=(const BoxLanguage &) = delete;

    // Every box made from now on speaks `language`. Where no folder can be made, the boxes
    // keep their own texts: a translation never fails loudly.
    void use(TLanguage language);

private:
    QTemporaryDir m_folder;
};
