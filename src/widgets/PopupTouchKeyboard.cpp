#include "PopupTouchKeyboard.h"

#include "TouchKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct KeyDef
{
    QString caption;
    QString shiftCaption;
    int keyValue;
    TSpecialKey special;
    int quarters; // width in quarters of an ordinary key; every row is 60 quarters wide
};

KeyDef special(QString caption, TSpecialKey kind, int keyValue, int quarters)
{
    return {std::move(caption), QString(), keyValue, kind, quarters};
}

// Ordinary keys, one per character of `plain`, with the character of `shifted` at the same
// place and the key code of `values` at the same place.
void addSymbols(std::vector<KeyDef> &keys, QStringView plain, QStringView shifted,
                std::initializer_list<int> values)
{
    Q_ASSERT(plain.size() == shifted.size() && plain.size() == qsizetype(values.size()));
    auto value = values.begin();
    for (qsizetype i = 0; i < plain.size(); ++i, ++value)
        keys.push_back({plain[i], shifted[i], *value, TSpecialKey::skNone, 4});
}

void addLetters(std::vector<KeyDef> &keys, QStringView letters)
{
    for (const QChar c : letters)
        keys.push_back({c, QString(), Qt::Key_A + (c.unicode() - u'a'), TSpecialKey::skNone, 4});
}

// The keys in index order, row by row.
std::vector<KeyDef> qwerty()
{
    using enum TSpecialKey;
    std::vector<KeyDef> keys;
    addSymbols(keys, u"`1234567890-=", u"~!@#$%^&*()_+",
               {Qt::Key_QuoteLeft, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6,
                Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0, Qt::Key_Minus, Qt::Key_Equal});
    keys.push_back(special(u"Back"_s, skBackSpace, Qt::Key_Backspace, 8));

    keys.push_back(special(u"Tab"_s, skTab, Qt::Key_Tab, 6));
    addLetters(keys, u"qwertyuiop");
    addSymbols(keys, u"[]", u"{}", {Qt::Key_BracketLeft, Qt::Key_BracketRight});
    keys.push_back({u"\\"_s, u"|"_s, Qt::Key_Backslash, skNone, 6});

    keys.push_back(special(u"Caps"_s, skCaps, Qt::Key_CapsLock, 7));
    addLetters(keys, u"asdfghjkl");
    addSymbols(keys, u";'", u":\"", {Qt::Key_Semicolon, Qt::Key_Apostrophe});
    keys.push_back(special(u"Enter"_s, skReturn, Qt::Key_Return, 9));

    keys.push_back(special(u"Shift"_s, skShift, Qt::Key_Shift, 9));
    addLetters(keys, u"zxcvbnm");
    addSymbols(keys, u",./", u"<>?", {Qt::Key_Comma, Qt::Key_Period, Qt::Key_Slash});
    keys.push_back(special(u"Shift"_s, skShift, Qt::Key_Shift, 11));

    keys.push_back(special(u"Ctrl"_s, skCtrl, Qt::Key_Control, 5));
    keys.push_back(special(u"Win"_s, skWin, Qt::Key_Meta, 5));
    keys.push_back(special(u"Alt"_s, skAlt, Qt::Key_Alt, 5));
    keys.push_back(special(QString(), skSpaceBar, Qt::Key_Space, 25));
    keys.push_back(special(u"AltGr"_s, skAltGr, Qt::Key_AltGr, 5));
    keys.push_back(special(u"Win"_s, skWin, Qt::Key_Meta, 5));
    keys.push_back(special(u"Menu"_s, skApp, Qt::Key_Menu, 5));
    keys.push_back(special(u"Ctrl"_s, skCtrl, Qt::Key_Control, 5));
    Q_ASSERT(keys.size() == TPopupTouchKeyboard::KeyCount);
    return keys;
}

constexpr std::array<int, 6> RowStarts{0, 14, 28, 41, 53, TPopupTouchKeyboard::KeyCount};
constexpr int RowQuarters = 60;
constexpr int DefaultQuarterWidth = 11; // ordinary keys of 44 by 44 pixels
constexpr int DefaultRowHeight = 44;
constexpr int CaptionStrip = 22;

