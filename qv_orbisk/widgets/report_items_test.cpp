/*
 * Checks what the record items of a report show, hold and sort by, against literal captions, theme
 * colours, rectangles and keys. The usual path is that a value goes in through SetValue, and
 * GetCaption, GetTextColor or a CellPaint filled by OnDrawCaption is compared with what a user
 * should see. Tests that cover several classes put them in a table behind base class pointers and
 * name the row in the failure message. The tests share the fixture, whose time stands still until
 * a test moves it and whose Color(n) tells which theme entry a colour was read from. The later
 * tests cover how a grid treats its items: when it must repaint, reset or clone them, and how it
 * sorts rows without them.
 */
#include "qv_orbisk/widgets/report_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/widgets/depth_items.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "testing/scoped_locale.h"
#include "testing/scoped_time_zone.h"

namespace widget {
namespace {

using namespace std::chrono_literals;
using testing::Color;
using testing::ItemStateOf;
using ItemsTest = testing::ReportItemsTest;

// The rvalue reference lets a caller build the item inside the call. The caption is returned by
// value, so nothing points into the temporary once it is gone.
std::string CaptionOf(CDyncReportItem&& item, const CellValue& value) {
  item.SetValue(value);
  return item.GetCaption();
}

// Two large prices have a meaning of their own: 899999998 shows as "MO", and 899999999 as a zero
// with the item's decimals, while a real 0.0 or a NaN shows "-". A value of the wrong type is not
// converted: the text "5" leaves a price item at "-", and the number 5.0 leaves a text item blank.
// A double without a decimals setting is rounded to three, so 1234.5678 becomes "1234.568".
TEST_F(ItemsTest, CaptionsOfTheValueColumns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::unique_ptr<CDyncReportItem> item;
    CellValue value;
    const char* caption;
  };
  // A plain array, because the unique_ptr makes Case move-only: a std::vector filled from a braced
  // list would have to copy its elements and would not compile.
  Case cases[] = {
      {"market order", std::make_unique<CPriceRecordItem>(3), 899999998.0, "MO"},
      {"no price", std::make_unique<CPriceRecordItem>(3), 899999999.0, "0.000"},
      {"zero price", std::make_unique<CPriceRecordItem>(3), 0.0, "-"},
      {"NaN price", std::make_unique<CPriceRecordItem>(3), nan, "-"},
      {"grouped price", std::make_unique<CPriceRecordItem>(3), 1234.5, "1,234.500"},
      {"price highlight item", std::make_unique<CPriceHighlightItem>(2), 899999998.0, "MO"},
      {"volume", std::make_unique<CVolumnRecordItem>(-1), 1500.0, "1,500"},
      {"zero volume", std::make_unique<CVolumnHighlightItem>(), 0.0, "-"},
      {"change", std::make_unique<CChangeRecordItem>(2), 0.5, "+0.50"},
      {"negative change", std::make_unique<CChangeHighlightItem>(2), -1234.5, "-1,234.50"},
      {"zero change", std::make_unique<CChangeRecordItem>(2), 0.0, "-"},
      {"integer, grouped", std::make_unique<CNumberRecordItem>(), std::int64_t{-1234567},
       "-1,234,567"},
      {"plain integer", std::make_unique<CDynGeneralItem<std::int64_t>>(), std::int64_t{1234567},
       "1234567"},
      {"plain double", std::make_unique<CDynGeneralItem<double>>(), 1234.5678, "1234.568"},
      {"trade type 17", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{17}, "TAC"},
      {"trade type 18", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{18}, "UN"},
      {"trade type -1", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{-1}, "UN"},
      {"trade type 0", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{0}, "All"},
      {"text", std::make_unique<CTextRecordItem>(), std::string("abc"), "abc"},
      {"text item given a number", std::make_unique<CTextRecordItem>(), 5.0, ""},
      {"price item given a text", std::make_unique<CPriceRecordItem>(2), std::string("5"), "-"},
      {"empty item", std::make_unique<CEmptyReportItem>(), std::string("x"), ""},
  };
  for (Case& c : cases) {
    c.item->SetValue(c.value);
    EXPECT_EQ(c.item->GetCaption(), c.caption) << c.what;
  }
}

// Item classes of every size, and one larger than any kept block, which
// goes to the heap as it is.
class LargeTestItem : public CDynGeneralItem<double> {
 public:
  // Has to be overridden, since an inherited Clone cannot make this class, and the bulk test would
  // then fill its list with smaller items and miss the oversized case.
  std::unique_ptr<CDyncReportItem> Clone() const override {
    return std::make_unique<LargeTestItem>(*this);
  }

