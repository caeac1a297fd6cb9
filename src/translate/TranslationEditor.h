#pragma once

class QString;
class TVSCollectConstants;
class TVSForm;

// Opens the translation editor for the base form's hot keys. The editor, TTranslate, is itself a
// base form: the base form knows it only through these calls, which the editor's own unit
// defines (unTranslateForm.cpp), so that nothing below the editor includes it.
namespace TranslationEditor {

// On the form's texts (TTranslate::Execute), with `languagePath` as the default language folder.
void open(TVSForm *form, const QString &languagePath);
// On a constant list, whose untranslated origin gives the keys and the base texts.
void open(TVSCollectConstants *origin, TVSCollectConstants *translated,
          const QString &languagePath);

} // namespace TranslationEditor
