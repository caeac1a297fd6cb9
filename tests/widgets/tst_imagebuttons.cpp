/*
 * Qt Test suite that runs the same checks on TAdvGlowButton and TAdvGlassButton. Each test takes a
 * kind from kinds_data, which every *_data slot reuses. makeButton builds a 100x41 button of that
 * kind, and the test either grabs it to an image and inspects pixels, or shows it and drives it
 * with the mouse or keys. The checks cover icon placement left of the caption, drawing the
 * caption, a changed look when pressed, reporting clicks, and Return or keypad Enter clicking the
 * focused button even with another default button in the dialog.
 */
#include "widgets/AdvGlassButton.h"
#include "widgets/AdvGlowButton.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<QPushButton> makeButton(const QString &kind)
{
    std::unique_ptr<QPushButton> button;
    // Any kind other than "glow" gives a glass button.
    if (kind == u"glow")
        button = std::make_unique<TAdvGlowButton>();
    else
        button = std::make_unique<TAdvGlassButton>();
    button->resize(100, 41);
    return button;
}

QPixmap solid(const QColor &color)
{
    QPixmap picture(16, 16);
    picture.fill(color);
    return picture;
}

int countPixels(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == color;
    }
    return count;
}
} // namespace

class tst_ImageButtons : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void showsPictureLeftOfCaption_data() { kinds_data(); }
    void showsPictureLeftOfCaption();
    void showsCaption_data() { kinds_data(); }
    void showsCaption();
    void pressedLooksDifferent_data() { kinds_data(); }
    void pressedLooksDifferent();
    void clickIsReported_data() { kinds_data(); }
    void clickIsReported();
    void enterPressesFocusedButton_data() { kinds_data(); }
    void enterPressesFocusedButton();
};

void tst_ImageButtons::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("glow") << u"glow"_s;
    QTest::newRow("glass") << u"glass"_s;
}

void tst_ImageButtons::showsPictureLeftOfCaption()
{
    QFETCH(QString, kind);
    auto button = makeButton(kind);
    button->setText(u"Изход"_s);
    button->setIcon(solid(QColor(0, 200, 0)));
    const QImage image = button->grab().toImage();
    const QRect left(0, 0, 30, 41);
    const QRect rest(30, 0, 70, 41);
    // All 256 pixels of the 16x16 picture lie in the leftmost 30 pixels, and none lie beyond, so
    // it is drawn once, at full size, left of the caption.
    QCOMPARE(countPixels(image, left, QColor(0, 200, 0)), 16 * 16);
    QCOMPARE(countPixels(image, rest, QColor(0, 200, 0)), 0);
}

void tst_ImageButtons::showsCaption()
{
    QFETCH(QString, kind);
    auto button = makeButton(kind);
    const QImage blank = button->grab().toImage();
    button->setText(u"Изход"_s);
    const QImage captioned = button->grab().toImage();
    // The caption is drawn in the middle of the face, nowhere near the edges.
    const QRect middle(20, 10, 60, 21);
    QVERIFY(blank.copy(middle) != captioned.copy(middle));
    // The top 5 rows are unchanged, so adding the caption does not repaint the edges.
    QCOMPARE(blank.copy(0, 0, 100, 5), captioned.copy(0, 0, 100, 5));
}

void tst_ImageButtons::pressedLooksDifferent()
{
    QFETCH(QString, kind);
    auto button = makeButton(kind);
    button->setText(u"Запиши"_s);
    const QImage up = button->grab().toImage();
    button->setDown(true);
    // Only the down state differs between the two grabs.
    QVERIFY(button->grab().toImage() != up);
}

void tst_ImageButtons::clickIsReported()
{
    QFETCH(QString, kind);
    auto button = makeButton(kind);
    button->show();
    QVERIFY(QTest::qWaitForWindowExposed(button.get()));
    QSignalSpy clicks(button.get(), &QPushButton::clicked);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
}

void tst_ImageButtons::enterPressesFocusedButton()
{
    QFETCH(QString, kind);
    // In a dialog, as the forms place them: no auto-default button, and another one the default.
    QDialog dialog;
    // The button is declared after `dialog`, so it is destroyed first and leaves the dialog before
    // the dialog could delete it a second time.
    auto button = makeButton(kind);
    button->setParent(&dialog);
    button->setAutoDefault(false);
    auto *other = new QPushButton(u"Откажи"_s, &dialog);
    other->move(0, 50);
    other->setDefault(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy clicks(button.get(), &QPushButton::clicked);
    QSignalSpy otherClicks(other, &QPushButton::clicked);
    button->setFocus();
    QTest::keyClick(button.get(), Qt::Key_Return);
    // Keypad Enter carries KeypadModifier, as a real keypad press does.
    QTest::keyClick(button.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.size(), 2);
    // Both keys click the focused button; the dialog's default button receives neither.
    QCOMPARE(otherClicks.size(), 0);
}

QTEST_MAIN(tst_ImageButtons)
#include "tst_imagebuttons.moc"
