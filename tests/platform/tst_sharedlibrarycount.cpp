/*
 * Checks count_shared_library_up() and count_shared_library_down() against the count the system
 * keeps for a path under the SharedDLLs registry key. init() gives each test a fresh temporary
 * folder and a path inside it, so no other run's count is touched, and cleanup() deletes that
 * path's value. Off Windows only the zero results are checked. On Windows each step's return value
 * is compared both with the expected count and with the registry.
 */
#include "platform/SharedLibraryCount.h"

#include "support/RegistryTool.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class tst_SharedLibraryCount : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countsNothingElsewhere();
    void countsUpAndDown_data();
    void countsUpAndDown();
    void caseOfThePathDoesNotCount();

private:
    // Made in init() and dropped in cleanup(), so each test has its own folder and so its own
    // path.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_path; // a shared file's path no other run counts
};

namespace {

const QString SharedDllsKey =
    QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");

// The count the system shows for `path`: none when it has none.
std::optional<uint> shownCount(const QString &path)
{
    // A missing key gives an empty map and a missing value gives an invalid QVariant; both end as
    // nullopt.
    const QVariant count =
        RegistryTool::values(SharedDllsKey).value_or(QMap<QString, QVariant>()).value(path);
    return count.isValid() ? std::optional(count.toUInt()) : std::nullopt;
}

} // namespace

void tst_SharedLibraryCount::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_path = QDir::toNativeSeparators(m_temporary->filePath(QStringLiteral("velmar_shared.dll")));
}

void tst_SharedLibraryCount::cleanup()
{
    if (RegistryTool::Present)
        RegistryTool::remove(SharedDllsKey, m_path);
    m_temporary.reset();
}

void tst_SharedLibraryCount::countsNothingElsewhere()
{
    if (RegistryTool::Present)
        QSKIP("Windows keeps the count: the tests that follow check it");
    // Without the registry, every call returns 0, and a second count up still returns 0.
    QCOMPARE(count_shared_library_up(m_path), 0);
    QCOMPARE(count_shared_library_up(m_path), 0);
    QCOMPARE(count_shared_library_down(m_path), 0);
}

void tst_SharedLibraryCount::countsUpAndDown_data()
{
    QTest::addColumn<QString>("steps");     // "+" counts up, "-" down
    QTest::addColumn<QList<int>>("counts"); // the count after each

    // Counting down at 0 stays at 0: the fifth step of "++---" returns 0 again, not -1.
    QTest::newRow("up-twice-down-thrice") << QStringLiteral("++---") << QList<int>{1, 2, 1, 0, 0};
    QTest::newRow("down-without-count") << QStringLiteral("-") << QList<int>{0};
    QTest::newRow("up-down-up") << QStringLiteral("+-+") << QList<int>{1, 0, 1};
}

// The system shows each count, and no count once it is down to 0.
void tst_SharedLibraryCount::countsUpAndDown()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows counts the programs that share a file");
    QFETCH(QString, steps);
    QFETCH(QList<int>, counts);
    for (qsizetype step = 0; step < steps.size(); ++step) {
        const int count = steps[step] == u'+' ? count_shared_library_up(m_path)
                                              : count_shared_library_down(m_path);
        QCOMPARE(count, counts[step]);
        // At 0 the value must be gone from the key, not left showing 0.
        QCOMPARE(shownCount(m_path), count ? std::optional(uint(count)) : std::nullopt);
    }
}

void tst_SharedLibraryCount::caseOfThePathDoesNotCount()
{
    if (!RegistryTool::Present)
        QSKIP("Only Windows counts the programs that share a file");
    QCOMPARE(count_shared_library_up(m_path), 1);
    // Another spelling of the same file adds to the same count: up in upper case gives 2, down in
    // lower case gives 1, and the value is then found under the first spelling.
    QCOMPARE(count_shared_library_up(m_path.toUpper()), 2);
    QCOMPARE(count_shared_library_down(m_path.toLower()), 1);
    QCOMPARE(shownCount(m_path), std::optional(1u));
}

QTEST_GUILESS_MAIN(tst_SharedLibraryCount)
#include "tst_sharedlibrarycount.moc"
