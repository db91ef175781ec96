// CString::LoadString and the program's string table.
#include "afxstr.h"

#include <map>
#include <mutex>

namespace
{
struct StringTable
{
    std::mutex lock;
    std::map<UINT, std::u16string> texts;
};

StringTable& TheTable()
{
    static StringTable* table = new StringTable; // filled during static initialisation, used to the end
    return *table;
}
} // namespace

bool AfxRegisterStringTable(const AFX_STRING_RESOURCE* pEntries, size_t nCount)
{
    auto& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    for (size_t i = 0; i < nCount; ++i)
        if (pEntries[i].lpszText)
            table.texts.emplace(pEntries[i].nID, pEntries[i].lpszText);
    return true;
}

BOOL CString::LoadString(UINT nID)
{
    auto& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.texts.find(nID);
    if (it == table.texts.end())
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    m_text = it->second;
    return TRUE;
}
