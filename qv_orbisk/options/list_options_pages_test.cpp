// The sheet's pages of editable grids as a user works them: entries typed
// from the keyboard into the currency, market and volume-distribution pages,
// refused ones shown again with the red note (the volume page's boxes kept),
// OK and Cancel doing what each page promises; and an exchange rate
// overridden against the data-server stand-in's rates.
#include "qv_orbisk/options/list_options_pages.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/clrpicker.h>
#include <wx/textctrl.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "peers/data_server/market_scope.h"
#include "peers/data_server/reference_feed.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/options/options_sheet_fixture.h"
#include "qv_orbisk/options/stored_rates_fixture.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using options_testing::OptionsSheetTest;

// The sheet's page of that kind, shown as the user clicks its tab.
template <class Page>
Page& ShowPage(COptionsPropShts& sheet) {
  Page* found = nullptr;
  for (std::size_t i = 0; i < sheet.GetPages().size() && !found; ++i) {
    found = dynamic_cast<Page*>(sheet.GetPages()[i]);
    if (found) sheet.GetBookCtrl()->SetSelection(i);
  }
  EXPECT_NE(found, nullptr);
  return *found;
}

// A cell edited from the keyboard: its row focused, F2's editor opened on
// the cell, the text typed over, Enter.
void Type(kit::ReportControl& grid, int row, int item, const std::string& text) {
  grid.SetFocusedRow(row);
  ASSERT_TRUE(grid.EditCell(row, item)) << row << "/" << item;
  auto* box = dynamic_cast<wxTextCtrl*>(grid.GetEditor());
  ASSERT_NE(box, nullptr);
  box->SetValue(wxString::FromUTF8(text));
  grid.CommitEdit();
}

std::string Shown(kit::ReportControl& grid, int row, int item) {
  const kit::ReportRecord* record = grid.GetRowRecord(row);
  return record ? record->GetCaption(item) : std::string();
}

using options_testing::StoreRates;

class CurrencyPageTest : public OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    StoreRates(CCurrencyManager::instance(), options_testing::UsdSgdMyrRates());
  }
  void TearDown() override {
    StoreRates(CCurrencyManager::instance(), {});
    OptionsSheetTest::TearDown();
  }
};

TEST_F(CurrencyPageTest, ARefusedRateSaysWhatIsAcceptedAndAnOverrideOutlivesCancel) {
  CCurrencyManager& rates = CCurrencyManager::instance();
  const bool ok = RunSheet(options_page::kCurrency, [&](COptionsPropShts& sheet) {
    auto& page = ShowPage<CCurrencyOptions>(sheet);
    kit::ReportControl& grid = *page.List().GetControl();
    ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRowCount() == 2; }));
    EXPECT_EQ(Shown(grid, 0, CurrencyOptionsModel::kFrom), "USD");
    for (const char* bad : {"abc", "1e400", "0"}) {
      Type(grid, 0, CurrencyOptionsModel::kRate, bad);
      EXPECT_EQ(page.GetNote(), CurrencyOptionsModel::kRateNote) << bad;
    }
    EXPECT_DOUBLE_EQ(*rates.GetRate("U", "S"), 1.35);
    ASSERT_TRUE(gui::RunUntil([&] { return Shown(grid, 0, CurrencyOptionsModel::kRate) == "1.3500"; }));
    gui::Flush();
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_currency").empty());
    // MYR, behind the hidden SGD entry: read at once through the manager.
    Type(grid, 1, CurrencyOptionsModel::kRate, "1.2345678");
    EXPECT_EQ(page.GetNote(), "");
    EXPECT_DOUBLE_EQ(*rates.GetRate("M", "S"), 1.2345678);
    ASSERT_TRUE(gui::RunUntil([&] { return Shown(grid, 1, CurrencyOptionsModel::kRate) == "1.2346"; }));
    EXPECT_EQ(grid.GetFocusedRow(), 1);
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_FALSE(ok);
  EXPECT_DOUBLE_EQ(*rates.GetRate("M", "S"), 1.2345678);
}

