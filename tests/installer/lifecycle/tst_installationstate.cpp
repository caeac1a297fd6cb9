#include "InstallTestSupport.h"
#include "installer/files/StateFileNames.h"
#include "installer/lifecycle/InstallationState.h"
#include "platform/FolderLock.h"
#include "platform/TrustedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using Asked = InstallationState::Asked;
using Kind = InstallationState::Kind;
Q_DECLARE_METATYPE(Asked)
Q_DECLARE_METATYPE(Kind)

namespace {

// An installation of one file, as an installer would have left it.
bool install(const QString &folder)
{
    InstallRecord record;
    record.written = QDateTime::currentDateTimeUtc();
    record.choices = {.language = u"en"_qs, .mode = u"server"_qs, .firebird_version = 2};
    return InstallTestSupport::writeInstallation(folder, {{u"a.txt"_qs, "a"}}, record);
}

} // namespace

class tst_InstallationState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void kindOfRun_data();
    void kindOfRun();
    void holdsTheLockForTheRun();
    void anotherRunMakesItBusy();
    void verifyWaitsForNoRun();
    void removalGoesByTheTrustedRecord();

private:
    QString folder() const { return m_dir->path() + u"/inst/"_qs; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_InstallationState::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_InstallationState::kindOfRun_data()
{
    QTest::addColumn<QString>("folder"); // "none", "empty", "installed" or "unreadable"
    QTest::addColumn<Asked>("asked");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("install-into-nothing") << u"none"_qs << Asked::Install << Kind::Install;
    QTest::newRow("install-into-an-empty-folder") << u"empty"_qs << Asked::Install << Kind::Install;
    QTest::newRow("install-over-an-installation")
        << u"installed"_qs << Asked::Install << Kind::Update;
    QTest::newRow("repair") << u"installed"_qs << Asked::Repair << Kind::Repair;
    QTest::newRow("repair-of-nothing") << u"empty"_qs << Asked::Repair << Kind::NothingInstalled;
    QTest::newRow("afresh") << u"installed"_qs << Asked::Afresh << Kind::Afresh;
    // A new installation over one, or a layout, goes by no record: one it cannot read is
    // nothing to it.
    QTest::newRow("afresh-over-an-unreadable-record")
        << u"unreadable"_qs << Asked::Afresh << Kind::Afresh;
    QTest::newRow("layout") << u"unreadable"_qs << Asked::Layout << Kind::Layout;
    QTest::newRow("uninstall") << u"installed"_qs << Asked::Uninstall << Kind::Uninstall;
    QTest::newRow("uninstall-of-nothing")
        << u"none"_qs << Asked::Uninstall << Kind::NothingInstalled;
    QTest::newRow("verify") << u"installed"_qs << Asked::Verify << Kind::Verify;
    QTest::newRow("verify-of-nothing") << u"empty"_qs << Asked::Verify << Kind::NothingInstalled;
    for (const Asked asked : {Asked::Install, Asked::Repair, Asked::Uninstall, Asked::Verify})
        QTest::addRow("unreadable-%d", int(asked)) << u"unreadable"_qs << asked << Kind::Unreadable;
}

void tst_InstallationState::kindOfRun()
{
    QFETCH(QString, folder);
    QFETCH(Asked, asked);
    QFETCH(Kind, kind);

    using namespace InstallTestSupport;
    if (folder == u"empty")
        QVERIFY(QDir().mkpath(this->folder()));
    if (folder == u"installed")
        QVERIFY(install(this->folder()));
    if (folder == u"unreadable")
        QVERIFY(writeFile(this->folder() + RecordFileName, "not a record"));

    const InstallationState state = InstallationState::take(this->folder(), asked);
    QCOMPARE(state.kind(), kind);
    // Installed afresh, the installation there is known too: its count on the shared library
    // is not made twice.
    QCOMPARE(state.installed().has_value(),
             kind == Kind::Update || kind == Kind::Repair || kind == Kind::Uninstall
                 || kind == Kind::Verify || (kind == Kind::Afresh && folder == u"installed"));
    if (kind == Kind::Unreadable)
        QVERIFY2(state.why().contains(RecordFileName), qPrintable(state.why()));
    if (kind == Kind::Update)
        QCOMPARE(state.installed()->files.keys(), QStringList{u"a.txt"_qs});
}

// The folder's lock is held from the look on, and goes with whoever holds it last.
void tst_InstallationState::holdsTheLockForTheRun()
{
    QVERIFY(install(folder()));
    InstallationState state = InstallationState::take(folder(), Asked::Install);
    QCOMPARE(state.kind(), Kind::Update);
    QVERIFY(!state.busy());
    FolderLock other(folder() + InstallLockName);
    QCOMPARE(other.lock(), FolderLock::Result::Busy);

    std::unique_ptr<FolderLock> lock = state.hand_over_lock();
    QVERIFY(lock);
    QVERIFY(!state.hand_over_lock()); // once
    QCOMPARE(other.lock(), FolderLock::Result::Busy);
    lock.reset();
    QCOMPARE(other.lock(), FolderLock::Result::Locked);
}

// Another run's lock leaves the state without one, and says so; what it installs is still told.
void tst_InstallationState::anotherRunMakesItBusy()
{
    QVERIFY(install(folder()));
    FolderLock other(folder() + InstallLockName);
    QCOMPARE(other.lock(), FolderLock::Result::Locked);

    InstallationState state = InstallationState::take(folder(), Asked::Uninstall);
    QVERIFY(state.busy());
    QVERIFY(!state.hand_over_lock());
    QCOMPARE(state.kind(), Kind::Uninstall);

    // Where there is no folder there is nothing to lock: a new installation makes it first.
    const InstallationState fresh =
        InstallationState::take(m_dir->path() + u"/new/"_qs, Asked::Install);
    QVERIFY(!fresh.busy());
    QVERIFY(!fresh.lock_why().isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir->path() + u"/new"_qs));
}

