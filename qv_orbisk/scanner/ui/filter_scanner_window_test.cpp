// The filter scanner as its user meets it: a new window's ten conditions off
// and "Scan Now!" locked; a bounded condition scanned with the sort and row
// limit the bars ask for, and the five-second lock counting down; a ranked
// scan's rows shown ranked by the sort field's column; the picker's conditions added to the list in
// the market's volume unit; the "Customised Scans" popup over the saved scans, a load that scans
// unless the lock runs; the bars rearranged for a narrow window.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/settings_store.h"
#include "kit/timer_service.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/instrument_channels.h"
#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/listviews/inst_row_observer.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/scanner/filter_conditions.h"
#include "qv_orbisk/scanner/scanner_templates.h"
#include "qv_orbisk/common/ui/range_slider.h"
#include "qv_orbisk/scanner/ui/conditions_dialog.h"
#include "qv_orbisk/scanner/ui/filter_scanner_view.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

using qv::channels::MarketScannerChannel;
namespace gui = qv::testing::gui;

// The menu as its labels: a sub-menu as "label>" and its entries in
// brackets, a separator as "-", a disabled entry with "(off)", each
// command's id after "=".
std::string Describe(const wxMenu& menu) {
  std::string text;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (!text.empty()) text += " | ";
    if (item->IsSeparator()) {
      text += "-";
      continue;
    }
    text += item->GetItemLabel().utf8_string();
    if (!item->IsEnabled()) text += "(off)";
    if (item->GetSubMenu())
      text += "> [" + Describe(*item->GetSubMenu()) + "]";
    else
      text += "=" + std::to_string(item->GetId());
  }
  return text;
}

void Open(wxMenu& menu) {
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
  menu.ProcessEvent(open);
}

class FilterScannerWindowTest : public testing::ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    // The lock's seconds pass as the test moves the clock.
    saved_timers_ = kit::TimerService::Instance();
    timers_ = std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
    kit::TimerService::Install(timers_);
    store_ = std::make_unique<kit::ProfileStore>(home_.Home() / "settings.ini");
    kit::SetApplicationSettings(store_.get());
    UseFixedInstrumentHooks();
    channel_ = std::make_shared<MarketScannerChannel>("_MarketScanner.SI", "Market Scanner");
    root->push_back(channel_);
    view_ = OpenView<CQVMarketScannerView>(channel_->code());
    ASSERT_NE(view_->GetFilterList(), nullptr);
    ASSERT_NE(view_->GetFilterEditor(), nullptr);
  }
  void TearDown() override {
    ChannelWindowTest::TearDown();
    kit::TimerService::Install(saved_timers_);
    timers_->Shutdown();
    kit::SetApplicationSettings(nullptr);
    store_.reset();
  }
  kit::CommandBars& Bars() { return *view_->GetCommandBars(); }
  // "Last Done Price" bounded from `low`, switched on.
  static std::shared_ptr<CCompositeFilter> Scan(double low) {
    auto tree = BuildDefaultFilter();
    auto price = std::dynamic_pointer_cast<CRangeFilter>((*tree)[1]);
    price->GetLowerBound().SetValue(low);
    price->SetActive(true);
    return tree;
  }
  static void Save(const std::string& name, double low) {
    ScannerTemplates templates;
    auto adapter = FilterTreeAdapter(Scan(low));
    ASSERT_TRUE(templates.Helper().SaveAs(&adapter, name)) << name;
  }

  std::shared_ptr<kit::TimerService> saved_timers_, timers_;
  qv::testing::ScopedTempHome home_;
  std::unique_ptr<kit::ProfileStore> store_;
  std::shared_ptr<MarketScannerChannel> channel_;
  CQVMarketScannerView* view_ = nullptr;
};

