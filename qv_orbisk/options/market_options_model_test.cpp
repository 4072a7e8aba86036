// The market page's rules without a window: the rows it shows of the market
// table, the clicks and edits the user makes, and what goes back at OK.
#include "qv_orbisk/options/market_options_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace qv2 {
namespace {

using Model = MarketOptionsModel;

// The built-in table, its hidden entry moved to the middle as a stored
// table might have it.
std::vector<MarketInfo> Table() {
  std::vector<MarketInfo> markets = MarketSettings().get_default_markets();
  MarketInfo world = markets.back();
  markets.pop_back();
  markets.insert(markets.begin() + 2, world);
  return markets;
}

std::vector<std::string> Shown(Model& model) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < model.Rows().row_count(); ++i)
    names.push_back(widget::cell_value_as_text(model.Rows().get_row(i)[Model::kMarket]));
  return names;
}

std::string Unit(Model& model, int row) {
  return widget::cell_value_as_text(model.Rows().get_row(static_cast<std::size_t>(row))[Model::kUnit]);
}

// Market 3 never shows, wherever it stands, and goes back unchanged; a row
// edit reaches the entry it shows even behind the hidden one.
TEST(MarketOptionsModel, TheHiddenMarketStaysOutAndRowsReachTheirEntries) {
  Model model(Table());
  model.Populate();
  const std::vector<std::string> shown = Shown(model);
  ASSERT_EQ(shown.size(), 10u);
  for (const std::string& name : shown) EXPECT_NE(name, "WORLD");
  EXPECT_EQ(shown[2], "BURSA DT");  // the entry after the hidden one
  EXPECT_TRUE(model.EditCell(2, Model::kUnit, "25"));
  EXPECT_EQ(model.Markets()[3].get_id(), qv::MD);
  EXPECT_EQ(model.Markets()[3].get_unit(), 25);
  EXPECT_EQ(model.Markets()[2].get_id(), Model::kHiddenMarket);
  EXPECT_EQ(model.Markets()[2].get_unit(), 1);
  EXPECT_TRUE(model.Toggle(2, Model::kActive));
  EXPECT_EQ(model.Markets()[3].is_active(), 0);
  EXPECT_FALSE(std::get<bool>(model.Rows().get_row(2)[Model::kActive]));
  EXPECT_EQ(model.Markets()[2].is_active(), 1);
}

// Unit sizes as typed: the leading whole number from 1 to 1,000,000 is
// taken; anything else is refused and the row shows the old size again.
TEST(MarketOptionsModel, UnitSizesTakeTheirLeadingWholeNumberWithinTheRange) {
  struct Case {
    const char* typed;
    bool taken;
    const char* shown;
  } cases[] = {
      {"250x", true, "250"},    {"0100", true, "100"},   {" 42", true, "42"},
      {"1000000", true, "1000000"},
      {"0", false, "1000"},     {"-5", false, "1000"},   {"abc", false, "1000"},
      {"", false, "1000"},      {"1000001", false, "1000"},
      {"99999999999999999999", false, "1000"},             {"1e400", false, "1000"},
      {"2.5", false, "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Model model(MarketSettings().get_default_markets());
    model.Populate();
    EXPECT_EQ(model.EditCell(0, Model::kUnit, c.typed), c.taken);
    EXPECT_EQ(Unit(model, 0), c.shown);
    EXPECT_EQ(std::to_string(model.Markets()[0].get_unit()), c.shown);
  }
}

// Clicks and edits outside the cells that take them change nothing.
TEST(MarketOptionsModel, CellsThatTakeNoEditAndRowsBeyondTheListChangeNothing) {
  Model model(MarketSettings().get_default_markets());
  model.Populate();
  const std::vector<MarketInfo> before = model.Markets();
  EXPECT_FALSE(model.Toggle(-1, Model::kActive));
  EXPECT_FALSE(model.Toggle(10, Model::kActive));
  EXPECT_FALSE(model.Toggle(0, Model::kUnit));
  EXPECT_FALSE(model.EditCell(0, Model::kMarket, "7"));
  EXPECT_FALSE(model.EditCell(-1, Model::kUnit, "7"));
  EXPECT_FALSE(model.EditCell(10, Model::kUnit, "7"));
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(model.Markets()[i].get_unit(), before[i].get_unit());
    EXPECT_EQ(model.Markets()[i].is_active(), before[i].is_active());
  }
}

// The defaults replace the edits in the copy only; a populate keeps the
// rows that did not change.
TEST(MarketOptionsModel, DefaultsReplaceTheEditsAndUnchangedRowsStay) {
  const MarketSettings settings;
  Model model(settings.get_default_markets());
  model.Populate();
  ASSERT_TRUE(model.EditCell(4, Model::kUnit, "7"));
  ASSERT_TRUE(model.Toggle(5, Model::kActive));
  const widget::ReportDataModel::Row first = model.Rows().get_row(0);
  model.RestoreDefaults(settings.get_default_markets());
  EXPECT_EQ(Unit(model, 4), "100");
  EXPECT_TRUE(std::get<bool>(model.Rows().get_row(5)[Model::kActive]));
  EXPECT_TRUE(widget::cell_value_equals(model.Rows().get_row(0)[Model::kUnit], first[Model::kUnit]));
  EXPECT_EQ(model.Markets().size(), settings.get_default_markets().size());
}

// The settings see the copy only at OK: whole, the hidden entry unchanged.
TEST(MarketOptionsModel, OnlyOkHandsTheWholeCopyBack) {
  MarketSettings settings;
  std::vector<MarketInfo> stored = Table();
  stored[0].set_unit(500);
  settings.set_markets(stored);
  Model model(settings.get_markets());
  model.Populate();
  model.RestoreDefaults(settings.get_default_markets());
  ASSERT_TRUE(model.EditCell(1, Model::kUnit, "10"));
  // Not applied (the sheet cancelled): the settings keep what they had.
  EXPECT_EQ(settings.get_markets()[0].get_unit(), 500);
  model.Apply(settings);
  const std::vector<MarketInfo> after = settings.get_markets();
  ASSERT_EQ(after.size(), 11u);
  EXPECT_EQ(after[0].get_unit(), 1000);
  EXPECT_EQ(after[1].get_unit(), 10);
  EXPECT_EQ(after.back().get_id(), Model::kHiddenMarket);
  EXPECT_EQ(after.back().get_unit(), 1);
}

}  // namespace
}  // namespace qv2