class MarketPageTest : public OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    saved_ = MarketSettings::instance().get_markets();
  }
  void TearDown() override {
    MarketSettings::instance().set_markets(saved_);
    OptionsSheetTest::TearDown();
  }
  // The first row shown, its market and what its grid row says.
  std::vector<MarketInfo> saved_;
};

TEST_F(MarketPageTest, CancelKeepsTheTableAndOkHandsTheWholeCopyBack) {
  using Markets = MarketOptionsModel;
  const std::vector<MarketInfo> before = MarketSettings::instance().get_markets();
  ASSERT_GE(before.size(), 3u);
  const int flipped = before[1].is_active() == 1 ? 0 : 1;
  // Edits, a refused size, the defaults, then Cancel: the table as it was.
  EXPECT_FALSE(RunSheet(options_page::kMarket, [&](COptionsPropShts& sheet) {
    auto& page = ShowPage<CMarketOptions>(sheet);
    kit::ReportControl& grid = *page.List().GetControl();
    ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRowCount() == static_cast<int>(before.size()) - 1; }));
    EXPECT_TRUE(grid.ToggleCheck(1, Markets::kActive));
    Type(grid, 2, Markets::kUnit, "250x");
    EXPECT_EQ(page.Model().Markets()[2].get_unit(), 250);
    for (const char* bad : {"0", "abc", "1e400"}) {
      Type(grid, 0, Markets::kUnit, bad);
      EXPECT_EQ(page.GetNote(), Markets::kUnitNote) << bad;
    }
    ASSERT_TRUE(gui::RunUntil([&] {
      return Shown(grid, 0, Markets::kUnit) == std::to_string(before[0].get_unit()) &&
             Shown(grid, 2, Markets::kUnit) == "250";
    }));
    gui::Flush();
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_market").empty());
    Press(sheet, CMarketOptions::kDefaultsButton);
    EXPECT_EQ(page.GetNote(), "");
    EXPECT_EQ(page.Model().Markets()[2].get_unit(),
              MarketSettings::instance().get_default_markets()[2].get_unit());
    Press(sheet, wxID_CANCEL);
  }));
  std::vector<MarketInfo> after = MarketSettings::instance().get_markets();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].is_active(), before[i].is_active()) << i;
    EXPECT_EQ(after[i].get_unit(), before[i].get_unit()) << i;
  }
  // A tick and "0100", then OK: the table with them, the hidden market too.
  EXPECT_TRUE(RunSheet(options_page::kMarket, [&](COptionsPropShts& sheet) {
    auto& page = ShowPage<CMarketOptions>(sheet);
    kit::ReportControl& grid = *page.List().GetControl();
    ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRowCount() > 2; }));
    EXPECT_TRUE(grid.ToggleCheck(1, Markets::kActive));
    Type(grid, 2, Markets::kUnit, "0100");
    ASSERT_TRUE(gui::RunUntil([&] { return Shown(grid, 2, Markets::kUnit) == "100"; }));
    EXPECT_EQ(grid.GetFocusedRow(), 2);
    EXPECT_TRUE(page.IsModified());
    Press(sheet, wxID_OK);
  }));
  after = MarketSettings::instance().get_markets();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[1].is_active(), flipped);
  EXPECT_EQ(after[2].get_unit(), 100);
  EXPECT_EQ(after.back().get_id(), MarketOptionsModel::kHiddenMarket);
}

struct BandListener : CColorPickerListener {
  std::vector<int> codes;
  int OnColorPickerChanged(int code) override {
    codes.push_back(code);
    return 0;
  }
};

class VolumePageTest : public OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    CVolumeDistributeManager& bands = CVolumeDistributeManager::instance();
    saved_items_ = bands.GetItems();
    bands.SetItems(bands.DefaultItems());
    saved_colour_ = get_volume_color(0);
    bands.attach(&listener_);
  }
  void TearDown() override {
    CVolumeDistributeManager& bands = CVolumeDistributeManager::instance();
    bands.detach(&listener_);
    bands.SetItems(saved_items_);
    get_volume_color(0) = saved_colour_;
    OptionsSheetTest::TearDown();
  }
  std::deque<VolumeDistributeItem> saved_items_;
  VolumeColor saved_colour_ = 0;
  BandListener listener_;
};

