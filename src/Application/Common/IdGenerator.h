// New identifiers free of conflict: GUID text drawn until the caller's test accepts one.
#pragma once

#include <windows.h>

#include <string>

namespace RX::Utility
{
// The caller's test of a candidate identifier: true when it is already taken.
class IsConflict
{
public:
    using argument_type = std::u16string;
    using result_type = bool;

    virtual ~IsConflict() = default;
    virtual bool operator()(const std::u16string& candidate) const = 0;
};

// Takes every candidate.
class NoCheck : public IsConflict
{
public:
    bool operator()(const std::u16string& candidate) const override;
};

// A new identifier into out: the braced GUID text without its opening brace, `length`
// characters (0, or more than 36, for all 36). 0x00040200 with the identifier; 0x80040209 with
// out empty when each of the attempts (0 counts as 1) conflicted; the failure of CoInitialize
// or CoCreateGuid, out unchanged.
HRESULT IdGenerator(std::u16string& out, DWORD length, const IsConflict& conflict, DWORD attempts);
} // namespace RX::Utility
