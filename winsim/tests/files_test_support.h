// Helpers of the file tests: a folder of the machine per test, and an owned file handle.
#pragma once

#include <windows.h>

#include "core/machine.h"
#include "core/text.h"
#include "winsim/unique_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace files_test
{
using Handle = winsim::UniqueHandle;

inline bool Opened(const Handle& h)
{
    return static_cast<bool>(h);
}

// A fresh folder C:\<test name> of the test's machine.
class FolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_name = winsim::text::FromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_host = winsim::machine::DriveRoot('C') / winsim::text::ToUtf8(m_name);
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::permissions(m_host, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_host, ec);
    }

    // The Windows path of a name in the folder.
    std::u16string Path(std::u16string_view name = u"") const
    {
        std::u16string p = u"C:\\" + m_name;
        if (!name.empty())
            p += u"\\" + std::u16string(name);
        return p;
    }
    std::filesystem::path Host(std::string_view name) const { return m_host / std::string(name); }
    void Put(std::string_view name, std::string_view content) const { std::ofstream(Host(name)) << content; }
    std::string Content(std::string_view name) const
    {
        std::ifstream in(Host(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    HANDLE Open(std::u16string_view name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) const
    {
        return CreateFileW(Path(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
    }

    std::u16string m_name;
    std::filesystem::path m_host;
};
} // namespace files_test
