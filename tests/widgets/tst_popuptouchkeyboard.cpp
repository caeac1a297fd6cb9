/*
 * Tests TPopupTouchKeyboard, an on-screen keyboard of TTouchKey buttons that types into the widget
 * that has focus. init builds and shows a form with two line edits and a button, focuses the first
 * edit, then creates the keyboard with the form as its parent and shows it lower down. cleanup
 * deletes only the form. Keys are reached by index through key(), and click() presses them in
 * order as mouse clicks. The tests cover what keys and modifiers type, the layout's geometry, the
 * caption strip and close box, hiding and following on focus changes, colours, and how captions
 * fit.
 */
#include "widgets/PopupTouchKeyboard.h"
#include "widgets/TouchKey.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Key indexes of the QWERTY layout.
constexpr int Digit1 = 1, Backspace = 13, Tab = 14, Q = 15, I = 22, OpenBracket = 25, Caps = 28,
              H = 34, LeftShift = 41, RightShift = 52, Ctrl = 53, Space = 56, AltGr = 57,
              LastKey = 60;
} // namespace

class tst_PopupTouchKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typesIntoFocusedEdit_data();
    void typesIntoFocusedEdit();
    void captionsDecideWhatIsTyped_data();
    void captionsDecideWhatIsTyped();
    void keyWithoutValueTypesNothing();
    void keyClickIsReportedAfterTyping();
    void layoutHasFiveRowsOf61Keys();
    void keyDistanceSpacesTheKeys();
    void showCaptionAddsStripAboveKeys();
    void closeBoxHides();
    void autoHide_data();
    void autoHide();
    void autoFollowFocus_data();
    void autoFollowFocus();
    void keyColours();
    void captionFitsItsKey_data();
    void captionFitsItsKey();

private:
    void click(const QList<int> &keys);

    QWidget *m_form = nullptr;
    QLineEdit *m_edit = nullptr;
    QLineEdit *m_otherEdit = nullptr;
    QPushButton *m_button = nullptr;
    TPopupTouchKeyboard *m_keyboard = nullptr;
};

void tst_PopupTouchKeyboard::init()
{
    m_form = new QWidget;
    auto *layout = new QVBoxLayout(m_form);
    m_edit = new QLineEdit(m_form);
    m_otherEdit = new QLineEdit(m_form);
    m_button = new QPushButton(u"OK"_s, m_form);
    layout->addWidget(m_edit);
    layout->addWidget(m_otherEdit);
    layout->addWidget(m_button);
    m_form->move(20, 20);
    m_form->show();
    // The form must be active before setFocus, so that the edit holds the application's focus,
    // which is where the keyboard's keys type.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_edit->setFocus();
    // The keyboard is shown only after the edit is focused. The tests expect clicks on its keys to
    // leave both focus and typing with m_edit.
    m_keyboard = new TPopupTouchKeyboard(m_form);
    m_keyboard->move(0, 300);
    m_keyboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_keyboard));
}

void tst_PopupTouchKeyboard::cleanup()
{
    delete m_form;
}

void tst_PopupTouchKeyboard::click(const QList<int> &keys)
{
    // Each click goes to the key widget itself, at its centre by default, in the order given.
    for (int index : keys)
        QTest::mouseClick(m_keyboard->key(index), Qt::LeftButton);
}

void tst_PopupTouchKeyboard::typesIntoFocusedEdit_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("typed");

    QTest::newRow("letters") << QList<int>{H, I} << u"hi"_s;
    QTest::newRow("shift-holds-for-one-key") << QList<int>{LeftShift, H, I} << u"Hi"_s;
    QTest::newRow("right-shift") << QList<int>{RightShift, H} << u"H"_s;
    // A second Shift, even the other one, turns the first off rather than adding to it.
    QTest::newRow("shift-twice-is-off") << QList<int>{LeftShift, RightShift, H} << u"h"_s;
    // Shifted, a key that is no letter types its shift caption, here ! on the digit 1 key.
    QTest::newRow("shift-gives-shift-caption") << QList<int>{LeftShift, Digit1} << u"!"_s;
    QTest::newRow("caps-stays") << QList<int>{Caps, H, I} << u"HI"_s;
    // Caps raises letters only; the digit key still types its plain caption.
    QTest::newRow("caps-leaves-digits") << QList<int>{Caps, Digit1} << u"1"_s;
    QTest::newRow("caps-and-shift") << QList<int>{Caps, LeftShift, H, I} << u"hI"_s;
    QTest::newRow("space") << QList<int>{H, Space, I} << u"h i"_s;
    QTest::newRow("backspace") << QList<int>{H, I, Backspace} << u"h"_s;
    // With Ctrl held, Q goes out as a shortcut and adds no text; the h typed before it stays.
    QTest::newRow("ctrl-sends-a-shortcut-not-text") << QList<int>{H, Ctrl, Q} << u"h"_s;
    QTest::newRow("altgr-without-caption") << QList<int>{AltGr, H, I} << u"i"_s;
}

