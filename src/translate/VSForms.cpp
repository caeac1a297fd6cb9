/*
 * Provides the base dialog of the suite's forms, its per-component translation table and its
 * on-screen keyboard. DoCreate runs the creation steps in a fixed order. First constant lists are
 * filled and translated, then fonts are switched and the derived form's setup runs. Next
 * translation shortcuts are added, texts are registered and the form is translated; last, the
 * keyboard is built from settings and a layout file. Settings and layouts come from ini files,
 * with defaults and swallowed errors. ShowModal wraps exec in a guard that lifts other windows'
 * stay-on-top flag while the dialog is open.
 */
#include "VSForms.h"

#include "ApplicationMainForm.h"
#include "FormComponents.h"
#include "TranslationCodec.h"
#include "TranslationEditor.h"
#include "Translator.h"
#include "VSCollectConstants.h"
#include "platform/ProfileIni.h"
#include "platform/ProgramFolder.h"
#include "platform/VelmarError.h"
#include "widgets/FormLook.h"
#include "widgets/PopupTouchKeyboard.h"
#include "widgets/TouchKey.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QWindow>

#include <cmath>

namespace {

// Key indexes of the three layout switch keys and the hide key. load_keyboard_layout treats every
// index from LayoutKeyBg up as a key that types nothing, and keyboard_key_click acts on these
// four.
constexpr int LayoutKeyBg = 57;
constexpr int LayoutKeyBgf = 58;
constexpr int LayoutKeyEn = 59;
constexpr int HideKey = 60;

// An integer as the profile functions' callers read it: decimal, or hexadecimal written with
// "$" or "0x"; anything else gives the default.
int readInteger(const ProfileIni &ini, const QString &section, const QString &key, int dflt)
{
    // Examples: "$FF" gives 255 and "0x1a" gives 26; " 12 " gives 12 after trimming; an empty or
    // malformed text such as "12px" gives dflt.
    const QString text = ini.readString(section, key).trimmed();
    bool ok = false;
    int value = 0;
    if (text.startsWith(u'$'))
        value = text.sliced(1).toInt(&ok, 16);
    else if (text.startsWith(u"0x", Qt::CaseInsensitive))
        value = text.sliced(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : dflt;
}

QString keyboardFolder()
{
    // The path is relative; each caller decides whether to put the program folder in front of it.
    return QStringLiteral("Options") + QDir::separator() + QStringLiteral("virtual keyboard")
           + QDir::separator();
}

// The application's visible stay-on-top windows, other than `except`, lose that flag while a
// modal form is open, so they cannot cover it; the guard gives it back afterwards.
class TopMostWindowsNormalised
{
public:
    explicit TopMostWindowsNormalised(const QWidget *except)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != except && window->isVisible()
                && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
                m_windows.append(window);
                // Changing window flags hides a visible window, so show() puts it back on screen;
                // the destructor uses the same pair to restore the flag.
                window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
                window->show();
            }
        }
    }
    ~TopMostWindowsNormalised()
    {
        // QPointer drops windows destroyed while the dialog was open, so only the windows that
        // still exist get their flag back.
        for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
            if (window) {
                window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
                window->show();
            }
        }
    }

private:
    QList<QPointer<QWidget>> m_windows;
};

} // namespace

TTranslateInformation::TTranslateInformation(const QList<TComponentInfo> &listComponents,
                                             const QString &Language_iniFileName)
{
    try {
        // Each registered item gets its name, its translated caption falling back to the design
        // caption, and its raw translation with an empty fallback, so an untranslated item's third
        // field is empty.
        const ProfileIni ini(Language_iniFileName);
        const QString section = TranslateSection.toString();
        for (const TComponentInfo &item : listComponents) {
            list_words.append({item.Name,
                               ReadTranslation(ini, section, item.Name, item.DefaultCaption),
                               ReadTranslation(ini, section, item.Name, QString())});
        }
    } catch (const VelmarError &error) {
        // A read error is reported and construction goes on, keeping the words added before the
        // error.
        QMessageBox::warning(nullptr, QString(), error.message());
    }
}

TVSForm::TVSForm(QWidget *parent)
    : QDialog(parent)
{
}

TVSForm::~TVSForm()
{
    if (m_keyboard)
        m_keyboard->hide();
}

QString TVSForm::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TVSForm::LanguageFolder() const
{
    return TTranslator::LanguageFolder(FTranslationPath);
}

QObjectList TVSForm::Components() const
{
    return FormComponents::of(this);
}

void TVSForm::AssignStaticMessageTranslator(TVSCollectConstants *&NativeStaticMessages,
                                            TVSCollectConstants *&TranslatedStaticMessages)
{
    Q_UNUSED(NativeStaticMessages);
    Q_UNUSED(TranslatedStaticMessages);
}