// The text a key that sends a key of its own goes with.
QString specialText(TSpecialKey kind)
{
    switch (kind) {
    case TSpecialKey::skTab:
        return u"\t"_s;
    case TSpecialKey::skReturn:
        return u"\r"_s;
    case TSpecialKey::skSpaceBar:
        return u" "_s;
    default:
        return QString();
    }
}

} // namespace

TPopupTouchKeyboard::TPopupTouchKeyboard(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont keyFont = font();
    keyFont.setPointSize(12);
    setFont(keyFont);
    m_smallFont = font();
    m_smallFont.setPointSize(8);
    createKeys();
    resize(sizeHint());
    connect(qApp, &QApplication::focusChanged, this, &TPopupTouchKeyboard::focusChanged);
}

void TPopupTouchKeyboard::createKeys()
{
    const auto defs = qwerty();
    for (int i = 0; i < KeyCount; ++i) {
        auto *k = new TTouchKey(this);
        k->setCaption(defs[i].caption);
        k->setShiftCaption(defs[i].shiftCaption);
        k->setKeyValue(defs[i].keyValue);
        k->setSpecialKey(defs[i].special);
        k->setSmallFont(m_smallFont);
        connect(k, &QAbstractButton::clicked, this, [this, i] { clickKey(i); });
        m_keys[i] = k;
        m_quarters[i] = defs[i].quarters;
    }
}

TTouchKey *TPopupTouchKeyboard::key(int index) const
{
    Q_ASSERT(index >= 0 && index < KeyCount);
    return m_keys[index];
}

void TPopupTouchKeyboard::setKeyDistance(int pixels)
{
    m_keyDistance = pixels;
    layoutKeys();
}

void TPopupTouchKeyboard::setShowCaption(bool show)
{
    if (show == m_showCaption)
        return;
    m_showCaption = show;
    // The keys keep their size; the window grows or shrinks by the strip.
    resize(width(), height() + (show ? CaptionStrip : -CaptionStrip));
    layoutKeys();
    update();
}

void TPopupTouchKeyboard::setSmallFont(const QFont &font)
{
    m_smallFont = font;
    for (TTouchKey *k : m_keys)
        k->setSmallFont(font);
}

int TPopupTouchKeyboard::captionHeight() const
{
    return m_showCaption ? CaptionStrip : 0;
}

QSize TPopupTouchKeyboard::sizeHint() const
{
    return QSize(RowQuarters * DefaultQuarterWidth + m_keyDistance,
                 5 * DefaultRowHeight + m_keyDistance + captionHeight());
}

void TPopupTouchKeyboard::showEvent(QShowEvent *)
{
    // The widget that has the focus now gets the text, also when the keyboard takes the
    // activation from its window as it shows.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        m_lastFocus = focus;
}

void TPopupTouchKeyboard::resizeEvent(QResizeEvent *)
{
    layoutKeys();
}

void TPopupTouchKeyboard::layoutKeys()
{
    // Each key owns the cell from its left edge to the next key's, less the distance; so the
    // rows end flush whatever the window's size.
    const int d = m_keyDistance;
    const int top = captionHeight();
    const qreal quarter = qreal(width() - d) / RowQuarters;
    const qreal row = qreal(height() - top - d) / 5;
    for (int r = 0; r < 5; ++r) {
        const int y0 = top + d + qRound(r * row);
        const int y1 = top + qRound((r + 1) * row);
        int q = 0;
        for (int i = RowStarts[r]; i < RowStarts[r + 1]; ++i) {
            const int w = m_quarters[i];
            const int x0 = d + qRound(q * quarter);
            const int x1 = qRound((q + w) * quarter);
            m_keys[i]->setGeometry(x0, y0, x1 - x0, y1 - y0);
            q += w;
        }
    }
}

void TPopupTouchKeyboard::clickKey(int index)
{
    TTouchKey &k = *m_keys[index];
    QPointer<TPopupTouchKeyboard> alive(this);
    if (k.isModifier()) {
        // The key has toggled itself; its twin (the other Shift or Ctrl) follows it.
        setModifierDown(k.specialKey(), k.isChecked());
    } else {
        const bool typed = typeKey(k);
        if (!alive) // the typed key closed the form that owns the keyboard
            return;
        // Shift, Ctrl, Alt and AltGr hold for one typed key; Caps stays until clicked again.
        if (typed) {
            for (TSpecialKey kind : {TSpecialKey::skShift, TSpecialKey::skCtrl, TSpecialKey::skAlt,
                                     TSpecialKey::skAltGr})
                setModifierDown(kind, false);
        }
    }
    updateKeyFaces();
    emit keyClicked(index);
}

