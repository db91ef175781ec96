// First form of the path mapping: drive letter and separators only.
#include "core/paths.h"

#include "core/machine.h"
#include "core/process_context.h"
#include "core/text.h"

#include <winerror.h>

namespace winsim::paths
{
std::u16string FullPath(std::u16string_view windowsPath)
{
    std::u16string p(windowsPath);
    for (auto& c : p)
        if (c == u'/')
            c = u'\\';
    if (p.size() < 2 || p[1] != u':')
    {
        std::u16string base = process::Current().currentDirectory;
        if (!base.empty() && base.back() != u'\\')
            base += u'\\';
        p = base + p;
    }
    return p;
}

bool ToHost(std::u16string_view windowsPath, std::filesystem::path& host, DWORD& error)
{
    std::u16string full = FullPath(windowsPath);
    if (full.size() < 2 || full[1] != u':')
    {
        error = ERROR_INVALID_NAME;
        return false;
    }
    char letter = static_cast<char>(full[0]);
    host = machine::DriveRoot(letter);
    std::u16string rest = full.substr(2);
    std::string part;
    for (char c : text::ToUtf8(rest))
    {
        if (c == '\\')
        {
            if (!part.empty())
                host /= part;
            part.clear();
        }
        else
        {
            part += c;
        }
    }
    if (!part.empty())
        host /= part;
    error = ERROR_SUCCESS;
    return true;
}

std::u16string ToWindows(const std::filesystem::path& host)
{
    auto rel = std::filesystem::relative(host, machine::Prefix());
    auto it = rel.begin();
    if (it == rel.end())
        return {};
    std::string drive = it->string();
    std::u16string out;
    if (drive.rfind("drive_", 0) == 0 && drive.size() == 7)
        out = std::u16string(1, static_cast<char16_t>(drive[6] - 32)) + u":";
    for (++it; it != rel.end(); ++it)
        out += u"\\" + text::FromUtf8(it->string());
    if (out.size() == 2)
        out += u"\\";
    return out;
}
} // namespace winsim::paths
