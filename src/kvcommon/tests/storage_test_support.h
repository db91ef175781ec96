// What the storage tests share: the code of a thrown storage exception, and a folder of the
// machine named after the running test.
#pragma once

#include "KvComn_Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace storage_test
{
// The code of the storage exception `call` throws, or 0 when it throws none.
inline DWORD CodeOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (KvCommon::Storage::Exception* e)
    {
        std::unique_ptr<KvCommon::Storage::Exception> owned(e);
        return e->GetCode();
    }
    return 0;
}

// C:\<name of the running test>; not created.
inline std::u16string TestFolder()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return u"C:\\" + std::u16string(name.begin(), name.end());
}
} // namespace storage_test
