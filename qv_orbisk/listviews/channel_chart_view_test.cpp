/*
 * Tests the chart window against a fake chart frame, made by the real panel factory through a
 * replaced window maker. Each test opens a view on one chart channel, drives the fake as a user
 * would, and checks what reached the channel, the linked windows, the template file or the layout
 * store. Template loads and window closing are deferred, so gui::Flush has to run before their
 * results are checked. The fixture changes program-wide state, the privileges and the window
 * maker, and puts it back in TearDown.
 */
#include "qv_orbisk/listviews/channel_chart_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/panel.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/temp_folder.h"

namespace qv2::testing {
namespace {

namespace fs = std::filesystem;
using V = CChannelChartView;

// A chart frame of panel type 30 with a state of two values, telling its
// listeners as the real one does and keeping the commands it was sent.
class FakeChartFrame : public wxPanel, public ChartFrameAccess {
 public:
  std::string symbol;
  std::string period = "Daily";
  std::vector<int> commands;

  SubjectSourceImpl<ChartProFrameListener>& GetFrameListeners() override { return listeners_; }
  void ExchangeFrameState(kit::PropExchange& px, int) override {
    // Copies, because the third argument would otherwise refer to the very member the exchange may
    // overwrite.
    const std::string old_symbol = symbol, old_period = period;
    px.Exchange("Symbol", symbol, old_symbol);
    px.Exchange("Period", period, old_period);
  }
  void PostFrameCommand(int command) override { commands.push_back(command); }

  void SetSymbol(const std::string& code) {
    // Set before the listeners hear of it, so one that reads the frame back sees the new code.
    symbol = code;
    listeners_.for_each([&](ChartProFrameListener* l) { l->OnSymbolChanged(code); });
  }
  // A pick is two events in this order: the symbol changes, then the selection is told. The access
  // test relies on the first arriving even when the second is refused.
  void Pick(const std::string& code) {
    SetSymbol(code);
    listeners_.for_each([&](ChartProFrameListener* l) { l->OnSymbolSelected(code); });
  }
  std::size_t ListenerCount() {
    std::size_t n = 0;
    listeners_.for_each([&](ChartProFrameListener*) { ++n; });
    return n;
  }

 private:
  SubjectSourceImpl<ChartProFrameListener> listeners_;
};

// One character per data right, all alike: '1' opens the markets used here, '0' closes them.
std::string DataBits(char bit) { return std::string(128, bit); }
// Every feature: the chart panel needs the custom-script right.
const std::string kFeatures(64, '1');

class ChannelChartViewTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    // The temporary home stands before the base fixture starts, so templates are looked for and
    // written there.
    home_.emplace();
    ChannelWindowTest::SetUp();
    // Kept because the privileges belong to a program-wide instance that outlives the test.
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    UserPrivileges::instance().SetPrivileges(kFeatures, DataBits('1'), "");
    // Has to come before a view opens, since the view makes its chart panel while it installs its
    // panes.
    UseFakeChart(true);
    chart = std::make_shared<qv::channels::ChartChannel>(
        "DYNAMIC_CHART1.ALL", "Chart", CDataMediator::instance().instrument_engine());
    // Puts the channel in the tree, so that opening a view by code can find it.
    root->push_back(chart);
  }
  void TearDown() override {
    UseFakeChart(false);
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    ChannelWindowTest::TearDown();
    // Released last: a view that closes during the base TearDown still saves its template into the
    // temporary folder.
    home_.reset();
  }
  // An empty maker takes the fake away again; a view opened after that has no chart frame.
  static void UseFakeChart(bool on) {
    PaneletFactoryImpl::instance().set_window_maker(
        ChartFrameAccess::kChartPanelType,
        on ? PaneletFactoryImpl::Maker([](int type, int pane_id) -> PaneletPtr {
          return std::make_shared<CWndPanel<FakeChartFrame>>(type, pane_id);
        })
           : PaneletFactoryImpl::Maker());
  }
  static FakeChartFrame& FrameOf(V& view) {
    auto* frame = dynamic_cast<FakeChartFrame*>(view.GetChartFrame());
    EXPECT_NE(frame, nullptr);
    return *frame;
  }
  // The file the destructor's save is expected to write: root folder, template kind, then the
  // channel's code followed by the extension.
  fs::path TemplateFile() const {
    return fs::path(CTemplateGroupHelper::GetRootFolder()) / qv::channels::kChartTemplateKind /
           ("DYNAMIC_CHART1.ALL" + get_template_extension());
  }

  std::shared_ptr<qv::channels::ChartChannel> chart;
  std::string saved_data_;

 private:
  std::optional<qv::testing::ScopedTempHome> home_;
};

TEST_F(ChannelChartViewTest, ReopeningTheChannelRestoresTheChartAsItWasClosed) {
  auto* view = OpenView<V>(chart->code());
  FakeChartFrame& frame = FrameOf(*view);
  EXPECT_EQ(frame.ListenerCount(), 1u);
  EXPECT_TRUE(view->GetPendingTemplate().empty());  // the queued load ran: no template yet
  frame.period = "Weekly";
  frame.SetSymbol("D05.SI");
  // Destroying the view saves the template, and the frame reference must not be used from here on.
  host->CloseChild(view);
  gui::Flush();
  ASSERT_TRUE(fs::exists(TemplateFile()));

  auto* again = OpenView<V>(chart->code());
  // A new fake starts with "Daily" and no symbol, so "Weekly" and "D05.SI" can only have come from
  // the template.
  EXPECT_EQ(FrameOf(*again).period, "Weekly");
  EXPECT_EQ(FrameOf(*again).symbol, "D05.SI");
}

