// `winsim events`: prints the machine's event log, one event a line, with its user's name, the
// category's name and the message that the source's message files give the event.
#include "account_name.h"
#include "command.h"

#include "core/text.h"
#include "eventlog/event_table.h"
#include "winsim/unique_handle.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// The message files registered for an event source, loaded once each.
class MessageFiles
{
public:
    // The text of the message in the source's file of that kind ("EventMessageFile",
    // "CategoryMessageFile"), the inserts filled from `strings`; empty when there is none.
    std::string Text(const winsim::eventlog::Event& e, const char16_t* kind, DWORD id,
                     const std::vector<std::string>& strings)
    {
        HMODULE module = Module(e, kind);
        if (!module)
            return {};
        // Every insert a message may name (%1 to %99) has an argument, the ones the event
        // lacks empty.
        std::vector<std::u16string> texts(99);
        std::vector<DWORD_PTR> arguments(99);
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (i < strings.size())
                texts[i] = winsim::text::FromUtf8(strings[i]);
            arguments[i] = reinterpret_cast<DWORD_PTR>(texts[i].c_str());
        }
        char16_t* text = nullptr;
        DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                                            FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                        module, id, 0, reinterpret_cast<LPWSTR>(&text), 0,
                                        reinterpret_cast<va_list*>(arguments.data()));
        std::string out = length ? winsim::text::ToUtf8(std::u16string_view(text, length)) : std::string();
        ::LocalFree(text);
        return out;
    }

private:
    HMODULE Module(const winsim::eventlog::Event& e, const char16_t* kind)
    {
        std::u16string key = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + winsim::text::FromUtf8(e.log) +
                             u"\\" + winsim::text::FromUtf8(e.source);
        char16_t path[MAX_PATH] = {};
        DWORD size = sizeof path - sizeof(char16_t);
        winsim::UniqueKey handle;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, handle.Out()) != ERROR_SUCCESS)
            return nullptr;
        LSTATUS rc = ::RegQueryValueExW(handle.Get(), kind, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
        handle.Reset();
        if (rc != ERROR_SUCCESS || !path[0])
            return nullptr;
        auto& library = m_libraries[path];
        if (!library)
            library.Reset(::LoadLibraryW(path));
        return library.Get();
    }

    std::map<std::u16string, winsim::UniqueModule> m_libraries;
};

int RunEvents(const std::vector<std::string>& args)
{
    if (!args.empty())
        return winsim::tool::Fail("events: takes no arguments");
    MessageFiles files;
    for (const auto& e : winsim::eventlog::ReadAll())
    {
        // The id as Event Viewer shows it: the low word, in decimal.
        std::printf("%s pid=%lu %s/%s %s category=%d id=%lu", e.time.c_str(), e.pid, e.log.c_str(),
                    e.source.c_str(), winsim::eventlog::TypeName(e.type).c_str(), e.category, e.eventId & 0xFFFFul);
        // The user as the event viewer names it (MACHINE\User), not its SID.
        if (!e.userSid.empty())
            std::printf(" user=%s", winsim::tool::AccountNameOf(e.userSid).c_str());
        std::printf(":");
        for (const auto& s : e.strings)
            std::printf(" \"%s\"", s.c_str());
        if (!e.data.empty())
            std::printf(" data=%zu bytes", e.data.size());
        std::string category = files.Text(e, u"CategoryMessageFile", static_cast<DWORD>(e.category), {});
        std::string message = files.Text(e, u"EventMessageFile", e.eventId, e.strings);
        if (!category.empty())
            message = "[category: " + category + "] " + message;
        if (!message.empty())
            std::printf(" -- %s", message.c_str());
        std::printf("\n");
    }
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("events", RunEvents, "events");
