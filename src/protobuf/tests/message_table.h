// One row per message type of both schemas: its prototype, its full type name and the
// records of a known sample of it.
#pragma once

#include "wire.h"

#include <string>
#include <vector>

namespace rxprotobuf_test {

struct MessageRow
{
    const MessageLite* prototype;
    std::string type_name;
    // In field-number order: exactly the required fields, sub-messages filled the same way,
    // for a type that has any; otherwise a present optional or repeated field.
    std::string known;
};

const std::vector<MessageRow>& MessageRows();

// The row of prototype's type.
const MessageRow& RowOf(const MessageLite& prototype);

// The records of bytes without those of field number.
std::string WithoutField(std::string_view bytes, int number);

} // namespace rxprotobuf_test
