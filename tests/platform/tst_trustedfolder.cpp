#include "platform/TrustedFolder.h"
#include "platform/UninstallEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#endif

// The folder an administrator's program goes by is one only administrators write: its
// permissions are read back through the system's own calls (Wine keeps them without enforcing
// them, so that is what can be checked here).
class tst_TrustedFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneFolderPerInstallation();
    void onlyAdministratorsWrite();

private:
    QTemporaryDir m_dir;
    QString m_installation;
};

void tst_TrustedFolder::init()
{
    if (!system_lists_installations())
        QSKIP("Only Windows keeps a list of installations to remove them from.");
    m_installation = m_dir.path() + u"/Velmar/"_qs;
}

void tst_TrustedFolder::cleanup()
{
    if (!m_installation.isEmpty())
        QDir(trusted_folder(m_installation)).removeRecursively();
}

void tst_TrustedFolder::oneFolderPerInstallation()
{
    const QString folder = trusted_folder(m_installation);
    QVERIFY(folder.endsWith(uninstall_entry_key(m_installation) + QDir::separator()));
    QCOMPARE(trusted_folder(QDir::toNativeSeparators(m_installation)), folder);
    QVERIFY(trusted_folder(m_dir.path() + u"/Other/"_qs) != folder);
    // Under the system's folder for programs, never under the installation's.
    QVERIFY(!folder.startsWith(QDir::toNativeSeparators(m_dir.path()), Qt::CaseInsensitive));

    QCOMPARE(make_trusted_folder(m_installation), QString());
    QVERIFY(QFileInfo(folder).isDir());
    // Made again over the one there, as an update registers the installation anew.
    QCOMPARE(make_trusted_folder(m_installation), QString());
}

#ifdef Q_OS_WIN
namespace {

// The permissions of `path` as the system reads them back, in its own notation.
QString permissions_of(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QStringLiteral("(unreadable)");
    LPWSTR text = nullptr;
    const bool told = ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    const QString said = told ? QString::fromWCharArray(text) : QStringLiteral("(untold)");
    LocalFree(text);
    LocalFree(descriptor);
    return said;
}

// Whether the system keeps the permissions a folder is made with (Wine makes them up from the
// host's file modes instead).
bool keeps_permissions(const QString &folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", SDDL_REVISION_1,
                                                         &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const bool made =
        CreateDirectoryW(QDir::toNativeSeparators(folder).toStdWString().c_str(), &attributes);
    LocalFree(descriptor);
    return made && permissions_of(folder) == u"D:P(A;;FA;;;SY)";
}

} // namespace
#endif

void tst_TrustedFolder::onlyAdministratorsWrite()
{
#ifdef Q_OS_WIN
    QCOMPARE(make_trusted_folder(m_installation), QString());
    const QString said = permissions_of(trusted_folder(m_installation));
    if (said != u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
        && !keeps_permissions(m_dir.path() + u"/probe"_qs))
        QSKIP(qPrintable(
            u"This system keeps no permissions of its own on folders (it says %1)"_qs.arg(said)));
    // Set on it alone, none inherited: the system and the administrators full control, the
    // users read and run, nobody else.
    QCOMPARE(said, u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"_qs);
#else
    QSKIP("Windows only.");
#endif
}

QTEST_GUILESS_MAIN(tst_TrustedFolder)
#include "tst_trustedfolder.moc"