TEST_F(FilterScannerWindowTest, ABoundedConditionScansWithTheSortAndLimitThenLocksForFiveSeconds) {
  const auto& tree = *view_->GetFilterTree();
  ASSERT_EQ(tree.size(), 10u);
  for (const auto& condition : tree) EXPECT_FALSE(condition->IsActive()) << condition->GetName();
  EXPECT_FALSE(Bars().IsButtonEnabled(CQVMarketScannerView::kScanNow));
  EXPECT_EQ(Bars().GetButtonText(CQVMarketScannerView::kScanNow), "Scan Now!");
  EXPECT_TRUE(Bars().IsButtonEnabled(CFilterListCtrl::kAddConditions));
  // No sort field: neither its direction nor the row count to edit.
  wxAuiToolBar* custom = Bars().GetToolBar(CQVMarketScannerView::kCustomResultBar);
  ASSERT_NE(custom, nullptr);
  for (int control : {CQVMarketScannerView::kSortDirection, CQVMarketScannerView::kMaxRows}) {
    ASSERT_NE(custom->FindWindow(control), nullptr) << control;
    EXPECT_FALSE(custom->FindWindow(control)->IsEnabled()) << control;
  }
  // Nothing to ask for: the command sends nothing and does not lock.
  EXPECT_TRUE(view_->OnCommand(CQVMarketScannerView::kScanNow));
  EXPECT_FALSE(channel_->where_expr());
  EXPECT_EQ(view_->Countdown().SecondsLeft(), 0);

  // Before a ranked scan the grid keeps its own sort, by "Name".
  kit::ReportControl& grid = *view_->GetReport().GetControl();
  using Sort = std::vector<kit::ReportSortKey>;
  EXPECT_EQ(grid.GetSortOrder(), (Sort{{kNameCell, true}}));

  // Thirty rows, no sort: the limit holds all the same.
  view_->SetMaxRows(30);
  ASSERT_TRUE(view_->TypeLastDoneBounds("0.3-8"));
  // Ranked by the price, falling, as the scan ranked them.
  EXPECT_EQ(grid.GetSortOrder(), (Sort{{kLastCell, false}}));
  EXPECT_TRUE(tree[1]->IsActive());
  ASSERT_TRUE(channel_->where_expr());
  EXPECT_EQ(channel_->row_limit(), 30);
  ASSERT_EQ(channel_->order_by().size(), 1u);  // the bounds' own ranking
  EXPECT_TRUE(custom->FindWindow(CQVMarketScannerView::kMaxRows)->IsEnabled());
  EXPECT_EQ(Bars().GetButtonText(CQVMarketScannerView::kScanNow), "Scan Now! (5)");
  EXPECT_FALSE(Bars().IsButtonEnabled(CQVMarketScannerView::kScanNow));
  // Locked: a press sends nothing new.
  const qv::ExprPtr sent = channel_->where_expr();
  view_->OnCommand(CQVMarketScannerView::kScanNow);
  EXPECT_EQ(channel_->where_expr(), sent);
  // Each second one less, and enabled again on the fifth tick.
  for (const char* caption : {"Scan Now! (4)", "Scan Now! (3)", "Scan Now! (2)", "Scan Now! (1)"}) {
    timers_->Advance(std::chrono::seconds(1));
    EXPECT_EQ(Bars().GetButtonText(CQVMarketScannerView::kScanNow), caption);
    EXPECT_FALSE(Bars().IsButtonEnabled(CQVMarketScannerView::kScanNow));
  }
  timers_->Advance(std::chrono::seconds(1));
  EXPECT_EQ(view_->Countdown().SecondsLeft(), 0);
  EXPECT_TRUE(timers_->PendingDelays().empty());
  EXPECT_EQ(Bars().GetButtonText(CQVMarketScannerView::kScanNow), "Scan Now!");
  EXPECT_TRUE(view_->GetFilterTree()->IsValid());
  EXPECT_TRUE(Bars().IsButtonEnabled(CQVMarketScannerView::kScanNow));
  view_->SetSort(0, false);
  view_->OnCommand(CQVMarketScannerView::kScanNow);
  EXPECT_NE(channel_->where_expr(), sent);
  EXPECT_TRUE(channel_->order_by().empty());
  EXPECT_EQ(channel_->row_limit(), 30);
  EXPECT_EQ(grid.GetSortOrder(), (Sort{{kLastCell, false}}));  // no ranking asked: left alone
}