 private:
  // Holds no data; its 400 bytes are there to make the object large.
  char padding_[400] = {};
};

// A re-filled list makes and drops its items by the thousand: each item gets
// a block of its own that fits its class, whichever thread makes or drops it,
// and a freed block serves the next item without touching a live one.
TEST_F(ItemsTest, ItemsMadeAndDroppedInBulkKeepTheirOwnValuesOnAnyThread) {
  std::vector<std::unique_ptr<CDyncReportItem>> prototypes;
  prototypes.push_back(std::make_unique<CDynGeneralItem<double>>());
  prototypes.push_back(std::make_unique<CPriceRecordItem>(3));
  prototypes.push_back(std::make_unique<CTextRecordItem>());
  prototypes.push_back(std::make_unique<CVolumnHighlightItem>());
  prototypes.push_back(std::make_unique<CPriceHighlightItem>(2));
  prototypes.push_back(std::make_unique<LargeTestItem>());
  // Entry 2 of the prototypes is the text item, so items 2, 8, 14 and so on get a text and the
  // others i + 0.5. Keep the text item at that position when adding prototypes. The value depends
  // on i alone, so that intact can work it out again, and the text is long so that the string
  // needs memory of its own besides the item's block.
  const auto value_of = [&](std::size_t i) -> CellValue {
    if (i % prototypes.size() == 2) return "a text too long for its string " + std::to_string(i);
    return static_cast<double>(i) + 0.5;
  };
  // The class follows from the index as well, so making entry i again gives the same kind of item
  // as before.
  const auto make = [&](std::vector<std::unique_ptr<CDyncReportItem>>& items, std::size_t i) {
    items[i] = prototypes[i % prototypes.size()]->Clone();
    items[i]->SetValue(value_of(i));
  };
  const auto make_all = [&](std::size_t n) {
    std::vector<std::unique_ptr<CDyncReportItem>> items(n);
    for (std::size_t i = 0; i < n; ++i) make(items, i);
    return items;
  };
  // Counts the damaged items instead of checking each with EXPECT, so that a fault in the
  // allocation gives one failure and not thousands.
  const auto intact = [&](const std::vector<std::unique_ptr<CDyncReportItem>>& items) {
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!cell_value_equals(items[i]->GetValue(), value_of(i))) ++wrong;
    return wrong;
  };

  std::vector<std::unique_ptr<CDyncReportItem>> items = make_all(12000);
  // With six prototypes the odd entries are those of prototypes 1, 3 and 5: the price, the volume
  // flash and the oversized item. Dropping them leaves freed blocks between live ones. The next
  // loop fills the gaps, and the check covers both the new items and the neighbours that stayed.
  for (std::size_t i = 1; i < items.size(); i += 2) items[i].reset();
  for (std::size_t i = 1; i < items.size(); i += 2) make(items, i);
  EXPECT_EQ(intact(items), 0u);

  // Made on a worker, dropped here; and dropped on the worker, which keeps
  // their blocks until it ends.
  std::vector<std::unique_ptr<CDyncReportItem>> from_worker;
  // The thread is joined in the same statement, so the vectors it uses by reference are not
  // touched by two threads at once and need no lock.
  std::thread([&] {
    from_worker = make_all(6000);
    std::vector<std::unique_ptr<CDyncReportItem>> dropped = make_all(6000);
    // Destroys, on the worker, the upper 6000 items that the main thread made; the lower 6000 live
    // on and are checked after the join.
    items.resize(6000);
  }).join();
  EXPECT_EQ(intact(from_worker), 0u);
  EXPECT_EQ(intact(items), 0u);
  // These items outlived the thread that made them and are freed on this one. The next 12000 are
  // made while the old 6000 in items are still alive, because the assignment drops those after
  // make_all has returned.
  from_worker.clear();
  items = make_all(12000);
  EXPECT_EQ(intact(items), 0u);
}

// The group and decimal signs of a caption are fixed as "," and ".", also where the locale would
// swap them. A machine without such a locale skips the test, because it would pass there without
// proving anything.
TEST_F(ItemsTest, NumberCaptionsIgnoreTheLocale) {
  const qv::testing::CommaDecimalLocale comma_decimals;
  if (comma_decimals.Name().empty()) GTEST_SKIP() << "no comma-decimal locale";
  EXPECT_EQ(CaptionOf(CNumberRecordItem(), std::int64_t{1234567}), "1,234,567");
  EXPECT_EQ(CaptionOf(CPriceRecordItem(2), 1234.5), "1,234.50");
}

// The volume is padded to four digits, so 5 gives "(0005)", and a longer one is shown whole. The
// sign of the third number picks arrow and colour: 0.01 gives arrow 2 and entry 5, -0.5 gives
// arrow 4 and entry 6. A volume of 0 overrides both: no caption, no arrow and the plain entry 1,
// although the third number is still -0.5.
TEST_F(ItemsTest, PriceWithVolumeShowsThePaddedVolumeAndItsDirection) {
  CPriceVolumeHightlightItem item;
  item.SetValue(PriceVolumeInfo(1.235, 5, 0.01));
  EXPECT_EQ(item.GetCaption(), "1.235 (0005)");
  EXPECT_EQ(item.GetArrowKind(), 2);
  EXPECT_EQ(item.GetTextColor(), Color(5));
  // The third number does not count in this comparison: 0.01 was set, 0 is compared, and the two
  // must be equal.
  EXPECT_TRUE(cell_value_equals(item.GetValue(), PriceVolumeInfo(1.235, 5, 0)));
  item.SetValue(PriceVolumeInfo(1.235, 123456, -0.5));
  EXPECT_EQ(item.GetCaption(), "1.235 (123456)");
  EXPECT_EQ(item.GetArrowKind(), 4);
  EXPECT_EQ(item.GetTextColor(), Color(6));
  item.SetValue(PriceVolumeInfo(1.235, 0, -0.5));
  EXPECT_EQ(item.GetCaption(), "");
  EXPECT_EQ(item.GetArrowKind(), 0);
  EXPECT_EQ(item.GetTextColor(), Color(1));
}

// Entry 1 is the plain text colour, shared by prices, texts, an unchanged value and trade type 3.
// The trade type is read from the low half of the integer: (1 << 32) + 2 has 2 in its low 32 bits,
// so it gets entry 11 just like a plain 2.
TEST_F(ItemsTest, TextColoursFollowTheValue) {
  struct Case {
    const char* what;
    std::unique_ptr<CDyncReportItem> item;
    CellValue value;
    int color;
  };
  Case cases[] = {
      {"sell-down trade", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{1}, 12},
      {"buy-up trade", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{2}, 11},
      {"low 32 bits decide", std::make_unique<CQuoteActionRecordItem>(),
       std::int64_t{(std::int64_t{1} << 32) + 2}, 11},
      {"married deal", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{3}, 1},
      {"rising change", std::make_unique<CChangeRecordItem>(2), 0.1, 5},
      {"falling change", std::make_unique<CChangeHighlightItem>(2), -0.1, 6},
      {"no change", std::make_unique<CChangeRecordItem>(2), 0.0, 1},
      {"price", std::make_unique<CPriceRecordItem>(2), 5.0, 1},
      {"text", std::make_unique<CTextRecordItem>(), std::string("x"), 1},
  };
  for (Case& c : cases) {
    c.item->SetValue(c.value);
    EXPECT_EQ(c.item->GetTextColor(), Color(c.color)) << c.what;
  }
}

