// The built-in "Ntdll.dll": its exports, counted strings, the drive-letter links, NtClose,
// and the case-sensitivity flags of directories.
#include <gtest/gtest.h>

#include <handleapi.h>
#include <libloaderapi.h>
#include <winternl.h>

#include "ntdll/case_sensitivity.h"
#include "table_rows.h"

#include <string>

TEST(NtdllNative, InitUnicodeString)
{
    UNICODE_STRING s{};
    RtlInitUnicodeString(&s, u"C:\\x");
    EXPECT_EQ(s.Length, 8);
    EXPECT_EQ(s.MaximumLength, 10);
    RtlInitUnicodeString(&s, nullptr);
    EXPECT_EQ(s.Length, 0);
    EXPECT_EQ(s.MaximumLength, 0);
    EXPECT_EQ(s.Buffer, nullptr);
    std::u16string huge(40000, u'a');
    RtlInitUnicodeString(&s, huge.c_str());
    EXPECT_EQ(s.Length, 65532) << "cut at the largest count that fits";
}

TEST(NtdllNative, DriveLetterLinks)
{
    struct Case
    {
        const char16_t* name;
        NTSTATUS status;
    } cases[] = {
        {u"\\??\\C:", STATUS_SUCCESS},
        {u"\\GLOBAL??\\c:", STATUS_SUCCESS},
        {u"\\DosDevices\\C:", STATUS_SUCCESS},
        {u"\\??\\Q:", STATUS_OBJECT_NAME_NOT_FOUND}, // no such drive
        {u"\\??\\C:\\Windows", STATUS_OBJECT_NAME_NOT_FOUND},
        {u"\\Device\\HarddiskVolume1", STATUS_OBJECT_NAME_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        UNICODE_STRING name;
        RtlInitUnicodeString(&name, c.name);
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
        HANDLE link = nullptr;
        ASSERT_EQ(NtOpenSymbolicLinkObject(&link, SYMBOLIC_LINK_QUERY, &attributes), c.status);
        if (c.status != STATUS_SUCCESS)
            continue;
        WCHAR small[4];
        UNICODE_STRING target{0, sizeof small, small};
        ULONG length = 0;
        EXPECT_EQ(NtQuerySymbolicLinkObject(link, &target, &length), STATUS_BUFFER_TOO_SMALL);
        WCHAR buffer[64];
        target = {0, sizeof buffer, buffer};
        ASSERT_EQ(NtQuerySymbolicLinkObject(link, &target, &length), STATUS_SUCCESS);
        EXPECT_EQ(std::u16string(buffer, target.Length / 2), u"\\Device\\HarddiskVolume1");
        EXPECT_EQ(length, target.Length);
        EXPECT_EQ(NtClose(link), STATUS_SUCCESS);
        EXPECT_EQ(NtClose(link), STATUS_INVALID_HANDLE);
    }
    EXPECT_EQ(NtOpenSymbolicLinkObject(nullptr, SYMBOLIC_LINK_QUERY, nullptr), STATUS_INVALID_PARAMETER);
}

TEST(NtdllNative, CaseSensitivityFlagsByDirectory)
{
    using namespace winsim::ntdll;
    EXPECT_FALSE(IsCaseSensitive(u"C:\\Flagged")) << "none is by default";
    SetCaseSensitive(u"C:\\Flagged\\", true);
    EXPECT_TRUE(IsCaseSensitive(u"c:/flagged")) << "the same directory, written otherwise";
    EXPECT_FALSE(IsCaseSensitive(u"C:\\Flagged\\Sub")) << "a flag is the directory's own";
    SetCaseSensitive(u"C:\\Flagged", true);
    SetCaseSensitive(u"C:\\FLAGGED", false);
    EXPECT_FALSE(IsCaseSensitive(u"C:\\Flagged"));
}
