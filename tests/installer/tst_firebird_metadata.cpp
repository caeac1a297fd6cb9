/*
 * Checks the shortcut metadata the installer uses. Each tree node with a shortcut maps to one bit
 * and back, a set of shortcuts packs into a 16-bit mask, and the tree lists its nodes in a fixed
 * order. Each installation shortcut's key name converts both ways, and a language index maps to a
 * code and back.
 */
#include "installer/firebird_metadata.h"

#include <QTest>

class tst_FirebirdMetadata : public QObject
{
    Q_OBJECT

private slots:
    void nodesAndBits_data();
    void nodesAndBits();
    void shortcutSetHoldsSixteenBits();
    void treeDefaults();
    void installationKeyNames();
    void languages_data();
    void languages();
};

void tst_FirebirdMetadata::nodesAndBits_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("bit"); // -1: none

    QTest::newRow("root") << 0 << -1;
    QTest::newRow("programa-velmar") << 1 << 0;
    QTest::newRow("prodajbi") << 2 << 1;
    QTest::newRow("etiketi") << 3 << 3;
    QTest::newRow("direktna-vryzka") << 5 << 5;
    QTest::newRow("transferen-server") << 11 << 11;
    // Node 12 maps to bit 2 and node 13 to bit 12, so node ids and bits do not run in step.
    QTest::newRow("hotel") << 12 << 2;
    QTest::newRow("otchitane-na-oborot") << 13 << 12;
    QTest::newRow("outside") << 14 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void tst_FirebirdMetadata::nodesAndBits()
{
    QFETCH(int, node);
    QFETCH(int, bit);
    const std::optional<TActiveShortCut> shortcut = shortcut_of_node(node);
    // The root, the id past the last node and a negative id all give an empty optional rather than
    // a bit.
    QCOMPARE(shortcut.has_value(), bit >= 0);
    if (shortcut) {
        QCOMPARE(int(*shortcut), bit);
        // node_of_shortcut has to undo shortcut_of_node for every node that has a shortcut.
        QCOMPARE(node_of_shortcut(*shortcut), node);
    }
}

void tst_FirebirdMetadata::shortcutSetHoldsSixteenBits()
{
    TActiveShortCuts set{ascProdajbi, ascDelivery};
    // 0x4002 has exactly two bits set, one for each shortcut inserted, so bits() returns the whole
    // set as one 16-bit mask.
    QCOMPARE(set.bits(), quint16(0x4002));
    QVERIFY(set.contains(ascDelivery));
    QVERIFY(!set.contains(ascHotel));
    // The two shortcuts the installer does not offer have no node.
    QVERIFY(!node_of_shortcut(ascProverkaNaDocumenti));
    QVERIFY(!node_of_shortcut(ascDelivery));
}

void tst_FirebirdMetadata::treeDefaults()
{
    // 0x0023 is bits 0, 1 and 5, which the table above gives to nodes 1, 2 and 5.
    QCOMPARE(default_active_shortcuts().bits(), quint16(0x0023));
    QList<int> ids;
    for (const TShortcutNode &node : shortcut_tree_nodes())
        ids << node.id;
    // Node 12 (bit 2) sits between node 2 (bit 1) and node 3 (bit 3), and node 13 (bit 12) comes
    // last, so the order follows the bits the table gives.
    QCOMPARE(ids, (QList<int>{1, 2, 12, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}));
}

void tst_FirebirdMetadata::installationKeyNames()
{
    QList<int> bits;
    for (TActiveShortCut shortcut : installation_shortcuts()) {
        bits << int(shortcut);
        QCOMPARE(shortcut_from_name(shortcut_name(shortcut)), shortcut);
    }
    QCOMPARE(bits, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    QCOMPARE(shortcut_name(ascPotvyrjdavane_na_priemaneto), u"ascPotvyrjdavane_na_priemaneto"_qs);
    // Not written to "installation", so no key names them; names match exactly.
    QVERIFY(!shortcut_from_name(u"ascDelivery"));
    QVERIFY(!shortcut_from_name(u"ascprogramavelmar"));
}

void tst_FirebirdMetadata::languages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    QTest::newRow("bulgarian") << 0 << u"bg"_qs;
    QTest::newRow("english") << 1 << u"en"_qs;
    QTest::newRow("russian") << 2 << u"ru"_qs;
    QTest::newRow("empty-item") << 3 << u"bg"_qs;
    QTest::newRow("last-empty-item") << 5 << u"bg"_qs;
    QTest::newRow("no-selection") << -1 << u"bg"_qs;
}

void tst_FirebirdMetadata::languages()
{
    QFETCH(int, index);
    QFETCH(QString, code);
    const TLanguage language = language_from_index(index);
    QCOMPARE(language_code(language), code);
    // Index 3, 5 and -1 give the same language as index 0, since each must equal
    // language_from_code("bg").
    QCOMPARE(language_from_code(code), language);
}

QTEST_GUILESS_MAIN(tst_FirebirdMetadata)
#include "tst_firebird_metadata.moc"
