// The machine's journal: what the layer and the stand-ins did that a test needs to see
// (message boxes, pulses, stand-in calls with their arguments and results).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winsim::journal
{
struct Entry
{
    long long id;
    std::string time;   // ISO 8601, UTC
    unsigned long pid;  // simulated process id of the writer
    std::string source; // "MessageBoxW", "KVBXService", ...
    std::string text;
};

// Appends one entry; never throws (a journal that cannot be written loses the entry only).
void Write(std::string_view source, std::string_view text);
// Every entry in the order written.
std::vector<Entry> ReadAll();
} // namespace winsim::journal