// A check never reads a folder that a run is rewriting: it says that one is under way.
void tst_InstallationState::verifyWaitsForNoRun()
{
    QVERIFY(install(folder()));
    {
        FolderLock other(folder() + InstallLockName);
        QCOMPARE(other.lock(), FolderLock::Result::Locked);
        InstallationState state = InstallationState::take(folder(), Asked::Verify);
        QCOMPARE(state.kind(), Kind::Verify);
        QVERIFY(state.busy());
    }
    InstallationState state = InstallationState::take(folder(), Asked::Verify);
    QVERIFY(!state.busy());
    QVERIFY(state.hand_over_lock());
}

// The installation's folder is everyone's: a record planted there names other files to remove,
// and says the installation counts on the shared library so that its removal counts it down.
// What an administrator's removal goes by, and the count, come from the copy kept apart.
void tst_InstallationState::removalGoesByTheTrustedRecord()
{
    const QString trusted = trusted_folder(folder());
    if (trusted.isEmpty())
        QSKIP("The record's copy is kept apart only where the system lists installations.");
    const auto cleanup = qScopeGuard([&trusted] { QDir(trusted).removeRecursively(); });
    QVERIFY(install(folder()));
    QCOMPARE(make_trusted_folder(folder()), QString());
    InstallRecord kept = *InstallRecord::read(folder());
    kept.write(trusted);
    InstallRecord planted = kept;
    planted.runtime_library = true;
    planted.files.insert(u"not-ours.txt"_qs, kept.files.value(u"a.txt"_qs));
    planted.write(folder());

    for (const Asked asked : {Asked::Install, Asked::Repair, Asked::Afresh, Asked::Uninstall}) {
        const InstallationState state = InstallationState::take(folder(), asked);
        QVERIFY(state.installed());
        QVERIFY(!state.installed()->runtime_library);
    }
    const InstallationState removal = InstallationState::take(folder(), Asked::Uninstall);
    QCOMPARE(removal.installed()->files.keys(), QStringList{u"a.txt"_qs});
    // The folder's record gone, the installation is still there to remove.
    QVERIFY(QFile::remove(folder() + RecordFileName));
    QCOMPARE(InstallationState::take(folder(), Asked::Uninstall).kind(), Kind::Uninstall);
}

QTEST_GUILESS_MAIN(tst_InstallationState)
#include "tst_installationstate.moc"