bool TPopupTouchKeyboard::typeKey(const TTouchKey &key)
{
    QWidget *target = typingTarget();
    if (!target)
        return false;
    const bool typesCaption = key.specialKey() == TSpecialKey::skNone;
    const int value = typesCaption ? key.typedKeyValue() : key.keyValue();
    if (value == 0)
        return false;
    const QString text = typesCaption ? key.typedText() : specialText(key.specialKey());

    Qt::KeyboardModifiers modifiers;
    if (isModifierDown(TSpecialKey::skShift))
        modifiers |= Qt::ShiftModifier;
    if (isModifierDown(TSpecialKey::skCtrl))
        modifiers |= Qt::ControlModifier;
    if (isModifierDown(TSpecialKey::skAlt))
        modifiers |= Qt::AltModifier;

    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, value, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, value, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }
    return true;
}

void TPopupTouchKeyboard::setModifierDown(TSpecialKey kind, bool down)
{
    for (TTouchKey *k : m_keys) {
        if (k->specialKey() == kind)
            k->setChecked(down);
    }
}

bool TPopupTouchKeyboard::isModifierDown(TSpecialKey kind) const
{
    return std::any_of(m_keys.begin(), m_keys.end(), [kind](const TTouchKey *k) {
        return k->specialKey() == kind && k->isChecked();
    });
}

TKeyboardState TPopupTouchKeyboard::state() const
{
    return {isModifierDown(TSpecialKey::skShift), isModifierDown(TSpecialKey::skCaps),
            isModifierDown(TSpecialKey::skAltGr)};
}

void TPopupTouchKeyboard::updateKeyFaces()
{
    const TKeyboardState now = state();
    for (TTouchKey *k : m_keys)
        k->setKeyboardState(now);
}

QWidget *TPopupTouchKeyboard::typingTarget() const
{
    // Some window systems make the keyboard the active window when it shows, which leaves the
    // application without a focus widget; the text then goes where the focus was last.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        return focus;
    return m_lastFocus;
}

void TPopupTouchKeyboard::focusChanged(QWidget *, QWidget *now)
{
    if (!now || now->window() == this)
        return;
    m_lastFocus = now;
    if (!isVisible())
        return;
    const bool takesText = now->testAttribute(Qt::WA_InputMethodEnabled);
    if (m_autoHide && !takesText)
        hide();
    else if (m_autoFollowFocus && takesText)
        followWidget(*now);
}

void TPopupTouchKeyboard::followWidget(const QWidget &widget)
{
    // Below the widget; above it when the screen ends first.
    const QRect screen = widget.screen()->availableGeometry();
    QPoint pos = widget.mapToGlobal(QPoint(0, widget.height()));
    if (pos.y() + height() > screen.bottom() + 1)
        pos.setY(widget.mapToGlobal(QPoint(0, 0)).y() - height());
    // A keyboard wider than the screen (a small one at 200%) starts at its left edge.
    pos.setX(std::max(screen.left(), std::min(pos.x(), screen.right() + 1 - width())));
    move(pos);
}

QRect TPopupTouchKeyboard::closeBox() const
{
    return QRect(width() - CaptionStrip, 0, CaptionStrip, CaptionStrip);
}

void TPopupTouchKeyboard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x50, 0x50, 0x50));
    if (!m_showCaption)
        return;
    const QRect strip(0, 0, width(), CaptionStrip);
    painter.fillRect(strip, QColor(0x30, 0x30, 0x30));
    painter.setPen(Qt::white);
    painter.setFont(m_smallFont);
    painter.drawText(strip.adjusted(6, 0, -CaptionStrip, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     windowTitle());
    const QRect cross = closeBox().adjusted(7, 7, -7, -7);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void TPopupTouchKeyboard::mousePressEvent(QMouseEvent *event)
{
    if (!m_showCaption || event->position().y() >= CaptionStrip)
        return;
    if (closeBox().contains(event->position().toPoint())) {
        hide();
        return;
    }
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void TPopupTouchKeyboard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void TPopupTouchKeyboard::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}