TEST_F(FilterScannerWindowTest, ARankedScanShowsItsRowsRankedByTheSortFieldsColumn) {
  ASSERT_TRUE(view_->TypeLastDoneBounds("0.3-8"));
  kit::ReportControl& grid = *view_->GetReport().GetControl();
  const auto index_of = [](const std::string& text) {
    for (std::size_t i = 0; i < SortChoices().size(); ++i)
      if (SortChoices()[i].text == text) return static_cast<int>(i);
    return -1;
  };
  struct Case {
    const char* field;
    bool descending;
    int cell;
  };
  // "Turnover" is no column of the default layout: it is shown for it.
  for (const Case& c : {Case{"ROE", true, kRoeCell}, Case{"Turnover", false, kTurnoverCell},
                        Case{"% Change", true, kChangePercentCell},
                        Case{"Dividend Yield", false, kDividendYieldCell}}) {
    view_->SetSort(index_of(c.field), c.descending);
    ASSERT_TRUE(view_->ScanNow()) << c.field;
    EXPECT_EQ(grid.GetSortOrder(), (std::vector<kit::ReportSortKey>{{c.cell, !c.descending}}))
        << c.field;
    ASSERT_NE(grid.FindColumn(c.cell), nullptr) << c.field;
    EXPECT_TRUE(grid.FindColumn(c.cell)->visible) << c.field;
  }
  // Every sort field has its column.
  for (std::size_t i = 1; i < SortChoices().size(); ++i)
    EXPECT_GE(CQVMarketScannerView::ResultSortCell(SortChoices()[i].field), 0)
        << SortChoices()[i].text;
  EXPECT_EQ(CQVMarketScannerView::ResultSortCell(kNoSortField), -1);
}

TEST_F(FilterScannerWindowTest, ThePickersConditionsJoinTheListOnceInTheMarketsVolumeUnit) {
  CFilterListCtrl& list = *view_->GetFilterList();
  list.SetVolumeScale(1000);
  const int shown = gui::RunModal(
      [&] {
        view_->OnCommand(CFilterListCtrl::kAddConditions);
        return 0;
      },
      [&] {
        auto* picker = gui::WaitForModal<CConditionsDialog>();
        ASSERT_NE(picker, nullptr);
        kit::ReportControl& grid = *picker->Grid();
        // Three categories, their 36 conditions expanded under them.
        ASSERT_EQ(picker->Conditions().size(), 36u);
        ASSERT_EQ(grid.GetRowCount(), 39);
        const auto focus = [&](const std::string& name) {
          for (int row = 0; row < grid.GetRowCount(); ++row)
            if (grid.GetRowRecord(row)->GetCaption(0) == name) grid.SetFocusedRow(row);
        };
        focus("Basic");  // a category hands out nothing
        picker->OnSelectCondition();
        focus("Volume");
        picker->OnSelectCondition();
        picker->OnSelectCondition();  // the same again: listed already
        focus("ROE");                 // in the list already
        picker->OnSelectCondition();
        picker->EndModal(wxID_OK);
      });
  EXPECT_EQ(shown, 0);
  const auto& tree = *view_->GetFilterTree();
  ASSERT_EQ(tree.size(), 11u);
  auto volume = std::dynamic_pointer_cast<CRangeFilter>(tree.back());
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->GetName(), "Volume");
  EXPECT_EQ(volume->GetLowerBound().GetPosfix(), " (x 1000) Shares");
  EXPECT_FALSE(volume->IsActive());  // no bound yet
  EXPECT_EQ(list.Rows().row_count(), 11u);
}

