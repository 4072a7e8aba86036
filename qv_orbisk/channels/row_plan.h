// How a list view's rows follow a new list of codes with the fewest rows
// taken out and put back.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace qv::channels {

using CodeList = std::deque<std::string>;  // as channel_object.h has it

// How rows in the order of `kept` become rows in the order of `next` with the
// fewest rows taken out and put back. The rows that stay are those of the
// longest run of codes in both lists that both keep in the same order (a
// code listed twice matches its occurrences in turn); every other kept row
// goes, and each position of `next` that no staying row holds gets a row:
// the one its code had in `kept` (it moved) or a new one.
struct RowPlan {
  std::vector<bool> stays;  // per kept position
  // Per position of `next`: the kept position whose row shows there (staying
  // or moved), -1 for a new row.
  std::vector<int> from;
};
RowPlan plan_rows(const CodeList& kept, const CodeList& next);

}  // namespace qv::channels
