// The framework's reading of a command line: the Windows splitting and the flag rule,
// argument by argument into CCommandLineInfo::ParseParam.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "../src/arguments.h"

#include <string>
#include <vector>

namespace
{
struct Param
{
    std::u16string text;
    bool flag;
    bool last;
    bool operator==(const Param&) const = default;
};

class CRecordingInfo : public CCommandLineInfo
{
public:
    void ParseParam(const WCHAR* pszParam, BOOL bFlag, BOOL bLast) override
    {
        params.push_back({pszParam, bFlag != FALSE, bLast != FALSE});
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }
    std::vector<Param> params;
};
} // namespace

TEST(AfxCommandLine, SplitsAndMarksFlags)
{
    struct Case
    {
        std::u16string line;
        std::vector<Param> params;
    } cases[] = {
        {u"prog.exe", {}},
        {u"\"C:\\Program Files\\prog.exe\" /Start", {{u"Start", true, true}}},
        {u"prog.exe -admin /Msg \"Text=Hello World\" Type=0x24",
         {{u"admin", true, false},
          {u"Msg", true, false},
          {u"Text=Hello World", false, false},
          {u"Type=0x24", false, true}}},
        {u"prog.exe / --x \"/quoted\"", {{u"", true, false}, {u"-x", true, false}, {u"quoted", true, true}}},
        {u"prog.exe a\\\"b", {{u"a\"b", false, true}}},
    };
    for (const auto& c : cases)
    {
        CRecordingInfo info;
        winsim::afx::ParseArguments(c.line, info);
        EXPECT_EQ(info.params, c.params) << std::string(c.line.begin(), c.line.end());
    }
}

TEST(AfxCommandLine, TheFrameworksOwnReading)
{
    CCommandLineInfo info;
    info.ParseParam(u"Embedding", TRUE, FALSE);
    info.ParseParam(u"file.txt", FALSE, FALSE);
    info.ParseParam(u"other.txt", FALSE, TRUE);
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_EQ(info.m_strFileName, u"file.txt");
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_FALSE(info.m_bShowSplash);
}
