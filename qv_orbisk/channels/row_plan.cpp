#include "qv_orbisk/channels/row_plan.h"

#include <algorithm>

#include "qv_orbisk/channels/code_table.h"

namespace qv::channels {

RowPlan plan_rows(const CodeList& kept, const CodeList& next) {
  RowPlan plan;
  plan.stays.assign(kept.size(), false);
  plan.from.assign(next.size(), -1);
  // Each code's first kept position not yet taken, and after each position
  // the code's next one: taken in turn by the code's places in `next`.
  ListCodeTable<int> first(kept);
  std::vector<int> later(kept.size(), -1);
  for (std::size_t i = kept.size(); i-- > 0;) {
    auto [position, added] = first.try_emplace(i, static_cast<int>(i));
    if (!added) {
      later[i] = *position;
      *position = static_cast<int>(i);
    }
  }
  std::size_t matched = 0;
  // A list walked by iterator: a step costs less than a deque's index.
  auto next_at = next.begin();
  for (std::size_t j = 0; j < next.size(); ++j, ++next_at) {
    int* position = first.find(*next_at);
    if (!position || *position < 0) continue;
    plan.from[j] = *position;
    *position = later[static_cast<std::size_t>(*position)];
    ++matched;
  }
  // Mostly the codes both lists hold keep their order: then all of them stay.
  int previous = -1;
  bool rising = true;
  for (std::size_t j = 0; j < next.size() && rising; ++j) {
    if (plan.from[j] < 0) continue;
    rising = plan.from[j] > previous;
    previous = plan.from[j];
  }
  if (rising) {
    for (const int from : plan.from)
      if (from >= 0) plan.stays[static_cast<std::size_t>(from)] = true;
    return plan;
  }
  // The longest rising run of kept positions in the order of `next`: tails[k]
  // is the position in `next` ending the best run of length k + 1 found so
  // far, before[j] the entry before j in its run.
  std::vector<int> tails;
  tails.reserve(matched);
  std::vector<int> before(next.size(), -1);
  for (std::size_t j = 0; j < next.size(); ++j) {
    const int from = plan.from[j];
    if (from < 0) continue;
    auto at = std::lower_bound(tails.begin(), tails.end(), from,
                               [&](int tail, int value) { return plan.from[tail] < value; });
    if (at != tails.begin()) before[j] = *(at - 1);
    if (at == tails.end())
      tails.push_back(static_cast<int>(j));
    else
      *at = static_cast<int>(j);
  }
  for (int j = tails.empty() ? -1 : tails.back(); j >= 0; j = before[j])
    plan.stays[static_cast<std::size_t>(plan.from[j])] = true;
  return plan;
}

}  // namespace qv::channels
