/*
 * Forwards each open() overload unchanged to TTranslate::Execute, so only this unit includes the
 * editor's header.
 */
#include "TranslationEditor.h"

#include "unTranslateForm.h"

namespace TranslationEditor {

void open(TVSForm *form, const QString &languagePath)
{
    TTranslate::Execute(form, languagePath);
}

void open(TVSCollectConstants *origin, TVSCollectConstants *translated, const QString &languagePath)
{
    TTranslate::Execute(origin, translated, languagePath);
}

} // namespace TranslationEditor