void tst_PopupTouchKeyboard::typesIntoFocusedEdit()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, typed);
    click(keys);
    QCOMPARE(m_edit->text(), typed);
    // The second edit must stay empty, since keys go only to the focused widget.
    QCOMPARE(m_otherEdit->text(), QString());
}

void tst_PopupTouchKeyboard::captionsDecideWhatIsTyped_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("altGrCaption");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("typed");

    QTest::newRow("cyrillic-letter") << Q << u"я"_s << QString() << QList<int>{Q} << u"я"_s;
    QTest::newRow("cyrillic-shifted")
        << Q << u"я"_s << QString() << QList<int>{LeftShift, Q} << u"Я"_s;
    // Caps, like Shift, raises any letter caption by its case, here a Cyrillic one.
    QTest::newRow("cyrillic-caps") << Q << u"я"_s << QString() << QList<int>{Caps, Q} << u"Я"_s;
    // A letter on a punctuation key shifts by its case, not by the key's old shift caption.
    QTest::newRow("letter-on-bracket-key")
        << OpenBracket << u"ш"_s << QString() << QList<int>{LeftShift, OpenBracket} << u"Ш"_s;
    // When a key has an AltGr caption, AltGr followed by the key types that caption.
    QTest::newRow("altgr-caption") << Q << u"q"_s << u"€"_s << QList<int>{AltGr, Q} << u"€"_s;
    // AltGr, like Shift, lasts for one key: the second Q types its plain caption.
    QTest::newRow("altgr-holds-for-one-key")
        << Q << u"q"_s << u"€"_s << QList<int>{AltGr, Q, Q} << u"€q"_s;
}

void tst_PopupTouchKeyboard::captionsDecideWhatIsTyped()
{
    QFETCH(int, key);
    QFETCH(QString, caption);
    QFETCH(QString, altGrCaption);
    QFETCH(QList<int>, keys);
    QFETCH(QString, typed);
    // The captions are set before any click. Rows with an empty altGrCaption pass it on as it is.
    m_keyboard->key(key)->setCaption(caption);
    m_keyboard->key(key)->setAltGrCaption(altGrCaption);
    click(keys);
    QCOMPARE(m_edit->text(), typed);
}

void tst_PopupTouchKeyboard::keyWithoutValueTypesNothing()
{
    // How the forms turn the keys right of the space bar into buttons of their own.
    TTouchKey *key = m_keyboard->key(AltGr);
    key->setCaption(u"BG"_s);
    // Key type skNone and key value 0 make the key type nothing; the shift and AltGr values are
    // set to -1 as well.
    key->setSpecialKey(TSpecialKey::skNone);
    key->setKeyValue(0);
    key->setShiftKeyValue(-1);
    key->setAltGrKeyValue(-1);
    QSignalSpy clicks(m_keyboard, &TPopupTouchKeyboard::keyClicked);
    // After this, AltGr neither types nor modifies anything. LeftShift's one-key hold outlasts the
    // AltGr click and raises the H.
    click({AltGr, LeftShift, AltGr, H});
    QCOMPARE(m_edit->text(), u"H"_s); // and AltGr is no modifier any more
    // keyClicked still fires for every click, including clicks on the key that types nothing, and
    // carries the key's index.
    QCOMPARE(clicks.size(), 4);
    QCOMPARE(clicks.at(0).at(0).toInt(), AltGr);
}

void tst_PopupTouchKeyboard::keyClickIsReportedAfterTyping()
{
    QString textWhenReported;
    // The lambda records the edit's text when keyClicked arrives. Finding h there shows the text
    // is typed before the signal is sent.
    connect(m_keyboard, &TPopupTouchKeyboard::keyClicked, this,
            [&](int) { textWhenReported = m_edit->text(); });
    QSignalSpy clicks(m_keyboard, &TPopupTouchKeyboard::keyClicked);
    click({H});
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), H);
    QCOMPARE(textWhenReported, u"h"_s);
}

