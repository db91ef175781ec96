#include "KvComn_DebugLogConfig.h"

#include "KvComn_Library.h"
#include "KvComn_Platform.h"
#include "KvComn_Process.h"
#include "KvComn_IniFile.h"
#include "KvComn_Registry.h"
#include "KvComn_String.h"

#include <combaseapi.h>
#include <fileapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

namespace KvCommon::DebugLogConfig
{
namespace
{
constexpr DWORD kVistaOrLater = 25;
constexpr char16_t kLocalAppDataLow[] = u"%LocalAppDataLow%";

// The configured values, at their defaults until read.
struct Values
{
    DWORD enable = 0;
    DWORD level = 0x100;
    DWORD logProcess = 0;
    DWORD logUnitType = 0;
    std::u16string folder;
    std::u16string prefix = u"qzt";
    std::u16string file;
    std::u16string extension = u"log";
    DWORD robust = 0;
    DWORD debugger = 0;
};

// Whether the process runs in the services' session; a failed test counts as interactive.
bool InServiceSession()
{
    bool service = false;
    return Process::IsServiceSession(service) && service;
}

// The store of a location: the registry for kinds 0 and 4, the ini file for kind 1; none for
// any other kind.
std::unique_ptr<Storage::Base> StoreFor(const Storage::Key& location)
{
    const DWORD kind = location.GetAccessType();
    if (kind == Storage::Key::kRegistry || kind == Storage::Key::kRegistryAlternate)
        return std::make_unique<Storage::Registry>();
    if (kind == Storage::Key::kIniFile)
        return std::make_unique<Storage::IniFile>();
    return nullptr;
}

// Reads the values in their order; each failing read keeps its default, and a subkey that
// cannot be opened keeps them all.
void ReadValues(Storage::Base& store, const Storage::Key& location, LPCWSTR subkey, Values& values)
{
    try
    {
        store.Open(location, subkey);
    }
    catch (Storage::Exception* e)
    {
        delete e;
        return;
    }
    DWORD error = 0;
    values.enable = store.QueryValue(u"Enable", values.enable, &error);
    values.level = store.QueryValue(u"Level", values.level, &error);
    values.logProcess = store.QueryValue(u"LogProcess", values.logProcess, &error);
    values.logUnitType = store.QueryValue(u"LogUnitType", values.logUnitType, &error);
    values.folder = store.QueryValue(u"LogFolder", values.folder, &error);
    values.prefix = store.QueryValue(u"LogPrefix", values.prefix, &error);
    values.file = store.QueryValue(u"LogFile", values.file, &error);
    values.extension = store.QueryValue(u"LogExtension", values.extension, &error);
    values.robust = store.QueryValue(u"Robust", values.robust, &error);
    values.debugger = store.QueryValue(u"Debugger", values.debugger, &error);
    try
    {
        store.Close(false);
    }
    catch (Storage::Exception* e)
    {
        delete e;
    }
}

// Copies a text into a block field, cut to fit and terminated.
template <size_t N>
void CopyField(WCHAR (&field)[N], const std::u16string& text)
{
    DWORD error = 0;
    String::CopyWString(field, N, text, &error);
}

// The user's LocalLow folder, empty when it cannot be found.
std::u16string LocalAppDataLowFolder()
{
    if (Platform::CheckOsType(kVistaOrLater))
    {
        Library::Base shell32;
        HRESULT (*getKnownFolderPath)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*) = nullptr;
        if (!shell32.Load(u"Shell32.dll", false) || !shell32.GetProcAddress(&getKnownFolderPath, "SHGetKnownFolderPath"))
            return {};
        PWSTR path = nullptr;
        const HRESULT hr = getKnownFolderPath(FOLDERID_LocalAppDataLow, 0, nullptr, &path);
        std::u16string folder = SUCCEEDED(hr) && path ? std::u16string(path) : std::u16string();
        ::CoTaskMemFree(path);
        return folder;
    }
    WCHAR path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

// Creates the log folder with every missing parent unless it is a folder already, so that the
// trace library finds it before its first line. A failure is left at that: the library then
// has no folder to write into, which tracing must survive anyway.
void CreateLogFolder(const std::u16string& folder)
{
    if (folder.empty())
        return;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}
} // namespace

std::u16string ExpandLocalAppDataLow(const std::u16string& folder)
{
    if (folder.empty() || folder[0] != u'%')
        return folder;
    const size_t second = folder.find(u'%', 1);
    if (second == std::u16string::npos || !String::IsEqual(folder.substr(0, second + 1), kLocalAppDataLow, true))
        return folder;
    const std::u16string base = LocalAppDataLowFolder();
    if (base.empty())
        return folder;
    return base + folder.substr(second + 1);
}

bool Read(const std::u16string& moduleName, const Storage::Key& location, Library::KvDbgConfigBlock& block,
          Switches& switches)
{
    ::GetLocalTime(&block.time);
    const bool service = InServiceSession();
    block.session = service ? 1 : 0;
    CopyField(block.moduleName, moduleName);

    std::unique_ptr<Storage::Base> store = StoreFor(location);
    if (!store)
        return false;
    Values values;
    ReadValues(*store, location, service ? u"ServiceSession" : u"InteractiveSession", values);

    if (!service)
    {
        values.folder = ExpandLocalAppDataLow(values.folder);
        CreateLogFolder(values.folder);
    }

    block.logProcess = values.logProcess;
    block.logUnitType = values.logUnitType;
    block.robust = values.robust != 0 ? 1 : 0;
    block.debugger = values.debugger != 0 ? 1 : 0;
    CopyField(block.folder, values.folder);
    CopyField(block.prefix, values.prefix);
    CopyField(block.file, values.file);
    CopyField(block.extension, values.extension);
    switches.enabled = values.enable != 0;
    switches.levelMask = values.level;
    return true;
}
} // namespace KvCommon::DebugLogConfig
