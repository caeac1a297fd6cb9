/*
 * Tests the VclKinds helpers that sort plain Qt widgets into kinds, and checks that the project's
 * widgets leave their inner parts unnamed. Each test builds its own widgets, with no init or
 * cleanup.
 */
#include "widgets/AdvGlassButton.h"
#include "widgets/AdvGlowButton.h"
#include "widgets/FileDialogs.h"
#include "widgets/ListView.h"
#include "widgets/PopupTouchKeyboard.h"
#include "widgets/RadioGroup.h"
#include "widgets/VclKinds.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_VclKinds : public QObject
{
    Q_OBJECT

private slots:
    void buttonedEdit_data();
    void buttonedEdit();
    void tabSheet();
    void innerWidgetsHaveNoNames();
};

void tst_VclKinds::buttonedEdit_data()
{
    QTest::addColumn<bool>("clearButton");
    QTest::addColumn<bool>("action");
    QTest::addColumn<bool>("buttoned");

    QTest::newRow("plain") << false << false << false;
    // A clear button alone does not make an edit buttoned.
    QTest::newRow("clear-button-only") << true << false << false;
    QTest::newRow("with-action") << false << true << true;
}

void tst_VclKinds::buttonedEdit()
{
    QFETCH(bool, clearButton);
    QFETCH(bool, action);
    QFETCH(bool, buttoned);
    QLineEdit edit;
    edit.setClearButtonEnabled(clearButton);
    // A trailing action, even one with a null icon, is what makes the edit count as buttoned.
    if (action)
        edit.addAction(QIcon(), QLineEdit::TrailingPosition);
    QCOMPARE(VclKinds::isButtonedEdit(edit), buttoned);
}

void tst_VclKinds::tabSheet()
{
    QTabWidget tabs;
    auto *page = new QWidget;
    tabs.addTab(page, u"Настройки"_s);
    auto *inner = new QWidget(page);
    QStackedWidget stack;
    auto *stackPage = new QWidget;
    stack.addWidget(stackPage);

    QCOMPARE(VclKinds::tabSheetOwner(*page), &tabs);
    // Only a page added directly to a QTabWidget has an owner. A child of that page, or a page of
    // a bare QStackedWidget, gets nullptr.
    QCOMPARE(VclKinds::tabSheetOwner(*inner), nullptr);
    QCOMPARE(VclKinds::tabSheetOwner(*stackPage), nullptr);
}

void tst_VclKinds::innerWidgetsHaveNoNames()
{
    // A form walks its named descendants as its components; the stand-ins' own parts must not
    // show up among them.
    QWidget form;
    new TAdvGlowButton(&form);
    new TAdvGlassButton(&form);
    new TOpenDialog(&form);
    new TSaveDialog(&form);
    auto *list = new TListView(&form);
    list->addGroup(1, u"g"_s);
    list->addItem(u"i"_s, 1);
    auto *group = new TRadioGroup(&form);
    group->setItems({u"a"_s, u"b"_s});
    new TPopupTouchKeyboard(&form);
    const QList<QObject *> all = form.findChildren<QObject *>();
    // More than 70 objects shows that the widgets built their inner parts. Each object must be
    // unnamed or carry the qt_ prefix.
    QVERIFY(all.size() > 70);
    for (const QObject *object : all)
        QVERIFY2(object->objectName().isEmpty() || object->objectName().startsWith(u"qt_"_s),
                 qPrintable(object->objectName()));
}

QTEST_MAIN(tst_VclKinds)
#include "tst_vclkinds.moc"
