// The storage control over registry sections: its state machine and the removal of whole
// subtrees.
#include "RX_ResultCodes.h"
#include "RX_StorageControl.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using KvCommon::Storage::Key;
using RX::Storage::Control;
using namespace RX::Result;

const DWORD kRead = 1, kWrite = 2, kDelete = 3, kQuery = 4;

void MakeKey(const std::u16string& path)
{
    rxtest::Key key;
    ASSERT_EQ(rxtest::Create(HKEY_LOCAL_MACHINE, path, key, KEY_READ), 0);
}

bool Exists(const std::u16string& path)
{
    return rxtest::Exists(HKEY_LOCAL_MACHINE, path);
}

TEST(StorageControl, StateMachine)
{
    MakeKey(u"Software\\ControlStates\\Child");
    const char16_t* base = u"Software\\ControlStates";
    Key location(HKEY_LOCAL_MACHINE, base);
    Control control;
    std::vector<std::u16string> names;
    const DWORD badMode = 5, badType = 9;

    EXPECT_EQ(control.Open(&kRead, u""), kInvalidState);
    EXPECT_EQ(control.Close(false), kInvalidState);
    EXPECT_EQ(control.EnumSection(names), kInvalidState);
    EXPECT_EQ(control.Initialize(location, &badMode), kUnsupported);
    EXPECT_EQ(control.Open(&kRead, u""), kInvalidState); // still uninitialised
    ASSERT_EQ(control.Initialize(location), kSuccess);
    EXPECT_EQ(control.Initialize(location), kAlreadyInitialized);

    struct Step
    {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Step steps[] = {
        {"close when closed", [&] { return control.Close(false); }, kNothingDone},
        {"open a missing section", [&] { return control.Open(&kRead, u"Missing"); }, kNotFound},
        {"open with an unknown type", [&] { return control.Open(&badType, u""); }, kUnsupported},
        {"full access only for writing", [&] { return control.OpenEx(&kRead, u"", false); }, kUnsupported},
        {"open for reading", [&] { return control.Open(&kRead, u""); }, kSuccess},
        {"open twice", [&] { return control.Open(&kQuery, u""); }, kWrongOpenState},
        {"enumerate when open for reading", [&] { return control.EnumSection(names); }, kWrongOpenState},
        {"delete when open for reading", [&] { return control.DeteleSection(); }, kWrongOpenState},
        {"close", [&] { return control.Close(false); }, kSuccess},
        {"open for query", [&] { return control.Open(&kQuery, u""); }, kSuccess},
        {"enumerate", [&] { return control.EnumSection(names); }, kSuccess},
        {"delete when open for query", [&] { return control.DeteleSection(); }, kWrongOpenState},
        {"close after query", [&] { return control.Close(true); }, kSuccess},
        {"full access write creates", [&] { return control.OpenEx(&kWrite, u"Created", false); }, kSuccess},
        {"close after write", [&] { return control.Close(false); }, kSuccess},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.call(), s.expected) << s.name;
    EXPECT_EQ(names, std::vector<std::u16string>{u"Child"});
    EXPECT_TRUE(Exists(u"Software\\ControlStates\\Created"));
    EXPECT_EQ(control.Uninitialize(), kSuccess);
    EXPECT_EQ(control.Open(&kRead, u""), kInvalidState);
}

TEST(StorageControl, KeepsItsOwnCopyOfTheLocation)
{
    MakeKey(u"Software\\ControlCopy\\A");
    std::u16string path = u"Software\\ControlCopy";
    Control control;
    {
        Key location(HKEY_LOCAL_MACHINE, path.c_str());
        ASSERT_EQ(control.Initialize(location), kSuccess);
    }
    path.assign(path.size(), u'x'); // the caller's text changes after Initialize
    EXPECT_EQ(control.Open(&kRead, u"A"), kSuccess);
    // A location without a sub-path is the root itself.
    Control rootControl;
    ASSERT_EQ(rootControl.Initialize(Key(HKEY_LOCAL_MACHINE, nullptr)), kSuccess);
    EXPECT_EQ(rootControl.Open(&kRead, u"Software\\ControlCopy\\A"), kSuccess);
    // Destroyed while open: the destructor releases the store.
}

TEST(StorageControl, IniFileLocation)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\ControlIni", nullptr));
    const char16_t* file = u"C:\\ControlIni\\Settings.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"Old", u"a", u"1", file));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Kept", u"b", u"2", file));
    auto entry = [&](const char16_t* section, const char16_t* name)
    {
        WCHAR buffer[16];
        DWORD n = GetPrivateProfileStringW(section, name, u"-", buffer, 16, file);
        return std::u16string(buffer, n);
    };

    Control control;
    std::u16string folder = u"C:\\ControlIni", name = u"Settings.ini";
    ASSERT_EQ(control.Initialize(Key(folder.c_str(), name.c_str())), kSuccess);
    folder.assign(folder.size(), u'x'); // the control keeps its own copies
    name.assign(name.size(), u'x');
    std::vector<std::u16string> names;
    struct Step
    {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Step steps[] = {
        {"no section", [&] { return control.Open(&kRead, u""); }, HRESULT_FROM_WIN32(ERROR_BAD_ARGUMENTS)},
        {"no enumeration in ini files", [&] { return control.Open(&kQuery, u"Old"); }, kUnsupported},
        {"full access is for the registry", [&] { return control.OpenEx(&kWrite, u"Old", false); }, kUnsupported},
        {"open for reading", [&] { return control.Open(&kRead, u"Old"); }, kSuccess},
        {"close with a flush", [&] { return control.Close(true); }, kSuccess},
        {"open a new section for writing", [&] { return control.Open(&kWrite, u"New"); }, kSuccess},
        {"close after write", [&] { return control.Close(false); }, kSuccess},
        {"open for delete", [&] { return control.Open(&kDelete, u"Old"); }, kSuccess},
        {"delete the section", [&] { return control.DeteleSection(); }, kSuccess},
        {"close after delete", [&] { return control.Close(true); }, kSuccess},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.call(), s.expected) << s.name;
    EXPECT_EQ(entry(u"Old", u"a"), u"-");
    EXPECT_EQ(entry(u"Kept", u"b"), u"2");
    EXPECT_EQ(control.Uninitialize(), kSuccess);
}

