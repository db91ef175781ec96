// Exit records: when a process that was started with an exit-record folder ends, the machine
// server leaves its exit code in <folder>/<pid>.exit before the process leaves the table, so
// that whoever started it learns how it ended even after the starter itself has gone (the
// service control manager learns so how a service process ended). A record is written whole
// and read once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace winsim::server
{
void LeaveExitRecord(const std::filesystem::path& folder, uint32_t pid, uint32_t exitCode);

// The process's exit code, once its record is there; the record is removed.
std::optional<uint32_t> TakeExitRecord(const std::filesystem::path& folder, uint32_t pid);
} // namespace winsim::server
