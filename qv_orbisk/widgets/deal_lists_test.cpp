/*
 * Checks that DirectDealList and BuyingInList turn delivered records into the right rows of a
 * ReportDataModel. Each fixture owns a model and a list bound to it; a test pushes records in
 * through OnData with a record kind and reads the outcome back from the model's cells. Filters are
 * set on the list after delivery, so the rows must follow a filter change without the records
 * being sent again.
 */
#include "qv_orbisk/widgets/deal_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widget {
namespace {

using Deal = data_module::TimeSalesRecord;
using Offer = data_module::BuyInOfferRecord;
using Codes = std::vector<std::string>;

// With the default price and volume a deal is worth 1.5 * 200 = 300. Tests that look at the value
// cell pass their own price and volume.
Deal MakeDeal(const std::string& code, const std::string& name, int type, double price = 1.5,
              double volume = 200, const std::string& remark = "") {
  Deal d;
  d.code = code;
  d.name = name;
  d.type = type;
  d.price = price;
  d.volume = volume;
  d.time = 1'700'000'000;
  d.description = remark;
  return d;
}

// The four volumes go in as auto offer, auto done, manual offer, manual done. Price and time are
// fixed, so the cell test can expect 2.25 and the time set here.
Offer MakeOffer(const std::string& code, const std::string& name, double auto_offer,
                double auto_done, double manual_offer, double manual_done) {
  Offer o;
  o.code = code;
  o.name = name;
  o.price = 2.25;
  o.time = 1'700'000'100;
  o.auto_volume_offer = auto_offer;
  o.auto_volume_done = auto_done;
  o.manual_volume_offer = manual_offer;
  o.manual_volume_done = manual_done;
  return o;
}

// Reads cell 0 of each row in model order, so a comparison checks which records are shown and also
// their order. Both lists must keep the code in their first column for this to work.
Codes RowCodes(const ReportDataModel& model) {
  Codes codes;
  for (std::size_t i = 0; i < model.row_count(); ++i)
    codes.push_back(cell_value_as_text(model.get_row(i)[0]));
  return codes;
}

// The model is declared before the list because the list is constructed from a reference to it:
// members are built in declaration order and destroyed in reverse, so the model outlives the list.
class DirectDealListTest : public ::testing::Test {
 protected:
  void Deliver(const std::vector<Deal>& deals, int kind = data_module::kNewRecords) {
    list_.OnData(deals.begin(), deals.end(), kind);
  }
  ReportDataModel model_{DirectDealList::kCellCount};
  DirectDealList list_{model_};
};

TEST_F(DirectDealListTest, RowCarriesEveryCellWithValueAndRemark) {
  Deliver({MakeDeal("1155.MY", "MAYBANK", 10, 8.5, 400, "Married deal")});
  // An assertion rather than an expectation: with no row, the reads below would have nothing to
  // refer to.
  ASSERT_EQ(model_.row_count(), 1u);
  const auto& row = model_.get_row(0);
  EXPECT_EQ(cell_value_as_text(row[DirectDealList::kName]), "MAYBANK");
  EXPECT_EQ(cell_value_as_time(row[DirectDealList::kDate]).time, 1'700'000'000);
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[DirectDealList::kVolume]), 400);
  // The value is no field of the record but price times volume: 8.5 * 400 = 3400.
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[DirectDealList::kValue]), 3400);
  EXPECT_EQ(cell_value_as_int64(row[DirectDealList::kType]), 10);
  EXPECT_EQ(cell_value_as_text(row[DirectDealList::kRemark]), "Married deal");
}

// A row must pass both filters. The text "a" occurs in Maybank, Tenaga and Axiata, but choice 3
// lets through type 13 alone, which leaves 6888.MY.
TEST_F(DirectDealListTest, TextAndTypeFiltersCombine) {
  Deliver({MakeDeal("1155.MY", "Maybank", 10), MakeDeal("1023.MY", "CIMB", 11),
           MakeDeal("5347.MY", "Tenaga", 12), MakeDeal("6888.MY", "Axiata", 13)});
  EXPECT_EQ(RowCodes(model_), (Codes{"1155.MY", "1023.MY", "5347.MY", "6888.MY"}));
  struct Case {
    std::string text;
    int choice;
    Codes expected;
  };
  const Case cases[] = {
      {"MAY", 4, {"1155.MY"}},            // capitals match a mixed-case name
      {"cimb", 4, {"1023.MY"}},
      {"5347", 4, {"5347.MY"}},           // the code when the name fails
      {"", 0, {"1155.MY"}},               // choice 0: type 10 alone
      {"", 1, {"5347.MY"}},               // 12
      {"", 2, {"1023.MY"}},               // 11
      {"", 3, {"6888.MY"}},               // 13
      {"a", 3, {"6888.MY"}},
      {"zzz", 4, {}},
      {"", 4, {"1155.MY", "1023.MY", "5347.MY", "6888.MY"}},
  };
  // Each case sets both filters, so nothing carries over from the case before. Note that choices 1
  // and 2 map to types 12 and 11, not in rising order.
  for (const Case& c : cases) {
    list_.SetTypeFilter(DirectDealList::TypesOfChoice(c.choice));
    list_.SetFilterText(c.text);
    EXPECT_EQ(RowCodes(model_), c.expected) << "'" << c.text << "' choice " << c.choice;
  }
}

