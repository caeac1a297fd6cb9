/*
 * Finds and makes the per-installation folder under the system's program files folder.
 * trusted_folder derives the path from the program files folder and the installation's entry key.
 * make_trusted_folder first creates the parent folders, which inherit the program files folder's
 * permissions. It then creates the last folder with the protected descriptor from Permissions. If
 * that folder already exists, it checks that it is a real folder and sets the same protected
 * permissions on it again.
 */
#include "TrustedFolder.h"

#include "LongPath_p.h"
#include "UninstallEntry.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

namespace {

// Protected (nothing inherited): the system and the administrators full control, the users read
// and run; what is made inside inherits the same.
constexpr wchar_t Permissions[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Returns an empty string when the system names no such folder; the returned path is freed either
// way.
QString program_files()
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
}

// Owns the security descriptor built from Permissions; get() returns null if the conversion
// failed, which callers check.
class Descriptor
{
public:
    Descriptor()
    {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(Permissions, SDDL_REVISION_1,
                                                             &m_descriptor, nullptr);
    }
    ~Descriptor() { LocalFree(m_descriptor); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    PSECURITY_DESCRIPTOR get() const { return m_descriptor; }
    // Null when the descriptor is null or carries no DACL.
    PACL dacl() const
    {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL acl = nullptr;
        GetSecurityDescriptorDacl(m_descriptor, &present, &acl, &defaulted);
        return acl;
    }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

} // namespace

QString trusted_folder(const QString &install_folder)
{
    const QString root = program_files();
    if (root.isEmpty())
        return QString();
    // cleanPath drops a trailing separator, so the root is followed by exactly one backslash; the
    // result always ends with a separator.
    return QDir::toNativeSeparators(QDir::cleanPath(root)) + QStringLiteral("\\Velmar Soft\\")
           + QStringLiteral("Installations\\") + uninstall_entry_key(install_folder)
           + QDir::separator();
}

QString make_trusted_folder(const QString &install_folder)
{
    const QString folder = trusted_folder(install_folder);
    if (folder.isEmpty())
        return QStringLiteral("The system names no folder for programs.");
    // The folders above it are made as the program files folder makes them: administrators'.
    if (!QDir().mkpath(QFileInfo(folder.chopped(1)).path()))
        return QStringLiteral("Cannot create the folder %1.")
            .arg(QFileInfo(folder.chopped(1)).path());
    const Descriptor descriptor;
    if (!descriptor.get())
        return qt_error_string(int(GetLastError()));
    const std::wstring path = long_path(folder);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    // The folder gets its permissions when it is created, so at no point does it carry inherited
    // ones.
    if (CreateDirectoryW(path.c_str(), &attributes))
        return QString();
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS)
        return QStringLiteral("Cannot create the folder %1: %2")
            .arg(folder, qt_error_string(int(error)));
    // One there already, from an earlier installation into the folder: a folder, not a link,
    // with the permissions set anew.
    const DWORD kind = GetFileAttributesW(path.c_str());
    // A junction or symbolic link is refused, so permissions are set only on a real folder at that
    // path.
    if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY)
        || (kind & FILE_ATTRIBUTE_REPARSE_POINT))
        return QStringLiteral("%1 is not a folder of the installer's own.").arg(folder);
    // PROTECTED_DACL_SECURITY_INFORMATION removes the inherited entries; the owner, the group and
    // the SACL are left untouched.
    const DWORD set =
        SetNamedSecurityInfoW(const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, descriptor.dacl(), nullptr);
    if (set != ERROR_SUCCESS)
        return QStringLiteral("Cannot set the permissions of %1: %2")
            .arg(folder, qt_error_string(int(set)));
    return QString();
}
