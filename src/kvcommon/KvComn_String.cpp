// The common library's string helpers.
#include "KvComn_String.h"

#include <atomic>
#include <exception>
#include <memory>
#include <new>

namespace KvCommon::String
{
namespace
{
// The source lines the string exception reports for Format and FormatV.
constexpr DWORD kFormatLine = 55;
constexpr DWORD kFormatVLine = 84;
constexpr size_t kDefaultSize = 256;

std::atomic<size_t> g_initialSize{0};
std::atomic<size_t> g_growSize{0};

size_t ReadSetting(std::atomic<size_t>& setting)
{
    size_t value = setting.load();
    if (value == 0)
    {
        value = kDefaultSize;
        setting.store(value);
    }
    return value;
}

// A zero-filled buffer of `length` wide characters; throws the string exception (6) when
// there is no memory.
std::u16string AllocateBuffer(size_t length, DWORD line)
{
    try
    {
        return std::u16string(length ? length : 1, u'\0');
    }
    catch (const std::exception&) // no memory, or more than a string can hold
    {
        throw new Exception(ERROR_INVALID_HANDLE, KVCOMN_SOURCE_FILE, line);
    }
}

// One formatting attempt into a buffer of `length`: true and out assigned when it fits (the
// buffer itself becomes the output, so that a long text is not copied once more). Otherwise
// `needed` is the buffer length the text takes by its count (its terminator included), and a
// format that cannot be formatted at all reports `unformattable`.
bool Attempt(std::u16string& out, size_t length, LPCWSTR format, va_list args, DWORD line, size_t& needed,
             bool& unformattable)
{
    std::u16string buffer = AllocateBuffer(length, line);
    needed = 0;
    unformattable = false;
    if (_vsnwprintf_s(buffer.data(), length, _TRUNCATE, format, args) >= 0)
    {
        // The text ends at its first NUL, as a C string does.
        buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
        out = std::move(buffer);
        return true;
    }
    // The engine reads its own copy of the list, so it can be asked again.
    const int count = _vscwprintf(format, args);
    unformattable = count < 0;
    if (!unformattable)
        needed = static_cast<size_t>(count) + 1;
    return false;
}

// The length of the next attempt after one of `length` failed: the first length of the
// growth steps that holds what the count asks for, so that the text is formatted once more
// only; one step more where the count cannot size it.
size_t NextLength(size_t length, size_t grow, size_t needed)
{
    if (needed <= length)
        return length + grow;
    return length + (needed - length + grow - 1) / grow * grow;
}

// va_end for a list started with va_start, whatever leaves the scope.
struct StartedList
{
    va_list list;
    ~StartedList() { va_end(list); }
};
} // namespace

size_t GetInitialSize()
{
    return ReadSetting(g_initialSize);
}

size_t GetGrowSize()
{
    return ReadSetting(g_growSize);
}

bool Format(std::u16string& out, LPCWSTR format, ...)
{
    out.clear();
    size_t length = GetInitialSize();
    size_t grow = GetGrowSize();
    StartedList args;
    va_start(args.list, format);
    size_t needed = 0;
    bool unformattable = false;
    while (!Attempt(out, length, format, args.list, kFormatLine, needed, unformattable))
    {
        if (unformattable)
            return false;
        length = NextLength(length, grow, needed);
    }
    return true;
}

bool FormatV(std::u16string& out, size_t& length, LPCWSTR format, va_list args)
{
    out.clear();
    size_t needed = 0;
    bool unformattable = false;
    if (Attempt(out, length, format, args, kFormatVLine, needed, unformattable))
        return true;
    if (unformattable)
        throw new Exception(ERROR_INVALID_PARAMETER, KVCOMN_SOURCE_FILE, kFormatVLine);
    length = NextLength(length, GetGrowSize(), needed);
    return false;
}

bool StrToUl(DWORD& out, const std::u16string& text, int radix)
{
    int kept = 0;
    if (_get_errno(&kept) != 0 || _set_errno(0) != 0)
        return false;
    const char16_t* start = text.c_str();
    char16_t* end = nullptr;
    out = wcstoul(start, &end, radix);
    int error = 0;
    _get_errno(&error);
    bool whole = error != ERANGE && end != start && static_cast<size_t>(end - start) == text.size();
    if (_set_errno(kept) != 0)
        return false;
    return whole;
}

bool CopyWString(LPWSTR destination, size_t length, const std::u16string& source, DWORD* error)
{
    if (!destination || length == 0 || source.empty())
    {
        if (error)
            *error = ERROR_BAD_ARGUMENTS;
        return false;
    }
    errno_t result = wcsncpy_s(destination, length, source.c_str(), _TRUNCATE);
    if (result == 0)
        return true;
    if (error)
        *error = static_cast<DWORD>(result);
    return false;
}

bool CopyTString(LPTSTR destination, size_t length, const std::u16string& source, DWORD* error)
{
    return CopyWString(destination, length, source, error);
}

bool WCharToUTF8(const std::u16string& input, std::string& output, DWORD* error)
{
    auto fail = [error](DWORD code) {
        if (error)
            *error = code;
        return false;
    };
    output.clear();
    int length = WideCharToMultiByte(CP_UTF8, 0, input.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return fail(GetLastError());
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length)]);
    if (!buffer)
        return fail(ERROR_INVALID_HANDLE);
    int written = WideCharToMultiByte(CP_UTF8, 0, input.c_str(), -1, buffer.get(), length, nullptr, nullptr);
    if (written != length)
        return fail(ERROR_INVALID_DATA);
    // The count includes the terminator, which the output does not hold.
    output.assign(buffer.get(), static_cast<size_t>(length) - 1);
    return true;
}

bool MakeLower(std::u16string& text)
{
    size_t size = text.size() + 1;
    std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[size]);
    if (!buffer)
        return false;
    wmemcpy(buffer.get(), text.c_str(), size);
    if (_wcslwr_s(buffer.get(), size) != 0)
        return false;
    text.assign(buffer.get(), text.size());
    return true;
}

bool IsEqual(const std::u16string& first, const std::u16string& second, const bool& ignoreCase)
{
    if (!ignoreCase)
        return first == second;
    std::u16string a = first;
    std::u16string b = second;
    MakeLower(a);
    MakeLower(b);
    return a == b;
}

void AddQuotes(std::u16string& text)
{
    if (text.empty())
        return;
    if (text.back() != u'"')
        text.push_back(u'"');
    if (text.front() != u'"')
        text.insert(text.begin(), u'"');
}

void AddBackslash(std::u16string& text)
{
    if (!text.empty() && text.back() != u'\\')
        text.push_back(u'\\');
}

bool IsNonPrintable(WCHAR character)
{
    return !iswprint(character) && character != 0x30FC;
}
} // namespace KvCommon::String