TEST_F(DirectDealListTest, CompleteSetReplacesAndSingleChangesAreIgnored) {
  Deliver({MakeDeal("A.MY", "Alpha", 10), MakeDeal("B.MY", "Beta", 11)});
  // An update for an unknown code must not add a row, and the deletion after it must not remove
  // A.MY, although that code is in the list.
  Deliver({MakeDeal("C.MY", "Gamma", 12)}, data_module::kRecordUpdated);
  Deliver({MakeDeal("A.MY", "Alpha", 12)}, data_module::kRecordDeleted);
  EXPECT_EQ(RowCodes(model_), (Codes{"A.MY", "B.MY"}));
  // The complete set drops A.MY and brings new contents for B.MY: type 13 and a value of 3 * 1000
  // = 3000.
  Deliver({MakeDeal("B.MY", "Beta", 13, 3.0, 1000)}, data_module::kCompleteSet);
  ASSERT_EQ(RowCodes(model_), (Codes{"B.MY"}));
  EXPECT_EQ(cell_value_as_int64(model_.get_row(0)[DirectDealList::kType]), 13);
  EXPECT_DOUBLE_EQ(cell_value_as_double(model_.get_row(0)[DirectDealList::kValue]), 3000);
  // New records are added to what the complete set left, so B.MY and D.MY make two.
  Deliver({MakeDeal("D.MY", "Delta", 10)});
  EXPECT_EQ(list_.Kept().size(), 2u);
}

class BuyingInListTest : public ::testing::Test {
 protected:
  void Deliver(const std::vector<Offer>& offers, int kind = data_module::kNewRecords) {
    list_.OnData(offers.begin(), offers.end(), kind);
  }
  ReportDataModel model_{BuyingInList::kCellCount};
  BuyingInList list_{model_};
};

// A record needs a volume above zero to show: the all-zero and the negative one stay out in either
// mode. With offers only, a done volume no longer counts, so AUTO.MY and MDONE.MY go too.
TEST_F(BuyingInListTest, OffersOnlyHidesDoneOnlyAndAllZeroNeverShows) {
  Deliver({MakeOffer("AUTO.MY", "Auto Done", 0, 500, 0, 0),
           MakeOffer("ZERO.MY", "Nothing", 0, 0, 0, 0),
           MakeOffer("NEG.MY", "Negative", -1, -5, 0, 0),
           MakeOffer("AOFF.MY", "Auto Offer", 100, 0, 0, 0),
           MakeOffer("MOFF.MY", "Manual Offer", 0, 0, 300, 0),
           MakeOffer("MDONE.MY", "Manual Done", 0, 0, 0, 50)});
  EXPECT_FALSE(list_.IsOffersOnly());
  EXPECT_EQ(RowCodes(model_), (Codes{"AUTO.MY", "AOFF.MY", "MOFF.MY", "MDONE.MY"}));
  list_.SetOffersOnly(true);
  EXPECT_EQ(RowCodes(model_), (Codes{"AOFF.MY", "MOFF.MY"}));
  // The text fits both manual records, but offers only is still on and holds MDONE.MY back.
  // Switching it off below brings that row in while the text filter stays in force.
  list_.SetFilterText("MANUAL");
  EXPECT_EQ(RowCodes(model_), (Codes{"MOFF.MY"}));
  list_.SetOffersOnly(false);
  EXPECT_EQ(RowCodes(model_), (Codes{"MOFF.MY", "MDONE.MY"}));
}

TEST_F(BuyingInListTest, RowCellsAndCompleteSet) {
  // Four different volumes, so that two swapped columns would make the test fail.
  Deliver({MakeOffer("A.MY", "Alpha", 1, 2, 3, 4)});
  const auto& row = model_.get_row(0);
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[BuyingInList::kAutoOffer]), 1);
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[BuyingInList::kAutoDone]), 2);
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[BuyingInList::kManualOffer]), 3);
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[BuyingInList::kManualDone]), 4);
  EXPECT_DOUBLE_EQ(cell_value_as_double(row[BuyingInList::kPrice]), 2.25);
  EXPECT_EQ(cell_value_as_time(row[BuyingInList::kDate]).time, 1'700'000'100);
  // B.MY has a manual offer of 9 and would pass the filter; it stays out because of the record
  // kind alone.
  Deliver({MakeOffer("B.MY", "Beta", 0, 0, 9, 0)}, data_module::kRecordUpdated);
  EXPECT_EQ(RowCodes(model_), (Codes{"A.MY"}));
  // A.MY is part of the complete set but now has only zero volumes, so B.MY is the single row
  // left.
  Deliver({MakeOffer("A.MY", "Alpha", 0, 0, 0, 0), MakeOffer("B.MY", "Beta", 0, 0, 9, 0)},
          data_module::kCompleteSet);
  EXPECT_EQ(RowCodes(model_), (Codes{"B.MY"}));
}

}  // namespace
}  // namespace widget
