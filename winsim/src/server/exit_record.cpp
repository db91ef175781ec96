#include "server/exit_record.h"

#include <fstream>
#include <string>
#include <system_error>

namespace winsim::server
{
namespace
{
std::filesystem::path RecordPath(const std::filesystem::path& folder, uint32_t pid, const char* suffix)
{
    return folder / (std::to_string(pid) + suffix);
}
} // namespace

void LeaveExitRecord(const std::filesystem::path& folder, uint32_t pid, uint32_t exitCode)
{
    auto temporary = RecordPath(folder, pid, ".tmp");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << exitCode;
        if (!out.flush())
            return;
    }
    std::error_code ignored;
    std::filesystem::rename(temporary, RecordPath(folder, pid, ".exit"), ignored);
}

std::optional<uint32_t> TakeExitRecord(const std::filesystem::path& folder, uint32_t pid)
{
    auto file = RecordPath(folder, pid, ".exit");
    unsigned long code = 0;
    {
        std::ifstream in(file);
        if (!(in >> code))
            return std::nullopt;
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return static_cast<uint32_t>(code);
}
} // namespace winsim::server
