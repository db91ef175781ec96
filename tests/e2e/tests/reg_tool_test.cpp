// `winsim reg`: the registry of a machine from the command line, and .reg files in and out.
#include "machine_fixture.h"

#include <fstream>
#include <iterator>

namespace
{
using rxtest::MachineTest;

// The text in UTF-16LE with a BOM, as exports are written.
std::string Utf16File(const std::string& ascii)
{
    std::string out("\xFF\xFE", 2);
    for (char c : ascii)
    {
        out += c;
        out += '\0';
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every kind of value, as export writes them.
const char kEveryType[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\RegTool]\r\n"
    "@=\"default\"\r\n"
    "\"Text\"=\"quote \\\" and backslash \\\\\"\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "\"Big\"=hex(b):ef,cd,ab,89,67,45,23,01\r\n"
    "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    "\"List\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n"
    "\"Blob\"=hex:00,01,fe,ff\r\n"
    "\"Empty\"=hex:\r\n"
    "\"None\"=hex(0):01\r\n"
    "\"Unterminated\"=hex(1):61,00\r\n"
    "\"ShortDword\"=hex(4):01,02\r\n"
    "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
    "  16,17,18,19,1a\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\RegTool\\A]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\RegTool\\A\\Inner]\r\n"
    "\"x\"=\"y\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\RegTool\\b]\r\n"
    "\r\n";

TEST_F(MachineTest, RegImportThenExportGivesTheSameFile)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto in = m_prefix / "in.reg";
    auto out = m_prefix / "out.reg";
    // Imported from UTF-8, with a comment and a deletion that finds nothing.
    WriteFile(in, std::string(kEveryType) + "; comment\r\n[-HKEY_LOCAL_MACHINE\\Software\\NotThere]\r\n");
    auto r = Winsim({"reg", "import", in.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    r = Winsim({"reg", "export", "HKLM\\Software\\RegTool", out.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(out), Utf16File(kEveryType));

    // The export imports again unchanged, and export refuses to overwrite without /y.
    ASSERT_EQ(Winsim({"reg", "import", out.string()}).status, 0);
    EXPECT_NE(Winsim({"reg", "export", "HKLM\\Software\\RegTool", out.string()}).status, 0);
    ASSERT_EQ(Winsim({"reg", "export", "HKLM\\Software\\RegTool", out.string(), "/y"}).status, 0);
    EXPECT_EQ(ReadFile(out), Utf16File(kEveryType));
}

// A FILE in drive-letter form is the machine's file, found without case as Windows finds it;
// nothing is written under that name on the host.
TEST_F(MachineTest, RegExportAndImportTakeTheMachinesFileInDriveLetterForm)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto in = m_prefix / "in.reg";
    WriteFile(in, kEveryType);
    ASSERT_EQ(Winsim({"reg", "import", in.string()}).status, 0);

    auto r = Winsim({"reg", "export", "HKLM\\Software\\RegTool", "C:\\backup.reg"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(m_prefix / "drive_c" / "backup.reg"), Utf16File(kEveryType));
    EXPECT_FALSE(std::filesystem::exists("C:\\backup.reg"));

    ASSERT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\RegTool", "/f"}).status, 0);
    r = Winsim({"reg", "import", "c:\\BACKUP.REG"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto out = m_prefix / "out.reg";
    ASSERT_EQ(Winsim({"reg", "export", "HKLM\\Software\\RegTool", out.string()}).status, 0);
    EXPECT_EQ(ReadFile(out), Utf16File(kEveryType));

    struct Case
    {
        std::vector<std::string> args;
        std::string text;
    };
    const Case cases[] = {
        {{"reg", "export", "HKLM\\Software\\RegTool", "C:\\NoSuchFolder\\x.reg"},
         "The system cannot find the path specified."},
        {{"reg", "export", "HKLM\\Software\\RegTool", "Q:\\x.reg"}, "The system cannot find the path specified."},
        {{"reg", "import", "C:\\missing.reg"}, "ERROR: Error opening the file C:\\missing.reg."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        r = Winsim(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
    }
}

// An export that meets a key its caller may not read (the accounts are SYSTEM's alone) leaves
// it out, says which, and writes the rest.
TEST_F(MachineTest, RegExportLeavesOutAndNamesAKeyTheCallerMayNotRead)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    CopyProgram("winsim", "Tests/winsim.exe");
    auto r = Winsim({"run", "C:\\Tests\\winsim.exe", "reg", "export", "HKLM\\Software\\WinSim", "C:\\winsim.reg"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("WARNING: HKEY_LOCAL_MACHINE\\Software\\WinSim\\Users was left out"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("The operation completed successfully."), std::string::npos) << r.output;
    const std::string file = ReadFile(m_prefix / "drive_c" / "winsim.reg");
    EXPECT_NE(file.find(Utf16File("[HKEY_LOCAL_MACHINE\\Software\\WinSim\\Sessions\\1]").substr(2)), std::string::npos);
    EXPECT_EQ(file.find(Utf16File("\\Users").substr(2)), std::string::npos);
}

TEST_F(MachineTest, RegImportIsAllOrNothing)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto file = m_prefix / "bad.reg";
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"malformed data",
         "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Half]\r\n\"a\"=dword:1\r\n"
         "\"b\"=dword:zz\r\n"},
        {"no header", "[HKLM\\Software\\Half]\r\n\"a\"=dword:1\r\n"},
        {"unknown root", "Windows Registry Editor Version 5.00\r\n[HKEY_NOWHERE\\X]\r\n"},
        {"value before key", "Windows Registry Editor Version 5.00\r\n\"a\"=\"b\"\r\n"},
        {"a NUL in a value's data",
         std::string("Windows Registry Editor Version 5.00\r\n[HKLM\\Software\\Half]\r\n\"a\"=\"b\"\r\n\"c\"=\"d") +
             std::string(1, '\0') + "e\"\r\n"},
        {"a NUL in a value's name",
         std::string("Windows Registry Editor Version 5.00\r\n[HKLM\\Software\\Half]\r\n\"n") + std::string(1, '\0') +
             "m\"=\"v\"\r\n"},
        {"deleting a root",
         "Windows Registry Editor Version 5.00\r\n[HKLM\\Software\\Half]\r\n\"a\"=\"b\"\r\n"
         "[-HKEY_LOCAL_MACHINE]\r\n"},
        {"a byte code page 1252 lacks in a REGEDIT4 file",
         "REGEDIT4\r\n[HKLM\\Software\\Half]\r\n\"a\"=\"b\"\r\n\"c\"=\"\x81\"\r\n"},
        {"the same in a REGEDIT4 hex(2) string",
         "REGEDIT4\r\n[HKLM\\Software\\Half]\r\n\"a\"=\"b\"\r\n\"c\"=hex(2):41,8d,00\r\n"},
        {"invalid UTF-8 in a file without a byte-order mark",
         "Windows Registry Editor Version 5.00\r\n[HKLM\\Software\\Half]\r\n\"a\"=\"b\"\r\n\"c\"=\"caf\xe9\"\r\n"},
    };
    for (const auto& c : cases)
    {
        WriteFile(file, c.text);
        auto r = Winsim({"reg", "import", file.string()});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_NE(r.output.find("nothing was imported"), std::string::npos) << c.name << ": " << r.output;
        EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\Half"}).status, 0) << c.name;
    }
}

TEST_F(MachineTest, RegAddQueryDelete)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    const std::vector<std::vector<std::string>> adds = {
        {"/v", "Name", "/d", "value"},
        {"/v", "Num", "/t", "REG_DWORD", "/d", "0x1F"},
        {"/v", "Dec", "/t", "reg_qword", "/d", "10"},
        {"/v", "Multi", "/t", "REG_MULTI_SZ", "/d", "one\\0two"},
        {"/v", "Bytes", "/t", "REG_BINARY", "/d", "0aFF"},
        {"/ve", "/d", "dflt"},
    };
    for (const auto& a : adds)
    {
        std::vector<std::string> args = {"reg", "add", "HKLM\\Software\\RegCmd"};
        args.insert(args.end(), a.begin(), a.end());
        args.push_back("/f");
        auto r = Winsim(args);
        EXPECT_EQ(r.status, 0) << r.output;
    }
    ASSERT_EQ(Winsim({"reg", "add", "HKEY_LOCAL_MACHINE\\Software\\RegCmd\\Child"}).status, 0);
    auto r = Winsim({"reg", "query", "HKLM\\Software\\RegCmd"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "\nHKEY_LOCAL_MACHINE\\Software\\RegCmd\n"
                        "    Name    REG_SZ    value\n"
                        "    Num    REG_DWORD    0x1f\n"
                        "    Dec    REG_QWORD    0xa\n"
                        "    Multi    REG_MULTI_SZ    one\\0two\n"
                        "    Bytes    REG_BINARY    0AFF\n"
                        "    (Default)    REG_SZ    dflt\n"
                        "\nHKEY_LOCAL_MACHINE\\Software\\RegCmd\\Child\n");
    r = Winsim({"reg", "query", "HKLM\\Software\\RegCmd", "/v", "num"});
    EXPECT_EQ(r.output, "\nHKEY_LOCAL_MACHINE\\Software\\RegCmd\n    Num    REG_DWORD    0x1f\n\n");

    // Without /f an existing value stays (no terminator to ask).
    EXPECT_NE(Winsim({"reg", "add", "HKLM\\Software\\RegCmd", "/v", "Name", "/d", "other"}).status, 0);
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\RegCmd", "/v", "Name"}).output.find("value"),
              std::string::npos);

    EXPECT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\RegCmd", "/v", "Name", "/f"}).status, 0);
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\RegCmd", "/v", "Name"}).status, 0);
    EXPECT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\RegCmd", "/va", "/f"}).status, 0);
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\RegCmd", "/v", "Num"}).status, 0);
    EXPECT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\RegCmd", "/f"}).status, 0);
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\RegCmd"}).status, 0);
}

TEST_F(MachineTest, RegRefusesBadCommandLines)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    const std::vector<std::vector<std::string>> bad = {
        {"reg"},
        {"reg", "frobnicate"},
        {"reg", "query"},
        {"reg", "query", "HKXX\\Software"},
        {"reg", "query", "HKLM\\Software\\Missing"},
        {"reg", "query", "HKLM\\Software", "/v", "a", "/ve"},
        {"reg", "query", "HKLM\\Software", "/v", "a", "/v", "b"},
        {"reg", "add", "HKLM\\Software\\Bad", "/v", "n", "/t", "REG_DWORD", "/d", "12x", "/f"},
        {"reg", "add", "HKLM\\Software\\Bad", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296", "/f"},
        {"reg", "add", "HKLM\\Software\\Bad", "/v", "n", "/t", "REG_BINARY", "/d", "abc", "/f"},
        {"reg", "add", "HKLM\\Software\\Bad", "/v", "n", "/t", "REG_WHATEVER", "/f"},
        {"reg", "add", "HKLM\\Software\\Bad", "/unknown"},
        {"reg", "add", "HKLM\\Software\\Bad", "/v", "n", "/t", "REG_MULTI_SZ", "/s", "ab", "/d", "x", "/f"},
        {"reg", "add", "HKLM\\Software\\Bad", "/v", "n", "/t", "REG_MULTI_SZ", "/s", "", "/d", "x", "/f"},
        {"reg", "delete", "HKLM", "/f"},
        {"reg", "import", "/no/such/file.reg"},
        {"reg", "import", m_prefix.string()}, // a folder
        {"reg", "import", "/dev/zero"},       // a device without end
    };
    for (const auto& args : bad)
    {
        auto r = Winsim(args);
        EXPECT_NE(r.status, 0) << args.back();
        EXPECT_NE(r.output.find("ERROR"), std::string::npos) << args.back() << ": " << r.output;
    }
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\Bad"}).status, 0);
}

// A value name longer than the registry takes is said to be the value's fault, by every
// operation that names a value, and changes nothing.
TEST_F(MachineTest, RegSaysAValueNameIsTooLong)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\Kept", "/f"}).status, 0);
    const std::string name(16384, 'V');
    const auto file = m_prefix / "long.reg";
    WriteFile(file, "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\Software\\Long]\r\n\"" + name + "\"=\"x\"\r\n");
    const std::vector<std::string> cases[] = {
        {"add", "HKLM\\Software\\Long", "/v", name, "/d", "x", "/f"},
        {"query", "HKLM\\Software\\Kept", "/v", name},
        {"delete", "HKLM\\Software\\Kept", "/v", name, "/f"},
        {"import", file.string()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        std::vector<std::string> args{"reg"};
        args.insert(args.end(), c.begin(), c.end());
        auto r = Winsim(args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("nvalid value name: the name is 16384 characters long; a value name has at most 16383"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("Invalid key name"), std::string::npos) << r.output;
    }
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\Long"}).status, 0) << "no key made for the value";
}

// What scripts written for reg.exe and regedit use: the older "REGEDIT4" form (its hex(2)
// and hex(7) strings one byte a character), the view switches, and the names of every type.
TEST_F(MachineTest, RegTakesRegedit4FilesTheViewSwitchesAndNamesEveryType)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto old = m_prefix / "old.reg";
    WriteFile(old, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Old]\r\n\"Name\"=\"value\"\r\n"
                   "\"Path\"=hex(2):25,54,45,4d,50,25,00\r\n\"List\"=hex(7):61,00,62,00,00\r\n"
                   "\"Link\"=hex(6):41,00\r\n\"Res\"=hex(8):01\r\n\"Full\"=hex(9):02\r\n\"Req\"=hex(a):03\r\n");
    auto r = Winsim({"reg", "import", old.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\Old", "/v", "Added", "/d", "x", "/f", "/reg:32"}).status, 0);
    r = Winsim({"reg", "query", "HKLM\\Software\\Old", "/reg:64"});
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* line : {"Name    REG_SZ    value\n", "Path    REG_EXPAND_SZ    %TEMP%\n",
                             "List    REG_MULTI_SZ    a\\0b\n", "Link    REG_LINK    4100\n",
                             "Res    REG_RESOURCE_LIST    01\n", "Full    REG_FULL_RESOURCE_DESCRIPTOR    02\n",
                             "Req    REG_RESOURCE_REQUIREMENTS_LIST    03\n", "Added    REG_SZ    x\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
}

TEST_F(MachineTest, RegExportImportRestoresNamesOfEveryKind)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto every = m_prefix / "every.reg";
    WriteFile(every, kEveryType);
    ASSERT_EQ(Winsim({"reg", "import", every.string()}).status, 0);
    for (const char* name : {"line\r\nbreak", "cr\ronly", "quote\"d", "back\\slash", "ends in \\", "=hex:00",
                             "@", "\\n is not a line break", "Юникод"})
    {
        auto r = Winsim({"reg", "add", "HKLM\\Software\\RegTool\\A", "/v", name, "/d", name, "/f"});
        ASSERT_EQ(r.status, 0) << name << ": " << r.output;
    }
    auto first = m_prefix / "first.reg", second = m_prefix / "second.reg";
    ASSERT_EQ(Winsim({"reg", "export", "HKLM\\Software\\RegTool", first.string()}).status, 0);
    auto before = Winsim({"reg", "query", "HKLM\\Software\\RegTool", "/s"});
    ASSERT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\RegTool", "/f"}).status, 0);
    auto r = Winsim({"reg", "import", first.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Winsim({"reg", "query", "HKLM\\Software\\RegTool", "/s"}).output, before.output);
    ASSERT_EQ(Winsim({"reg", "export", "HKLM\\Software\\RegTool", second.string()}).status, 0);
    EXPECT_EQ(ReadFile(second), ReadFile(first));
}

TEST_F(MachineTest, RegKeepsTheHivesAndWalksTheDeepestTree)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto services = Winsim({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services", "/s"});
    ASSERT_EQ(services.status, 0);
    auto users = Winsim({"reg", "query", "HKU"});
    ASSERT_EQ(users.status, 0);
    std::vector<std::string> hives = {"HKLM\\SOFTWARE", "HKLM\\SYSTEM", "HKU\\.DEFAULT"};
    // Each user's key below HKEY_USERS, as the listing names them.
    size_t at = 0;
    while ((at = users.output.find("HKEY_USERS\\S-1-5-", at)) != std::string::npos)
    {
        size_t end = users.output.find('\n', at);
        hives.push_back(users.output.substr(at, end - at));
        at = end;
    }
    for (const auto& hive : hives)
    {
        auto r = Winsim({"reg", "delete", hive, "/f"});
        EXPECT_NE(r.status, 0) << hive;
        EXPECT_NE(r.output.find("Access is denied"), std::string::npos) << hive << ": " << r.output;
    }
    EXPECT_EQ(Winsim({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services", "/s"}).output,
              services.output);

    // A key at the deepest level a path may reach is listed, exported and deleted.
    std::string deep = "HKLM\\Software\\Deep";
    for (int level = 2; level < 512; ++level)
        deep += "\\L";
    ASSERT_EQ(Winsim({"reg", "add", deep, "/v", "Bottom", "/d", "here", "/f"}).status, 0);
    EXPECT_NE(Winsim({"reg", "add", deep + "\\Below", "/f"}).status, 0);
    auto listed = Winsim({"reg", "query", "HKLM\\Software\\Deep", "/s"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find("Bottom    REG_SZ    here"), std::string::npos);
    EXPECT_EQ(Winsim({"reg", "export", "HKLM\\Software\\Deep", (m_prefix / "deep.reg").string()}).status, 0);
    EXPECT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\Deep", "/f"}).status, 0);
    EXPECT_NE(Winsim({"reg", "query", "HKLM\\Software\\Deep"}).status, 0);
}
} // namespace

// A REGEDIT4 file is ANSI text: its strings are read in code page 1252, quoted or in hex(2),
// and a byte the page does not define is refused with its line.
TEST_F(MachineTest, RegReadsRegedit4TextInCodePage1252)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto file = m_prefix / "ansi.reg";
    WriteFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Ansi]\r\n\"S\"=\"caf\xe9 \x80\"\r\n"
                    "\"X\"=hex(2):63,61,66,e9,20,80,00\r\n");
    auto r = Winsim({"reg", "import", file.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    r = Winsim({"reg", "query", "HKCU\\Ansi"});
    EXPECT_NE(r.output.find("S    REG_SZ    caf\xc3\xa9 \xe2\x82\xac\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("X    REG_EXPAND_SZ    caf\xc3\xa9 \xe2\x82\xac\n"), std::string::npos) << r.output;

    WriteFile(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Ansi2]\r\n\"S\"=\"\x9d\"\r\n");
    r = Winsim({"reg", "import", file.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("line 4: byte 0x9D"), std::string::npos) << r.output;
}

// An argument that is not UTF-8 is refused, not read with U+FFFD in it: two byte strings
// would then name one key (the one whose name holds U+FFFD twice).
TEST_F(MachineTest, AnArgumentThatIsNotUtf8IsRefused)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    const std::string replaced = "HKCU\\Bad\xef\xbf\xbd\xef\xbf\xbd";
    ASSERT_EQ(Winsim({"reg", "add", replaced, "/f"}).status, 0);
    struct Case
    {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"reg", "add", "HKCU\\Bad\xff\xfe", "/f"}, "argument 3 ('HKCU\\Bad\\xff\\xfe')"},
        {{"reg", "delete", "HKCU\\Bad\xc0\xc1", "/f"}, "argument 3 ('HKCU\\Bad\\xc0\\xc1')"},
        {{"reg", "add", "HKCU\\Ok", "/v", "N", "/d", "caf\xe9", "/f"}, "argument 7 ('caf\\xe9')"},
    };
    for (const auto& c : cases)
    {
        auto r = Winsim(c.args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("not valid UTF-8"), std::string::npos) << r.output;
    }
    EXPECT_EQ(Winsim({"reg", "query", replaced}).status, 0);
    EXPECT_NE(Winsim({"reg", "query", "HKCU\\Ok"}).status, 0);
}
