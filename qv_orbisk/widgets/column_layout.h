// A grid's column layout as data: which columns are shown, how wide, and
// which one sorts. Owners capture the layout they set up as the default one,
// which a user can always get back (the header menu's views, a right click
// on a grid without visible columns).
#pragma once

#include <vector>

namespace widget {

// One visible column: width in pixels, item index, sort (-1 ascending, 1
// descending, 0 not sorted).
struct ColumnLayoutEntry {
  int width = 0;
  int item_index = 0;
  int sort = 0;
  friend bool operator==(const ColumnLayoutEntry&, const ColumnLayoutEntry&) = default;
};
using ColumnLayout = std::vector<ColumnLayoutEntry>;

// A column of the collection as the layout sees it.
struct LayoutColumn {
  int item_index = 0;
  bool visible = true;
  int width = 0;
  friend bool operator==(const LayoutColumn&, const LayoutColumn&) = default;
};
struct LayoutSortKey {
  int item_index = 0;
  bool ascending = true;
  friend bool operator==(const LayoutSortKey&, const LayoutSortKey&) = default;
};

// The visible columns in collection order, each with its sort.
ColumnLayout CaptureColumnLayout(const std::vector<LayoutColumn>& columns,
                                 const std::vector<LayoutSortKey>& sort_order);

// Applies a layout to the collection: a column the layout lists is shown
// with its width, any other is hidden; the sort order is replaced by the
// last listed column (in collection order) with a sort, or emptied. The
// display order stays. An empty layout changes nothing and gives false.
bool ApplyColumnLayout(const ColumnLayout& layout, std::vector<LayoutColumn>& columns,
                       std::vector<LayoutSortKey>& sort_order);

// True when no column is visible (the default layout is then restored).
bool HasNoVisibleColumn(const std::vector<LayoutColumn>& columns);

}  // namespace widget