TEST_F(FilterScannerWindowTest, CustomisedScansListsTheSavedScansAndALoadScansUnlessLocked) {
  wxMenu* menu = view_->TemplatesMenu();
  ASSERT_NE(menu, nullptr);
  Open(*menu);
  const std::string fixed =
      "Export/Import Templates> [Export...(off)=9835 | Import...=9836] | - | Save as...=9833 | - | "
      "Organize...=9834";
  EXPECT_EQ(Describe(*menu), fixed);

  Save("Cheap", 0.2);
  Save("Mid", 2);
  Save("Dear", 20);
  Open(*menu);
  const std::string described = Describe(*menu);
  EXPECT_EQ(described.substr(0, described.find(" | - | &1")),
            "Export/Import Templates> [Export...=9835 | Import...=9836] | - | Save as...=9833 | - | "
            "Organize...=9834");
  ScannerTemplates templates;
  ASSERT_EQ(templates.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const wxMenuItem* entry = menu->FindItem(kTemplateFirstLoadCommand + i);
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->GetItemLabel().utf8_string(),
              "&" + std::to_string(i + 1) + " " + templates.List().items[i]->GetName());
  }
  EXPECT_EQ(menu->FindItem(kTemplateFirstLoadCommand + 3), nullptr);

  // The second scan: loaded into the list and scanned at once.
  const std::string second = templates.List().items[1]->GetName();
  const double low = second == "Cheap" ? 0.2 : second == "Mid" ? 2 : 20;
  ASSERT_TRUE(view_->OnCommand(kTemplateFirstLoadCommand + 1));
  const auto& tree = *view_->GetFilterTree();
  auto price = std::dynamic_pointer_cast<CRangeFilter>(tree[1]);
  ASSERT_TRUE(price);
  EXPECT_DOUBLE_EQ(price->GetLowerBound().GetValue(), low);
  EXPECT_TRUE(price->IsActive());
  EXPECT_TRUE(channel_->where_expr());
  EXPECT_EQ(view_->Countdown().SecondsLeft(), 5);
  // During the lock a load only loads.
  const qv::ExprPtr sent = channel_->where_expr();
  ASSERT_TRUE(view_->OnTemplateLoad(kTemplateFirstLoadCommand));
  EXPECT_EQ(channel_->where_expr(), sent);
  EXPECT_NE(price, std::dynamic_pointer_cast<CRangeFilter>(tree[1]));  // loaded all the same
  // A position without a template does nothing.
  EXPECT_FALSE(view_->OnTemplateLoad(kTemplateFirstLoadCommand + 7));
}

TEST_F(FilterScannerWindowTest, SaveSelectionAddsTheSelectedRowsToTheChosenWatchlist) {
  auto container = std::make_shared<qv::channels::ChannelObject>(qv::channels::kWatchlistContainerCode,
                                                                 "Watchlists");
  qv::channels::ChannelRepository::instance().add_root(container);
  auto tech = std::make_shared<qv::channels::WatchlistChannel>(0, "SGD", "*9WL10", "Tech", 10, 1);
  container->push_back(tech);
  channel_->set_contents({"A.SI", "B.SI", "C.SI"});
  ApplyGrid(*view_);
  ASSERT_EQ(view_->GetRowCount(), 3);
  // The button's state, asked from its bar as the toolkit asks it: enabled
  // only while rows are selected.
  const auto save_enabled = [&] {
    wxAuiToolBar* bar = Bars().GetToolBar(CQVMarketScannerView::kMainBar);
    wxUpdateUIEvent update(CQVMarketScannerView::kSaveSelection);
    update.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(update);
    return update.GetSetEnabled() && update.GetEnabled();
  };
  EXPECT_FALSE(save_enabled());
  view_->GetReport().GetWindowBackend().SelectRecords({0, 2});
  EXPECT_TRUE(save_enabled());
  const auto codes = view_->GetCodesOfRows(view_->GetReport().GetSelectedRowIndices());
  ASSERT_EQ(codes.size(), 2u);
  view_->OnSaveSelection(0);  // the popup dismissed
  EXPECT_TRUE(tech->contents().empty());
  view_->OnSaveSelection(qv::channels::kAddToWatchlistBase + 1);  // no such watchlist
  EXPECT_TRUE(tech->contents().empty());
  view_->OnSaveSelection(qv::channels::kAddToWatchlistBase);
  ASSERT_EQ(tech->contents().size(), 2u);
  for (const std::string& code : codes)
    EXPECT_NE(std::find(tech->contents().begin(), tech->contents().end(), code), tech->contents().end())
        << code;
}

