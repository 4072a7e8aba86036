// The partner scan's rows without a window: the scan's values, what a
// record writes, the label, which results pop up and are lit, and the one
// alert over every result.
#include "qv_orbisk/listviews/peloria_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/alerts/alert_condition_text.h"

namespace qv2::peloria_rows {
namespace {

constexpr std::int64_t kScan = 1'800'000'000;

TEST(PeloriaRows, OfElevenValuesTheFirstTenAreRead) {
  const std::vector<std::string> values = {"1.5", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                           "11"};
  const Row row = NewRow("A.SI", "Alpha", 3, kScan, &values);
  ASSERT_EQ(row.size(), static_cast<std::size_t>(kCellCount));
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[kFirstValue]), 1.5);
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[kFirstValue + 9]), 10.0);
  // The eleventh never reaches the last traded time.
  EXPECT_EQ(widget::cell_value_as_text(row[kLastTraded]), "");
  EXPECT_EQ(widget::cell_value_as_text(row[kCode]), "A.SI");
  EXPECT_EQ(widget::cell_value_as_text(row[kName]), "Alpha");
  EXPECT_EQ(std::get<std::int64_t>(row[kPos]), 3);
  EXPECT_EQ(widget::cell_value_as_time(row[kScanTime]).GetTime(), kScan);
  // A code without an entry keeps its value cells at 0.
  const Row bare = NewRow("B.SI", "Beta", 1, kScan, nullptr);
  for (int cell = kFirstValue; cell < kLastTraded; ++cell)
    EXPECT_DOUBLE_EQ(widget::cell_value_as_double(bare[cell]), 0.0) << cell;
  // Numbers are read the server's way in any locale.
  const std::vector<std::string> odd = {"x", "2.25"};
  const Row read = NewRow("C.SI", "Gamma", 1, kScan, &odd);
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(read[kFirstValue]), 0.0);
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(read[kFirstValue + 1]), 2.25);
}

TEST(PeloriaRows, RecordsWriteEndOfDayDatesAndADashBefore1980) {
  Row row = NewRow("A.SI", "Alpha", 1, kScan, nullptr);
  Instrument record;
  record.last_price = 1.2;
  record.change = 0.2;
  record.prev_close = 1.0;
  record.volume = 500;
  record.updated_time = kScan;
  FillRecordCells(record, true, row);
  const std::string eod = widget::cell_value_as_text(row[kLastTraded]);
  EXPECT_EQ(eod.substr(0, 4), "EOD ");
  EXPECT_EQ(eod.size(), std::string("EOD dd/mm/yy").size()) << eod;
  FillRecordCells(record, false, row);
  EXPECT_EQ(widget::cell_value_as_text(row[kLastTraded]).size(),
            std::string("HH:MM:SS dd/mm/yy").size());
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[kChangePercent]), 20.0);
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[kVolume]), 500.0);
  UpdateArrow(row);
  EXPECT_EQ(std::get<std::int64_t>(row[kArrow]), 1);
  // 1979 and no time at all read "-", also at end of day.
  for (std::int64_t old : {std::int64_t{300'000'000}, std::int64_t{0}}) {
    record.updated_time = old;
    for (bool end_of_day : {false, true}) {
      FillRecordCells(record, end_of_day, row);
      EXPECT_EQ(widget::cell_value_as_text(row[kLastTraded]), "-") << old;
    }
  }
  record.change = -0.1;
  FillRecordCells(record, false, row);
  UpdateArrow(row);
  EXPECT_EQ(std::get<std::int64_t>(row[kArrow]), 3);
}

TEST(PeloriaRows, TheLabelNeedsAReadableResultTime) {
  EXPECT_EQ(ResultLabel(0, 4), "Result Number: 4");
  const std::string label = ResultLabel(kScan, 12);
  EXPECT_EQ(label.substr(0, 21), "Result last updated: ");
  EXPECT_EQ(label.substr(label.size() - 20), " | Result Number: 12");
  EXPECT_EQ(label.size(), std::string("Result last updated: dd-mm-yy HH:MM:SS | Result Number: 12").size());
}

TEST(PeloriaRows, OnlyAFreshListAfterTheFirstPopsUp) {
  EXPECT_FALSE(MayPopUp(true, kScan, kScan - 10, false, 2));    // the first list
  EXPECT_TRUE(MayPopUp(false, kScan, kScan - 599, false, 2));
  EXPECT_FALSE(MayPopUp(false, kScan, kScan - 600, false, 2));  // past 600 s
  EXPECT_TRUE(MayPopUp(false, kScan, kScan + 60, false, 2));    // a result time ahead
  EXPECT_FALSE(MayPopUp(false, kScan, kScan - 10, true, 2));    // an end-of-day user
  EXPECT_FALSE(MayPopUp(false, kScan, kScan - 10, false, 0));   // no rows
  EXPECT_FALSE(MayPopUp(false, kScan, 0, false, 2));            // no result time
}

TEST(PeloriaRows, NewCodesAreThoseOfThisListWithinTenSeconds) {
  const std::vector<Row> rows = {NewRow("OLD.SI", "Old", 1, kScan - 30, nullptr),
                                 NewRow("A.SI", "A", 2, kScan, nullptr),
                                 NewRow("B.SI", "B", 3, kScan, nullptr)};
  EXPECT_EQ(NewCodes(rows, kScan, kScan + 9), (std::vector<std::string>{"A.SI", "B.SI"}));
  EXPECT_TRUE(NewCodes(rows, kScan, kScan + 10).empty());
  EXPECT_TRUE(IsFresh(rows[1], false, kScan + 9));
  EXPECT_FALSE(IsFresh(rows[1], false, kScan + 10));
  EXPECT_FALSE(IsFresh(rows[1], true, kScan));
  EXPECT_FALSE(IsFresh(rows[0], false, kScan));
  // The rows of the first list are no news.
  EXPECT_FALSE(IsFresh(rows[1], false, kScan + 1, kScan));
  EXPECT_TRUE(IsFresh(rows[1], false, kScan + 1, kScan - 30));
}

TEST(PeloriaRows, TheConditionJoinsEveryResultWithOr) {
  const std::vector<std::string> a = {"1.5", "1.2"};
  const std::vector<std::string> b = {"2"};
  const std::vector<Row> rows = {NewRow("A.SI", "A", 1, kScan, &a),
                                 NewRow("B.SI", "B", 2, kScan, &b),
                                 NewRow("C.SI", "C", 3, kScan, nullptr)};
  const std::string long_text = condition_display_text(ResultsCondition(rows, "long"), 0, "", {});
  const std::string short_text = condition_display_text(ResultsCondition(rows, "short"), 0, "", {});
  // Left to right; a result without a first value is held against 0.
  EXPECT_EQ(long_text,
            "(((Price Done >= 1.5) and (Instrument Code = A.SI)) or ((Price Done >= 2) and "
            "(Instrument Code = B.SI))) or ((Price Done >= 0) and (Instrument Code = C.SI))");
  EXPECT_EQ(short_text,
            "(((Price Done <= 1.5) and (Instrument Code = A.SI)) or ((Price Done <= 2) and "
            "(Instrument Code = B.SI))) or ((Price Done <= 0) and (Instrument Code = C.SI))");
  EXPECT_EQ(ResultsCondition({}, "long"), nullptr);
}

}  // namespace
}  // namespace qv2::peloria_rows
