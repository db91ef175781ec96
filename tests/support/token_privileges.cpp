#include "token_privileges.h"

#include <handleapi.h>
#include <processthreadsapi.h>
#include <securitybaseapi.h>

#include "winsim/unique_handle.h"

namespace rxtest
{
void ProcessPrivilegesPerTest::OnTestStart(const ::testing::TestInfo&)
{
    winsim::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, token.Out()))
        return;
    if (!m_first.empty())
    {
        AdjustTokenPrivileges(token.Get(), FALSE, reinterpret_cast<PTOKEN_PRIVILEGES>(m_first.data()), 0, nullptr,
                              nullptr);
        return;
    }
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> record(size);
    if (size && GetTokenInformation(token.Get(), TokenPrivileges, record.data(), size, &size))
        m_first = std::move(record);
}
} // namespace rxtest
