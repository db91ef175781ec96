// `winsim acl`: a file's descriptor shown and changed from the command line.
#include "machine_fixture.h"

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, AclShowsAndChangesAFoldersEntries)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    std::filesystem::create_directories(m_prefix / "drive_c" / "Data");

    auto shown = Winsim({"acl", "C:\\Program Files"});
    ASSERT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("C:\\Program Files NT AUTHORITY\\SYSTEM:(OI)(CI)(F)\n"), std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("BUILTIN\\Users:(OI)(CI)(RX)\n"), std::string::npos) << shown.output;

    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/grant", "bob:(OI)(CI)M"}).status, 0);
    shown = Winsim({"acl", "C:\\Data"});
    EXPECT_NE(shown.output.find("C:\\Data WINSIM\\bob:(OI)(CI)(M)\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("BUILTIN\\Users:(I)(OI)(CI)(RX)\n"), std::string::npos) << "inherited entries stay";

    // The letters in any case, as icacls takes them.
    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/grant", "bob:(oi)(d,wdac)"}).status, 0);
    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/deny", "bob:w"}).status, 0);
    shown = Winsim({"acl", "C:\\Data"});
    EXPECT_NE(shown.output.find("WINSIM\\bob:(OI)(D,WDAC)\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("WINSIM\\bob:(DENY)(W)\n"), std::string::npos) << shown.output;

    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/remove", "bob"}).status, 0);
    EXPECT_EQ(Winsim({"acl", "C:\\Data"}).output.find("bob"), std::string::npos);

    // Well-known names, bare or with their domain, as the look-up of their SIDs gives them.
    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/grant", "Everyone:R"}).status, 0);
    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/grant", "NT AUTHORITY\\Authenticated Users:RX"}).status, 0);
    shown = Winsim({"acl", "C:\\Data"});
    EXPECT_NE(shown.output.find("Everyone:(R)\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("NT AUTHORITY\\Authenticated Users:(RX)\n"), std::string::npos) << shown.output;

    // One trustee granted twice with the same inheritance has one entry with both rights.
    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/grant", "bob:(OI)(CI)RX"}).status, 0);
    ASSERT_EQ(Winsim({"acl", "C:\\Data", "/grant", "bob:(OI)(CI)W"}).status, 0);
    shown = Winsim({"acl", "C:\\Data"});
    EXPECT_NE(shown.output.find("WINSIM\\bob:(OI)(CI)(RX,W)\n"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("bob"), shown.output.rfind("bob")) << shown.output;

    struct Refused
    {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"acl", "C:\\Missing"}, "cannot find"},
        {{"acl", "C:\\Data", "/grant", "nobody:F"}, "No mapping"},
        {{"acl", "C:\\Data", "/grant", "ELSEWHERE\\bob:F"}, "No mapping"},
        {{"acl", "C:\\Data", "/grant", "bob:(Q)"}, "invalid permission"},
        {{"acl", "C:\\Data", "/setsddl", "D:(X;;;"}, "acl: C:\\Data"},
        {{"acl", "C:\\Data", "/grnt", "bob:F"}, "Invalid parameter \"/grnt\""},
        {{"acl", "C:\\Data", "/frob"}, "Invalid parameter \"/frob\""},
    };
    for (const auto& r : refused)
    {
        auto result = Winsim(r.args);
        EXPECT_NE(result.status, 0) << r.args.back();
        EXPECT_NE(result.output.find(r.says), std::string::npos) << result.output;
    }
}
} // namespace
