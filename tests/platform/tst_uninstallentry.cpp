/*
 * Checks the uninstall entry kept for an installation folder: how its registry key name is derived
 * from the folder, and that write, read and remove round-trip through the Uninstall key. Every
 * folder a test uses comes from installFolder(), which records it so that cleanup() deletes its
 * key even when the test stops part way. Off Windows the calls succeed but keep nothing. On
 * Windows each test compares both read_uninstall_entry() and RegistryTool's own view of the key.
 * The key is checked against valuesOf(), which gives exactly the values a written entry must hold.
 */
#include "platform/UninstallEntry.h"

#include "support/RegistryTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_UninstallEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyIsAHashOfThePath_data();
    void keyIsAHashOfThePath();
    void keyIsTheFoldersWhateverItsSpelling_data();
    void keyIsTheFoldersWhateverItsSpelling();
    void writesNothingElsewhere();
    void writesWhatTheSystemReads();
    void twoFoldersAreTwoEntries();
    void rewriteReplacesTheValues_data();
    void rewriteReplacesTheValues();
    void sizeStaysInTheListsRange_data();
    void sizeStaysInTheListsRange();
    void removesTheEntry();
    void wineListsTheEntry();

private:
    // A folder named `name` in the test's own temporary folder: a name no other run uses. Its
    // entry goes at cleanup.
    QString installFolder(const QString &name);

    // Made anew in init() and dropped in cleanup(), so each test's folders are fresh.
    std::unique_ptr<QTemporaryDir> m_temporary;
    // Every folder handed out during the current test; cleanup() deletes each one's key, then
    // clears the list.
    QStringList m_folders;
};

namespace {

QString entryKeyPath(const QString &folder)
{
    // The same key name the code under test derives, placed under the machine-wide Uninstall key.
    return QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")
           + uninstall_entry_key(folder);
}

UninstallEntry sampleEntry(const QString &folder)
{
    // Backslash separators, as the location, icon and uninstall commands use them.
    const QString native = QDir::toNativeSeparators(folder);
    UninstallEntry entry;
    entry.display_name = QStringLiteral("Velmar");
    entry.display_version = QStringLiteral("6.0");
    entry.publisher = QStringLiteral("Велмар Софт");
    entry.install_location = native;
    entry.install_date = QDate(2024, 3, 9);
    entry.estimated_size_kb = 183456;
    // The icon and both commands are built on the folder, so two folders' entries differ in these
    // values too.
    entry.display_icon = native + QStringLiteral("\\velmar.exe,0");
    entry.uninstall_string = QStringLiteral("\"%1\\velmar_install.exe\" --uninstall").arg(native);
    entry.quiet_uninstall_string =
        QStringLiteral("\"%1\\velmar_install.exe\" --uninstall --quiet").arg(native);
    return entry;
}

// The values the system should find in the entry's key: an empty text is none.
QMap<QString, QVariant> valuesOf(const UninstallEntry &entry)
{
    // Each text value, with the date written as year, month and day digits.
    const std::pair<QString, QString> texts[] = {
        {QStringLiteral("DisplayName"), entry.display_name},
        {QStringLiteral("DisplayVersion"), entry.display_version},
        {QStringLiteral("Publisher"), entry.publisher},
        {QStringLiteral("InstallLocation"), entry.install_location},
        {QStringLiteral("InstallDate"), entry.install_date.toString(u"yyyyMMdd")},
        {QStringLiteral("DisplayIcon"), entry.display_icon},
        {QStringLiteral("UninstallString"), entry.uninstall_string},
        {QStringLiteral("QuietUninstallString"), entry.quiet_uninstall_string},
    };
    QMap<QString, QVariant> values;
    for (const auto &[name, text] : texts) {
        // Empty texts are left out. An invalid date also formats as an empty text, so a cleared
        // date leaves no InstallDate.
        if (!text.isEmpty())
            values.insert(name, text);
    }
    // The size and both flags are always present as 32-bit unsigned values, and the flags are
    // always 1.
    values.insert(QStringLiteral("EstimatedSize"), uint(entry.estimated_size_kb));
    values.insert(QStringLiteral("NoModify"), 1u);
    values.insert(QStringLiteral("NoRepair"), 1u);
    return values;
}

} // namespace

void tst_UninstallEntry::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
}

