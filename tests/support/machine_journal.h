// The machine's journal as tests read it: a mark taken before the test acts, and what a
// source (a stand-in's file name, the layer's part) journalled after it.
#pragma once

#include <string>
#include <vector>

namespace rxtest
{
// The id of the journal's last entry so far (0 for an empty journal).
long long JournalMark();

// The texts the source journalled after the mark, in order.
std::vector<std::string> Journalled(const std::string& source, long long mark);
} // namespace rxtest
