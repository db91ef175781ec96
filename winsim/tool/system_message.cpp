#include "system_message.h"

#include "core/text.h"

#include <winbase.h>

namespace winsim::tool
{
namespace
{
// The system's text of the code without its line end; empty when it has none.
std::string TableText(DWORD error)
{
    char16_t* text = nullptr;
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                        FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                    nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (!length)
        return {};
    std::u16string_view message(text, length);
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r'))
        message.remove_suffix(1);
    std::string out = text::ToUtf8(message);
    ::LocalFree(text);
    return out;
}

std::string Code(DWORD error)
{
    return "Windows error " + std::to_string(error);
}
} // namespace

std::string SystemMessage(DWORD error)
{
    std::string text = TableText(error);
    return text.empty() ? Code(error) + "." : text;
}

std::string WindowsError(DWORD error, const std::string& insert)
{
    std::string text = TableText(error);
    // The text's "%1" is the object it names ("%1 is not a valid Win32 application."); put in
    // as plain text, never read as a format.
    if (!insert.empty())
        for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + insert.size()))
            text.replace(at, 2, insert);
    return Code(error) + (text.empty() ? "." : ": " + text);
}
} // namespace winsim::tool
