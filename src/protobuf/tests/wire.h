// Helpers of the schema tests: byte strings written as hexadecimal or in a small record
// notation, the top-level records of a serialised message, and partial parse and
// serialisation through the MessageLite interface.
#pragma once

#include <google/protobuf/message_lite.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rxprotobuf_test {

using google::protobuf::MessageLite;

// "0A 01 61" -> the three bytes it names.
std::string Hex(std::string_view text);

// Bytes -> "0A 01 61", so that failures show what was written.
std::string ToHex(std::string_view bytes);

// The base-128 varint of value.
std::string Varint(uint64_t value);

// Records written like the field tables, separated by spaces: `N:12` a varint (a negative
// number sign-extended to 64 bits, as int32, int64 and enumerations travel), `N:"text"` a
// length-delimited text, `N:{...}` a nested message, `N:#12` a fixed32.
std::string Wire(std::string_view notation);

// The record of field number holding body as a length-delimited value.
std::string LengthDelimited(int number, std::string_view body);

// The top-level records of well-formed bytes, each with its tag, in order.
std::vector<std::string> Records(std::string_view bytes);

// The field number in the tag that starts record.
int FieldNumber(std::string_view record);

// The serialisation of message without the required-field test, as hexadecimal.
std::string HexOf(const MessageLite& message);

// A new message of prototype's type, parsed partially from bytes; the parse must succeed.
std::unique_ptr<MessageLite> Parsed(const MessageLite& prototype, std::string_view bytes);

// Collects what the protobuf runtime logs while it lives, instead of printing it.
class RuntimeLog
{
public:
    RuntimeLog();
    ~RuntimeLog();
    RuntimeLog(const RuntimeLog&) = delete;
    RuntimeLog& operator=(const RuntimeLog&) = delete;

    std::vector<std::string> lines;

private:
    google::protobuf::LogHandler* previous_;
};

// "0A 01 61"_hex and R"(1:"a")"_wire, for the rows of the tables.
inline std::string operator""_hex(const char* text, size_t size)
{
    return Hex({text, size});
}

inline std::string operator""_wire(const char* text, size_t size)
{
    return Wire({text, size});
}

} // namespace rxprotobuf_test
