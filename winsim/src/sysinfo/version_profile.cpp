#include "sysinfo/version_profile.h"

#include <winreg.h>

#include "core/settings.h"
#include "core/text.h"
#include "winsim/unique_handle.h"

#include <cstdlib>
#include <stdexcept>

namespace winsim::sysinfo
{
namespace
{
constexpr const char16_t* kVersionKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr BYTE kWorkstation = 1;
constexpr BYTE kServer = 3;
constexpr const char16_t* kServicePack = u"Service Pack ";

// An open version key, closed when it goes.
class VersionKey
{
public:
    // No key when the open or create fails.
    explicit VersionKey(bool create)
    {
        if (create)
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, m_key.Out(),
                            nullptr);
        else
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_QUERY_VALUE, m_key.Out());
    }
    HKEY Get() const { return m_key.Get(); }

    // A REG_SZ value up to its terminator; empty when missing or of another type.
    std::u16string Text(const char16_t* name) const
    {
        WCHAR buffer[256] = {};
        DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
        if (RegQueryValueExW(m_key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return std::u16string();
        return std::u16string(buffer, size / sizeof(WCHAR)).c_str();
    }

    bool Dword(const char16_t* name, DWORD& value) const
    {
        DWORD type = 0, size = sizeof value;
        return RegQueryValueExW(m_key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD;
    }

    void SetText(const char16_t* name, const std::u16string& text) const
    {
        Set(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    }

    void SetDword(const char16_t* name, DWORD value) const { Set(name, REG_DWORD, &value, sizeof value); }

    // Removes a value that the profile has none of (one may stand from an earlier profile).
    void Remove(const char16_t* name) const
    {
        LSTATUS rc = RegDeleteValueW(m_key.Get(), name);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            throw std::runtime_error("os profile: cannot delete " + text::ToUtf8(name) + " (error " +
                                     std::to_string(rc) + ")");
    }

private:
    void Set(const char16_t* name, DWORD type, const void* data, size_t size) const
    {
        LSTATUS rc = RegSetValueExW(m_key.Get(), name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
        if (rc != ERROR_SUCCESS)
            throw std::runtime_error("os profile: cannot write " + text::ToUtf8(name) + " (error " +
                                     std::to_string(rc) + ")");
    }

    winsim::UniqueKey m_key;
};

// The leading decimal number of the text, if it has one.
bool Number(const std::u16string& text, DWORD& value)
{
    std::string narrow = text::ToUtf8(text);
    char* end = nullptr;
    unsigned long v = std::strtoul(narrow.c_str(), &end, 10);
    if (end == narrow.c_str())
        return false;
    value = static_cast<DWORD>(v);
    return true;
}

// "major.minor" of the CurrentVersion text.
void ParseVersion(const std::u16string& text, VersionProfile& version)
{
    DWORD major = 0, minor = 0;
    auto dot = text.find(u'.');
    if (dot == std::u16string::npos || !Number(text.substr(0, dot), major) || !Number(text.substr(dot + 1), minor))
        return;
    version.major = major;
    version.minor = minor;
}

// What the version key holds, over the default profile.
void ReadKey(const VersionKey& key, VersionProfile& version)
{
    ParseVersion(key.Text(u"CurrentVersion"), version);
    DWORD value = 0;
    if (key.Dword(u"CurrentMajorVersionNumber", value))
        version.major = value;
    if (key.Dword(u"CurrentMinorVersionNumber", value))
        version.minor = value;
    if (Number(key.Text(u"CurrentBuildNumber"), value))
        version.build = value;
    version.csdVersion = key.Text(u"CSDVersion");
    version.servicePackMajor = 0;
    if (version.csdVersion.rfind(kServicePack, 0) == 0 &&
        Number(version.csdVersion.substr(std::char_traits<char16_t>::length(kServicePack)), value))
        version.servicePackMajor = static_cast<WORD>(value);
    std::u16string installation = key.Text(u"InstallationType");
    if (!installation.empty())
        version.productType = installation.rfind(u"Server", 0) == 0 ? kServer : kWorkstation;
    std::u16string product = key.Text(u"ProductName");
    if (!product.empty())
        version.productName = product;
}
} // namespace

// Never destroyed: a program's end has nothing of it to run.
const std::vector<VersionProfile>& Profiles()
{
    static const std::vector<VersionProfile>& profiles = *new std::vector<VersionProfile>{
        {"win10", u"Windows 10 Pro", 10, 0, 17134, u"", 0, kWorkstation},
        {"win10-1709", u"Windows 10 Pro", 10, 0, 16299, u"", 0, kWorkstation},
        {"server2019", u"Windows Server 2019 Standard", 10, 0, 17763, u"", 0, kServer},
        {"win81", u"Windows 8.1 Pro", 6, 3, 9600, u"", 0, kWorkstation},
        {"win8", u"Windows 8 Pro", 6, 2, 9200, u"", 0, kWorkstation},
        {"win7", u"Windows 7 Professional", 6, 1, 7601, u"Service Pack 1", 1, kWorkstation},
        {"vista", u"Windows Vista (TM) Business", 6, 0, 6002, u"Service Pack 2", 2, kWorkstation},
        {"server2003", u"Microsoft Windows Server 2003", 5, 2, 3790, u"Service Pack 2", 2, kServer},
        {"xp", u"Microsoft Windows XP", 5, 1, 2600, u"Service Pack 3", 3, kWorkstation},
        {"win2000", u"Microsoft Windows 2000", 5, 0, 2195, u"Service Pack 4", 4, kWorkstation},
    };
    return profiles;
}

const VersionProfile* FindProfile(std::string_view name)
{
    for (const auto& p : Profiles())
        if (text::EqualNoCase(p.name, name))
            return &p;
    return nullptr;
}

void WriteMachineVersion(const VersionProfile& profile)
{
    VersionKey key(true);
    if (!key.Get())
        throw std::runtime_error("os profile: cannot create HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    // As Windows 10 does, a version of 10 or later keeps "6.3" in CurrentVersion and the real
    // numbers in values of their own.
    const bool modern = profile.major >= 10;
    key.SetText(u"CurrentVersion", modern ? std::u16string(u"6.3")
                                          : text::FromUtf8(std::to_string(profile.major) + "." +
                                                           std::to_string(profile.minor)));
    if (modern)
    {
        key.SetDword(u"CurrentMajorVersionNumber", profile.major);
        key.SetDword(u"CurrentMinorVersionNumber", profile.minor);
    }
    else
    {
        key.Remove(u"CurrentMajorVersionNumber");
        key.Remove(u"CurrentMinorVersionNumber");
    }
    const std::u16string build = text::FromUtf8(std::to_string(profile.build));
    key.SetText(u"CurrentBuildNumber", build);
    key.SetText(u"CurrentBuild", build);
    if (profile.csdVersion.empty())
        key.Remove(u"CSDVersion");
    else
        key.SetText(u"CSDVersion", profile.csdVersion);
    key.SetText(u"ProductName", profile.productName);
    key.SetText(u"InstallationType", profile.productType == kServer ? u"Server" : u"Client");
}

bool ReadMachineVersion(bool extended, VersionProfile& version, DWORD& error)
{
    for (auto fault : {u"GetVersionEx", extended ? u"GetVersionExExtended" : nullptr})
    {
        if (!fault)
            continue;
        if (auto code = settings::Dword(u"Faults", fault); code && *code)
        {
            error = *code;
            return false;
        }
    }
    version = Profiles().front();
    VersionKey key(false);
    if (key.Get())
        ReadKey(key, version);
    error = 0;
    return true;
}
} // namespace winsim::sysinfo
