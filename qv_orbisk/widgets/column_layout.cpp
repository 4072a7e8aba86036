/*
 * Turns a grid's columns and sort keys into a compact layout and puts such a layout back. Both
 * directions match by item index and walk the columns in collection order. Widths of hidden
 * columns are not captured, and applying a layout leaves them alone.
 */
#include "qv_orbisk/widgets/column_layout.h"

#include <algorithm>

namespace widget {

ColumnLayout CaptureColumnLayout(const std::vector<LayoutColumn>& columns,
                                 const std::vector<LayoutSortKey>& sort_order) {
  ColumnLayout layout;
  for (const LayoutColumn& column : columns) {
    if (!column.visible) continue;
    const auto key = std::find_if(sort_order.begin(), sort_order.end(), [&](const LayoutSortKey& k) {
      return k.item_index == column.item_index;
    });
    const int sort = key == sort_order.end() ? 0 : (key->ascending ? -1 : 1);
    layout.push_back({column.width, column.item_index, sort});
  }
  return layout;
}

bool ApplyColumnLayout(const ColumnLayout& layout, std::vector<LayoutColumn>& columns,
                       std::vector<LayoutSortKey>& sort_order) {
  // Going on with an empty layout would hide all columns and lose the sort.
  if (layout.empty()) return false;
  sort_order.clear();
  for (LayoutColumn& column : columns) {
    const auto entry = std::find_if(layout.begin(), layout.end(), [&](const ColumnLayoutEntry& e) {
      return e.item_index == column.item_index;
    });
    if (entry == layout.end()) {
      column.visible = false;
      continue;
    }
    column.visible = true;
    column.width = entry->width;
    // Replaces the whole order, so a later sorted column displaces an earlier one and at most one
    // key remains, even if several were captured.
    if (entry->sort != 0) sort_order = {{column.item_index, entry->sort < 0}};
  }
  return true;
}

// Also true for an empty collection.
bool HasNoVisibleColumn(const std::vector<LayoutColumn>& columns) {
  return std::none_of(columns.begin(), columns.end(),
                      [](const LayoutColumn& c) { return c.visible; });
}

}  // namespace widget