void TVSForm::DoCreate()
{
    // A form made while the application's main form exists is a window of its own, with its
    // own taskbar button, rather than a transient of its parent.
    if (ApplicationMainForm::get() && parentWidget()) {
        // winId() forces a native window so that windowHandle() returns one; without it, the
        // transient parent could not be cleared here.
        winId();
        if (QWindow *window = windowHandle())
            window->setTransientParent(nullptr);
    }

    // The order matters. Constant lists are translated before FormCreate can read them, and
    // AfterCreate registers texts before Translate_form walks listComponents.
    BeforeRealCreate();
    setDefaultCharset();
    FormCreate();
    BeforeCreate();
    AfterCreate();
    create_virtual_keyboard();
}

void TVSForm::BeforeRealCreate()
{
    // Constant lists are always translated from the default language folder.
    for (QObject *component : Components()) {
        auto *constants = qobject_cast<TVSCollectConstants *>(component);
        if (!constants)
            continue;
        // Words are built from Constants only when empty; a list whose words are already set is
        // translated as it stands.
        if (constants->Words().isEmpty() && !constants->Constants().isEmpty())
            constants->CopyConstants2Words(constants->Name());
        // Each list's words are looked up in the form's own class file, the same file that holds
        // the form's texts.
        TTranslator::Translate_CollectConstants(constants, QString(),
                                                ClassName() + QStringLiteral(".ini"));
    }
}

void TVSForm::setDefaultCharset()
{
    // Font switching can be turned off per form.
    if (FDoNotChangeFont)
        return;
    for (QObject *component : Components()) {
        auto *widget = qobject_cast<QWidget *>(component);
        if (!widget || !FormComponents::takesFontSwitch(*widget))
            continue;
        QFont font = widget->font();
        font.setFamily(QStringLiteral("Arial"));
        widget->setFont(font);
    }
}

void TVSForm::BeforeCreate()
{
    const auto makeAction = [this](const QString &name, const QString &shortcut,
                                   void (TVSForm::*handler)()) {
        auto *action = new QAction(this);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(shortcut));
        // Window-wide shortcuts fire from any child of this form that has focus.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    m_actShowTranslateForm =
        makeAction(QStringLiteral("actShowTranslateForm"), QStringLiteral("Ctrl+Shift+F1"),
                   &TVSForm::show_translate_form);
    m_actShowStaticMessages =
        makeAction(QStringLiteral("actShowStaticMessages"), QStringLiteral("Ctrl+Shift+F2"),
                   &TVSForm::show_static_messages);
    PrepareTranslation();
}

void TVSForm::AfterCreate()
{
    m_listComponents = FormComponents::registerTexts(this);
    // The texts held for the translation editor come from default.ini in the form's language
    // folder; Translate_form then applies the selected language on top.
    m_translateInformation = std::make_unique<TTranslateInformation>(
        m_listComponents, LanguageFolder() + QStringLiteral("default.ini"));
    TTranslator::Translate_form(this, LanguageFolder());
}

void TVSForm::create_virtual_keyboard()
{
    m_keyboard = new TPopupTouchKeyboard(this);
    m_keyboard->setObjectName(QStringLiteral("velmarVirtualKeyboard"));
    m_keyboard->setSmallFont(designFont(9));
    connect(m_keyboard, &TPopupTouchKeyboard::keyClicked, this, &TVSForm::keyboard_key_click);
    load_default_keyboard_settings();
}

void TVSForm::load_default_keyboard_settings()
{
    try {
        // Relative to the current folder, as the suite's programs have always looked for it.
        const ProfileIni ini(keyboardFolder() + QStringLiteral("settings.ini"));
        const QString section = QStringLiteral("settings");
        // Every value has a default, so a missing key still gives a usable keyboard; a thrown
        // error skips all the settings after it.
        const int language = readInteger(ini, section, QStringLiteral("language"), 1);
        m_keyboardButtonColor =
            quint32(readInteger(ini, section, QStringLiteral("button_color"), 0xC0C0C0));
        m_keyboardButtonDownColor =
            quint32(readInteger(ini, section, QStringLiteral("button_down_color"), 0xFF8000));
        m_keyboard->setKeyDistance(readInteger(ini, section, QStringLiteral("keyDistance"), 2));
        m_keyboardAutoOpen = readInteger(ini, section, QStringLiteral("autoOpen"), 0) != 0;
        m_keyboard->setShowCaption(readInteger(ini, section, QStringLiteral("ShowCaption"), 0)
                                   != 0);
        // Only 1 selects ktWindows; any other number keeps ktVelmarsoft.
        m_keyboardType = readInteger(ini, section, QStringLiteral("KeyboardType"), 0) == 1
                             ? ktWindows
                             : ktVelmarsoft;
        m_keyboard->setAutoFollowFocus(false);
        m_keyboard->setAutoHide(false);
        // 2 picks BGF.cf and 3 picks EN.cf; any other value, including the default 1, picks BG.cf.
        switch (language) {
        case 2:
            load_keyboard_layout(QStringLiteral("BGF.cf"));
            break;
        case 3:
            load_keyboard_layout(QStringLiteral("EN.cf"));
            break;
        default:
            load_keyboard_layout(QStringLiteral("BG.cf"));
            break;
        }
    } catch (...) {
        // Missing or broken settings leave the keyboard as far as it was set.
    }
}