void tst_UninstallEntry::cleanup()
{
    // Without the registry nothing was written, so nothing is removed.
    if (RegistryTool::Present) {
        for (const QString &folder : std::as_const(m_folders))
            RegistryTool::remove(entryKeyPath(folder));
    }
    m_folders.clear();
    m_temporary.reset();
}

QString tst_UninstallEntry::installFolder(const QString &name)
{
    // Native separators, so the folder matches the spelling the entry stores.
    const QString folder = QDir::toNativeSeparators(m_temporary->filePath(name));
    // Recorded before any write, so the entry is removed at cleanup even if the test stops early.
    m_folders.append(folder);
    return folder;
}

void tst_UninstallEntry::keyIsAHashOfThePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("hashed"); // the path the key is the hash of

#ifdef Q_OS_WIN
    // On Windows the hashed path is lower-cased, with backslashes and without the trailing
    // separator. A share's leading double backslash is kept.
    QTest::newRow("drive") << QStringLiteral("C:/Program Files/Velmar 6/")
                           << QStringLiteral("c:\\program files\\velmar 6");
    QTest::newRow("cyrillic") << QStringLiteral("D:\\Фирми\\Велмар 6")
                              << QStringLiteral("d:\\фирми\\велмар 6");
    QTest::newRow("share") << QStringLiteral("\\\\server\\Velmar\\")
                           << QStringLiteral("\\\\server\\velmar");
#else
    // Elsewhere the case is kept and only the trailing separator is dropped.
    QTest::newRow("folder") << QStringLiteral("/opt/Velmar 6/") << QStringLiteral("/opt/Velmar 6");
    QTest::newRow("cyrillic") << QStringLiteral("/srv/Фирми/Велмар 6")
                              << QStringLiteral("/srv/Фирми/Велмар 6");
#endif
}

// Any later version must find the entry an earlier one wrote: the key's making never changes.
void tst_UninstallEntry::keyIsAHashOfThePath()
{
    QFETCH(QString, folder);
    QFETCH(QString, hashed);
    // The expected key is the fixed prefix followed by the first 16 hex digits, that is the first
    // 8 bytes, of the SHA-256 of the normalised path's UTF-8.
    const QByteArray hash = QCryptographicHash::hash(hashed.toUtf8(), QCryptographicHash::Sha256);
    QCOMPARE(uninstall_entry_key(folder),
             QStringLiteral("Velmar ") + QString::fromLatin1(hash.toHex().left(16)));
}

void tst_UninstallEntry::keyIsTheFoldersWhateverItsSpelling_data()
{
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");

    // Built on the current folder, so the relative row resolves to the same path as the absolute
    // one.
    const QString folder = QDir::currentPath() + QStringLiteral("/Велмар 6");
    QTest::newRow("trailing-separator") << folder << folder + u'/' << true;
    QTest::newRow("dot-segments") << folder
                                  << QDir::currentPath() + QStringLiteral("/Фирми/../Велмар 6")
                                  << true;
    QTest::newRow("relative") << folder << QStringLiteral("Велмар 6") << true;
    QTest::newRow("other-folder") << folder << QDir::currentPath() + QStringLiteral("/Велмар 7")
                                  << false;
    // Windows's file names ignore case; those of other systems do not.
    const QString otherCase = QDir::currentPath() + QStringLiteral("/ВЕЛМАР 6");
#ifdef Q_OS_WIN
    QTest::newRow("case") << folder << otherCase << true;
    QTest::newRow("separators") << folder << QDir::toNativeSeparators(folder) << true;
#else
    QTest::newRow("case") << folder << otherCase << false;
#endif
}

void tst_UninstallEntry::keyIsTheFoldersWhateverItsSpelling()
{
    QFETCH(QString, one);
    QFETCH(QString, other);
    QFETCH(bool, same);
    // Compares key equality with the row's expectation, so both splitting one folder's spellings
    // and joining two folders fail.
    QCOMPARE(uninstall_entry_key(one) == uninstall_entry_key(other), same);
}

void tst_UninstallEntry::writesNothingElsewhere()
{
    if (RegistryTool::Present)
        QSKIP("Windows keeps a list of installed programs: the tests that follow check it");
    const QString folder = installFolder(QStringLiteral("Велмар 6"));
    // Off Windows, writing reports no error yet leaves nothing to read back, and removing reports
    // none either.
    QCOMPARE(write_uninstall_entry(folder, sampleEntry(folder)), QString());
    QVERIFY(!read_uninstall_entry(folder));
    QCOMPARE(remove_uninstall_entry(folder), QString());
}

