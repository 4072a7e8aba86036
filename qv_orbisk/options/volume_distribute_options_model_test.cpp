// The volume-distribution page's rules without a window: the currencies
// offered, adding and removing rows, the restore, the threshold and currency
// edits with their messages, and what the manager's listeners are told.
#include "qv_orbisk/options/volume_distribute_options_model.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "qv_orbisk/widgets/cell_value.h"

namespace qv2 {
namespace {

using Model = VolumeDistributeOptionsModel;

struct Listener : CColorPickerListener {
  std::vector<int> codes;
  int OnColorPickerChanged(int code) override {
    codes.push_back(code);
    return 0;
  }
};

struct VolumeDistributeOptionsModelTest : ::testing::Test {
  ~VolumeDistributeOptionsModelTest() override { manager.detach(&listener); }
  // A first run, before the page's model is made.
  bool FirstRun() {
    manager.SetItems(manager.DefaultItems());
    manager.attach(&listener);
    return true;
  }

  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < model.Rows().row_count(); ++i)
      codes.push_back(widget::cell_value_as_text(model.Rows().get_row(i)[Model::kCurrency]));
    return codes;
  }
  double Cell(int row, int column) {
    return std::get<double>(model.Rows().get_row(static_cast<std::size_t>(row))[column]);
  }

  CVolumeDistributeManager manager;
  Listener listener;
  bool first_run = FirstRun();
  Model model{manager};
};

const std::vector<std::string> kBuiltIn = {"SGD", "MYR", "THB", "IDR", "AUD",
                                           "USD", "JPY", "HKD", "CNY", "EUR"};
const std::vector<std::string> kFirstRunChoices = {"CAD", "DKK", "FPF", "BMD", "NOK", "SEK",
                                                   "PHP", "NLG", "GBP", "TWD", "NZD"};

// A first run offers the currency table less the ten built-in currencies;
// adding takes the first with the default thresholds; row 9 cannot be
// removed, row 10 can and its currency is offered again at the end.
TEST_F(VolumeDistributeOptionsModelTest, FirstRunAddAndRemove) {
  model.Populate();
  EXPECT_EQ(Codes(), kBuiltIn);
  EXPECT_EQ(model.CurrencyChoices(), kFirstRunChoices);

  Model::Outcome added = model.AddCurrency();
  EXPECT_TRUE(added.changed);
  ASSERT_EQ(Codes().size(), 11u);
  EXPECT_EQ(Codes()[10], "CAD");
  EXPECT_EQ(Cell(10, Model::kValue1), 15000.0);
  EXPECT_EQ(Cell(10, Model::kValue3), 150000.0);
  EXPECT_EQ(model.CurrencyChoices().front(), "DKK");
  EXPECT_EQ(manager.GetItems().size(), 11u);

  EXPECT_EQ(model.RemoveCurrency(9).box, Model::kProtectedRow);
  EXPECT_EQ(manager.GetItems().size(), 11u);
  EXPECT_FALSE(model.RemoveCurrency(-1).changed);
  EXPECT_TRUE(model.RemoveCurrency(10).changed);
  EXPECT_EQ(Codes(), kBuiltIn);
  EXPECT_EQ(model.CurrencyChoices().back(), "CAD");
  EXPECT_EQ(model.CurrencyChoices().size(), 11u);
  EXPECT_TRUE(listener.codes.empty());  // adding and removing tell nothing

  for (std::size_t i = 0; i < kFirstRunChoices.size(); ++i) EXPECT_TRUE(model.AddCurrency().changed);
  EXPECT_EQ(model.AddCurrency().box, Model::kNoCurrencyLeft);
  EXPECT_EQ(manager.GetItems().size(), 21u);
}

struct ThresholdCase {
  int column;
  const char* typed;
  double value1, value2, value3;
  const char* box;
  const char* note;
};

