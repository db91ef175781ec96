#include "log_settings.h"

#include <winsim/machine.h>

#include <cstring>

namespace kvdbg
{
namespace
{
constexpr uint64_t kMebibyte = 1024 * 1024;
constexpr uint64_t kDefaultMaxFileBytes = 10 * kMebibyte;

// Offsets and lengths (in wide characters) of the block's fields.
constexpr size_t kSession = 0, kRobust = 1, kDebugger = 2, kLogProcess = 20, kLogUnitType = 24;
struct TextField
{
    size_t offset;
    size_t length;
};
constexpr TextField kModule{28, 32}, kFolder{92, 260}, kPrefix{612, 256}, kFile{1124, 256}, kExtension{1636, 256};

DWORD ReadDword(const BYTE* block, size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

std::u16string ReadText(const BYTE* block, TextField field)
{
    std::u16string text;
    for (size_t i = 0; i < field.length; ++i)
    {
        char16_t c = 0;
        std::memcpy(&c, block + field.offset + 2 * i, sizeof c);
        if (!c)
            break;
        text += c;
    }
    return text;
}

// The folder this library was loaded from.
std::u16string OwnFolder()
{
    WCHAR path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(::GetModuleHandleW(u"" STANDIN_FILE_NAME), path, MAX_PATH);
    std::u16string folder(path, length);
    const size_t slash = folder.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash);
}

void AppendPart(std::u16string& name, const std::u16string& part)
{
    if (part.empty())
        return;
    if (!name.empty())
        name += u'_';
    name += part;
}
} // namespace

LogSettings ReadSettings(const void* block)
{
    const auto* bytes = static_cast<const BYTE*>(block);
    LogSettings settings;
    settings.serviceSession = bytes[kSession] != 0;
    settings.robust = bytes[kRobust] != 0;
    settings.debugger = bytes[kDebugger] != 0;
    settings.logProcess = ReadDword(bytes, kLogProcess) != 0;
    const DWORD unit = ReadDword(bytes, kLogUnitType);
    settings.maxFileBytes = unit ? unit * kMebibyte : kDefaultMaxFileBytes;
    if (auto limit = winsim::settings::Dword(u"Standins\\" STANDIN_FILE_NAME, u"MaxFileBytes"); limit && *limit)
        settings.maxFileBytes = *limit;
    settings.module = ReadText(bytes, kModule);
    settings.folder = ReadText(bytes, kFolder);
    settings.prefix = ReadText(bytes, kPrefix);
    settings.file = ReadText(bytes, kFile);
    settings.extension = ReadText(bytes, kExtension);
    if (settings.folder.empty())
        settings.folder = OwnFolder();
    return settings;
}

std::u16string FileName(const LogSettings& settings, DWORD processId, unsigned index)
{
    std::u16string name;
    AppendPart(name, settings.prefix);
    AppendPart(name, settings.module);
    AppendPart(name, settings.file);
    if (settings.logProcess)
    {
        const std::string pid = std::to_string(processId);
        AppendPart(name, std::u16string(pid.begin(), pid.end()));
    }
    if (name.empty())
        name = u"KvDbg64";
    if (index > 0)
    {
        const std::string number = std::to_string(index);
        name += u'.' + std::u16string(number.begin(), number.end());
    }
    if (!settings.extension.empty())
        name += u'.' + settings.extension;
    return name;
}
} // namespace kvdbg