void TVSForm::load_keyboard_layout(const QString &fileName)
{
    try {
        const QString file = ProgramFolder::path() + keyboardFolder() + fileName;
        // found is checked before the file is opened. Without a layout file, the captions keep
        // their current values and the shift captions are left alone instead of being cleared.
        const bool found = QFileInfo(file).isFile();
        const ProfileIni ini(file);
        for (int i = 0; i < TPopupTouchKeyboard::KeyCount; ++i) {
            TTouchKey *key = m_keyboard->key(i);
            const QString section = QStringLiteral("Code_%1").arg(i);
            // The caption falls back to the key's current caption, so a section missing from the
            // file leaves that label unchanged.
            key->setCaption(ini.readString(section, QStringLiteral("Caption"), key->caption()));
            // A layout's shifted characters are its own: none where it names none, so that
            // no key shows or types another layout's.
            if (found)
                key->setShiftCaption(ini.readString(section, QStringLiteral("ShiftCaption")));
            // AltGr captions are cleared whatever the layout.
            key->setAltGrCaption(QString());
            if (i >= LayoutKeyBg) {
                // The layout switches and the hide key type nothing.
                key->setShiftKeyValue(-1);
                key->setAltGrKeyValue(-1);
                key->setSpecialKey(TSpecialKey::skNone);
                key->setKeyValue(0);
            }
            // The hide key gets its own fixed colours; every other key, the layout switches
            // included, takes the colours read from the settings.
            if (i == HideKey) {
                key->setColor(0x0000FF);
                key->setColorDown(0x0000FF);
                key->setTextColor(0xFFFFFF);
                key->setTextColorDown(0xFFFFFF);
            } else {
                key->setColor(m_keyboardButtonColor);
                key->setColorDown(m_keyboardButtonDownColor);
            }
        }
    } catch (...) {
        // A broken layout leaves the keys as far as they were set.
    }
}

void TVSForm::keyboard_key_click(int index)
{
    // Only the four special keys are handled here; any other index is ignored.
    switch (index) {
    case LayoutKeyBg:
        load_keyboard_layout(QStringLiteral("BG.cf"));
        break;
    case LayoutKeyBgf:
        load_keyboard_layout(QStringLiteral("BGF.cf"));
        break;
    case LayoutKeyEn:
        load_keyboard_layout(QStringLiteral("EN.cf"));
        break;
    case HideKey:
        m_keyboard->hide();
        break;
    default:
        break;
    }
}

int TVSForm::showVelmarKeyboard()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    // scale is the logical DPI over 96, so 120 DPI gives 1.25.
    const double scale = screen->logicalDotsPerInch() / 96.0;
    const int h = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    m_keyboard->adjustSize();
    // Rounded to the nearest integer, halves to even.
    int top = area.height() - m_keyboard->height() - int(std::nearbyint(3 * h * scale));
    if (!m_keyboard->showCaption())
        top += int(std::nearbyint(h * scale)) + 7;
    const int left = area.width() / 2 - m_keyboard->width() / 2;
    m_keyboard->move(area.left() + left, area.top() + top);
    m_keyboard->show();
    // The returned top is relative to the screen area, not an absolute position.
    return top;
}

void TVSForm::show_translate_form()
{
    TranslationEditor::open(this, FTranslationPath);
}

void TVSForm::show_static_messages()
{
    TVSCollectConstants *native = nullptr;
    TVSCollectConstants *translated = nullptr;
    // The version here leaves both pointers null, so the editor opens only when a form sets both.
    AssignStaticMessageTranslator(native, translated);
    if (native && translated)
        TranslationEditor::open(native, translated, FTranslationPath);
}

int TVSForm::ShowModal()
{
    // The windows get their flag back however the dialog ends.
    const TopMostWindowsNormalised normalised(this);
    return exec();
}

void TVSForm::keyPressEvent(QKeyEvent *event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                       && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter) {
        auto *button = qobject_cast<QPushButton *>(focusWidget());
        if (button && button->isVisible() && button->isEnabled()) {
            // The focused button is clicked instead of letting QDialog pick its default button.
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TVSForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A form shown while minimized is restored, so it does not stay hidden.
    if (windowState().testFlag(Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
}