// In a row of 15000, 50000, 150000 the thresholds keep their order; a text
// that is no finite number above 0 is refused with the note. The listeners
// hear 1 at every edit, and the row shows what the manager holds.
TEST_F(VolumeDistributeOptionsModelTest, ThresholdsKeepTheirOrder) {
  const ThresholdCase cases[] = {
      {1, "50000", 15000, 50000, 150000, Model::kValue1Order, ""},
      {1, "20000", 20000, 50000, 150000, "", ""},
      // The shown text edited in place keeps its grouping commas.
      {1, "20,000", 20000, 50000, 150000, "", ""},
      {3, "200,000", 15000, 50000, 200000, "", ""},
      {2, "150000", 15000, 50000, 150000, Model::kValue2Order, ""},
      {2, "15000", 15000, 50000, 150000, Model::kValue2Order, ""},
      {2, "60000", 15000, 60000, 150000, "", ""},
      {3, "50000", 15000, 50000, 150000, Model::kValue3Order, ""},
      {3, "50000.5", 15000, 50000, 50000.5, "", ""},
      {3, "abc", 15000, 50000, 150000, "", Model::kValueNote},
      {3, "1e400", 15000, 50000, 150000, "", Model::kValueNote},
      {1, "inf", 15000, 50000, 150000, "", Model::kValueNote},
      {1, "0", 15000, 50000, 150000, "", Model::kValueNote},
      {1, "-1", 15000, 50000, 150000, "", Model::kValueNote},
  };
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in column " + std::to_string(c.column));
    manager.SetItems(manager.DefaultItems());
    model.Populate();
    listener.codes.clear();
    const Model::Outcome outcome = model.EditCell(1, c.column, c.typed);
    EXPECT_EQ(outcome.box, c.box);
    EXPECT_EQ(outcome.note, c.note);
    EXPECT_EQ(outcome.changed, *c.box == 0 && *c.note == 0);
    const VolumeDistributeItem item = manager.GetItems()[1];
    EXPECT_EQ(item.Value1(), c.value1);
    EXPECT_EQ(item.Value2(), c.value2);
    EXPECT_EQ(item.Value3(), c.value3);
    EXPECT_EQ(Cell(1, Model::kValue1), c.value1);
    EXPECT_EQ(Cell(1, Model::kValue3), c.value3);
    EXPECT_EQ(listener.codes, std::vector<int>{1});
  }
  listener.codes.clear();
  EXPECT_FALSE(model.EditCell(10, Model::kValue1, "100").changed);  // no such row
  EXPECT_FALSE(model.EditCell(-1, Model::kValue1, "100").changed);
  EXPECT_TRUE(listener.codes.empty());
}

// A currency change takes one of the choices, in a row past the protected
// ones only, whatever repopulations came between; the replaced currency is
// offered again.
TEST_F(VolumeDistributeOptionsModelTest, ACurrencyChangeTakesAChoiceOutsideTheProtectedRows) {
  model.Populate();
  model.AddCurrency();  // CAD in row 10
  EXPECT_EQ(model.EditCell(3, Model::kCurrency, "GBP").note, Model::kCurrencyNote);
  model.Populate();
  EXPECT_EQ(model.EditCell(3, Model::kCurrency, "GBP").note, Model::kCurrencyNote);
  EXPECT_EQ(Codes()[3], "IDR");
  EXPECT_EQ(model.EditCell(10, Model::kCurrency, "USD").note, Model::kCurrencyNote);  // listed
  EXPECT_EQ(model.EditCell(10, Model::kCurrency, "gbp").note, Model::kCurrencyNote);
  EXPECT_EQ(model.EditCell(10, Model::kCurrency, "").note, Model::kCurrencyNote);
  EXPECT_EQ(Codes()[10], "CAD");
  listener.codes.clear();
  EXPECT_TRUE(model.EditCell(10, Model::kCurrency, "GBP").changed);
  EXPECT_EQ(Codes()[10], "GBP");
  EXPECT_EQ(manager.GetItems()[10].GetCurrency(), (CurrencyPair{"P", "GBP"}));
  EXPECT_EQ(model.CurrencyChoices().back(), "CAD");
  EXPECT_EQ(listener.codes, std::vector<int>{1});
}

// Restore after removals and changes brings back the ten built-in rows
// with IDR's larger thresholds and offers every other currency again; the
// colours stay and the listeners hear 1. A colour change tells them 0.
TEST_F(VolumeDistributeOptionsModelTest, RestoreAndColours) {
  model.Populate();
  model.AddCurrency();
  model.AddCurrency();
  model.RemoveCurrency(10);
  model.EditCell(0, Model::kValue3, "200000");
  const VolumeColor colour = get_volume_color(2);
  listener.codes.clear();
  model.RestoreDefaults();
  EXPECT_EQ(Codes(), kBuiltIn);
  EXPECT_EQ(model.CurrencyChoices(), kFirstRunChoices);
  EXPECT_EQ(Cell(0, Model::kValue3), 150000.0);
  EXPECT_EQ(Cell(3, Model::kValue1), 50000000.0);
  EXPECT_EQ(Cell(3, Model::kValue2), 150000000.0);
  EXPECT_EQ(Cell(3, Model::kValue3), 300000000.0);
  EXPECT_EQ(get_volume_color(2), colour);
  EXPECT_EQ(listener.codes, std::vector<int>{1});

  listener.codes.clear();
  const VolumeColor band = get_trade_summary_color(1);
  model.SetColour(true, 1, 0x00123456);
  EXPECT_EQ(get_trade_summary_color(1), 0x00123456u);
  model.SetColour(false, 2, 0x00654321);
  EXPECT_EQ(get_volume_color(2), 0x00654321u);
  EXPECT_EQ(listener.codes, (std::vector<int>{0, 0}));
  get_trade_summary_color(1) = band;
  get_volume_color(2) = colour;
}

}  // namespace
}  // namespace qv2
