// A right-click on each trade grid with a context menu: the menu comes up
// without a toolkit assertion (the test main fails on any), every entry has an
// id the toolkit takes, and a "Mark..." entry chosen in it does what it says.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>
#include <vector>

#include "kit/wx/menu_ids.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"
#include "qv_orbisk/widgets/ui/market_depth_list_ctrl.h"
#include "qv_orbisk/widgets/ui/quote_movement_list_ctrl.h"
#include "qv_orbisk/widgets/ui/time_sales_list_ctrl.h"
#include "qv_orbisk/widgets/ui/trade_grid_fixture.h"
#include "qv_orbisk/widgets/ui/tsm_list_ctrl.h"

namespace widget {
namespace {

// Every entry's id and text, at any depth.
void Collect(const wxMenu& menu, std::vector<std::pair<int, std::string>>& out) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      Collect(*item->GetSubMenu(), out);
      continue;
    }
    out.emplace_back(item->GetId(), item->GetItemLabelText().utf8_string());
  }
}

// The shown menu's entries and the window it came up over.
struct MenuSeen {
  std::vector<std::pair<int, std::string>> entries;
  wxWindow* over = nullptr;
};

// The "Mark..." entry a grid's test chooses (its text starts so), and the
// threshold it sets; none for a grid without one.
template <class Grid>
struct MarkOf {
  static constexpr const char* kChoice = nullptr;
  static int Threshold(const Grid&) { return 0; }
  static constexpr int kThreshold = 0;
};
template <>
struct MarkOf<CTimeSalesListCtrl> {
  static constexpr const char* kChoice = "Greater Than 100 ";
  static int Threshold(const CTimeSalesListCtrl& grid) { return grid.book().threshold(); }
  static constexpr int kThreshold = 100;
};
template <>
struct MarkOf<CQuoteMovementListCtrl> {
  static constexpr const char* kChoice = "Greater Than 500 ";
  static int Threshold(const CQuoteMovementListCtrl& grid) { return grid.book().threshold(); }
  static constexpr int kThreshold = 500;
};

template <class Grid>
class ListContextMenuTest : public testing::TradeGridTest<Grid> {
 protected:
  ListContextMenuTest() : testing::TradeGridTest<Grid>("List", wxSize(600, 320)) {}
  void TearDown() override {
    SetPopupMenuTracker({});
    testing::TradeGridTest<Grid>::TearDown();
  }
  // Right-clicks the first cell, choosing the entry whose text starts with
  // `choice` (none: nothing chosen).
  MenuSeen RightClick(const char* choice) {
    MenuSeen seen;
    SetPopupMenuTracker([&seen, choice](wxWindow& window, wxMenu& menu) {
      seen.over = &window;
      Collect(menu, seen.entries);
      for (const auto& [id, text] : seen.entries)
        if (choice && text.rfind(choice, 0) == 0) return id;
      return static_cast<int>(wxID_NONE);
    });
    this->list->on_cell_right_click(0, 0);
    return seen;
  }
};

using Grids =
    ::testing::Types<CTimeSalesListCtrl, CQuoteMovementListCtrl, CMarketDepthListCtrl, CTSMListCtrl>;
TYPED_TEST_SUITE(ListContextMenuTest, Grids);

TYPED_TEST(ListContextMenuTest, OpensOverTheGridWithIdsTheToolkitTakes) {
  using Mark = MarkOf<TypeParam>;
  const MenuSeen seen = this->RightClick(Mark::kChoice);
  ASSERT_FALSE(seen.entries.empty()) << "no menu came up";
  EXPECT_EQ(seen.over, this->list->GetControl()) << "the menu opens over the grid, at the pointer";
  for (const auto& [id, text] : seen.entries) {
    EXPECT_GT(id, 0) << text;
    EXPECT_LE(id, kit::MenuIds::kLargestId) << text;
  }
  // A "Mark..." entry, whose own id the toolkit refuses, reaches the grid.
  if (Mark::kChoice) {
    EXPECT_EQ(Mark::Threshold(*this->list), Mark::kThreshold);
  }
}

}  // namespace
}  // namespace widget