// A price flashes when it had a value before and moved far enough: 0.0005 is too little, 0.002 is
// enough. Coming from 0 does not count as a move, but falling to 0 does. Rises use entry 8 and
// falls entry 9, while a growing volume has entry 17.
TEST_F(ItemsTest, FlashRulesAndTheirColours) {
  struct Case {
    const char* what;
    std::unique_ptr<CDyncReportItem> item;
    CellValue before;
    CellValue after;
    bool flashes;
    int color;  // when it flashes
  };
  // The colour 0 in the rows that do not flash is a filler; the loop looks at the colour just for
  // rows that flash.
  Case cases[] = {
      {"price from 0", std::make_unique<CPriceHighlightItem>(3), 0.0, 10.0, false, 0},
      {"price by 0.0005", std::make_unique<CPriceHighlightItem>(3), 10.0, 10.0005, false, 0},
      {"price up by 0.002", std::make_unique<CPriceHighlightItem>(3), 10.0, 10.002, true, 8},
      {"price down to 0", std::make_unique<CPriceHighlightItem>(3), 10.0, 0.0, true, 9},
      {"change the same", std::make_unique<CChangeHighlightItem>(2), 0.5, 0.5, false, 0},
      {"change falls", std::make_unique<CChangeHighlightItem>(2), 0.5, -0.25, true, 9},
      {"change rises", std::make_unique<CChangeHighlightItem>(2), 0.5, 0.75, true, 8},
      {"volume the same", std::make_unique<CVolumnHighlightItem>(), 100.0, 100.0, false, 0},
      {"volume grows", std::make_unique<CVolumnHighlightItem>(), 100.0, 150.0, true, 17},
      {"volume from 0", std::make_unique<CVolumnHighlightItem>(), 0.0, 150.0, false, 0},
      {"price with volume", std::make_unique<CPriceVolumeHightlightItem>(),
       PriceVolumeInfo(10, 5, 0), PriceVolumeInfo(9, 5, 0), true, 9},
  };
  for (Case& c : cases) {
    // Flashing belongs to CHighlightRecordItem and not to the common base, hence the cast. The
    // ASSERT stops the test before a null pointer is used if a row holds a class without it.
    auto* flash = dynamic_cast<CHighlightRecordItem*>(c.item.get());
    ASSERT_NE(flash, nullptr) << c.what;
    c.item->SetValue(c.before);
    EXPECT_FALSE(flash->IsHighlighting()) << c.what << ": the first value never flashes";
    // Lets the second value come at a later time than the first, yet well within the three seconds
    // of a flash, so that it is still on when checked.
    clock.Advance(10ms);
    c.item->SetValue(c.after);
    EXPECT_EQ(flash->IsHighlighting(), c.flashes) << c.what;
    if (c.flashes) {
      EXPECT_EQ(flash->GetHighlightColor(), Color(c.color)) << c.what;
    }
  }
}

// The end of the flash is exclusive: on at 2999 ms, off at 3000 ms. The clone is taken while the
// flash runs and must go dark at the same moment as the item, so it carries the running flash
// along instead of starting its own.
TEST_F(ItemsTest, AFlashLastsThreeSecondsOnTheInjectedClockAndClonesKeepIt) {
  CPriceHighlightItem item(2);
  item.SetValue(10.0);
  item.SetValue(11.0);
  const std::unique_ptr<CDyncReportItem> clone = item.Clone();
  auto& cloned = dynamic_cast<CHighlightRecordItem&>(*clone);
  clock.Advance(2999ms);
  EXPECT_TRUE(item.IsHighlighting());
  EXPECT_TRUE(cloned.IsHighlighting());
  EXPECT_EQ(cloned.GetHighlightColor(), Color(8));
  // This last step tells the two clocks apart: Advance adds whole seconds to the wall time, so 1
  // ms leaves that unchanged, and the flash can end here only because it is timed on the steady
  // clock.
  clock.Advance(1ms);
  EXPECT_FALSE(item.IsHighlighting());
  EXPECT_FALSE(cloned.IsHighlighting());
  // A new change flashes again from now.
  item.SetValue(10.5);
  EXPECT_TRUE(item.IsHighlighting());
  // 11.0 to 10.5 is a fall, so the colour is now entry 9, where the first flash had entry 8.
  EXPECT_EQ(item.GetHighlightColor(), Color(9));
}