TEST_F(VolumePageTest, BoxesForOrderNotesForBadEntriesAndEachChangeAtOnce) {
  using Bands = VolumeDistributeOptionsModel;
  CVolumeDistributeManager& bands = CVolumeDistributeManager::instance();
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  const bool ok = RunSheet(options_page::kVolumeDistribution, [&](COptionsPropShts& sheet) {
    auto& page = ShowPage<CVolumeDistributeOptions>(sheet);
    kit::ReportControl& grid = *page.List().GetControl();
    ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRowCount() == 10; }));
    Type(grid, 1, Bands::kValue1, "50000");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, Bands::kValue1Order);
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(page.GetNote(), "");
    Type(grid, 1, Bands::kValue3, "1e400");
    EXPECT_EQ(page.GetNote(), Bands::kValueNote);
    EXPECT_EQ(boxes.Shown().size(), 1u);  // a note, no box
    EXPECT_EQ(bands.GetItems()[1].Value3(), 150000.0);
    gui::Flush();
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_volume_distribution").empty());
    Type(grid, 1, Bands::kValue3, "50000.5");
    EXPECT_EQ(page.GetNote(), "");
    EXPECT_EQ(bands.GetItems()[1].Value3(), 50000.5);
    EXPECT_EQ(listener_.codes, (std::vector<int>{1, 1, 1}));

    // A row added, a built-in one kept, the added one removed: nothing told.
    Press(sheet, CVolumeDistributeOptions::kAddButton);
    ASSERT_EQ(bands.GetItems().size(), 11u);
    EXPECT_EQ(bands.GetItems()[10].GetCurrency().second, "CAD");
    ASSERT_TRUE(gui::RunUntil([&] { return grid.GetRowCount() == 11; }));
    grid.SetFocusedRow(9);
    Press(sheet, CVolumeDistributeOptions::kRemoveButton);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, Bands::kProtectedRow);
    grid.SetFocusedRow(10);
    Press(sheet, CVolumeDistributeOptions::kRemoveButton);
    EXPECT_EQ(bands.GetItems().size(), 10u);
    EXPECT_EQ(listener_.codes.size(), 3u);

    // A colour chosen reaches the table at once, the displays told 0.
    kit::ColourPicker* picker = page.Picker(CVolumeDistributeOptions::kSessionColours[0]);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(colour_to_colorref(picker->GetColour()), get_volume_color(0));
    const wxColour chosen(10, 20, 30);
    picker->GetPickerCtrl()->SetColour(chosen);
    wxColourPickerEvent event(picker->GetPickerCtrl(), picker->GetPickerCtrl()->GetId(), chosen);
    picker->GetPickerCtrl()->ProcessWindowEvent(event);
    EXPECT_EQ(get_volume_color(0), colour_to_colorref(chosen));
    EXPECT_EQ(listener_.codes.back(), 0);
    EXPECT_NE(page.Picker(CVolumeDistributeOptions::kBandColours[3]), nullptr);

    // Restore brings back the ten built-in rows; the listeners hear 1.
    Press(sheet, CVolumeDistributeOptions::kRestoreButton);
    EXPECT_EQ(bands.GetItems(), bands.DefaultItems());
    EXPECT_EQ(listener_.codes.back(), 1);
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_FALSE(ok);
  // Cancel undoes nothing: every change was the manager's when it was made.
  EXPECT_EQ(get_volume_color(0), colour_to_colorref(wxColour(10, 20, 30)));
}