void tst_PopupTouchKeyboard::layoutHasFiveRowsOf61Keys()
{
    QSet<int> rows;
    // Keys in one row share a y, so the number of distinct y values is the number of rows.
    for (int i = 0; i < TPopupTouchKeyboard::KeyCount; ++i)
        rows << m_keyboard->key(i)->y();
    QCOMPARE(rows.size(), 5);
    // Row starts: the first key of each row is at the left edge.
    for (int first : {0, Tab, Caps, LeftShift, Ctrl})
        QCOMPARE(m_keyboard->key(first)->x(), m_keyboard->keyDistance());
    // The space bar is followed by four keys in the bottom row.
    const int bottom = m_keyboard->key(Space)->y();
    for (int i = Space + 1; i <= LastKey; ++i)
        QCOMPARE(m_keyboard->key(i)->y(), bottom);
    // The space bar has an empty caption.
    QCOMPARE(m_keyboard->key(Space)->caption(), QString());
}

void tst_PopupTouchKeyboard::keyDistanceSpacesTheKeys()
{
    m_keyboard->setKeyDistance(6);
    const QRect first = m_keyboard->key(0)->geometry();
    const QRect second = m_keyboard->key(1)->geometry();
    QCOMPARE(first.topLeft(), QPoint(6, 6));
    // QRect::right() is left + width - 1, so the gap between the keys is second.left() -
    // first.right() - 1. With a distance of 6 it must be exactly 6.
    QCOMPARE(second.left() - first.right() - 1, 6);
    // Every row ends one distance before the right edge.
    for (int last : {Backspace, 27, 40, RightShift, LastKey}) {
        // These five indexes are the last keys of the five rows.
        const QRect key = m_keyboard->key(last)->geometry();
        // right() + 1 is the key's right edge, which must sit one key distance inside the
        // keyboard's width.
        QCOMPARE(key.right() + 1, m_keyboard->width() - 6);
    }
}

void tst_PopupTouchKeyboard::showCaptionAddsStripAboveKeys()
{
    const int height = m_keyboard->height();
    const QRect key = m_keyboard->key(H)->geometry();
    // The strip grows the keyboard by its own height and moves H, the sample key, down by exactly
    // that much. Turning it off restores both.
    m_keyboard->setShowCaption(true);
    QVERIFY(m_keyboard->height() > height);
    const int strip = m_keyboard->height() - height;
    QCOMPARE(m_keyboard->key(H)->geometry(), key.translated(0, strip));
    m_keyboard->setShowCaption(false);
    QCOMPARE(m_keyboard->height(), height);
    QCOMPARE(m_keyboard->key(H)->geometry(), key);
}

void tst_PopupTouchKeyboard::closeBoxHides()
{
    m_keyboard->setShowCaption(true);
    // With the strip shown, a click 8 pixels in from the top-right corner lands on the close box.
    QTest::mouseClick(m_keyboard, Qt::LeftButton, {}, QPoint(m_keyboard->width() - 8, 8));
    QVERIFY(!m_keyboard->isVisible());
}

void tst_PopupTouchKeyboard::autoHide_data()
{
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<bool>("toButton");
    QTest::addColumn<bool>("visible");

    // With autoHide on, focus moving to the button hides the keyboard, but focus moving to the
    // other edit does not. With it off, the button leaves the keyboard shown.
    QTest::newRow("on-focus-to-button") << true << true << false;
    QTest::newRow("on-focus-to-edit") << true << false << true;
    QTest::newRow("off-focus-to-button") << false << true << true;
}

void tst_PopupTouchKeyboard::autoHide()
{
    QFETCH(bool, autoHide);
    QFETCH(bool, toButton);
    QFETCH(bool, visible);
    m_keyboard->setAutoHide(autoHide);
    // The form is made active again so that setFocus gives next the application's focus.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QWidget *next = toButton ? static_cast<QWidget *>(m_button) : m_otherEdit;
    next->setFocus();
    // Focus changes arrive through events, so this waits for them before visibility is checked.
    QTRY_COMPARE(QApplication::focusWidget(), next);
    QCOMPARE(m_keyboard->isVisible(), visible);
}

void tst_PopupTouchKeyboard::autoFollowFocus_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("wider"); // than the screen, as on a small one at 200%
    QTest::newRow("on") << true << false;
    QTest::newRow("off") << false << false;
    QTest::newRow("on-wider-than-the-screen") << true << true;
}

void tst_PopupTouchKeyboard::autoFollowFocus()
{
    QFETCH(bool, follow);
    QFETCH(bool, wider);
    const QRect screen = m_form->screen()->availableGeometry();
    // In the wider case the keyboard is made 100 pixels wider than the screen's available width.
    m_keyboard->resize(wider ? screen.width() + 100 : m_keyboard->width(), m_keyboard->height());
    m_keyboard->setAutoFollowFocus(follow);
    const QPoint before = m_keyboard->pos();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_otherEdit->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_otherEdit);
    // The expected place is just below the newly focused edit, at its left edge, in global
    // coordinates.
    QPoint below = m_otherEdit->mapToGlobal(QPoint(0, m_otherEdit->height()));
    // One wider than the screen starts at its left edge.
    if (m_keyboard->width() > screen.width())
        below.setX(screen.left());
    // Without following, the keyboard stays where it was before the focus moved.
    QCOMPARE(m_keyboard->pos(), follow ? below : before);
    // And the keys type into the newly focused edit.
    click({H});
    QCOMPARE(m_otherEdit->text(), u"h"_s);
}