TEST_F(FilterScannerWindowTest, ANarrowWindowStacksTheBarsAndShowsMainsPicturesOnly) {
  wxAuiManager& aui = view_->pane_manager().GetAuiManager();
  const auto row_of = [&](int bar) { return aui.GetPane(Bars().GetToolBar(bar)).dock_row; };
  const int criticals = gui::ToolkitCriticals();
  const auto arrange = [&](int width) {
    top->SetSize(width, 500);
    gui::Flush();
    view_->ArrangeToolBars();
    gui::Flush();
    // The "Custom Result" bar is wider than such a window: its boxes keep
    // what they need and reach past the edge (a spin box squeezed below
    // that is a toolkit critical).
    EXPECT_EQ(gui::ToolkitCriticals(), criticals) << "at " << width;
  };
  arrange(1500);
  EXPECT_EQ(row_of(CQVMarketScannerView::kCustomResultBar), row_of(CQVMarketScannerView::kMainBar));
  EXPECT_EQ(Bars().GetButtonText(CFilterListCtrl::kAddConditions), "Add Conditions");
  arrange(520);
  EXPECT_EQ(row_of(CQVMarketScannerView::kCustomResultBar), row_of(CQVMarketScannerView::kMainBar) + 1);
  EXPECT_EQ(Bars().GetButtonText(CFilterListCtrl::kAddConditions), "");
  EXPECT_EQ(Bars().GetButtonText(CQVMarketScannerView::kScanNow), "Scan Now!");
  wxAuiToolBar* main = Bars().GetToolBar(CQVMarketScannerView::kMainBar);
  EXPECT_LE(main->GetBestSize().x, view_->GetClientSize().x);
  arrange(1500);
  EXPECT_EQ(row_of(CQVMarketScannerView::kCustomResultBar), row_of(CQVMarketScannerView::kMainBar));
  EXPECT_EQ(Bars().GetButtonText(CQVMarketScannerView::kSaveSelection), "Save Selection to...");
}

TEST_F(FilterScannerWindowTest, TheConditionsPaneOpensWithTheNewScansConditionsAndTheRangePromptWhole) {
  // Made while its window was small, as a new window is before it has its
  // size; then the window is given a main frame's size.
  top->SetSize(1280, 800);
  CFilterListCtrl& list = *view_->GetFilterList();
  kit::ReportControl& grid = *list.GetControl();
  ASSERT_EQ(grid.GetRowCount(), 10);
  EXPECT_TRUE(gui::RunUntil([&] { return grid.GetVisibleRowCount() >= 10; }))
      << grid.GetVisibleRowCount() << " rows in view";
  // "Last Done Price" without bounds: the slider asks for a range.
  CFilterEditor& editor = *view_->GetFilterEditor();
  editor.SetFilter((*BuildDefaultFilter())[1]);
  gui::Flush();
  CRangeSlider& slider = *editor.Slider();
  ASSERT_EQ(slider.PromptText(), "Define Range");
  EXPECT_GE(slider.GetClientSize().y, slider.PromptLength());
  // A short window keeps the prompt whole too: the conditions give up rows
  // first.
  top->SetSize(1280, 420);
  gui::Flush();
  view_->pane_manager().GetAuiManager().Update();
  gui::Flush();
  EXPECT_GE(slider.GetClientSize().y, slider.PromptLength());
}

}  // namespace
}  // namespace qv2
