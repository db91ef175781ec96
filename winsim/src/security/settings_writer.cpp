#include "security/settings_writer.h"

#include "core/text.h"
#include "security/accounts.h"

#include <errhandlingapi.h>
#include <sddl.h>

#include <stdexcept>

namespace winsim::security
{
SettingsWriter::SettingsWriter(std::u16string_view subkey)
{
    SettingsScope scope;
    std::u16string path = u"Software\\WinSim\\" + std::u16string(subkey);
    LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 m_key.Out(), nullptr);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the settings key " + text::ToUtf8(path) + " (error " +
                                 std::to_string(rc) + ")");
}

void SettingsWriter::Set(std::u16string_view name, DWORD type, const void* data, size_t size)
{
    SettingsScope scope;
    std::u16string valueName(name);
    LSTATUS rc = RegSetValueExW(m_key.Get(), valueName.c_str(), 0, type, static_cast<const BYTE*>(data),
                                static_cast<DWORD>(size));
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the setting " + text::ToUtf8(name) + " (error " + std::to_string(rc) +
                                 ")");
}

void SettingsWriter::String(std::u16string_view name, std::u16string_view value)
{
    std::u16string text(value);
    Set(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

void SettingsWriter::Strings(std::u16string_view name, const std::vector<std::u16string>& values)
{
    std::u16string joined;
    for (const auto& v : values)
        joined += v + u'\0';
    joined += u'\0';
    Set(name, REG_MULTI_SZ, joined.data(), joined.size() * sizeof(char16_t));
}

void SettingsWriter::Dword(std::u16string_view name, DWORD value)
{
    Set(name, REG_DWORD, &value, sizeof value);
}

void SettingsWriter::ProtectAsAccountStore()
{
    static constexpr char16_t kStoreSecurity[] = u"O:SYG:SYD:PAI(A;CI;KA;;;SY)";
    SettingsScope scope;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kStoreSecurity, SDDL_REVISION_1, &sd, nullptr))
        throw std::runtime_error("cannot make the account store's descriptor (error " +
                                 std::to_string(GetLastError()) + ")");
    winsim::UniqueLocal owned(sd);
    LSTATUS rc = RegSetKeySecurity(
        m_key.Get(), OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot protect the account store (error " + std::to_string(rc) + ")");
}
} // namespace winsim::security
