#include "InstallTestSupport.h"
#include "installer/setup/InstallConfiguration.h"
#include "installer/shared/firebird_metadata.h"
#include "platform/ProfileIni.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(TLanguage)

using namespace InstallTestSupport;

class tst_FirebirdMetadata : public QObject
{
    Q_OBJECT

private slots:
    void nodesAndShortcutsPairOff();
    void shortcutSetHoldsSixteenBits();
    void writtenKeysAreTheSuites_data();
    void writtenKeysAreTheSuites();
    void onlyWrittenNamesAreTaken_data();
    void onlyWrittenNamesAreTaken();
    void languageFolders_data();
    void languageFolders();
    void unknownLanguageCodesAreRefused_data();
    void unknownLanguageCodesAreRefused();
    void languageBoxItems_data();
    void languageBoxItems();
};

void tst_FirebirdMetadata::nodesAndShortcutsPairOff()
{
    // Every shortcut the configuration names has exactly one node in the tree and every node
    // exactly one shortcut: the window offers each once, and the unattended installer's help
    // gives each its node's caption. The root stands for all of them and is none itself.
    QSet<int> offered;
    for (TActiveShortCut shortcut : installation_shortcuts())
        offered << int(shortcut);
    QSet<int> reached;
    for (int id = -2; id <= 20; ++id) {
        const std::optional<TActiveShortCut> shortcut = shortcut_of_node(id);
        if (!shortcut)
            continue;
        QVERIFY2(!reached.contains(*shortcut), qPrintable(u"node %1"_qs.arg(id)));
        reached << int(*shortcut);
        QCOMPARE(node_of_shortcut(*shortcut), std::optional<int>(id));
    }
    QCOMPARE(reached, offered);
    QVERIFY(!shortcut_of_node(0));

    // The tree the window builds holds each of those nodes once.
    QSet<int> built;
    for (const TShortcutNode &node : shortcut_tree_nodes()) {
        QVERIFY2(shortcut_of_node(node.id), qPrintable(u"node %1"_qs.arg(node.id)));
        built << node.id;
    }
    QCOMPARE(built.size(), offered.size());
}

void tst_FirebirdMetadata::shortcutSetHoldsSixteenBits()
{
    // Bit n stands for value n: the sets handed between the window, the worker and the
    // unattended installer are 16-bit numbers, and the keys below are written by bit.
    TActiveShortCuts set{ascProdajbi, ascDelivery};
    QCOMPARE(set.bits(), quint16(0x4002));
    QVERIFY(set.contains(ascDelivery));
    QVERIFY(!set.contains(ascHotel));
    QCOMPARE(TActiveShortCuts::fromBits(0x4002), set);
    // The two shortcuts the installer does not offer have no node.
    QVERIFY(!node_of_shortcut(ascProverkaNaDocumenti));
    QVERIFY(!node_of_shortcut(ascDelivery));
}

void tst_FirebirdMetadata::writtenKeysAreTheSuites_data()
{
    QTest::addColumn<int>("bit");
    const QStringList keys = installationKeys();
    for (int bit = 0; bit < keys.size(); ++bit)
        QTest::newRow(qPrintable(keys[bit])) << bit;
}

void tst_FirebirdMetadata::writtenKeysAreTheSuites()
{
    QFETCH(int, bit);

    // The configuration as an installation writes it with only this shortcut chosen.
    const QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path()) + QDir::separator();
    const TActiveShortCut shortcut = TActiveShortCut(bit);
    write_configuration(dir.filePath(u"velmarsoft.conf"_qs), folder, 2, u"login"_qs, {shortcut});

    // Under the suite's key of that bit, and no other, "1"; every other key "0".
    const ProfileIni start(dir.filePath(u"VelmarStart.ini"_qs));
    const QStringList keys = installationKeys();
    for (int key = 0; key < keys.size(); ++key) {
        QCOMPARE(start.find(u"installation"_qs, keys[key]),
                 std::optional<QString>(key == bit ? u"1"_qs : u"0"_qs));
    }
    // The two the installer does not offer are not written: the suite keeps its own choice.
    QVERIFY(!start.containsKey(u"installation"_qs, u"ascProverkaNaDocumenti"_qs));
    QVERIFY(!start.containsKey(u"installation"_qs, u"ascDelivery"_qs));
    // The unattended installer's --shortcuts takes the name the file carries.
    QCOMPARE(shortcut_from_name(keys[bit]), std::optional(shortcut));
}

