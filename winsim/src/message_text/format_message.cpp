// FormatMessageW over the message tables of the machine's libraries and the system's own.
#include <winbase.h>

#include <errhandlingapi.h>
#include <libloaderapi.h>

#include "core/builtin_modules.h"
#include "message_text/system_messages.h"

#include <cstring>
#include <new>
#include <string>

namespace
{
const char16_t* FindIn(const MESSAGE_TABLE_ENTRY* table, DWORD id)
{
    for (; table && table->Text; ++table)
        if (table->Id == id)
            return table->Text;
    return nullptr;
}

// The module's table first, then the system's, as the flags ask.
const char16_t* FindMessage(DWORD flags, LPCVOID source, DWORD id)
{
    const char16_t* text = nullptr;
    if (flags & FORMAT_MESSAGE_FROM_HMODULE)
    {
        auto module = static_cast<HMODULE>(const_cast<void*>(source));
        text = FindIn(reinterpret_cast<const MESSAGE_TABLE_ENTRY*>(::GetProcAddress(module, MESSAGE_TABLE_EXPORT)), id);
    }
    if (!text && (flags & FORMAT_MESSAGE_FROM_SYSTEM))
        text = FindIn(winsim::message_text::kSystemMessages, id);
    return text;
}

// Expands the inserts of `text` into `out`; false for an insert without its argument.
bool Expand(const char16_t* text, bool ignoreInserts, const DWORD_PTR* arguments, std::u16string& out)
{
    for (const char16_t* p = text; *p; ++p)
    {
        if (*p != u'%' || ignoreInserts)
        {
            out += *p;
            continue;
        }
        char16_t next = p[1];
        if (next == u'n')
        {
            out += u"\r\n";
            ++p;
        }
        else if (next >= u'1' && next <= u'9')
        {
            int index = next - u'0';
            ++p;
            if (p[1] >= u'0' && p[1] <= u'9')
                index = index * 10 + (*++p - u'0');
            // Only the string form is kept: "!s!" may follow.
            if (p[1] == u'!' && p[2] == u's' && p[3] == u'!')
                p += 3;
            if (!arguments)
                return false;
            auto insert = reinterpret_cast<const char16_t*>(arguments[index - 1]);
            out += insert ? insert : u"";
        }
        else if (next)
        {
            out += next; // "%%", "%.", "%!" and the like stand for the character itself
            ++p;
        }
    }
    return true;
}

DWORD Format(DWORD flags, LPCVOID source, DWORD id, LPWSTR buffer, DWORD size, va_list* arguments, DWORD& length)
{
    if (!(flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)) || (flags & FORMAT_MESSAGE_FROM_STRING))
        return ERROR_INVALID_PARAMETER;
    if (!buffer)
        return ERROR_INVALID_PARAMETER; // no place for the text, nor for the pointer to it
    const char16_t* text = FindMessage(flags, source, id);
    if (!text)
        return ERROR_MR_MID_NOT_FOUND;
    const bool ignore = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    const bool array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
    if (!ignore && arguments && !array)
        return ERROR_INVALID_PARAMETER; // a va_list of arguments is not served
    std::u16string out;
    if (!Expand(text, ignore, array ? reinterpret_cast<const DWORD_PTR*>(arguments) : nullptr, out))
        return ERROR_INVALID_PARAMETER;
    length = static_cast<DWORD>(out.size());
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
    {
        auto allocated = static_cast<char16_t*>(::LocalAlloc(0, (out.size() + 1) * sizeof(char16_t)));
        if (!allocated)
            return ERROR_NOT_ENOUGH_MEMORY;
        std::memcpy(allocated, out.c_str(), (out.size() + 1) * sizeof(char16_t));
        *reinterpret_cast<char16_t**>(buffer) = allocated;
        return ERROR_SUCCESS;
    }
    if (size < out.size() + 1)
        return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, out.c_str(), (out.size() + 1) * sizeof(char16_t));
    return ERROR_SUCCESS;
}
} // namespace

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments)
{
    DWORD length = 0;
    DWORD error = ERROR_SUCCESS;
    const DWORD callersError = ::GetLastError(); // a module without a table must not change it
    try
    {
        error = Format(dwFlags, lpSource, dwMessageId, lpBuffer, nSize, Arguments, length);
    }
    catch (const std::bad_alloc&)
    {
        error = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (error != ERROR_SUCCESS)
    {
        // A failed allocation leaves the caller a null pointer, which LocalFree takes.
        if ((dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) && lpBuffer)
            *reinterpret_cast<LPWSTR*>(lpBuffer) = nullptr;
        ::SetLastError(error);
        return 0;
    }
    ::SetLastError(callersError);
    return length;
}

WINSIM_EXPORT("kernel32.dll", FormatMessageW);
