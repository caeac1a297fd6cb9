#pragma once

#include "TranslationCodec.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QAction;
class TPopupTouchKeyboard;
class TVSCollectConstants;

enum TKeyboardType { ktVelmarsoft = 0, ktWindows = 1 };

// One registered translatable item of a form: its key and its text as designed.
struct TComponentInfo
{
    QString Name;
    QString DefaultCaption;
};

// The words of one translation file for one list of registered items, in item order.
class TTranslateInformation
{
public:
    // A missing file reads as empty; a failure is shown in a plain message box and the words
    // read before it stay.
    TTranslateInformation(const QList<TComponentInfo> &listComponents,
                          const QString &Language_iniFileName);

    QList<TLangInfo> list_words;
};

// The base of every form of the multilingual framework. At creation it translates the constant
// lists placed on it, switches its controls to Arial, registers every translatable text under
// a stable key, reads the base-language texts, translates itself into the selected language
// and makes its on-screen keyboard; Ctrl+Shift+F1 and Ctrl+Shift+F2 open the translation
// editor on it.
//
// Qt builds the base before the concrete form's widgets exist, so the concrete form calls
// DoCreate() once at the end of its constructor, after setupUi().
class TVSForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString TranslationPath READ TranslationPath WRITE SetTranslationPath)
    Q_PROPERTY(bool DoNotChangeFont READ DoNotChangeFont WRITE SetDoNotChangeFont)

public:
    explicit TVSForm(QWidget *parent = nullptr);
    ~TVSForm() override;

    // The form's language folder; blank means "Language" beside the program.
    QString TranslationPath() const { return FTranslationPath; }
    void SetTranslationPath(const QString &path) { FTranslationPath = path; }
    bool DoNotChangeFont() const { return FDoNotChangeFont; }
    void SetDoNotChangeFont(bool value) { FDoNotChangeFont = value; }

    // The class name the form's translation file is named after.
    QString ClassName() const;
    // The language folder this form reads, with a trailing separator.
    QString LanguageFolder() const;
    // The form's named components, in component order (the form's descendants, pre-order).
    QObjectList Components() const;

    const QList<TComponentInfo> &listComponents() const { return m_listComponents; }
    const TTranslateInformation *TranslateInformation() const { return m_translateInformation.get(); }
    TPopupTouchKeyboard *velmarVirtualKeyboard() const { return m_keyboard; }
    quint32 keyboard_button_color() const { return m_keyboardButtonColor; }
    quint32 keyboard_button_down_color() const { return m_keyboardButtonDownColor; }
    bool keyboard_auto_open() const { return m_keyboardAutoOpen; }
    TKeyboardType keyboardType() const { return m_keyboardType; }
    QAction *actShowTranslateForm() const { return m_actShowTranslateForm; }
    QAction *actShowStaticMessages() const { return m_actShowStaticMessages; }

    // Shows the form modally, keeping the application's stay-on-top windows below it while it
    // is open; returns the dialog result.
    int ShowModal();
    // Shows the on-screen keyboard centred at the bottom of the form's screen; returns its top.
    int showVelmarKeyboard();

protected:
    // The whole creation sequence; the concrete form calls it once, after its widgets exist.
    void DoCreate();
    // The concrete form's creation handler, run inside DoCreate() before the texts are
    // registered, so texts it sets count as designed.
    virtual void FormCreate() {}
    // Called before the texts are registered; a form may set its TranslationPath here.
    virtual void PrepareTranslation() {}
    // A form with fixed message lists returns its untranslated and translated list.
    virtual void AssignStaticMessageTranslator(TVSCollectConstants *&NativeStaticMessages,
                                               TVSCollectConstants *&TranslatedStaticMessages);

    void showEvent(QShowEvent *event) override;
    // Enter presses the focused button, also one that is no auto-default one (which a dialog
    // passes over); else it does what a dialog does with it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BeforeRealCreate();
    void setDefaultCharset();
    void BeforeCreate();
    void AfterCreate();
    void create_virtual_keyboard();
    void load_default_keyboard_settings();
    void load_keyboard_layout(const QString &fileName);
    void keyboard_key_click(int index);
    void show_translate_form();
    void show_static_messages();

    QString FTranslationPath;
    bool FDoNotChangeFont = false;
    QAction *m_actShowTranslateForm = nullptr;
    QAction *m_actShowStaticMessages = nullptr;
    TPopupTouchKeyboard *m_keyboard = nullptr;
    quint32 m_keyboardButtonColor = 0xC0C0C0;
    quint32 m_keyboardButtonDownColor = 0xFF8000;
    bool m_keyboardAutoOpen = false;
    TKeyboardType m_keyboardType = ktVelmarsoft;
    QList<TComponentInfo> m_listComponents;
    std::unique_ptr<TTranslateInformation> m_translateInformation;
};
