// The buffers the network-management functions hand out: a record followed by the strings
// its fields point at, in one block for NetApiBufferFree.
#pragma once

#include <lm.h>

#include <string>
#include <vector>

namespace winsim::netapi
{
struct StringField
{
    size_t offset; // of the LPWSTR field in the record
    std::u16string text;
};

// The record's bytes with each string placed after it and its field pointing at it; null
// when out of memory.
LPBYTE Pack(const void* record, size_t recordSize, const std::vector<StringField>& strings);

// True when the server names this machine (null, empty, its name, "\\" and its name).
bool IsLocalServer(LPCWSTR server);
} // namespace winsim::netapi
