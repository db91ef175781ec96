// The environment variables every program of the machine sees unless its own block sets them
// otherwise: the Windows folders, the machine's name and processor.
#pragma once

#include "core/text.h"

#include <map>
#include <string>

namespace winsim::sessions
{
// Variable names compare without case, as Windows compares them.
struct NameLess
{
    bool operator()(const std::u16string& a, const std::u16string& b) const { return text::CompareNoCase(a, b) < 0; }
};
using Variables = std::map<std::u16string, std::u16string, NameLess>;

Variables SystemVariables();
} // namespace winsim::sessions
