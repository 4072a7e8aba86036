/*
 * Runs the quote movement grid in a real window: one batch of records goes in and the rows are
 * read back, then a threshold is set by menu command and by typed text and carried into a second
 * control through saved settings. FindEntry looks up the menu entries to check.
 */
#include "qv_orbisk/widgets/ui/quote_movement_list_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/widgets/ui/trade_grid_fixture.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

using Q = QuoteMovementBook;

// Searches depth first, an entry before its submenu. The result points into `menu` and lasts no
// longer than it.
const MenuEntry* FindEntry(const std::vector<MenuEntry>& menu, int id) {
  for (const MenuEntry& e : menu) {
    if (e.id == id) return &e;
    if (const MenuEntry* inner = FindEntry(e.submenu, id)) return inner;
  }
  return nullptr;
}

class QuoteMovementListCtrlTest : public testing::TradeGridTest<CQuoteMovementListCtrl> {
 protected:
  QuoteMovementListCtrlTest() : TradeGridTest("Quote Movement", wxSize(560, 300)) {}
};

TEST_F(QuoteMovementListCtrlTest, MovesReachTheGridNewestFirstAndTheThresholdIsKept) {
  std::deque<data_module::QuoteMovementRecord> day;
  for (auto [type, price, volume] : {std::tuple{9, 10.10, 500.0}, std::tuple{9, 10.10, 800.0},
                                     std::tuple{2, 10.05, 1000.0}}) {
    data_module::QuoteMovementRecord r;
    r.type = type;
    r.price = price;
    r.volume = volume;
    r.time = 1'800'000'000;
    day.push_back(r);
  }
  list->on_records(day.begin(), day.end(), Q::kComplete);
  // The event loop has to run before the rows are read.
  ASSERT_TRUE(qv::testing::gui::RunUntil([&] { return Control().GetRecordCount() == 3; }));
  EXPECT_EQ(Control().GetRowRecord(0)->GetCaption(Q::kType), "B");
  // The second record against the first, at the same price: 800 - 500 = +300.
  EXPECT_EQ(Control().GetRowRecord(1)->GetCaption(Q::kSellVol), "(+300.0) 800.0");  // market 0: one volume decimal
  ExpectTextsWhole();

  // A preset checks its entry; a typed threshold the "Greater Than" one.
  list->OnCommand(CQuoteMovementListCtrl::kFirstMark + 3);
  EXPECT_TRUE(FindEntry(list->ContextMenu(), CQuoteMovementListCtrl::kFirstMark + 3)->checked);
  std::string note;
  // A negative number is accepted and kept as 0; text that is no number is refused with a note.
  EXPECT_TRUE(list->AcceptThreshold("-5", note));
  EXPECT_EQ(list->book().threshold(), 0);
  EXPECT_FALSE(list->AcceptThreshold("many", note));
  EXPECT_FALSE(note.empty());
  EXPECT_TRUE(list->AcceptThreshold("2500", note));
  EXPECT_TRUE(FindEntry(list->ContextMenu(), CQuoteMovementListCtrl::kGreaterThan)->checked);

  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange save(node, false);
  list->DoPropExchange(save, 0);
  CQuoteMovementListCtrl restarted;
  ASSERT_TRUE(restarted.Create(frame, wxID_ANY));
  // Reads the node that `save` filled.
  kit::MemoryPropExchange load(node, true);
  restarted.DoPropExchange(load, 0);
  EXPECT_EQ(restarted.book().threshold(), 2500);
}

}  // namespace
}  // namespace widget
