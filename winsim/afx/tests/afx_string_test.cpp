// CString::LoadString over the program's string table.
#include <gtest/gtest.h>
#include "table_rows.h"

#include <afxwin.h>

namespace
{
const AFX_STRING_RESOURCE kStrings[] = {
    {128, u"RXTest"},
    {300, u"Ready to update your security software?"},
};
AFX_STRING_TABLE(kStrings);

const AFX_STRING_RESOURCE kMore[] = {
    {128, u"Second"}, // the first text registered for an id counts
    {301, u"More"},
};
AFX_STRING_TABLE(kMore);
} // namespace

TEST(AfxString, LoadsFromTheProgramsTable)
{
    struct Case
    {
        UINT id;
        BOOL found;
        const char16_t* text;
    } cases[] = {
        {128, TRUE, u"RXTest"},
        {300, TRUE, u"Ready to update your security software?"},
        {301, TRUE, u"More"},
        {999, FALSE, u"unchanged"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        CString s(u"unchanged");
        EXPECT_EQ(s.LoadString(c.id), c.found) << c.id;
        EXPECT_EQ(s, c.text) << c.id;
        if (!c.found)
        {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
        }
    }
}