void tst_UninstallEntry::writesWhatTheSystemReads()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows keeps a list of installed programs");
    const QString folder = installFolder(QStringLiteral("Велмар 6"));
    const UninstallEntry entry = sampleEntry(folder);
    QCOMPARE(write_uninstall_entry(folder, entry), QString());

    const std::optional<UninstallEntry> read = read_uninstall_entry(folder);
    QVERIFY(read);
    // Every field reads back as it was written.
    QCOMPARE(*read, entry);
    const auto shown = RegistryTool::values(entryKeyPath(folder));
    QVERIFY(shown);
    QCOMPARE(shown->value(QStringLiteral("InstallLocation")), QVariant(folder));
    // The date 2024-03-09 is stored as the text "20240309", and the size as a 32-bit unsigned
    // number.
    QCOMPARE(shown->value(QStringLiteral("InstallDate")), QVariant(QStringLiteral("20240309")));
    QCOMPARE(shown->value(QStringLiteral("EstimatedSize")), QVariant(183456u));
    // The key holds these values and no others.
    QCOMPARE(*shown, valuesOf(entry));
}

void tst_UninstallEntry::twoFoldersAreTwoEntries()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows keeps a list of installed programs");
    const QString first = installFolder(QStringLiteral("Велмар 6"));
    const QString second = installFolder(QStringLiteral("Велмар 6 копие"));
    QVERIFY(uninstall_entry_key(first) != uninstall_entry_key(second));
    UninstallEntry firstEntry = sampleEntry(first);
    UninstallEntry secondEntry = sampleEntry(second);
    // A different version, so a read served from the wrong key would show.
    secondEntry.display_version = QStringLiteral("6.1");
    QCOMPARE(write_uninstall_entry(first, firstEntry), QString());
    QCOMPARE(write_uninstall_entry(second, secondEntry), QString());

    QCOMPARE(read_uninstall_entry(first), std::optional(firstEntry));
    QCOMPARE(read_uninstall_entry(second), std::optional(secondEntry));
    // Removing one entry must leave the other's values whole.
    QCOMPARE(remove_uninstall_entry(first), QString());
    QVERIFY(!read_uninstall_entry(first));
    QCOMPARE(read_uninstall_entry(second), std::optional(secondEntry));
    QCOMPARE(RegistryTool::values(entryKeyPath(second)), std::optional(valuesOf(secondEntry)));
}

void tst_UninstallEntry::rewriteReplacesTheValues_data()
{
    QTest::addColumn<UninstallEntry>("rewritten"); // from the sample entry of "Велмар 6"

    // The rows are built on the system temporary folder. The test replaces the location with its
    // own folder, while the icon and commands keep this path.
    const QString folder = QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/Велмар 6"));
    UninstallEntry entry = sampleEntry(folder);
    entry.display_version = QStringLiteral("6.1");
    QTest::newRow("new-version") << entry;
    entry = sampleEntry(folder);
    entry.display_version.clear();
    QTest::newRow("no-version") << entry;
    entry = sampleEntry(folder);
    entry.install_date = QDate();
    entry.publisher.clear();
    QTest::newRow("no-date-nor-publisher") << entry;
    entry = sampleEntry(folder);
    entry.install_date = QDate(2025, 12, 31);
    entry.estimated_size_kb = 1;
    entry.uninstall_string = QStringLiteral("\"C:\\Велмар\\uninstall.exe\"");
    QTest::newRow("other-values") << entry;
}

void tst_UninstallEntry::rewriteReplacesTheValues()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows keeps a list of installed programs");
    QFETCH(UninstallEntry, rewritten);
    const QString folder = installFolder(QStringLiteral("Велмар 6"));
    rewritten.install_location = folder;
    // The sample is written first, so each row checks a second write over an existing entry.
    QCOMPARE(write_uninstall_entry(folder, sampleEntry(folder)), QString());
    QCOMPARE(write_uninstall_entry(folder, rewritten), QString());

    QCOMPARE(read_uninstall_entry(folder), std::optional(rewritten));
    // The comparison is exact: a value the rewrite leaves empty, such as the version in
    // "no-version", must be gone from the key, not kept from the first write.
    QCOMPARE(RegistryTool::values(entryKeyPath(folder)), std::optional(valuesOf(rewritten)));
}