void tst_PopupTouchKeyboard::keyColours()
{
    TTouchKey *key = m_keyboard->key(LastKey);
    key->setColor(0x0000FF);     // red
    key->setColorDown(0x00FF00); // green
    // Sampled 3 pixels below the top edge at mid-width. grab() renders the key as it is drawn now,
    // so setDown changes what it returns.
    const QPoint inside(key->width() / 2, 3);
    QCOMPARE(key->grab().toImage().pixelColor(inside), QColor(Qt::red));
    key->setDown(true);
    QCOMPARE(key->grab().toImage().pixelColor(inside), QColor(Qt::green));
    key->setDown(false);
    // A held modifier shows in its pressed colour.
    TTouchKey *shift = m_keyboard->key(LeftShift);
    shift->setColorDown(0x00FF00);
    // One click holds the modifier, so the key draws in its down colour.
    click({LeftShift});
    QCOMPARE(shift->grab().toImage().pixelColor(inside), QColor(Qt::green));
    // The other Shift key shows as checked too, since both share one shift state.
    QVERIFY(m_keyboard->key(RightShift)->isChecked());
}

void tst_PopupTouchKeyboard::captionFitsItsKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size"); // the keyboard's; empty: its own

    // The layouts' captions.
    QTest::newRow("backspace") << Backspace << u"Backspace"_s << QSize();
    QTest::newRow("enter") << 40 << u"Enter"_s << QSize();
    QTest::newRow("shift") << RightShift << u"Shift"_s << QSize();
    QTest::newRow("layout-key") << 58 << u"БДС"_s << QSize();
    QTest::newRow("letter") << Q << u"я"_s << QSize();
    QTest::newRow("backspace-on-a-small-keyboard")
        << Backspace << u"Backspace"_s << QSize(420, 160);
}

// A caption longer than its key is drawn smaller, never cut at the key's edges.
void tst_PopupTouchKeyboard::captionFitsItsKey()
{
    QFETCH(int, key);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    // An invalid QSize, the default, keeps the keyboard's own size; only the small-keyboard row
    // resizes it.
    if (size.isValid())
        m_keyboard->resize(size);
    TTouchKey *touched = m_keyboard->key(key);
    // The caption's ink: what is far darker than the same key without a caption, whose face
    // and border a style may draw dark at places (under Wine, a line inside its right edge).
    touched->setCaption(QString());
    // Two grabs, one without a caption and one with it, are compared pixel by pixel, so only what
    // drawing the caption added counts as ink.
    const QImage blank = touched->grab().toImage();
    touched->setCaption(caption);
    const QImage face = touched->grab().toImage();
    // ratio is the device pixel ratio. At 2, at least 2 image pixels, one logical pixel, must stay
    // clear at each side.
    const qreal ratio = face.devicePixelRatio();
    int left = face.width();
    int right = -1;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            // A pixel is ink when its lightness is under 80 and more than 40 below the blank
            // grab's. left and right collect the outermost ink columns.
            if (face.pixelColor(x, y).lightness() < 80
                && blank.pixelColor(x, y).lightness() - face.pixelColor(x, y).lightness() > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    const QString place = u"ink %1-%2 of %3"_s.arg(left).arg(right).arg(face.width());
    QVERIFY2(right >= 0, "no caption drawn");
    // Clear of the edges, where a cut caption ends; the fit leaves a few pixels more, which a
    // font that draws wider than it measures (Wine's) may take.
    QVERIFY2(left >= ratio && right < face.width() - ratio, qPrintable(place));

    // When VELMAR_SCREENSHOTS names a folder, the whole keyboard is saved there for each Backspace
    // row, in a file named after the row's tag.
    const QString screenshots = qEnvironmentVariable("VELMAR_SCREENSHOTS");
    if (!screenshots.isEmpty() && key == Backspace)
        m_keyboard->grab().save(
            QDir(screenshots)
                .filePath(u"keyboard-%1.png"_s.arg(QLatin1String(QTest::currentDataTag()))));
}

QTEST_MAIN(tst_PopupTouchKeyboard)
#include "tst_popuptouchkeyboard.moc"
