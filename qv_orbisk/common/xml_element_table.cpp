#include "qv_orbisk/common/xml_element_table.h"

void ElementTable::grow(std::uint32_t wanted) {
  if (wanted <= capacity_) return;
  const std::uint64_t pages_now = pages_.size();
  // The end of the page after the current last page bounds one growth step.
  const std::uint64_t limit = (pages_now + 1) * page_records;
  std::uint64_t target = wanted;
  if (target > limit) target = limit;
  if (target > 0xFFFFFFFFull) target = 0xFFFFFFFFull;
  const std::uint64_t last_page = (target - 1) / page_records;
  if (pages_now > 0 && last_page + 1 > pages_now) pages_.back().resize(page_records);
  while (pages_.size() < last_page + 1) pages_.emplace_back();
  pages_.back().resize(static_cast<std::size_t>(target - last_page * page_records));
  capacity_ = static_cast<std::uint32_t>(target);
}
