// CString, the framework's wide string, and the program's string table.
//
// A program declares its string resources once, at namespace scope of one source file:
//
//     const AFX_STRING_RESOURCE kStrings[] = {
//         {128, u"RXMdCt"},
//         {200, u"The installer could not update ..."},
//     };
//     AFX_STRING_TABLE(kStrings);
//
// CString::LoadString(nID) then finds the text by its id (the table belongs to the program's
// module, AfxGetResourceHandle()). Several tables may be declared; the first text registered
// for an id counts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

struct AFX_STRING_RESOURCE
{
    UINT nID;
    LPCWSTR lpszText;
};

// Adds the entries to the program's string table; the texts are copied.
bool AfxRegisterStringTable(const AFX_STRING_RESOURCE* pEntries, size_t nCount);

#define AFX_STRING_TABLE(entries)                                                                            \
    static const bool afxStringTableRegistered_##entries =                                                   \
        ::AfxRegisterStringTable(entries, sizeof(entries) / sizeof((entries)[0]))

class CString
{
public:
    CString() = default;
    CString(LPCWSTR psz) : m_text(psz ? psz : u"") {}
    CString(std::u16string_view text) : m_text(text) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCWSTR psz)
    {
        m_text = psz ? psz : u"";
        return *this;
    }

    operator LPCWSTR() const { return m_text.c_str(); }
    LPCWSTR GetString() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty() ? TRUE : FALSE; }
    void Empty() { m_text.clear(); }
    WCHAR GetAt(int nIndex) const { return m_text.at(static_cast<size_t>(nIndex)); }

    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.m_text == (b ? b : u""); }

    // The text of the string resource nID of the program's string table; FALSE, with the
    // string unchanged, when the table has none.
    BOOL LoadString(UINT nID);

private:
    std::u16string m_text;
};