void tst_UninstallEntry::sizeStaysInTheListsRange_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("written");

    // Sizes are clamped to 0..0xFFFFFFFF, the range of a 32-bit unsigned value. So 2^40 reads back
    // as 0xFFFFFFFF, and -1 reads back as 0.
    QTest::newRow("none") << qint64(0) << qint64(0);
    QTest::newRow("some") << qint64(183456) << qint64(183456);
    QTest::newRow("largest") << qint64(0xFFFFFFFF) << qint64(0xFFFFFFFF);
    QTest::newRow("past-the-largest") << (qint64(1) << 40) << qint64(0xFFFFFFFF);
    QTest::newRow("negative") << qint64(-1) << qint64(0);
}

void tst_UninstallEntry::sizeStaysInTheListsRange()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows keeps a list of installed programs");
    QFETCH(qint64, size);
    QFETCH(qint64, written);
    const QString folder = installFolder(QStringLiteral("Велмар 6"));
    UninstallEntry entry = sampleEntry(folder);
    entry.estimated_size_kb = size;
    QCOMPARE(write_uninstall_entry(folder, entry), QString());

    const std::optional<UninstallEntry> read = read_uninstall_entry(folder);
    QVERIFY(read);
    QCOMPARE(read->estimated_size_kb, written);
    const auto shown = RegistryTool::values(entryKeyPath(folder));
    QVERIFY(shown);
    // The registry holds the clamped size as a 32-bit unsigned value.
    QCOMPARE(shown->value(QStringLiteral("EstimatedSize")), QVariant(uint(written)));
}

void tst_UninstallEntry::removesTheEntry()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows keeps a list of installed programs");
    const QString folder = installFolder(QStringLiteral("Велмар 6"));
    QCOMPARE(write_uninstall_entry(folder, sampleEntry(folder)), QString());
    // The key exists before removal, so its absence afterwards comes from
    // remove_uninstall_entry().
    QVERIFY(RegistryTool::values(entryKeyPath(folder)));

    QCOMPARE(remove_uninstall_entry(folder), QString());
    QVERIFY(!read_uninstall_entry(folder));
    // The key itself is gone, not only its values.
    QVERIFY(!RegistryTool::values(entryKeyPath(folder)));
    // Removing what is not there is no failure: a second removal, and one never written.
    QCOMPARE(remove_uninstall_entry(folder), QString());
    // This folder is recorded for cleanup, though nothing is ever written for it.
    QCOMPARE(remove_uninstall_entry(installFolder(QStringLiteral("Велмар 7"))), QString());
}

// Wine's own list of installed programs: the program that stands in for Programs and Features
// there prints each entry as "key|||display name".
void tst_UninstallEntry::wineListsTheEntry()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows keeps a list of installed programs");
    // Skipped where no program named "uninstaller" is found on the path.
    if (QStandardPaths::findExecutable(QStringLiteral("uninstaller")).isEmpty())
        QSKIP("Not under Wine: Windows itself has no program that prints its installed programs");
    const QString folder = installFolder(QStringLiteral("Велмар 6"));
    QCOMPARE(write_uninstall_entry(folder, sampleEntry(folder)), QString());
    // The line expected for this entry: its key, the separator and its display name.
    const QString line = uninstall_entry_key(folder) + QStringLiteral("|||Velmar");

    const auto listed = [] {
        QProcess uninstaller;
        uninstaller.start(QStringLiteral("uninstaller"), {QStringLiteral("--list")});
        // Waits at most 60000 ms; whatever output was read by then is used either way.
        uninstaller.waitForFinished(60000);
        // Carriage returns are dropped, so lines compare equal whatever line ending the program
        // prints.
        return QString::fromLocal8Bit(uninstaller.readAllStandardOutput())
            .remove(u'\r')
            .split(u'\n');
    };
    const QStringList before = listed();
    // On failure the whole listing is printed.
    QVERIFY2(before.contains(line), qPrintable(before.join(u'\n')));
    QCOMPARE(remove_uninstall_entry(folder), QString());
    // Listed afresh after removal, the line must be gone.
    QVERIFY(!listed().contains(line));
}

QTEST_GUILESS_MAIN(tst_UninstallEntry)
#include "tst_uninstallentry.moc"