TEST_F(ChannelChartViewTest, ALayoutRestoreWinsOverTheQueuedTemplateLoad) {
  {
    // Leaves a template holding "Weekly" behind, so that the queued load would have something to
    // apply.
    auto* view = OpenView<V>(chart->code());
    FrameOf(*view).period = "Weekly";
    host->CloseChild(view);
    gui::Flush();
  }
  // What a layout holds for the window.
  auto layout = std::make_shared<kit::PropNode>();
  {
    // The flag false makes a storing exchange; the later one with true loads from the same node.
    kit::MemoryPropExchange store(layout, false);
    std::string period = "Monthly";
    store.GetSection("Chart")->Exchange("Period", period);
  }
  // Built step by step so that no event runs between queuing the load and restoring the layout;
  // the pending name can then be seen before and after.
  auto* view = new V(*host);
  ASSERT_TRUE(view->CreateFrame());
  host->AddChild(view);
  view->attach_code(chart->code());  // queues the template load
  EXPECT_EQ(view->GetPendingTemplate(), chart->code());
  kit::MemoryPropExchange load(layout, true);
  view->DoPropExchange(load, 0);
  EXPECT_TRUE(view->GetPendingTemplate().empty());
  gui::Flush();
  // Tells three sources apart: "Daily" would be the untouched fake, "Weekly" the template,
  // "Monthly" the layout.
  EXPECT_EQ(FrameOf(*view).period, "Monthly");
}

TEST_F(ChannelChartViewTest, TheChannelFollowsTheChartAndPicksReachLinkedWindowsWithAccess) {
  LinkedWindow linked;
  manager().attach(&linked);
  auto* view = OpenView<V>(chart->code());
  FakeChartFrame& frame = FrameOf(*view);
  frame.SetSymbol("O39.SI");
  EXPECT_EQ(chart->get_chart_data(), "O39.SI");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(chart->caption().rfind("Chart - ", 0), 0u) << chart->caption();
  EXPECT_TRUE(linked.codes.empty());  // a symbol set is no pick
  frame.Pick("D05.SI");
  // Exactly one code: "O39.SI", which was set but not picked, must be absent.
  EXPECT_EQ(linked.codes, std::vector<std::string>{"D05.SI"});
  // Without access to the market the chart changes, the linked windows do not.
  UserPrivileges::instance().SetPrivileges(kFeatures, DataBits('0'), "");
  frame.Pick("U11.SI");
  EXPECT_EQ(chart->get_chart_data(), "U11.SI");
  // Still the earlier pick alone: "U11.SI" reached the channel but was stopped by the market
  // check.
  EXPECT_EQ(linked.codes, std::vector<std::string>{"D05.SI"});
  // The manager was given the address of a local, which has to be taken back before the test
  // returns.
  manager().detach(&linked);
}

TEST_F(ChannelChartViewTest, TheTabMenuSavesPrintsAndDocksTheChart) {
  auto* view = OpenView<V>(chart->code());
  wxMenu menu;
  view->BuildSystemMenu(menu);
  std::vector<std::string> labels;
  for (const wxMenuItem* item : menu.GetMenuItems())
    labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string());
  // Fatal on failure, because the next check takes iterators up to begin() + 6.
  ASSERT_GE(labels.size(), 6u);
  // The sixth label is the first entry of the base frame, which shows that its menu follows the
  // chart's five items.
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 6),
            (std::vector<std::string>{"&Save Image", "&Print Image", "-", "&Dock/Undock Chart", "-",
                                      "&Keep Active"}));
  view->OnSystemCommand(V::kPrintImage);
  view->OnSystemCommand(V::kSaveImage);
  EXPECT_TRUE(view->OnCommand(V::kPrintImage));
  // Two commands came through OnSystemCommand, the third through OnCommand, which passes printing
  // on to it.
  EXPECT_EQ(FrameOf(*view).commands,
            (std::vector<int>{ChartFrameAccess::kPrintCommand, ChartFrameAccess::kSaveImageCommand,
                              ChartFrameAccess::kPrintCommand}));
  // Twice: back where it was docked.
  const int pane = view->panelets().front()->get_pane_id();
  kit::DockingPaneManager& panes = *view->get_docking_pane_manager();
  ASSERT_FALSE(panes.IsFloating(pane));
  view->OnSystemCommand(V::kDockUndock);
  gui::Flush();
  EXPECT_TRUE(panes.IsFloating(pane));
  view->OnSystemCommand(V::kDockUndock);
  gui::Flush();
  EXPECT_FALSE(panes.IsFloating(pane));
  // The panel still holds a chart frame after floating and docking again.
  EXPECT_EQ(view->GetChartFrame(), dynamic_cast<ChartFrameAccess*>(view->panelets().front()->get_wnd()));
}

TEST_F(ChannelChartViewTest, WithoutAChartPanelTheViewStoresNothingAndForwardsNothing) {
  // Before the view opens, so that it is built without a chart panel.
  UseFakeChart(false);
  auto* view = OpenView<V>(chart->code());
  EXPECT_EQ(view->GetChartFrame(), nullptr);
  view->OnSystemCommand(V::kPrintImage);
  view->OnSystemCommand(V::kDockUndock);
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(node, false);
  view->DoPropExchange(store, 0);
  // The section is not even created, while the docking layout below is stored regardless.
  EXPECT_EQ(node->sections.count("Chart"), 0u);
  EXPECT_EQ(node->sections.count("PaneLayout"), 1u);
  host->CloseChild(view);
  gui::Flush();
  // Closing ran the destructor's save, which returns early when there is no chart frame.
  EXPECT_FALSE(fs::exists(TemplateFile()));
}

}  // namespace
}  // namespace qv2::testing
