// Naming the row of a table of cases that has no name of its own, so that a failure in a loop
// over the table says which row failed: SCOPED_TRACE(rxtest::RowOf(cases, c)); and a wide text
// of a loop over texts as a failure shows it: SCOPED_TRACE(rxtest::Shown(name)).
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

namespace rxtest
{
// "row N of M", counted from 1; `row` is an element of `table` (an array or a vector).
template <class Table, class Row> std::string RowOf(const Table& table, const Row& row)
{
    return "row " + std::to_string(&row - &*std::begin(table) + 1) + " of " + std::to_string(std::size(table));
}

// The text as gtest prints it (u"...").
inline std::string Shown(std::u16string_view text)
{
    return ::testing::PrintToString(std::u16string(text));
}
} // namespace rxtest