// What a road run types into the sheet and reads back of it.
TEST_F(VolumePageTest, ARoadRunWorksThePagesAsAUserDoes) {
  const std::vector<MarketInfo> markets = MarketSettings::instance().get_markets();
  EXPECT_TRUE(RunSheet(options_page::kMarket | options_page::kVolumeDistribution,
                       [&](COptionsPropShts& sheet) {
    std::vector<COptionsPage*> pages;
    for (COptionsPropPage* page : sheet.GetPages()) pages.push_back(dynamic_cast<COptionsPage*>(page));
    ASSERT_TRUE(gui::RunUntil([&] { return GridPagesShown(pages); }));
    EXPECT_EQ(DescribeGridPages(pages),
              "; markets off: none; bands changed: none; boxes off: none");
    EXPECT_TRUE(WorkGridPages(sheet, pages, "ASX=off USD=20000 ASX=off"));
    EXPECT_EQ(DescribeGridPages(pages),
              "; markets off: ASX; bands changed: USD 20,000/50,000/150,000; boxes off: none");
    // A switch no page of this sheet holds, and a number no id can be.
    for (const char* bad : {"", "XYZ=off", "USD=abc", "USD", "=1", "2185=off", "99999999999=on"})
      EXPECT_FALSE(WorkGridPages(sheet, pages, bad)) << bad;
    Press(sheet, wxID_OK);
  }));
  std::vector<MarketInfo> after = MarketSettings::instance().get_markets();
  MarketSettings::instance().set_markets(markets);
  for (const MarketInfo& market : after)
    EXPECT_EQ(market.is_active() == 1, market.get_short_name() != "ASX") << market.get_short_name();
}

// The stand-in's exchange rates (S, U 1.34, M 0.29, H 0.17): the page's
// override is the rate every reader sees at once and after Cancel, until
// the server's next rate for that currency.
class CurrencyPageServerTest : public data_module::testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    kit::SetApplicationSettings(&store_);
    peers::add_reference_tables(*server_);
    go_live({});
  }
  void TearDown() override {
    manager_.reset();
    kit::SetApplicationSettings(nullptr);
    MediatorTest::TearDown();
  }
  bool rate_is(double wanted) {
    return run_until([&] { return manager_->GetRate("U", "S").value_or(-1) == wanted; },
                     [this] { mediator_.on_timer(); });
  }

  qv::testing::ScopedTempHome home_;
  kit::ProfileStore store_{home_.Home() / "settings.ini"};
  std::unique_ptr<CCurrencyManager> manager_;
};

TEST_F(CurrencyPageServerTest, AnOverrideHoldsUntilTheServersNextRate) {
  ASSERT_FALSE(HasFatalFailure());
  manager_ = std::make_unique<CCurrencyManager>(&mediator_);
  ASSERT_TRUE(manager_->LoadSettings());
  ASSERT_TRUE(rate_is(1.34));
  auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner");
  const int answer = gui::RunModal(
      [&] {
        COptionsPropShts sheet("Options", owner);
        sheet.AddPage(new CCurrencyOptions(sheet, *manager_), "Currency");
        return sheet.ShowModal();
      },
      [&] {
        auto* sheet = gui::WaitForModal<COptionsPropShts>();
        ASSERT_NE(sheet, nullptr);
        auto& page = ShowPage<CCurrencyOptions>(*sheet);
        kit::ReportControl& grid = *page.List().GetControl();
        // The rows the server's rates give, USD among them.
        int usd = -1;
        ASSERT_TRUE(gui::RunUntil([&] {
          for (int row = 0; row < grid.GetRowCount() && usd < 0; ++row)
            if (Shown(grid, row, CurrencyOptionsModel::kFrom) == "USD") usd = row;
          return usd >= 0;
        }));
        Type(grid, usd, CurrencyOptionsModel::kRate, "1.5");
        EXPECT_DOUBLE_EQ(manager_->GetRate("U", "S").value_or(-1), 1.5);
        EXPECT_DOUBLE_EQ(manager_->GetRate("U", "M").value_or(-1), 1.5 / 0.29);
        sheet->EndModal(wxID_CANCEL);
      });
  owner->Destroy();
  gui::Flush();
  EXPECT_EQ(answer, wxID_CANCEL);
  EXPECT_DOUBLE_EQ(manager_->GetRate("U", "S").value_or(-1), 1.5);
  // The next login's rate for USD takes the override's place.
  server_->upsert_record(peers::reference_domain::ExchangeRate,
                         {{101, std::string("U")}, {104, std::string("USD")}, {149, 1.36},
                          {19, std::string("1")}});
  mediator_.on_connection_status(0);
  mediator_.on_connection_status(7);
  EXPECT_TRUE(rate_is(1.36));
}

}  // namespace
}  // namespace qv2
