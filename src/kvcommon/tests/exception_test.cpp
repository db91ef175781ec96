// The common library's exceptions: code, line and the source file each form keeps.
#include "KvComn_Exception.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using KvCommon::Exception::Base;

enum class Form
{
    String,
    Storage,
    Thread,
    AccessControl,
};

Base* Make(Form form, LPCWSTR file)
{
    switch (form)
    {
    case Form::String:
        return new KvCommon::String::Exception(6, file, 55);
    case Form::Storage:
        return new KvCommon::Storage::Exception(6, file, 55);
    case Form::Thread:
        return new KvCommon::Thread::Exception(6, file, 55);
    case Form::AccessControl:
        return new KvCommon::AccessControl::Exception(6, file, 55);
    }
    return nullptr;
}

TEST(Exception, EachFormKeepsItsFileName)
{
    struct Case
    {
        const char* name;
        Form form;
        LPCWSTR file;
        std::u16string expected;
    };
    const Case cases[] = {
        {"storage, Windows relative path", Form::Storage, u".\\KvComn_Registry.cpp", u"\\KvComn_Registry.cpp"},
        {"storage, Linux path", Form::Storage, u"/src/kvcommon/KvComn_Registry.cpp", u"/KvComn_Registry.cpp"},
        {"storage, mixed separators", Form::Storage, u"src\\kvcommon/KvComn_IniFile.cpp", u"/KvComn_IniFile.cpp"},
        {"storage, no separator", Form::Storage, u"KvComn_Directory.cpp", u""},
        {"storage, null path", Form::Storage, nullptr, u""},
        {"thread, Windows relative path", Form::Thread, u".\\KvComn_ThreadPool.cpp", u"\\KvComn_ThreadPool.cpp"},
        {"thread, no separator", Form::Thread, u"KvComn_ThreadPool.cpp", u""},
        {"string, unchanged", Form::String, u".\\KvComn_String.cpp", u".\\KvComn_String.cpp"},
        {"access control, unchanged", Form::AccessControl, u"/src/KvComn_SecurityAttributes.cpp",
         u"/src/KvComn_SecurityAttributes.cpp"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<Base> e(Make(c.form, c.file));
        EXPECT_EQ(e->GetFile(), c.expected) << c.name;
        EXPECT_EQ(e->GetCode(), 6u) << c.name;
        EXPECT_EQ(e->GetLine(), 55u) << c.name;
    }
}

TEST(Exception, ThrownAsPointerWithTheThrowersFileAndLine)
{
    DWORD line = 0;
    try
    {
        line = __LINE__ + 1;
        throw new KvCommon::Storage::Exception(ERROR_INVALID_DATA, KVCOMN_SOURCE_FILE, __LINE__);
    }
    catch (Base* caught)
    {
        std::unique_ptr<Base> e(caught);
        EXPECT_EQ(e->GetCode(), static_cast<DWORD>(ERROR_INVALID_DATA));
        EXPECT_EQ(e->GetLine(), line);
        EXPECT_EQ(e->GetFile(), u"/exception_test.cpp");
    }
}

TEST(Exception, AccessControlFormTakesTheSecurityCallsResult)
{
    struct Case
    {
        HRESULT result;
        DWORD code;
    };
    const Case cases[] = {
        {static_cast<HRESULT>(0x80070005), 0x80070005u},
        {static_cast<HRESULT>(0x80004005), 0x80004005u},
        {5, 0x80070005u},
        {0x12345, 0x80072345u},
        {0, 0u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        KvCommon::AccessControl::Exception e(0, c.result, u".\\KvComn_SecurityAccount.cpp", 7);
        EXPECT_EQ(e.GetCode(), c.code) << std::hex << c.result;
        EXPECT_EQ(e.GetResult(), static_cast<DWORD>(c.result));
        EXPECT_EQ(e.GetFile(), u".\\KvComn_SecurityAccount.cpp");
    }
    EXPECT_EQ(KvCommon::AccessControl::Exception(50, u"x", 1).GetResult(), 0u);
}
} // namespace
