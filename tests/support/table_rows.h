// Naming the row of a table of cases that has no name of its own, so that a failure in a loop
// over the table says which row failed: SCOPED_TRACE(rxtest::RowOf(cases, c)).
#pragma once

#include <iterator>
#include <string>

namespace rxtest
{
// "row N of M", counted from 1; `row` is an element of `table` (an array or a vector).
template <class Table, class Row> std::string RowOf(const Table& table, const Row& row)
{
    return "row " + std::to_string(&row - &*std::begin(table) + 1) + " of " + std::to_string(std::size(table));
}
} // namespace rxtest