TEST(StorageControl, DeleteSectionTakesTheWholeTree)
{
    for (const char16_t* leaf : {u"\\A\\B\\C", u"\\A\\B2", u"\\D"})
        MakeKey(std::u16string(u"Software\\ControlTree") + leaf);
    Control control;
    ASSERT_EQ(control.Initialize(Key(HKEY_LOCAL_MACHINE, u"Software")), kSuccess);
    ASSERT_EQ(control.Open(&kDelete, u"ControlTree"), kSuccess);
    EXPECT_EQ(control.DeteleSection(), kSuccess);
    EXPECT_EQ(control.Close(false), kSuccess);
    EXPECT_FALSE(Exists(u"Software\\ControlTree"));
    EXPECT_TRUE(Exists(u"Software"));
}

TEST(StorageControl, RemoveRegistrySection)
{
    MakeKey(u"Software\\ControlRemove\\One\\Two\\Three");
    EXPECT_EQ(RX::Storage::RemoveRegistrySection(HKEY_LOCAL_MACHINE, u"Software\\ControlRemove", 0),
              kSuccess);
    EXPECT_FALSE(Exists(u"Software\\ControlRemove"));
    EXPECT_EQ(RX::Storage::RemoveRegistrySection(HKEY_LOCAL_MACHINE, u"Software\\ControlRemove", 0),
              kNotFound);
    // An empty path would name the root: refused, nothing removed.
    MakeKey(u"Software\\ControlKeep");
    EXPECT_EQ(RX::Storage::RemoveRegistrySection(HKEY_LOCAL_MACHINE, u"", 0), kEmptyArgument);
    EXPECT_EQ(RX::Storage::RemoveRegistrySection(HKEY_LOCAL_MACHINE, u"\\", 0), kEmptyArgument);
    EXPECT_TRUE(Exists(u"Software\\ControlKeep"));
}

TEST(StorageControl, RemoveRegistrySections)
{
    using RX::Storage::RegistrySectionEntry;
    auto entry = [](HKEY root, std::u16string section, std::u16string second, const DWORD* os = nullptr)
    {
        RegistrySectionEntry e;
        e.hKey = root;
        e.strSection = std::move(section);
        e.strSecondKey = std::move(second);
        e.pdwOsType = os;
        return e;
    };
    const DWORD never = 99; // no system belongs to a class above 31
    MakeKey(u"Software\\ControlMany\\First\\Sub");
    MakeKey(u"Software\\ControlMany\\Second");
    MakeKey(u"Software\\ControlMany\\Other");
    MakeKey(u"Software\\ControlMany\\Skipped");
    MakeKey(u"Software\\ControlSolo\\Only");

    // The second key still holds another key: it stays and the entry counts as done.
    EXPECT_EQ(RX::Storage::RemoveRegistrySections({
                  entry(HKEY_LOCAL_MACHINE, u"Software\\ControlMany\\First", u"Software\\ControlMany"),
                  entry(HKEY_LOCAL_MACHINE, u"Software\\ControlMany\\Skipped", u"", &never),
              }),
              kSuccess);
    EXPECT_FALSE(Exists(u"Software\\ControlMany\\First"));
    EXPECT_TRUE(Exists(u"Software\\ControlMany\\Skipped"));
    EXPECT_TRUE(Exists(u"Software\\ControlMany"));

    // A null root fails its entry, the next one is still done; an emptied second key goes.
    EXPECT_EQ(RX::Storage::RemoveRegistrySections({
                  entry(nullptr, u"Software\\ControlMany\\Second", u""),
                  entry(HKEY_LOCAL_MACHINE, u"Software\\ControlSolo\\Only", u"Software\\ControlSolo"),
              }),
              kEmptyArgument);
    EXPECT_TRUE(Exists(u"Software\\ControlMany\\Second"));
    EXPECT_FALSE(Exists(u"Software\\ControlSolo"));

    // A missing section and an empty one fail; the last failure is the result.
    EXPECT_EQ(RX::Storage::RemoveRegistrySections({
                  entry(HKEY_LOCAL_MACHINE, u"", u""),
                  entry(HKEY_LOCAL_MACHINE, u"Software\\ControlMissing", u""),
              }),
              kNotFound);
    EXPECT_TRUE(Exists(u"Software\\ControlMany\\Other"));
}
} // namespace