// The fill and the text are coloured by different rules. The fill follows the move, here a fall
// from 0.5 to -0.25, and the text follows the sign of the new value. Before the second value there
// is no flash, so the paint holds a caption and no operations.
TEST_F(ItemsTest, AFlashingCellDescribesItsTwoFillsBeforeTheText) {
  CChangeHighlightItem item(2);
  item.SetValue(0.5);
  CellDrawArgs args;
  args.rect = {10, 20, 110, 40};
  CellPaint idle;
  item.OnDrawCaption(args, idle);
  EXPECT_TRUE(idle.ops.empty());
  EXPECT_EQ(idle.caption, "+0.50");

  item.SetValue(-0.25);
  CellPaint paint;
  args.scale_x = 2.0;  // 192 dpi: one pixel is two
  item.OnDrawCaption(args, paint);
  ASSERT_EQ(paint.ops.size(), 2u);
  EXPECT_EQ(paint.ops[0].kind, PaintOp::kFill);
  // The outer fill is the cell {10, 20, 110, 40} moved in by 2 at the left and right, where the
  // scale doubles one pixel, by 1 at the top and by 2 at the bottom. The inner fill lies another 2
  // in at the sides and 1 at top and bottom, so the darker colour remains as a border. In the
  // other order the larger rectangle would cover the smaller.
  EXPECT_EQ(paint.ops[0].rect, (CellRect{12, 21, 108, 38}));
  EXPECT_EQ(paint.ops[0].color, darken_color(Color(9), 30));
  EXPECT_EQ(paint.ops[1].rect, (CellRect{14, 22, 106, 37}));
  EXPECT_EQ(paint.ops[1].color, Color(9));
  EXPECT_TRUE(paint.draw_text);
  EXPECT_EQ(paint.caption, "-0.25");
  EXPECT_EQ(paint.text_color, Color(6));
}

TEST_F(ItemsTest, PriceWithVolumeDrawsItsArrowAndMovesTheText) {
  CPriceVolumeHightlightItem item;
  item.SetValue(PriceVolumeInfo(1.5, 10, 0.2));
  CellDrawArgs args;
  args.rect = {0, 0, 80, 20};
  CellPaint paint;
  item.OnDrawCaption(args, paint);
  ASSERT_EQ(paint.ops.size(), 1u);
  EXPECT_EQ(paint.ops[0].kind, PaintOp::kArrow);
  EXPECT_EQ(paint.ops[0].arrow_kind, 2);
  // The arrow is 8 by 8, starting 2 from the left and 5 from the top of the cell. The text begins
  // at 10, right where the arrow ends.
  EXPECT_EQ(paint.ops[0].rect, (CellRect{2, 5, 10, 13}));
  EXPECT_EQ(paint.text_rect.left, 10);
  args.rect = {0, 0, 8, 20};  // too narrow for the arrow
  CellPaint narrow;
  item.OnDrawCaption(args, narrow);
  EXPECT_TRUE(narrow.ops.empty());
  // The text moves by the same amount whether or not the arrow is drawn, here even past the right
  // edge of the cell at 8.
  EXPECT_EQ(narrow.text_rect.left, 10);
}

