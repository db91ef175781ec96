// Rows of the schema tests: a message built through its accessors and the bytes it must
// serialise to; bytes parsed and what they must be written back as; two messages merged.
#pragma once

#include "wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace rxprotobuf_test {

struct BytesCase
{
    std::string name;
    std::function<std::unique_ptr<MessageLite>()> build;
    std::string bytes;
    bool complete;
    // Reads that the built message and its bytes parsed back must both give; may be empty.
    std::function<void(const MessageLite&)> check;
};

// A row whose message of type T is filled by fill(T&); check, if given, takes a const T&.
template <class T, class Fill>
BytesCase Case(std::string name, Fill fill, std::string bytes, bool complete)
{
    return {std::move(name), [fill] {
                auto message = std::make_unique<T>();
                fill(*message);
                return std::unique_ptr<MessageLite>(std::move(message));
            },
            std::move(bytes), complete, nullptr};
}

template <class T, class Fill, class Check>
BytesCase Case(std::string name, Fill fill, std::string bytes, bool complete, Check check)
{
    BytesCase row = Case<T>(std::move(name), fill, std::move(bytes), complete);
    row.check = [check](const MessageLite& message) { check(static_cast<const T&>(message)); };
    return row;
}

// Each row: the built message serialises to its bytes, with and without the required-field
// test as its completeness allows, and the bytes parse back to the same message.
void ExpectBytes(const std::vector<BytesCase>& rows);

// A read that must give expected with exactly the type Expected: the width and signedness
// of a number field are part of the schema.
template <class Expected, class T>
void ExpectOfType(T value, Expected expected)
{
    static_assert(std::is_same_v<T, Expected>, "the field has another type");
    EXPECT_EQ(value, expected);
}

struct ParseCase
{
    std::string name;
    const MessageLite* prototype;
    std::string input;
    std::string written;  // the parsed message serialised again
    bool complete;
};

void ExpectParses(const std::vector<ParseCase>& rows);

struct MergeCase
{
    std::string name;
    const MessageLite* prototype;
    std::string target;
    std::string source;
    std::string merged;  // the target after the source is merged into it, serialised
};

void ExpectMerges(const std::vector<MergeCase>& rows);

} // namespace rxprotobuf_test
