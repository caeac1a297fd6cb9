#include "SystemProxySetting.h"

#include <QByteArray>

#include <windows.h>

#include <optional>

namespace {

// Where Windows keeps the current user's Internet settings for the default connection: the
// value WinHTTP (and so Qt) reads them from.
const wchar_t ConnectionsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t SettingsValue[] = L"DefaultConnectionSettings";

constexpr quint32 SettingsVersion = 0x46;
constexpr quint32 DirectAndProxy = 0x1 | 0x2; // PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY

void appendDword(QByteArray &bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

void appendText(QByteArray &bytes, const QByteArray &text)
{
    appendDword(bytes, quint32(text.size()));
    bytes.append(text);
}

// The settings as Windows stores them: a version, a change counter, the flags, the proxy, the
// hosts that go direct (separated by semicolons), no configuration script, and room for the
// automatic detection's own state.
QByteArray settingsBlob(const QString &hostAndPort, const QString &bypass)
{
    QByteArray blob;
    appendDword(blob, SettingsVersion);
    appendDword(blob, 0);
    appendDword(blob, DirectAndProxy);
    appendText(blob, hostAndPort.toLatin1());
    appendText(blob, QString(bypass).replace(u',', u';').toLatin1());
    appendText(blob, QByteArray());
    blob.append(QByteArray(32, '\0'));
    return blob;
}

bool writeValue(HKEY key, const QByteArray &blob)
{
    return RegSetValueExW(key, SettingsValue, 0, REG_BINARY,
                          reinterpret_cast<const BYTE *>(blob.constData()), DWORD(blob.size()))
           == ERROR_SUCCESS;
}

} // namespace

struct SystemProxySetting::Saved
{
    HKEY key = nullptr;
    std::optional<QByteArray> before; // none: there was no such value
};

SystemProxySetting::SystemProxySetting(const QString &hostAndPort, const QString &bypass)
    : m_saved(std::make_unique<Saved>())
{
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ConnectionsKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_saved->key, nullptr)
        != ERROR_SUCCESS) {
        m_saved->key = nullptr;
        m_failure = QStringLiteral("The Internet settings cannot be opened.");
        return;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(m_saved->key, SettingsValue, nullptr, &type, nullptr, &size)
        == ERROR_SUCCESS) {
        QByteArray before(qsizetype(size), '\0');
        if (RegQueryValueExW(m_saved->key, SettingsValue, nullptr, &type,
                             reinterpret_cast<BYTE *>(before.data()), &size)
            == ERROR_SUCCESS)
            m_saved->before = before.left(qsizetype(size));
    }
    if (!writeValue(m_saved->key, settingsBlob(hostAndPort, bypass)))
        m_failure = QStringLiteral("The Internet settings cannot be changed.");
}

SystemProxySetting::~SystemProxySetting()
{
    if (!m_saved->key)
        return;
    if (m_saved->before)
        writeValue(m_saved->key, *m_saved->before);
    else
        RegDeleteValueW(m_saved->key, SettingsValue);
    RegCloseKey(m_saved->key);
}
