// The currency page's rules without a window: the rates it shows of the
// currency manager, the rate edits stored into the manager at once, and the
// server's next rate replacing an override.
#include "qv_orbisk/options/currency_options_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "qv_orbisk/options/stored_rates_fixture.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace qv2 {
namespace {

using Model = CurrencyOptionsModel;

using options_testing::StoreRates;

// USD, an SGD entry, a zero HKD rate, MYR and CNY.
void StoreTable(CCurrencyManager& manager) {
  const CurrencyPair sgd{"S", "SGD"};
  StoreRates(manager, {{{"U", "USD"}, sgd, 1.35, true},
                  {sgd, sgd, 1.0, true},
                  {{"H", "HKD"}, sgd, 0.0, true},
                  {{"M", "MYR"}, sgd, 0.3, true},
                  {{"Q", "CNY"}, sgd, 0.19, false}});
}

std::vector<std::string> Shown(Model& model) {
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < model.Rows().row_count(); ++i)
    codes.push_back(widget::cell_value_as_text(model.Rows().get_row(i)[Model::kFrom]));
  return codes;
}

double RowRate(Model& model, int row) {
  return std::get<double>(model.Rows().get_row(static_cast<std::size_t>(row))[Model::kRate]);
}

// SGD and zero rates never show; a row's edit reaches the entry it shows,
// behind the hidden ones, and every reader of the manager sees it at once.
TEST(CurrencyOptionsModel, SgdAndZeroRatesStayOutAndEditsReachTheirEntries) {
  CCurrencyManager manager;
  StoreTable(manager);
  Model model(manager);
  model.Populate();
  EXPECT_EQ(Shown(model), (std::vector<std::string>{"USD", "MYR", "CNY"}));
  EXPECT_EQ(widget::cell_value_as_text(model.Rows().get_row(0)[Model::kTo]), "SGD");
  EXPECT_EQ(model.EntryOfRow(1), 3u);
  EXPECT_EQ(model.EntryOfRow(3), std::string::npos);
  EXPECT_EQ(model.EntryOfRow(-1), std::string::npos);

  EXPECT_TRUE(model.EditCell(1, Model::kRate, "0.31"));
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[3].rate, 0.31);
  EXPECT_DOUBLE_EQ(*manager.GetRate("M", "S"), 0.31);
  EXPECT_DOUBLE_EQ(RowRate(model, 1), 0.31);
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[0].rate, 1.35);
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[4].rate, 0.19);
  // Only the rate cell takes an edit, and only in a row there is.
  EXPECT_FALSE(model.EditCell(1, Model::kFrom, "2"));
  EXPECT_FALSE(model.EditCell(3, Model::kRate, "2"));
  EXPECT_FALSE(model.EditCell(-1, Model::kRate, "2"));
  EXPECT_DOUBLE_EQ(manager.GetStoredRates()[3].rate, 0.31);
}

struct RateCase {
  const char* typed;
  bool taken;
  double stored;
  const char* shown;
};

// Rates as typed: a finite number above 0 is stored unrounded and shown
// with four decimals; anything else leaves the rate and the row as they were.
TEST(CurrencyOptionsModel, OnlyFiniteRatesAboveZeroAreStored) {
  const RateCase cases[] = {
      {"1.2345678", true, 1.2345678, "1.2346"}, {"1.5abc", true, 1.5, "1.5000"},
      {"1,234.5", true, 1234.5, "1234.5000"},
      {" 2", true, 2.0, "2.0000"},              {"0", false, 1.35, "1.3500"},
      {"-1", false, 1.35, "1.3500"},            {"abc", false, 1.35, "1.3500"},
      {"", false, 1.35, "1.3500"},              {"1e400", false, 1.35, "1.3500"},
      {"inf", false, 1.35, "1.3500"},           {"nan", false, 1.35, "1.3500"},
      {"-1e400", false, 1.35, "1.3500"},        {"0.000000001", false, 1.35, "1.3500"},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.typed);
    CCurrencyManager manager;
    StoreTable(manager);
    Model model(manager);
    model.Populate();
    EXPECT_EQ(model.EditCell(0, Model::kRate, c.typed), c.taken);
    EXPECT_EQ(manager.GetStoredRates()[0].rate, c.stored);
    EXPECT_EQ(RowRate(model, 0), c.stored);
    EXPECT_EQ(Model::ShownRate(RowRate(model, 0)), c.shown);
  }
  EXPECT_EQ(Model::ShownRate(1.2345678), "1.2346");
}

// An override holds until the server sends that currency's rate, which
// takes its place; the next populate shows it.
TEST(CurrencyOptionsModel, TheServersNextRateReplacesAnOverride) {
  CCurrencyManager manager;
  StoreTable(manager);
  Model model(manager);
  model.Populate();
  ASSERT_TRUE(model.EditCell(0, Model::kRate, "1.5"));
  const std::deque<data_module::CurrencyRecord> other{{"M", "", 0.32, true}};
  manager.on_records(other.begin(), other.end(), data_module::kRecordUpdated);
  EXPECT_DOUBLE_EQ(*manager.GetRate("U", "S"), 1.5);
  const std::deque<data_module::CurrencyRecord> usd{{"U", "", 1.36, true}};
  manager.on_records(usd.begin(), usd.end(), data_module::kRecordUpdated);
  EXPECT_DOUBLE_EQ(*manager.GetRate("U", "S"), 1.36);
  model.Populate();
  EXPECT_DOUBLE_EQ(RowRate(model, 0), 1.36);
  EXPECT_DOUBLE_EQ(RowRate(model, 1), 0.32);
}

}  // namespace
}  // namespace qv2
