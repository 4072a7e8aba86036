#include "qv_orbisk/widgets/memory_record_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/report_items_fixture.h"

namespace widget {
namespace {

using ItemMaker = std::function<std::unique_ptr<CDyncReportItem>(std::mt19937&)>;

std::unique_ptr<CDyncReportItem> Price(double v) {
  auto item = std::make_unique<CPriceHighlightItem>(2);
  item->SetValue(v);
  return item;
}
std::unique_ptr<CDyncReportItem> Text(std::string v) {
  auto item = std::make_unique<CTextRecordItem>();
  item->SetValue(std::move(v));
  return item;
}
std::unique_ptr<CDyncReportItem> Number(std::int64_t v) {
  auto item = std::make_unique<CNumberRecordItem>();
  item->SetValue(v);
  return item;
}
// An item that sorts by its caption, as every item without a value class.
class CaptionItem : public CDyncReportItem {
 public:
  void SetValue(const CellValue& value) override { SetCaption(cell_value_as_text(value)); }
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<CaptionItem>(*this);
  }
};
std::unique_ptr<CDyncReportItem> Caption(std::string caption) {
  auto item = std::make_unique<CaptionItem>();
  item->SetValue(std::move(caption));
  return item;
}

// Few distinct values, so that ties (and with them the stability) matter.
ItemMaker Prices(bool with_nan) {
  return [with_nan](std::mt19937& random) {
    const int k = static_cast<int>(random() % 12);
    if (with_nan && k == 0) return Price(std::numeric_limits<double>::quiet_NaN());
    return Price(k == 1 ? 0.0 : 10.0 + k % 7);
  };
}
ItemMaker Texts() {
  static const std::vector<std::string> kTexts = {"",    "10", "9",     "9.5",  "abc",  "ABC",
                                                  "abd", "-",  "1,000", "Zeta", "zeta", "-3"};
  return [](std::mt19937& random) { return Text(kTexts[random() % kTexts.size()]); };
}
ItemMaker Numbers() {
  return [](std::mt19937& random) { return Number(static_cast<std::int64_t>(random() % 5) - 2); };
}
ItemMaker Captions() {
  static const std::vector<std::string> kCaptions = {"", "up", "Up", "1.00", "-", "down"};
  return [](std::mt19937& random) { return Caption(kCaptions[random() % kCaptions.size()]); };
}
// A column whose cells are of several classes: numbers, texts and cells
// that sort by their caption meet each other.
ItemMaker Mixed() {
  return [](std::mt19937& random) -> std::unique_ptr<CDyncReportItem> {
    switch (random() % 4) {
      case 0:
        return Price(static_cast<double>(random() % 4));
      case 1:
        return Text(std::to_string(random() % 4));
      case 2:
        return Caption(random() % 2 ? "up" : "1.00");
      default:
        return Number(static_cast<std::int64_t>(random() % 3));
    }
  };
}

// The order the grid sorted in before its sort keys were taken ahead of the
// sort: a stable sort of the records comparing their items pair by pair,
// where a record without an item leaves the decision to the next one.
std::vector<const ReportRecord*> PairwiseOrder(const std::vector<const ReportRecord*>& records,
                                               const std::vector<int>& sort_order) {
  std::vector<const ReportRecord*> order = records;
  std::stable_sort(order.begin(), order.end(), [&](const ReportRecord* a, const ReportRecord* b) {
    for (const int item : sort_order) {
      const CDyncReportItem* x = a->GetItem(static_cast<std::size_t>(item));
      const CDyncReportItem* y = b->GetItem(static_cast<std::size_t>(item));
      if (!x || !y) continue;
      const int c = x->Compare(*y);
      if (c != 0) return c < 0;
    }
    return false;
  });
  return order;
}

class MemoryRecordBackendSortTest : public testing::ReportItemsTest {};

TEST_F(MemoryRecordBackendSortTest, SortsAsTheItemsCompareForEveryKindOfColumn) {
  struct Case {
    const char* name;
    std::vector<ItemMaker> columns;
    std::vector<int> sort_order;
    bool short_rows;  // some records lack their last item
  };
  const std::vector<Case> cases = {
      {"prices", {Prices(false)}, {0}, false},
      {"prices with NaN", {Prices(true)}, {0}, false},
      {"texts, numbers among them", {Texts()}, {0}, false},
      {"integers then prices", {Numbers(), Prices(false)}, {0, 1}, false},
      {"texts then integers", {Texts(), Numbers()}, {0, 1}, false},
      {"captions", {Captions()}, {0}, false},
      {"mixed classes", {Mixed()}, {0}, false},
      {"mixed classes then captions", {Mixed(), Captions()}, {0, 1}, false},
      {"empty cells of a shorter record", {Numbers(), Prices(true)}, {1, 0}, true},
      {"an item past every record", {Numbers()}, {3, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sizes around the switch from insertion sort to merging, and more.
    for (const int rows : {2, 15, 16, 200, 1500}) {
      std::mt19937 random(static_cast<unsigned>(rows));
      MemoryRecordBackend backend;
      for (int r = 0; r < rows; ++r) {
        auto record = std::make_unique<ReportRecord>();
        std::size_t items = c.columns.size();
        if (c.short_rows && random() % 3 == 0) --items;
        for (std::size_t i = 0; i < items; ++i) record->AddItem(c.columns[i](random));
        backend.InsertRecord(r, std::move(record));
      }
      std::vector<const ReportRecord*> records;
      for (int r = 0; r < rows; ++r) records.push_back(&backend.GetRecord(r));
      backend.SetSortOrder(c.sort_order);
      backend.Populate();
      EXPECT_EQ(backend.GetDisplayedRecords(), PairwiseOrder(records, c.sort_order))
          << rows << " rows";
    }
  }
}

}  // namespace
}  // namespace widget