void tst_FirebirdMetadata::onlyWrittenNamesAreTaken_data()
{
    QTest::addColumn<QString>("name");
    // Not written to "installation", so no key names them.
    QTest::newRow("not-offered") << u"ascDelivery"_qs;
    QTest::newRow("other-case") << u"ascprogramavelmar"_qs;
    QTest::newRow("blank-around") << u" ascHotel"_qs;
    QTest::newRow("empty") << QString();
}

void tst_FirebirdMetadata::onlyWrittenNamesAreTaken()
{
    QFETCH(QString, name);
    QVERIFY(!shortcut_from_name(name));
}

void tst_FirebirdMetadata::languageFolders_data()
{
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<QString>("code");
    // The folders of the suite's downloaded tree, "Options/Languages/<code>", and the values of
    // the unattended installer's --language: both are fixed outside the installer.
    QTest::newRow("bulgarian") << lBulgara << u"bg"_qs;
    QTest::newRow("english") << lEnglish << u"en"_qs;
    QTest::newRow("russian") << lRussian << u"ru"_qs;
}

void tst_FirebirdMetadata::languageFolders()
{
    QFETCH(TLanguage, language);
    QFETCH(QString, code);

    QCOMPARE(language_code(language), code);
    QCOMPARE(language_from_code(code), std::optional(language));

    // An installation selects the suite's language from that folder and from no other.
    const QTemporaryDir dir;
    for (const char *each : {"bg", "en", "ru"}) {
        QVERIFY(writeFile(
            dir.filePath(u"Options/Languages/%1/information.ini"_qs.arg(QLatin1String(each))),
            QByteArray("[settings]\nlanguage=") + each + '\n'));
    }
    select_language(QDir::toNativeSeparators(dir.path()) + QDir::separator(), language,
                    u"cannot create"_qs);
    QCOMPARE(readFile(dir.filePath(u"Language/information.ini"_qs)),
             "[settings]\nlanguage=" + code.toLatin1() + '\n');
}

void tst_FirebirdMetadata::unknownLanguageCodesAreRefused_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << QString();
    QTest::newRow("capitals") << u"BG"_qs;
    QTest::newRow("blank-around") << u"en "_qs;
    QTest::newRow("region") << u"ru-RU"_qs;
    QTest::newRow("not-offered") << u"de"_qs;
    QTest::newRow("name") << u"english"_qs;
}

void tst_FirebirdMetadata::unknownLanguageCodesAreRefused()
{
    QFETCH(QString, code);
    QCOMPARE(language_from_code(code), std::nullopt);
}

void tst_FirebirdMetadata::languageBoxItems_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<TLanguage>("language");
    QTest::newRow("bulgarian") << 0 << lBulgara;
    QTest::newRow("english") << 1 << lEnglish;
    QTest::newRow("russian") << 2 << lRussian;
    // The box's three empty items, and no choice at all, are Bulgarian.
    QTest::newRow("first-empty-item") << 3 << lBulgara;
    QTest::newRow("last-empty-item") << 5 << lBulgara;
    QTest::newRow("no-selection") << -1 << lBulgara;
}

void tst_FirebirdMetadata::languageBoxItems()
{
    QFETCH(int, index);
    QFETCH(TLanguage, language);
    QCOMPARE(language_from_index(index), language);
}

QTEST_GUILESS_MAIN(tst_FirebirdMetadata)
#include "tst_firebird_metadata.moc"