TEST_F(ItemsTest, RecentlyChangedLastsTenMinutesOfWallClock) {
  struct Latest : CLatestRecordItem {
    // Nothing needs to be stored: the test drives the item through SetReferenceTime alone.
    void SetValue(const CellValue&) override {}
    std::unique_ptr<CDyncReportItem> Clone() const override {
      return std::make_unique<Latest>(*this);
    }
  } item;
  // With the wall time at 10000, a reference of 9401 is 599 seconds old and still counts as
  // recent, while 9400 is 600 seconds old and does not. The limit itself is already outside.
  clock.SetWall(10'000);
  item.SetReferenceTime(10'000 - 599);
  EXPECT_TRUE(item.IsHighlighting());
  EXPECT_EQ(item.GetHighlightColor(), Color(16));
  item.SetReferenceTime(10'000 - 600);
  EXPECT_FALSE(item.IsHighlighting());
}

TEST_F(ItemsTest, CompareOrdersByValueClass) {
  const auto text = [](const char* t) {
    auto item = std::make_unique<CTextRecordItem>();
    item->SetValue(std::string(t));
    return item;
  };
  EXPECT_EQ(text("10")->Compare(*text("9")), 1);  // numbers by value
  // With a comma in it the text is compared as text, and "1" sorts before "9", so "1,000" comes
  // before "999" although the number is larger. The line above it, "10" after "9", shows the
  // numeric order.
  EXPECT_EQ(text("1,000")->Compare(*text("999")), -1);  // "," is not a numeric character
  EXPECT_EQ(text("abc")->Compare(*text("ABC")), 0);
  EXPECT_EQ(text("abd")->Compare(*text("ABC")), 1);
  EXPECT_EQ(text("")->Compare(*text("a")), -1);

  CDynGeneralItem<std::string> plain_a;
  CDynGeneralItem<std::string> plain_b;
  plain_a.SetValue(std::string("abc"));
  plain_b.SetValue(std::string("ABC"));
  EXPECT_EQ(plain_a.Compare(plain_b), 1);  // case-sensitive

  CPriceRecordItem low(2);
  CVolumnRecordItem high(0);
  low.SetValue(1.0);
  high.SetValue(2.0);
  EXPECT_EQ(low.Compare(high), -1);  // both hold doubles
  EXPECT_EQ(high.Compare(low), 1);
  CNumberRecordItem integer;
  integer.SetValue(std::int64_t{1});
  // A result of 0 therefore does not prove that two items are equal: a price and an integer, or an
  // integer and a text, also give 0 because their values are of different types.
  EXPECT_EQ(low.Compare(integer), 0);  // another value class
  EXPECT_EQ(integer.Compare(*text("1")), 0);

  CTimeRecordItem early("%H:%M:%S");
  CTimeRecordItem late("%H:%M:%S");
  early.SetValue(CTime(100));
  late.SetValue(CTime(200));
  EXPECT_EQ(early.Compare(late), -1);
  EXPECT_EQ(late.Compare(early), 1);
}

TEST_F(ItemsTest, TimeCaptionsShowMarketTimeWhateverTheMachinesZone) {
  // An item that formatted the time in the machine's zone would pass under UTC and fail elsewhere;
  // under Asia/Singapore, for example, it would add the eight hours twice and show 17:30:05.
  for (const char* zone : {"UTC", "Asia/Singapore", "America/New_York", "Australia/Sydney"}) {
    qv::testing::ScopedTimeZone tz(zone);
    // A trade stamped 01:30:05 UTC as the wire gives it, moved into
    // Singapore's market time by the data cache.
    std::int64_t time = data_module::parse_time_string("20200115013005");
    data_module::shift_to_market_time(time, 0);
    CTimeRecordItem item("%H:%M:%S %d/%m/%y");
    item.SetValue(CTime(time));
    EXPECT_EQ(item.GetCaption(), "09:30:05 15/01/20") << zone;
  }
  qv::testing::ScopedTimeZone tz("UTC");
  // 3600 is one o'clock on the first day of 1970 and is treated as no time, while 315532800,
  // midnight on 1 January 1980, is a real one.
  EXPECT_EQ(CaptionOf(CTimeRecordItem("%H:%M:%S"), CTime(3600)), "-");  // 1970
  EXPECT_EQ(CaptionOf(CTimeRecordItem("%H:%M:%S"), CTime(315532800)), "00:00:00");  // 1980
  // A result of 200 characters gives an empty caption, not a shortened one.
  EXPECT_EQ(CaptionOf(CTimeRecordItem(std::string(200, 'x')), CTime(315532800)), "");
  // A cell looked at, then given a new time, shows the new one; a copy
  // shows its own.
  CTimeRecordItem cell("%H:%M:%S");
  cell.SetValue(CTime(315532800));
  EXPECT_EQ(cell.GetCaption(), "00:00:00");
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
  cell.SetValue(CTime(315532800 + 3725));
  EXPECT_EQ(cell.GetCaption(), "01:02:05");
  auto copy = cell.Clone();
  copy->SetValue(CTime(3600));
  EXPECT_EQ(copy->GetCaption(), "-");
  EXPECT_EQ(cell.GetCaption(), "01:02:05");
}

TEST_F(ItemsTest, TrendKeepsTwelveCharactersAndDrawsOneBoxEach) {
  CTrendRecordItem item;
  item.SetValue(std::string("ABCUUUUUUDDDDDX"));
  // 15 characters went in and the first three, "ABC", are gone: the newest end of the text is
  // kept.
  EXPECT_EQ(cell_value_as_text(item.GetValue()), "UUUUUUDDDDDX");
  item.SetValue(std::string("UDX"));
  CellDrawArgs args;
  args.rect = {0, 0, 60, 20};
  CellPaint paint;
  item.OnDrawCaption(args, paint);
  EXPECT_FALSE(paint.draw_text);
  ASSERT_EQ(paint.ops.size(), 4u);
  EXPECT_EQ(paint.ops[0].kind, PaintOp::kFrame);
  EXPECT_EQ(paint.ops[0].rect, (CellRect{1, 2, 58, 18}));
  EXPECT_EQ(paint.ops[0].color, Color(1));
  // w = 57 - 22 = 35: boxes of 2 pixels, the remainder 11 halved before the first.
  const std::vector<ThemeColor> colors{Color(5), Color(6), Color(7)};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(paint.ops[i + 1].kind, PaintOp::kFill);
    EXPECT_EQ(paint.ops[i + 1].color, colors[i]);
    // 1 is the left edge of the frame, 5 is half of the remainder 11, and 4 is a box of 2 plus a
    // gap of 2; eleven such gaps make the 22 taken off above. The boxes start at 6, 10 and 14. The
    // layout is that of twelve boxes even though this trend has three, so the rest of the frame
    // stays empty.
    const int left = 1 + 5 + static_cast<int>(i) * 4;
    EXPECT_EQ(paint.ops[i + 1].rect, (CellRect{left, 3, left + 2, 17}));
  }
  CTrendRecordItem empty;
  CellPaint frame_only;
  empty.OnDrawCaption(args, frame_only);
  EXPECT_EQ(frame_only.ops.size(), 1u);
}

TEST_F(ItemsTest, ChartShowsThePointsOfItsTextAndNeedsTwoToDraw) {
  CChartItem item;
  item.SetValue(std::string("1;2;3;"));
  // Adding the whole second text to the points already there would give 1, 2, 3, 1, 2, 3, 4.
  item.SetValue(std::string("1;2;3;4;"));  // a text that grew adds its new points
  EXPECT_EQ(item.GetPoints(), (std::vector<double>{1, 2, 3, 4}));
  // A text whose oldest prices were dropped slides the line: the points are
  // those of the text, not one more for every text.
  item.SetValue(std::string("2;3;4;7;"));
  EXPECT_EQ(item.GetPoints(), (std::vector<double>{2, 3, 4, 7}));
  // The last number has no ";" after it and still counts. The skipped zero is missing from the
  // points alone; the value keeps the text as it was given.
  item.SetValue(std::string("1;2;3;4;0;5"));  // a zero point is skipped
  EXPECT_EQ(item.GetPoints(), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(cell_value_as_text(item.GetValue()), "1;2;3;4;0;5");

  CellDrawArgs args;
  args.rect = {0, 0, 50, 24};
  CellPaint paint;
  item.OnDrawCaption(args, paint);
  ASSERT_EQ(paint.ops.size(), 1u);
  const PaintOp& line = paint.ops[0];
  EXPECT_EQ(line.kind, PaintOp::kPolyline);
  EXPECT_EQ(line.color, Color(22));
  // Step 10, scale (24 - 4) / 4 = 5: from the bottom margin up to the top one.
  EXPECT_EQ(line.points, (std::vector<CellPoint>{
                             {0, 22}, {0, 22}, {10, 17}, {20, 12}, {30, 7}, {40, 2}}));

  CChartItem single;
  single.SetValue(std::string("7"));
  CellPaint none;
  single.OnDrawCaption(args, none);
  EXPECT_TRUE(none.ops.empty());
}

TEST_F(ItemsTest, ArrowIconAndCheckBoxItems) {
  CArrowItem arrow(10, 10);
  // Only the low 32 bits are kept: the 7 in the upper half is lost, and the 4 is both the value
  // and the arrow drawn.
  arrow.SetValue(std::int64_t{(std::int64_t{7} << 32) + 4});
  EXPECT_EQ(cell_value_as_int64(arrow.GetValue()), 4);
  CellDrawArgs args;
  args.rect = {100, 0, 140, 20};
  // In a cell from 100 to 140 the arrow of 10 starts at 100 + 1 on the left, at 100 + (40 - 10) /
  // 2 = 115 in the centre and at 140 - 10 - 1 = 129 on the right. The text moves to 111 in each of
  // the three cases.
  for (const auto& [alignment, left] : {std::pair{kAlignLeft, 101}, std::pair{kAlignCenter, 115},
                                        std::pair{kAlignRight, 129}}) {
    args.alignment = alignment;
    CellPaint paint;
    arrow.OnDrawCaption(args, paint);
    ASSERT_EQ(paint.ops.size(), 1u);
    EXPECT_EQ(paint.ops[0].rect, (CellRect{left, 5, left + 10, 15})) << alignment;
    EXPECT_EQ(paint.ops[0].arrow_kind, 4);
    EXPECT_EQ(paint.text_rect.left, 111);  // moved from the cell's left edge
  }

  auto icons = std::make_shared<ReportIconList>();
  icons->icons = {{16, 16}, {30, 30}};
  CIconRecordItem icon(icons, 0);
  // The loop above left args aligned to the right. The image of 16 then starts at 101 and, centred
  // in a height of 20, at (20 - 16) / 2 = 2.
  args.alignment = kAlignLeft;
  CellPaint with_icon;
  icon.OnDrawCaption(args, with_icon);
  ASSERT_EQ(with_icon.ops.size(), 1u);
  EXPECT_EQ(with_icon.ops[0].rect, (CellRect{101, 2, 117, 18}));
  EXPECT_FALSE(with_icon.draw_text);
  icon.SetValue(std::int64_t{1});  // taller than the cell
  CellPaint too_big;
  icon.OnDrawCaption(args, too_big);
  EXPECT_TRUE(too_big.ops.empty());
  icon.SetValue(std::int64_t{5});  // no such image
  CellPaint missing;
  icon.OnDrawCaption(args, missing);
  EXPECT_TRUE(missing.ops.empty());

  CCheckBoxRecordItem check(false);
  check.SetValue(true);
  EXPECT_TRUE(cell_value_as_bool(check.GetValue()));
  // The earlier true is not kept when a value of another type comes in.
  check.SetValue(std::int64_t{1});  // not a bool: unchecked
  EXPECT_FALSE(check.IsChecked());
}

// A price shown with more than its value and decimals.
class CSuffixedPriceItem : public CPriceRecordItem {
 public:
  CSuffixedPriceItem(int decimals, std::string suffix)
      : CPriceRecordItem(decimals), suffix_(std::move(suffix)) {}
  // Just the caption is overridden. Look key, reset and sort value are inherited from the price
  // item, which must not answer for this class as if it were a plain price. Clone is inherited too
  // and cannot make this class, so the tests build each one with make_unique.
  std::string GetCaption() const override { return CPriceRecordItem::GetCaption() + suffix_; }

 private:
  std::string suffix_;
};

// A colour of 0 means that none is set, so black cannot be tested through this helper.
// AppendLookKey adds to the string it is given, which is why each key starts from an empty one.
std::string LookKeyOf(std::unique_ptr<CDyncReportItem> item, const CellValue& value,
                      ThemeColor colour = 0, bool bold = false) {
  item->SetValue(value);
  if (colour != 0) item->SetTextColor(colour);
  item->SetBold(bold);
  std::string key;
  item->AppendLookKey(key);
  return key;
}

// The grid repaints a cell whose look key changed: cells that show
// something else must key differently, cells that show the same alike.
TEST_F(ItemsTest, LookKeysDifferWhereTheCellsShowSomethingElse) {
  using P = std::unique_ptr<CDyncReportItem>;
  auto price = [](int decimals) -> P { return std::make_unique<CPriceRecordItem>(decimals); };
  auto time = [](const char* format) -> P { return std::make_unique<CTimeRecordItem>(format); };
  const CellValue nine = CTime(9 * 3600 + 1), ten = CTime(10 * 3600 + 1);
  struct Case {
    const char* what;
    std::string a, b;
    bool differ;
  };
  // Trade types 8 and 9 show the same caption, so equal keys are wanted there and spare a repaint.
  // The last row has equal value and decimals on both sides: a key built from those two alone
  // would miss the different suffix.
  const Case cases[] = {
      {"the same price", LookKeyOf(price(2), 10.05), LookKeyOf(price(2), 10.05), false},
      {"another price", LookKeyOf(price(2), 10.05), LookKeyOf(price(2), 10.06), true},
      {"other decimals", LookKeyOf(price(2), 10.05), LookKeyOf(price(3), 10.05), true},
      {"another colour", LookKeyOf(price(2), 10.05), LookKeyOf(price(2), 10.05, 0x0000ff), true},
      {"bold", LookKeyOf(price(2), 10.05), LookKeyOf(price(2), 10.05, 0, true), true},
      {"the same time", LookKeyOf(time("%H:%M:%S"), nine), LookKeyOf(time("%H:%M:%S"), nine),
       false},
      {"another time", LookKeyOf(time("%H:%M:%S"), nine), LookKeyOf(time("%H:%M:%S"), ten), true},
      {"another format", LookKeyOf(time("%H:%M:%S"), nine), LookKeyOf(time("%d/%m/%y"), nine),
       true},
      {"a size's change",
       LookKeyOf(std::make_unique<CVolumnChangeItem>(true, true, -1), std::string("300#800")),
       LookKeyOf(std::make_unique<CVolumnChangeItem>(true, true, -1), std::string("0#800")), true},
      {"volume decimals", LookKeyOf(std::make_unique<CVolumnRecordItem>(0), 1500.0),
       LookKeyOf(std::make_unique<CVolumnRecordItem>(2), 1500.0), true},
      {"integers", LookKeyOf(std::make_unique<CNumberRecordItem>(), std::int64_t{7}),
       LookKeyOf(std::make_unique<CNumberRecordItem>(), std::int64_t{8}), true},
      {"trade types of one caption",
       LookKeyOf(std::make_unique<CQuoteActionRecordItem>(), std::int64_t{8}),
       LookKeyOf(std::make_unique<CQuoteActionRecordItem>(), std::int64_t{9}), false},
      {"a class made from a price showing more",
       LookKeyOf(std::make_unique<CSuffixedPriceItem>(2, " a"), 10.05),
       LookKeyOf(std::make_unique<CSuffixedPriceItem>(2, " b"), 10.05), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a != c.b, c.differ) << c.what;
}

// A grid reuses the items of the rows it drops: each item class reset to its
// column's prototype must be what a clone of it is, whatever the row did to
// it (values, a flash, an edit, colour, bold, a caption).
TEST_F(ItemsTest, AnItemResetToItsPrototypeIsWhatAFreshCloneIs) {
  using P = std::unique_ptr<CDyncReportItem>;
  auto icons = std::make_shared<ReportIconList>();
  icons->icons.resize(2);
  struct Case {
    const char* what;
    P prototype;
    CellValue used;  // what the dropped row held
  };
  // The used values differ from what a new item holds, so that one left behind by a reset shows
  // up. The icon's value 1 is the second of the two images above.
  Case cases[] = {
      {"general", std::make_unique<CDynGeneralItem<double>>(), 2.5},
      {"text", std::make_unique<CTextRecordItem>(), std::string("a text longer than its buffer")},
      {"number", std::make_unique<CNumberRecordItem>(), std::int64_t{12345}},
      {"trade type", std::make_unique<CQuoteActionRecordItem>(), std::int64_t{2}},
      {"volume", std::make_unique<CVolumnRecordItem>(2), 1500.0},
      {"price", std::make_unique<CPriceRecordItem>(3), 10.125},
      {"change", std::make_unique<CChangeRecordItem>(2), -0.25},
      {"time", std::make_unique<CTimeRecordItem>("%H:%M"), CTime(9 * 3600)},
      {"volume flash", std::make_unique<CVolumnHighlightItem>(), 900.0},
      {"change flash", std::make_unique<CChangeHighlightItem>(2), 0.5},
      {"price flash", std::make_unique<CPriceHighlightItem>(2), 7.75},
      {"price and volume", std::make_unique<CPriceVolumeHightlightItem>(),
       PriceVolumeInfo(7.75, 300.0, 0.0)},
      {"trend", std::make_unique<CTrendRecordItem>(), std::string("UUDDU")},
      {"arrow", std::make_unique<CArrowItem>(8, 8), std::int64_t{1}},
      {"icon", std::make_unique<CIconRecordItem>(icons, 0), std::int64_t{1}},
      {"check box", std::make_unique<CCheckBoxRecordItem>(false), true},
      {"chart", std::make_unique<CChartItem>(), std::string("1;2;3")},
      {"empty", std::make_unique<CEmptyReportItem>(), 1.0},
      {"volume bar", std::make_unique<CPercentageVolRecordItem>(true), 0.75},
      {"size with change", std::make_unique<CVolumnChangeItem>(true, true, 0),
       std::string("300#800")},
      {"empty for zero", std::make_unique<CBackgroundColorItem<CNumberRecordItem>>(),
       std::int64_t{4}},
  };
  for (Case& c : cases) {
    c.prototype->SetTextColor(Color(3));  // a column's own colour stays
    P item = c.prototype->Clone();
    item->SetValue(c.used);
    if (auto* flashing = dynamic_cast<CHighlightRecordItem*>(item.get())) {
      // A first value does not flash, so the flash has to be switched on by hand for the reset to
      // have one to clear.
      flashing->SetHighlight(true);
      ASSERT_TRUE(flashing->IsHighlighting()) << c.what;
    }
    item->SetCaption("left over");
    item->SetBold(true);
    item->SetTextColor(Color(5));
    item->OnEditChanged("typed");
    ASSERT_TRUE(item->ResetTo(*c.prototype)) << c.what;
    const P fresh = c.prototype->Clone();
    EXPECT_EQ(ItemStateOf(*item), ItemStateOf(*fresh)) << c.what;
    // ItemStateOf covers caption, look key, edited text and flash but not the value, so the value
    // is compared separately.
    EXPECT_TRUE(cell_value_equals(item->GetValue(), fresh->GetValue())) << c.what;
    // And it takes a new row's value as the clone does.
    item->SetValue(c.used);
    fresh->SetValue(c.used);
    EXPECT_EQ(ItemStateOf(*item), ItemStateOf(*fresh)) << c.what;

    // Only the plain value classes keep nothing of an earlier value (a grid
    // then writes a change into a cell whose item it has not made).
    const std::string what = c.what;
    // Found by the names in the table: renaming one of these three rows, or adding another plain
    // class, needs a change here too.
    const bool plain = what == "general" || what == "text" || what == "number";
    EXPECT_EQ(c.prototype->KeepsOnlyItsValue(), plain) << c.what;
    if (!plain) continue;
    const P earlier = c.prototype->Clone();
    // Makes a different value of the same type, such as 3.5 for 2.5 or 12346 for 12345, sets it
    // first and the used one after it. The item must then match fresh, which was given the used
    // value alone.
    earlier->SetValue(std::visit(
        [](const auto& v) -> CellValue {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>) return v + " before";
          if constexpr (std::is_same_v<V, double> || std::is_same_v<V, std::int64_t>) return v + 1;
          return CellValue{};
        },
        c.used));
    earlier->SetValue(c.used);
    EXPECT_EQ(ItemStateOf(*earlier), ItemStateOf(*fresh)) << c.what;
    EXPECT_TRUE(cell_value_equals(earlier->GetValue(), fresh->GetValue())) << c.what;
  }
}

// A class that does not say how to reset (one made from a price, showing
// more) and a prototype of another class are refused, the item untouched:
// the grid clones them instead.
TEST_F(ItemsTest, AResetRefusesOtherClassesAndLeavesTheItem) {
  const CSuffixedPriceItem suffixed(2, " a");
  const CPriceRecordItem price(2);
  const CTextRecordItem text;
  struct Case {
    const char* what;
    std::unique_ptr<CDyncReportItem> item;
    // A reference, so the prototypes above must be declared before the table and outlive it.
    const CDyncReportItem& prototype;
  };
  // The classes must match exactly, in both directions. A derived prototype is also a
  // CPriceRecordItem, so a plain cast to the base would accept it. A derived item is refused even
  // with its own class, since the price's reset knows nothing of the suffix.
  Case cases[] = {
      {"a derived item, its own prototype", std::make_unique<CSuffixedPriceItem>(2, " a"),
       suffixed},
      {"a derived item, its base's prototype", std::make_unique<CSuffixedPriceItem>(2, " a"),
       price},
      {"a base item, a derived prototype", price.Clone(), suffixed},
      {"another class", price.Clone(), text},
  };
  for (Case& c : cases) {
    c.item->SetValue(3.5);
    // Taken after the value is set, so that a reset that copied something before refusing would
    // show as a difference.
    const std::string before = ItemStateOf(*c.item);
    EXPECT_FALSE(c.item->ResetTo(c.prototype)) << c.what;
    EXPECT_EQ(ItemStateOf(*c.item), before) << c.what;
  }
}

// A grid sorts rows whose items it has not made by their cells: what a
// prototype reads from a cell must be what an item made from it and given
// the cell sorts by, for every kind of cell, also one of another type. A
// class that does not say, or one derived from a class that does, is asked
// nothing: the grid makes its item.
TEST_F(ItemsTest, ASortValueReadFromACellIsTheOneItsItemSortsBy) {
  // Holds each kind of value a cell can bring, plus edge cases: a negative zero, the market order
  // price, a text that reads as a number and an empty text.
  const std::vector<CellValue> cells = {
      CellValue{},
      2.5,
      -0.0,
      kMarketOrderPrice,
      std::int64_t{-12},
      std::string("12.50"),
      std::string("abc"),
      std::string(),
      CTime{1'700'000'000},
      true,
      PriceVolumeInfo(7.75, 300.0, 1.0),
  };
  struct Case {
    const char* what;
    std::unique_ptr<CDyncReportItem> prototype;
    bool knows;
  };
  Case cases[] = {
      {"general number", std::make_unique<CDynGeneralItem<double>>(), true},
      {"general integer", std::make_unique<CDynGeneralItem<std::int64_t>>(), true},
      {"general text", std::make_unique<CDynGeneralItem<std::string>>(), true},
      {"general time", std::make_unique<CDynGeneralItem<CTime>>(), true},
      {"text", std::make_unique<CTextRecordItem>(), true},
      {"number", std::make_unique<CNumberRecordItem>(), true},
      {"price", std::make_unique<CPriceRecordItem>(3), true},
      {"price flash", std::make_unique<CPriceHighlightItem>(2), true},
      {"price and volume", std::make_unique<CPriceVolumeHightlightItem>(), false},
      {"suffixed price", std::make_unique<CSuffixedPriceItem>(2, " a"), false},
      {"change", std::make_unique<CChangeRecordItem>(2), false},
      {"time", std::make_unique<CTimeRecordItem>("%H:%M"), false},
      {"empty for zero", std::make_unique<CBackgroundColorItem<CNumberRecordItem>>(), false},
      {"trend", std::make_unique<CTrendRecordItem>(), false},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < cells.size(); ++k) {
      // Starts out as the caption kind, so that a class that declines can be seen to have left it
      // alone.
      kit::ReportSortValue read = kit::ReportSortValue::OfCaption();
      const bool known = c.prototype->SortValueOfCell(cells[k], read);
      // Whether a class answers depends on the class and not on the cell: a number column must
      // also answer for a text or an empty cell.
      EXPECT_EQ(known, c.knows) << c.what << ", cell " << k;
      if (!known) {
        EXPECT_EQ(read.kind, kit::ReportSortValue::Kind::Caption) << c.what << ", untouched";
        continue;
      }
      const std::unique_ptr<CDyncReportItem> item = c.prototype->Clone();
      item->SetValue(cells[k]);
      // This is the reference: the long way through a clone that is given the cell. Kind, number
      // and text are compared one by one, so that a failure tells which differs, and then once
      // more through the comparison function for sort values.
      const kit::ReportSortValue made = item->GetSortValue();
      EXPECT_EQ(read.kind, made.kind) << c.what << ", cell " << k;
      EXPECT_EQ(read.numeric, made.numeric) << c.what << ", cell " << k;
      EXPECT_EQ(read.text, made.text) << c.what << ", cell " << k;
      EXPECT_EQ(kit::CompareReportSortValues(read, made), 0) << c.what << ", cell " << k;
    }
  }
}

}  // namespace
}  // namespace widget
