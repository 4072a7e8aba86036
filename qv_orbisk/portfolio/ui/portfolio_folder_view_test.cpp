/*
 * Drives portfolio views end to end in a real window: a test server holds quotes, folders and
 * transactions, the channel manager opens a watchlist as a grid, and the tests act as the user or
 * the market would and read back the grid, the server's records and recorded dialogs. Nothing
 * arrives by itself, so a test changes something, pumps the mediators and the GUI until a
 * condition holds, and only then asserts. Setup fills process-wide singletons and hooks that
 * teardown must put back, or a later test would start with this one's state. A derived fixture
 * adds helpers for switching between the quote and portfolio modes.
 */
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/canvas.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/desktop/ui/market_summary_bar.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/portfolio/ui/notes_dlg.h"
#include "qv_orbisk/portfolio/ui/portfolio_panels.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/web_links_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2::testing {
namespace {

namespace gui = qv::testing::gui;
namespace pr = portfolio_rows;
namespace th = transaction_history;
using qv::channels::WatchlistChannel;
using qv::channels::WatchlistContainerChannel;
using qv::channels::testing::kAlice;
using qv::channels::testing::kMaster;
using widget::cell_value_as_double;
using widget::cell_value_as_int64;
using widget::cell_value_as_text;

// Domain number under which setup defines the instrument records, keyed by code; Quote() must
// write to the same one or its records would not be found as quotes.
constexpr int kInstruments = 0;

// Alice's watchlists on the data-server stand-in, opened by the channel
// manager as the watchlist button opens them; quotes and transactions come
// from the stand-in's tables.
class PortfolioFolderViewTest : public qv::channels::testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because the lines below already use its server_, and the waits
    // later need its mediator_.
    WatchlistLiveTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    // Assigning an empty value drops every hook an earlier test may have left. The one set next
    // reports no featured brokers, and the default column layout then has no "Trade" column, which
    // the first test checks.
    GetInstrumentViewHooks() = {};
    GetInstrumentViewHooks().featured_brokers = [] { return 0; };
    // Drops any manager left in the process, so the one that RegisterChannelViews() and
    // SetTabHost() configure below starts without views from before.
    qv::channels::CChannelManager::destroy_instance();
    server_->define_domain(kInstruments, data_module::wire::InstCode);
    server_->set_user_owner_checks(false);  // the master's folder is shared here
    Quote("D05.SI", 11.0, 0.5);
    Quote("O39.SI", 6.0, -0.1);
    Quote("U11.SI", 20.0, 0.2);
    // Folder 7 lists three counters, but only D05.SI and O39.SI get transactions below. U11.SI
    // stays a watched counter without a position, which the zero-holding and delete tests rely on.
    folder(7, kAlice, "Banks", 1, "<D05.SI><O39.SI><U11.SI>");
    folder(8, kAlice, "Watched", 2, "<U11.SI>");
    folder(30, kMaster, "Shared", 3, "<D05.SI>");
    // Arguments are transaction id, folder, code, kind, shares and price. Kind 0 adds shares and
    // kind 1 takes them away: O39.SI gets 500 at 5.00 less 200, so 300 remain at a cost of 1,500,
    // and D05.SI costs 1,000 x 10 = 10,000. The expected totals in the tests all follow from these
    // four lines.
    Trade(1, 7, "D05.SI", 0, 1000, 10.0);
    Trade(2, 7, "O39.SI", 0, 500, 5.0);
    Trade(3, 7, "O39.SI", 1, 200, 6.0);
    Trade(4, 30, "D05.SI", 0, 100, 9.0);
    AddChannelTree();
    // The status must be set before the waits at the end of setup; teardown sets it back to 0
    // because the mediator is a singleton shared by the tests.
    CDataMediator::instance().on_connection_status(7);
    // The counters' currency, as the instrument lists give it.
    CCurrencyManager::instance().SetCurrencyTextSource(
        [](const std::string&) { return std::string("SGD"); });
    top = new wxFrame(nullptr, wxID_ANY, "Portfolio", wxPoint(20, 20), wxSize(1280, 420));
    host = new kit::MdiTabHost(top);
    // Views are registered and the tab host is set before a test calls Open(), since OpenChannel()
    // needs a view for the channel's kind and a place to put it.
    RegisterChannelViews(manager());
    RegisterPortfolioViews(manager());
    manager().SetTabHost(host);
    ASSERT_TRUE(gui::ShowAndWait(*top));
    // Setup ends only once the folders have been read from the server: Alice's two under container
    // and the master's one under shared. Without this wait Watchlist() could search an empty tree
    // and Open() would return null.
    ASSERT_TRUE(settle([&] { return container->size() == 2 && shared->size() == 1; }));
  }
  void TearDown() override {
    // Destroying a top-level wxWidgets window only schedules its deletion, so the Flush() that
    // follows is what really removes the frame and its child views. This happens while the
    // manager, the channels and the resource bundle still exist.
    if (top) top->Destroy();
    gui::Flush();
    qv::channels::CChannelManager::destroy_instance();
    // The repository and the three fixture pointers share ownership of the channel tree, so both
    // sides have to let go before the tree is freed.
    qv::channels::ChannelRepository::instance().clear();
    root.reset();
    container.reset();
    shared.reset();
    CDataMediator::instance().on_connection_status(0);
    CCurrencyManager::instance().SetCurrencyTextSource({});
    // The hooks are reachable from the whole process, and the order test installs one that
    // captures its local variables by reference. Clearing them keeps a later test from calling
    // into a finished one.
    GetInstrumentViewHooks() = {};
    kit::ResourceBundle::SetCurrent(nullptr);
    // The base goes last, mirroring SetUp(), so its server and mediator are still there while
    // everything above is taken down.
    WatchlistLiveTest::TearDown();
  }

  static qv::channels::CChannelManager& manager() {
    return qv::channels::CChannelManager::instance();
  }
  // Inserts or replaces the record of one code, so a second call for the same code acts as a
  // market move. Field 70 takes the change and field 47 the price less the change: Quote("O39.SI",
  // 6.0, -0.1) stores 6.1 in field 47. The volume is derived from the price and so differs between
  // counters.
  void Quote(const std::string& code, double price, double change) {
    server_->upsert_record(kInstruments, {{data_module::wire::InstCode, code},
                                          {data_module::wire::TradePrice, price},
                                          {data_module::wire::Volume, 1000.0 + price},
                                          {70, change},
                                          {47, price - change}});
  }
  // Only writes to the server; the position shows up in a view after the mediators have been
  // served, so callers wait with Until().
  void Trade(long long id, long long folder_id, const std::string& code, long long kind,
             long long shares, double price) {
    portfolio_testing::put_trade(*server_, id, folder_id, code, kind, shares, price);
  }
  // Searches Alice's folders before the shared ones, so her own would win if both had the same
  // caption. Returns null when no child matches or when the match is not a watchlist.
  std::shared_ptr<WatchlistChannel> Watchlist(const std::string& caption) {
    for (const auto& folder : {container, shared})
      for (const auto& child : *folder)
        if (child->caption() == caption) return std::dynamic_pointer_cast<WatchlistChannel>(child);
    return nullptr;
  }
  // Goes through the channel's code as the manager expects. Null means an unknown caption or a
  // view of another type, so tests assert the result before using it. The rows and quotes may
  // still be on their way when this returns.
  CPortfolioFolderView* Open(const std::string& caption) {
    auto watchlist = Watchlist(caption);
    if (!watchlist) return nullptr;
    return dynamic_cast<CPortfolioFolderView*>(manager().OpenChannel(watchlist->code()));
  }
  // Serves the mediators and the event loop until `done`.
  bool Until(const std::function<bool()>& done) {
    // Each pass serves the fixture's mediator, the singleton mediator and the GUI queue, because a
    // change on the server has to travel through all of them to reach a cell. The result is false
    // if the condition was never met, which callers turn into a test failure.
    return run_until(done, [this] {
      mediator_.on_timer();
      CDataMediator::instance().on_timer();
      gui::Flush();
    });
  }
  static const widget::ReportDataModel::Row* Row(CPortfolioFolderView& view,
                                                 const std::string& code) {
    return view.RowOfCode(code);
  }
  // Returns -1 when the code has no row, so a wait for 0 shares or for a price does not succeed by
  // accident before the row exists.
  static double Cell(CPortfolioFolderView& view, const std::string& code, int cell) {
    const auto* row = Row(view, code);
    if (!row) return -1;
    // Shares are whole numbers; the rest doubles.
    const widget::CellValue& value = (*row)[static_cast<std::size_t>(cell)];
    // The integer alternative is tried first because the cell is a variant: 300 shares are held as
    // std::int64_t and become 300.0 here, letting callers compare every column as a double.
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
    return cell_value_as_double(value);
  }
  // The view's state as a layout keeps it, and the view closed, as at a restart.
  static std::shared_ptr<kit::PropNode> StoreAndClose(CPortfolioFolderView& view) {
    // The exchange is opened for storing (false) and must run before close(), while the view still
    // has its columns and panels. After the flush the caller must not touch the view again; it
    // opens a new one and passes the returned node to Restore().
    auto node = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange store(node, false);
    view.DoPropExchange(store, 0);
    view.close();
    gui::Flush();
    return node;
  }
  static void Restore(CPortfolioFolderView& view, const std::shared_ptr<kit::PropNode>& node) {
    // The flag true makes the same DoPropExchange() read from the node instead of writing to it,
    // so storing and loading go through one path in the view.
    kit::MemoryPropExchange load(node, true);
    view.DoPropExchange(load, 0);
  }
  // The user's and the shared watchlists under the root, read from the stand-in.
  void AddChannelTree() {
    // Replaces root, container and shared with new objects. A WatchlistChannel pointer taken
    // before this call belongs to the old tree and no longer follows the server, so look it up
    // again with Watchlist().
    root = std::make_shared<qv::channels::SubscribableChannel>(qv::channels::kRootCode, "Channels");
    container = std::make_shared<WatchlistContainerChannel>(qv::channels::kWatchlistContainerCode,
                                                            "Portfolio");
    shared = std::make_shared<qv::channels::MasterWatchlistContainerChannel>(
        qv::channels::kMasterWatchlistContainerCode, "Shared lists");
    root->push_back(container);
    root->push_back(shared);
    qv::channels::ChannelRepository::instance().add_root(root);
  }
  // The channel tree read again from the stand-in, as after a restart.
  void ReloadChannels() {
    // The old root must leave the repository before the new one is added, because both use the
    // same channel codes. The new folders start empty, so contents seen afterwards can only have
    // come from the server.
    qv::channels::ChannelRepository::instance().clear();
    AddChannelTree();
    // An ASSERT in a helper returns from the helper only, and the calling test goes on; it then
    // fails at its own check of the folder.
    ASSERT_TRUE(settle([&] { return container->size() == 2 && shared->size() == 1; }));
  }
  // Runs `open` (which shows the notes dialog) and answers the dialog:
  // `text` typed over the note, then OK or Cancel. The note the dialog
  // showed first.
  std::string AnswerNotes(const std::function<void()>& open, const std::string& text, int button) {
    std::string shown;
    // The dialog is modal, so `open` does not return until it is closed. The second function
    // therefore does the answering while the first is still blocked inside the dialog.
    gui::RunModal(
        [&] {
          open();
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<CNotesDlg>();
          // A failing ASSERT here leaves only this function: `shown` then stays empty and no
          // button is pressed.
          ASSERT_NE(dialog, nullptr);
          auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CNotesDlg::kNotesEdit));
          ASSERT_NE(edit, nullptr);
          EXPECT_TRUE(dialog->GetTitle().StartsWith("Edit Notes for "));
          // Read before the text is replaced, since this is the value the caller compares with the
          // note saved earlier.
          shown = edit->GetValue().utf8_string();
          // ChangeValue() sets the text without sending a text event, unlike SetValue(), so the
          // dialog has to take the note from the control when it closes.
          edit->ChangeValue(wxString::FromUTF8(text));
          EXPECT_TRUE(gui::PressButton(*dialog, button));
        });
    return shown;
  }
  std::vector<widget::CellValue> Summary(CPortfolioFolderView& view) {
    // The vector is sized to the full cell count first, so the view can fill cells by their column
    // index and callers can read them with the same pr:: constants.
    std::vector<widget::CellValue> cells(pr::kCellCount);
    view.FillSummaryRow(cells);
    return cells;
  }

  std::shared_ptr<qv::channels::SubscribableChannel> root;
  std::shared_ptr<WatchlistContainerChannel> container;
  std::shared_ptr<WatchlistContainerChannel> shared;
  wxFrame* top = nullptr;
  kit::MdiTabHost* host = nullptr;
};

TEST_F(PortfolioFolderViewTest, AWatchlistOpensAsALivePortfolioWithItsTotals) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  // Waits for quotes and positions together, because they come from different records and may
  // arrive in either order. Checking a gain after only one of them had arrived would compare
  // half-filled rows.
  ASSERT_TRUE(Until([&] {
    return view->GetRowCount() == 3 && Cell(*view, "D05.SI", pr::kLast) == 11.0 &&
           Cell(*view, "O39.SI", pr::kLast) == 6.0 && Cell(*view, "U11.SI", pr::kLast) == 20.0 &&
           Cell(*view, "O39.SI", pr::kSharesHeld) == 300 &&
           Cell(*view, "D05.SI", pr::kSharesHeld) == 1000;
  })) << view->GetRowCount()
      << " rows; D05 last " << Cell(*view, "D05.SI", pr::kLast) << ", shares "
      << Cell(*view, "D05.SI", pr::kSharesHeld) << "; O39 shares "
      << Cell(*view, "O39.SI", pr::kSharesHeld);
  EXPECT_EQ(cell_value_as_text((*Row(*view, "D05.SI"))[pr::kCode]), "D05.SI");
  // Positions count from 1 in folder order, so the third code of "Banks" has 3.
  EXPECT_EQ(cell_value_as_int64((*Row(*view, "U11.SI"))[pr::kPos]), 3);
  EXPECT_NEAR(Cell(*view, "D05.SI", pr::kOpenGain), 1000.0, 1e-6);     // 1,000 x (11 - 10)
  EXPECT_NEAR(Cell(*view, "O39.SI", pr::kRealisedGain), 200.0, 1e-6);  // 200 x (6 - 5)
  EXPECT_EQ(Cell(*view, "U11.SI", pr::kSharesHeld), 0);                // watched only: no position
  EXPECT_EQ(view->GetCurrency().second, "SGD");
  // The default layout without a featured broker: no "Trade", the
  // position columns shown, the summary row below the rows.
  kit::ReportControl* control = view->GetReport().GetControl();
  ASSERT_NE(control, nullptr);
  std::vector<std::string> shown;
  // The column order is filtered by visibility, so the count of 37 and the captions describe what
  // the user sees, not all the columns the grid knows.
  for (int index : control->GetColumnOrder())
    if (const auto* c = control->GetColumn(index); c && c->visible) shown.push_back(c->caption);
  EXPECT_EQ(shown.size(), 37u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Trade"), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "P/L, Unrealized"), 1);
  EXPECT_TRUE(view->GetReport().HasSummaryRows());
  // 300 remaining shares x (6 - 5) = 300. The 200 shares already sold count only in the realised
  // gain above.
  EXPECT_NEAR(Cell(*view, "O39.SI", pr::kOpenGain), 300.0, 1e-6)
      << "value " << Cell(*view, "O39.SI", pr::kOpenValue) << " cost "
      << Cell(*view, "O39.SI", pr::kOpenCost) << " last " << Cell(*view, "O39.SI", pr::kLast);
  EXPECT_NEAR(cell_value_as_double(Summary(*view)[pr::kOpenGain]), 1000.0 + 300.0, 1e-6)
      << view->GetStatistics().child_count() << " children";
  // 1,000 + 300 + 0 shares. That this equals the gain total of 1,300 just above is a coincidence
  // of the chosen prices, not a link between the two columns.
  EXPECT_EQ(cell_value_as_int64(Summary(*view)[pr::kSharesHeld]), 1300);

  // The strip on the "Portfolio Summary" toolbar, in the portfolio currency.
  CPorfitLostSimpleControl* strip = view->GetGainLossStrip();
  ASSERT_NE(strip, nullptr);
  // The strip is refreshed on a paint tick and can lag behind the rows, hence a wait of its own.
  // The threshold lies just under the expected 1,300.
  ASSERT_TRUE(
      Until([&] { return strip->label(CPorfitLostSimpleControl::kGainLoss).change_value > 1299; }));
  EXPECT_EQ(strip->label(CPorfitLostSimpleControl::kGainLoss).caption, "Gain/Loss(SGD):");
  // Cost of the open positions: 1,000 x 10 + 300 x 5 = 11,500.
  EXPECT_EQ(strip->label(CPorfitLostSimpleControl::kCost).value_text, "11,500");

  // A quote that moves reaches the row, the summary and the strip.
  Quote("D05.SI", 12.0, 1.5);
  // With D05.SI at 12 its gain is 1,000 x (12 - 10) = 2,000 and the total 2,300. The limits of
  // 1,999 and 2,299 cannot be met by the old figures of 1,000 and 1,300.
  ASSERT_TRUE(Until([&] {
    return Cell(*view, "D05.SI", pr::kOpenGain) > 1999 &&
           strip->label(CPorfitLostSimpleControl::kGainLoss).change_value > 2299;
  }));
  EXPECT_EQ(Cell(*view, "D05.SI", pr::kArrow), 1);
  // The description is empty when no text in the window is cut off, so a failure prints which
  // texts are.
  EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*top)), "");
  gui::SaveScreenshot(*top, "portfolio_view_live");

  // A counter added on the server gets its row and its position; the totals follow.
  Trade(5, 7, "Z74.SI", 0, 100, 3.0);
  Quote("Z74.SI", 3.5, 0.1);
  folder(7, kAlice, "Banks", 1, "<D05.SI><O39.SI><U11.SI><Z74.SI>");
  ASSERT_TRUE(Until([&] {
    return view->GetRowCount() == 4 && Cell(*view, "Z74.SI", pr::kSharesHeld) == 100 &&
           Cell(*view, "Z74.SI", pr::kLast) == 3.5;
  }));
  EXPECT_EQ(cell_value_as_int64((*Row(*view, "Z74.SI"))[pr::kPos]), 4);
  // 100 x (3.5 - 3.0) = 50 joins the 2,000 and 300, making 2,350; the strip is then awaited above
  // 2,349.
  EXPECT_NEAR(cell_value_as_double(Summary(*view)[pr::kOpenGain]), 2000.0 + 300.0 + 50.0, 1e-6);
  ASSERT_TRUE(
      Until([&] { return strip->label(CPorfitLostSimpleControl::kGainLoss).change_value > 2349; }));
}

// The position and its gains sit far right of the quotes: the portfolio
// opens with them in view, its columns in their order.
TEST_F(PortfolioFolderViewTest, APortfolioOpensWithItsPositionAndGainsInView) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  kit::ReportControl* control = view->GetReport().GetControl();
  ASSERT_NE(control, nullptr);
  // A cell counts as in view only when it has a rectangle and its right edge lies inside the body,
  // so a column cut off by the window's edge fails.
  const auto in_view = [&](int item) {
    const wxRect cell = control->GetCellRect(0, item);
    return !cell.IsEmpty() && cell.GetRight() < control->GetBody()->GetClientSize().GetWidth();
  };
  // A left column above 0 shows that the grid has scrolled away from the quote columns. The
  // rectangles are read only after that, as they depend on the scroll position.
  ASSERT_TRUE(Until([&] { return view->GetRowCount() == 3 && control->GetLeftColumn() > 0; }))
      << control->GetLeftColumn();
  for (int item : {pr::kSharesHeld, pr::kBreakeven, pr::kOpenCost, pr::kOpenValue, pr::kOpenGain})
    EXPECT_TRUE(in_view(item)) << item;
}

TEST_F(PortfolioFolderViewTest, AWatchlistWithoutTransactionsAndASharedOneShowToo) {
  CPortfolioFolderView* watched = Open("Watched");
  ASSERT_NE(watched, nullptr);
  // Once the price is there the row exists, so the zero holding checked next is a real cell and
  // not the -1 of a missing row.
  ASSERT_TRUE(Until([&] { return Cell(*watched, "U11.SI", pr::kLast) == 20.0; }));
  EXPECT_EQ(Cell(*watched, "U11.SI", pr::kSharesHeld), 0);
  // A counter without a position has nothing to value, and both the open value and the summed gain
  // are shown as a dash instead of 0.00.
  EXPECT_EQ(widget::price_caption(Cell(*watched, "U11.SI", pr::kOpenValue), 2), "-");
  EXPECT_EQ(widget::change_caption(cell_value_as_double(Summary(*watched)[pr::kOpenGain]), 2), "-");

  // The master's shared portfolio, with the master's own transactions.
  CPortfolioFolderView* master = Open("Shared");
  ASSERT_NE(master, nullptr);
  // D05.SI also stands in Alice's "Banks" with 1,000 shares. Exactly 100 here proves that
  // positions are kept by folder and that only transaction 4 of folder 30 was counted.
  ASSERT_TRUE(Until([&] {
    return Cell(*master, "D05.SI", pr::kSharesHeld) == 100 &&
           Cell(*master, "D05.SI", pr::kLast) == 11.0;
  }));
  EXPECT_NEAR(Cell(*master, "D05.SI", pr::kOpenGain), 200.0, 1e-6);  // 100 x (11 - 9)
}

// Whether the menu offers an entry of the command anywhere.
bool Offers(const qv::channels::InstrumentMenu& menu, int id) {
  // Stops at the first match and goes down into popup entries to any depth; an empty menu gives
  // false.
  for (const auto& entry : menu)
    if (entry.id == id || (entry.popup && Offers(entry.children, id))) return true;
  return false;
}

TEST_F(PortfolioFolderViewTest, OnlyTheOwnersPortfolioShowsToolbarsAndEditingEntries) {
  namespace pc = qv2::portfolio_commands;
  struct Case {
    const char* caption;
    bool own;
  };
  // Both folders hold D05.SI, so the same row and the same menu calls can be checked for each, and
  // ownership is the only difference that matters.
  for (const Case& c : {Case{"Banks", true}, Case{"Shared", false}}) {
    SCOPED_TRACE(c.caption);
    CPortfolioFolderView* view = Open(c.caption);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Until([&] { return view->GetRowCount() > 0 && Row(*view, "D05.SI"); }));
    gui::Flush();  // the owner rule runs after the panes
    EXPECT_EQ(view->IsOwnPortfolio(), c.own);
    // All four toolbars follow one rule: shown for the owner's folder and hidden for the shared
    // one.
    for (int bar : {pc::kSummaryBar, pc::kTransactionBar, pc::kEditBar, pc::kMiscBar})
      EXPECT_EQ(view->GetCommandBars()->IsToolBarShown(bar), c.own) << bar;
    // One menu is built for a counter and the other for no counter, because deleting needs a row
    // while adding has to be offered on empty space too.
    const auto row_menu = view->BuildContextMenu({"D05.SI"}, true);
    EXPECT_EQ(Offers(row_menu, pc::kDeleteCounters), c.own);
    EXPECT_EQ(Offers(view->BuildContextMenu({}, false), pc::kAddCounter), c.own);
  }
}

TEST_F(PortfolioFolderViewTest, MoveDownReachesTheServerAndTheFocusFollows) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] { return view->GetRowCount() == 3; }));
  view->FocusRecord(0);
  ASSERT_EQ(view->GetFocusedCode(), "D05.SI");
  // The command's state is checked apart from its effect, since MoveFocusedCounter() below is
  // called directly and does not show that the menu or button would be enabled.
  EXPECT_TRUE(view->CommandStateOf(qv2::portfolio_commands::kMoveDown).enabled);
  // "Move Up" on the first row changes nothing.
  view->MoveFocusedCounter(qv2::portfolio_commands::kMoveUp);
  view->MoveFocusedCounter(qv2::portfolio_commands::kMoveDown);
  auto banks = Watchlist("Banks");
  // The exact list shows that D05.SI went down by one place and that the earlier "Move Up" did not
  // wrap it round to the end. The focus must still be on D05.SI, although its row number has
  // changed from 0 to 1.
  ASSERT_TRUE(Until([&] {
    return banks->contents() == qv::channels::CodeList{"O39.SI", "D05.SI", "U11.SI"} &&
           view->GetFocusedCode() == "D05.SI";
  })) << view->GetFocusedCode();
}

TEST_F(PortfolioFolderViewTest, DeletingACounterWithTransactionsAsksAndNoKeepsTheRest) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  // Whether a delete asks depends on the transactions, so the test waits until O39.SI's lines have
  // arrived; without them it would look like a counter with nothing to lose.
  ASSERT_TRUE(Until([&] {
    const auto& lines = view->GetTradingLines();
    return view->GetRowCount() == 3 && lines.count("O39.SI") && !lines.at("O39.SI")->empty();
  }));
  OptionManagerImpl& options = OptionManagerImpl::instance();
  // The option belongs to a singleton. It is switched on so that the question is asked whatever
  // the setting was, and the old value is put back at the end.
  const bool confirm = options.IsEnableDelPortfolioConfirm();
  options.SetEnableDelPortfolioConfirm(true);
  kit::ScopedMessageBoxCapture no(wxID_NO);
  // U11.SI has no transactions and goes; O39.SI asks, is kept, and D05.SI after it too.
  EXPECT_FALSE(view->DeleteCounters({"U11.SI", "O39.SI", "D05.SI"}));
  ASSERT_EQ(no.Shown().size(), 1u);
  EXPECT_NE(no.Shown()[0].text.find("(O39.SI) and all its related trading data?"),
            std::string::npos);
  auto banks = Watchlist("Banks");
  ASSERT_TRUE(Until([&] {
    return banks->contents() == qv::channels::CodeList{"D05.SI", "O39.SI"};
  }));
  options.SetEnableDelPortfolioConfirm(confirm);
}

TEST_F(PortfolioFolderViewTest, ANoteWithBracketsAndBracesIsSavedAndReadBackAfterARestart) {
  // The list's own marks in the note: the server's text keeps each note encoded.
  const std::string note = "<stop 9.80> {add} below } and >\nsecond line";
  {
    CPortfolioFolderView* view = Open("Banks");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Until([&] { return view->GetRowCount() == 3; }));
    // Record 1 is the second code of the folder, O39.SI. The double click further down uses the
    // same row number.
    view->FocusRecord(1);
    ASSERT_EQ(view->GetFocusedCode(), "O39.SI");
    // "Edit Notes" (the stand-in's counters have no names, which the
    // button's rule asks for), then a double click on the "Notes" cell.
    EXPECT_EQ(AnswerNotes([&] { view->OnEditNotes(); }, note, wxID_OK), "");
    EXPECT_EQ(cell_value_as_text((*Row(*view, "O39.SI"))[pr::kNotes]), note);
    // The dialog now opens with the saved note, and Cancel must leave it alone: "dropped" may not
    // reach the cell.
    EXPECT_EQ(
        AnswerNotes([&] { view->on_cell_double_click(1, pr::kNotes); }, "dropped", wxID_CANCEL),
        note);
    EXPECT_EQ(cell_value_as_text((*Row(*view, "O39.SI"))[pr::kNotes]), note);
    auto text = folder_text(7, data_module::wire::Content);
    ASSERT_TRUE(text.has_value());
    // The stored folder text must not contain a plain word of the note. Were the note written as
    // typed, its brackets and braces would mix with those that mark the codes.
    EXPECT_EQ(text->find("stop"), std::string::npos) << *text;
    view->close();
    gui::Flush();
  }
  // Channels are rebuilt from the server after the view has closed, so a note seen in the new view
  // cannot have survived in memory.
  ReloadChannels();
  // The codes must read back unchanged; a bracket from the note taken for a list mark would add,
  // lose or split one.
  EXPECT_EQ(Watchlist("Banks")->contents(), (qv::channels::CodeList{"D05.SI", "O39.SI", "U11.SI"}));
  CPortfolioFolderView* again = Open("Banks");
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Until([&] { return again->GetRowCount() == 3 && Row(*again, "O39.SI"); }));
  EXPECT_EQ(cell_value_as_text((*Row(*again, "O39.SI"))[pr::kNotes]), note);
  // The neighbour stays empty, so the note is tied to its own counter.
  EXPECT_EQ(cell_value_as_text((*Row(*again, "D05.SI"))[pr::kNotes]), "");
}

// The grid as a user works it: a body point in the middle of grid row `row`.
widget::CellPoint PointOfRow(CPortfolioFolderView& view, int row) {
  kit::ReportControl& control = *view.GetReport().GetControl();
  // The y is relative to the scrolled body: with rows 20 high and top row 0, row 2 gives 2 x 20 +
  // 10 = 50. A row above the top row gives a negative y, so the row should be in view.
  return {20, (row - control.GetTopRow()) * control.GetRowHeight() + control.GetRowHeight() / 2};
}

TEST_F(PortfolioFolderViewTest, ClickingAPriceCellStartsTheOrderAndNeitherMarkerIsAPrice) {
  // Privileges belong to a singleton, so the old data rights are kept and written back as the last
  // step.
  const std::string saved_rights = UserPrivileges::instance().GetDataPrivileges();
  UserPrivileges::instance().SetPrivileges("", data_module::testing::data_bits({0, 16, 56}), "");
  struct Order {
    std::string code, side;
    double price, quantity;
    // The defaulted comparison is exact even for the doubles. That works because the expected
    // numbers are the same literals that are written into the cells and passed on without
    // arithmetic.
    bool operator==(const Order&) const = default;
  };
  std::vector<Order> orders;
  GetInstrumentViewHooks().new_order = [&](const std::string& code, const std::string& side,
                                           double price, double quantity) {
    orders.push_back({code, side, price, quantity});
  };
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  auto banks = Watchlist("Banks");
  banks->add_counter("FKLIH7.MD", "");
  banks->add_counter("FKLI-CC.MD", "");
  // The lambda below takes RowsOfCode().at(0), which throws for an unknown code, so both new
  // counters need their rows first.
  ASSERT_TRUE(Until([&] { return Row(*view, "FKLIH7.MD") && Row(*view, "FKLI-CC.MD"); }));
  // The quote's cells as the row shows them.
  const auto quote = [&](const std::string& code, double buy) {
    const int row = static_cast<int>(view->RowsOfCode(code).at(0));
    // Works on a copy of the row and writes it back whole, then returns the row number for the
    // click. No events are served between this write and the click, so an arriving record cannot
    // change the prices in between.
    widget::ReportDataModel::Row cells = view->GetModel().get_row(static_cast<std::size_t>(row));
    cells[pr::kLast] = 3.55;
    cells[pr::kBuy] = buy;
    cells[pr::kBuyVolume] = 20.0;
    cells[pr::kSell] = 3.6;
    cells[pr::kSellVolume] = 30.0;
    view->GetModel().update_row(static_cast<std::size_t>(row), cells, 0, pr::kCellCount);
    return row;
  };
  struct Case {
    const char* what;
    double buy;
    int column;
    std::vector<Order> want;
  };
  // Neither marker is passed on as a price: both give 0 with quantity 1. A click on a price column
  // uses quantity 1, while a volume column adds its own volume, so "Sell Vol" gives 3.6 and 30.
  // Last Done carries no side, and a column such as Volume starts nothing.
  const std::vector<Case> cases = {
      {"Buy at no price", widget::kNoPriceMarker, pr::kBuy, {{"FKLIH7.MD", "Buy", 0, 1}}},
      {"Buy at the market order",
       widget::kMarketOrderPrice,
       pr::kBuy,
       {{"FKLIH7.MD", "Buy", 0, 1}}},
      {"Buy Vol passes its quantity", 3.5, pr::kBuyVolume, {{"FKLIH7.MD", "Buy", 3.5, 20}}},
      {"Sell", 3.5, pr::kSell, {{"FKLIH7.MD", "Sell", 3.6, 1}}},
      {"Sell Vol", 3.5, pr::kSellVolume, {{"FKLIH7.MD", "Sell", 3.6, 30}}},
      {"Last Done, no side", 3.5, pr::kLast, {{"FKLIH7.MD", "", 3.55, 1}}},
      {"a cell that trades nothing", 3.5, pr::kVolume, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the comparison covers the single click below and a second order
    // from one click would fail.
    orders.clear();
    view->on_cell_click(quote("FKLIH7.MD", c.buy), c.column);
    EXPECT_EQ(orders, c.want);
  }
  // A continuous contract, a market the user may not trade, no row, no trading right: nothing.
  orders.clear();
  view->on_cell_click(quote("FKLI-CC.MD", 3.5), pr::kBuy);
  view->on_cell_click(static_cast<int>(view->RowsOfCode("D05.SI").at(0)), pr::kBuy);
  // The grid has five rows at this point, so 99 lies well past the end and must be ignored without
  // reading a row.
  view->on_cell_click(99, pr::kBuy);
  // Only the last of the three data bits is taken away; the click that follows is on a valid
  // contract with a valid price and still must not start an order.
  UserPrivileges::instance().SetPrivileges("", data_module::testing::data_bits({0, 16}), "");
  view->on_cell_click(quote("FKLIH7.MD", 3.5), pr::kBuy);
  EXPECT_TRUE(orders.empty());
  UserPrivileges::instance().SetPrivileges("", saved_rights, "");
}

TEST_F(PortfolioFolderViewTest, AnAltDragDrawsTheRedLineAndMovesTheCounterOnlyInListOrder) {
  constexpr unsigned kAltDrag = kit::ReportControl::kAltFlag | kit::ReportControl::kLeftButtonFlag;
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  // The rows with their quotes, as the picture shows them.
  ASSERT_TRUE(Until([&] {
    return view->GetRowCount() == 3 && Cell(*view, "D05.SI", pr::kLast) > 0 &&
           Cell(*view, "O39.SI", pr::kLast) > 0 && Cell(*view, "U11.SI", pr::kLast) > 0;
  }));
  gui::Flush();
  kit::ReportControl& control = *view->GetReport().GetControl();
  // A plain press arms the code's drag; with Alt none arms.
  view->on_left_button_down(kit::ReportControl::kLeftButtonFlag, PointOfRow(*view, 1));
  EXPECT_EQ(view->GetDrag().ArmedCode(), "O39.SI");
  view->on_left_button_up(0, PointOfRow(*view, 1));
  // With Alt held the press records the source row instead of arming a code, so the two kinds of
  // drag never run at once.
  view->on_left_button_down(kAltDrag, PointOfRow(*view, 0));
  EXPECT_EQ(view->GetDrag().ArmedCode(), "");
  EXPECT_EQ(view->GetDragSourceRow(), 0);
  view->on_mouse_move(kAltDrag, PointOfRow(*view, 2));
  // Copied by value, because the view clears its marker on release while the position is needed
  // again for the second drawing.
  const wxRect marker = view->GetDropMarker();
  ASSERT_FALSE(marker.IsEmpty());
  // The line lies at the top edge of the row under the mouse: for row 2 that is two row heights
  // down.
  EXPECT_EQ(marker.y, 2 * control.GetRowHeight());
  {
    kit::OffscreenImage body(control.GetBody()->GetClientSize(), *wxWHITE);
    control.DrawBody(body);
    // Red on the line and not red three pixels below shows a thin line rather than a filled area.
    EXPECT_EQ(body.Pixel(marker.x + 30, marker.y), wxColour(255, 0, 0));
    EXPECT_NE(body.Pixel(marker.x + 30, marker.y + 3), wxColour(255, 0, 0));
  }
  view->on_left_button_up(kAltDrag, PointOfRow(*view, 2));
  EXPECT_TRUE(view->GetDropMarker().IsEmpty());
  EXPECT_EQ(view->GetDragSourceRow(), -1);
  auto banks = Watchlist("Banks");
  // The counter takes the place of the row it is dropped on. Without D05.SI the list is O39.SI,
  // U11.SI, and inserting at index 2 puts it at the end. The focus goes along with it.
  ASSERT_TRUE(Until([&] {
    return banks->contents() == qv::channels::CodeList{"O39.SI", "U11.SI", "D05.SI"} &&
           view->GetFocusedCode() == "D05.SI";
  })) << view->GetFocusedCode();
  {
    kit::OffscreenImage body(control.GetBody()->GetClientSize(), *wxWHITE);
    control.DrawBody(body);
    // Draws again and looks at the same pixel as before, so a marker that was cleared in the state
    // but still painted would be noticed.
    EXPECT_NE(body.Pixel(marker.x + 30, marker.y), wxColour(255, 0, 0));
  }
  // Sorted by name the drop moves nothing.
  control.SortByColumn(pr::kName, false);
  view->GetReport().Populate();
  // Confirms that the sort took effect; in list order the drop below would be a legal move and the
  // test would check the wrong thing.
  ASSERT_EQ(view->GetReport().GetFirstOrderedColumnIndex(), pr::kName);
  view->on_left_button_down(kAltDrag, PointOfRow(*view, 0));
  EXPECT_EQ(view->GetDragSourceRow(), -1);
  view->on_mouse_move(kAltDrag, PointOfRow(*view, 2));
  // The line is still drawn while the grid is sorted, but the source row stays at -1, so the
  // release has nothing to move.
  EXPECT_FALSE(view->GetDropMarker().IsEmpty());
  view->on_left_button_up(kAltDrag, PointOfRow(*view, 2));
  gui::Flush();
  EXPECT_EQ(banks->contents(), (qv::channels::CodeList{"O39.SI", "U11.SI", "D05.SI"}));
}

TEST_F(PortfolioFolderViewTest, MarkedCountersKeepTheirHighlightWhenTheGridIsSorted) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] { return view->GetRowCount() == 3; }));
  view->ExecuteCommand(qv2::portfolio_commands::kMarkSelected, {"U11.SI"});
  kit::ReportControl& control = *view->GetReport().GetControl();
  control.SetLeftColumn(0);  // "Last Done" in view: the grid opens on the position columns
  const ThemeColor theme = get_theme_color(18);
  // The theme colour keeps red in its lowest byte, then green, then blue: 0x00336699 becomes red
  // 0x99, green 0x66, blue 0x33. Taking the bytes in the opposite order would swap red and blue
  // and no pixel would match.
  const wxColour highlight(theme & 0xFF, (theme >> 8) & 0xFF, (theme >> 16) & 0xFF);
  for (bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    control.SortByColumn(pr::kCode, false);
    if (!ascending) control.SortByColumn(pr::kCode, false);
    view->GetReport().Populate();
    kit::OffscreenImage body(control.GetBody()->GetClientSize(), *wxWHITE);
    control.DrawBody(body);
    for (int row = 0; row < 3; ++row) {
      // Grid rows and model records differ once the grid is sorted. Each row is mapped to its
      // record, and the expected highlight comes from the code found there, so the check does not
      // depend on the order the sort produced.
      const int record = view->GetReport().GetWindowBackend().RecordOfRow(row);
      const bool marked = cell_value_as_text(view->GetModel().get_row(
                              static_cast<std::size_t>(record))[pr::kCode]) == "U11.SI";
      const int y = row * control.GetRowHeight() + control.GetRowHeight() / 2;
      // Compared as two booleans, so a missing highlight on U11.SI fails just as a highlight on
      // one of the other rows does.
      EXPECT_EQ(body.Pixel(control.GetCellRect(row, pr::kLast).GetRight() - 2, y) == highlight,
                marked)
          << row;
    }
  }
}

TEST_F(PortfolioFolderViewTest, ThePortfolioPagesShareOneWindowAndTheNewsAlertIsOnThePortfolio) {
  namespace pc = qv2::portfolio_commands;
  qv::testing::FakeWindows windows;
  // The program keeps a pointer to this local object, so it is reset to null before the test ends.
  set_program_browser_windows(&windows);
  struct Alerts : AlertUserInterface {
    void ShowWarning(const std::string&) override {}
    void ShowTriggerPopup(const data_module::Alert&) override {}
    bool ShowAlertEditDialog(std::vector<data_module::Alert>& alerts, bool, int) override {
      shown.insert(shown.end(), alerts.begin(), alerts.end());
      // Records the alerts offered for editing and returns false, so the test sees what the dialog
      // would have been filled with and no dialog blocks it.
      return false;
    }
    std::vector<data_module::Alert> shown;
  };
  auto alerts = std::make_shared<Alerts>();
  auto previous = CAlertManager::GetInstance()->SetUserInterface(alerts);
  CPortfolioFolderView* banks = Open("Banks");
  ASSERT_NE(banks, nullptr);
  ASSERT_TRUE(Until([&] { return banks->GetRowCount() == 3; }));
  // As the "Miscellaneous" toolbar's buttons run them.
  EXPECT_TRUE(banks->OnCommand(pc::kRelatedNews));
  EXPECT_TRUE(banks->OnCommand(pc::kAllocation));
  // Two pages were made but one window is open: the second page took the place of the first
  // because both belong to folder 7.
  ASSERT_EQ(windows.made.size(), 2u);
  EXPECT_EQ(windows.made[0].title, "Banks - Related News");
  EXPECT_NE(windows.made[0].url.find("type=portfolio&id=7&platform=orbisk"), std::string::npos)
      << windows.made[0].url;
  EXPECT_EQ(windows.made[1].title, "Banks - Allocation Chart");
  EXPECT_NE(windows.made[1].url.find("type=portfolio_allocation_chart&id=7"), std::string::npos);
  EXPECT_EQ(windows.open_count(), 1);
  EXPECT_TRUE(*windows.made[1].open);
  // Another portfolio has a window of its own.
  CPortfolioFolderView* watched = Open("Watched");
  ASSERT_NE(watched, nullptr);
  EXPECT_TRUE(watched->OnCommand(pc::kConsensusEstimates));
  ASSERT_EQ(windows.made.size(), 3u);
  EXPECT_EQ(windows.made[2].title, "Watched - Consensus Estimates");
  EXPECT_NE(windows.made[2].url.find("type=portfolio_consensus_estimates&id=8"), std::string::npos);
  // Folder 8 has its own window, and opening it leaves the one of folder 7 open, so the count
  // rises from 1 to 2.
  EXPECT_EQ(windows.open_count(), 2);

  EXPECT_TRUE(banks->OnCommand(pc::kNewsAlert));
  ASSERT_EQ(alerts->shown.size(), 1u);
  // The code is empty and folder 7 is set instead: the alert covers the portfolio as a whole and
  // not one counter.
  EXPECT_EQ(alerts->shown[0].code, "");
  EXPECT_EQ(alerts->shown[0].folder_id, 7);
  EXPECT_EQ(alerts->shown[0].description, "");
  CAlertManager::GetInstance()->SetUserInterface(previous);
  set_program_browser_windows(nullptr);
}

template <class List>
std::string Joined(const List& codes) {
  // Serves the failure messages only; each code is followed by a blank, the last one included.
  std::string text;
  for (const auto& code : codes) text += code + " ";
  return text;
}

// The stand-in's transactions of a folder, by code.
std::vector<std::string> TradedCodes(peers::DataServer& server, long long folder_id) {
  std::vector<std::string> codes;
  for (const auto& row : server.records(peers::kTransactionDomain)) {
    const qv::FieldValue* folders = peers::find_field(row, 19);
    const qv::FieldValue* code = peers::find_field(row, 30);
    // Matches a folder field of exactly "<8>" for folder 8, so records lacking either field are
    // skipped. A code appears once for each of its transactions, not once in all.
    if (folders && code &&
        qv::field_value_to_string(*folders) == "<" + std::to_string(folder_id) + ">")
      codes.push_back(qv::field_value_to_string(*code));
  }
  // Sorted because the server's record order is no part of what is checked; the expected lists
  // must be written in sorted order too.
  std::sort(codes.begin(), codes.end());
  return codes;
}

TEST_F(PortfolioFolderViewTest, CopyingOrMovingTradingDataToAListThatHoldsTheCounterAsksToMerge) {
  // U11.SI has no transaction after setup, and copying it would leave nothing to merge. This buy
  // gives it trading data in folder 7.
  Trade(5, 7, "U11.SI", 0, 100, 19.0);
  const int insert_last = OptionManagerImpl::instance().IsInsertAsLastEntry();
  // Makes a moved counter go to the end of the target list, which gives the expected {"U11.SI",
  // "D05.SI"}. The setting is a singleton's, so the old value is restored below.
  OptionManagerImpl::instance().SetInsertAsLastEntry(1);
  std::vector<std::string> questions;
  bool answer = false;
  // Takes the place of the question box, noting each text and giving the answer of the current
  // case. It captures locals by reference, so the previous box has to be put back before they go
  // out of scope.
  auto previous = qv::channels::set_question_box([&](const std::string& text, const std::string&) {
    questions.push_back(text);
    return answer;
  });
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] {
    const auto& lines = view->GetTradingLines();
    return view->GetRowCount() == 3 && lines.count("U11.SI") && !lines.at("U11.SI")->empty() &&
           lines.count("D05.SI") && !lines.at("D05.SI")->empty();
  }));
  auto banks = Watchlist("Banks");
  auto watched = Watchlist("Watched");
  const int to_watched = 1;  // its place among the user's watchlists
  struct Case {
    const char* what;
    std::string code;
    bool move, answer;
    bool done;
    std::size_t questions;
    qv::channels::CodeList banks, watched;
    std::vector<std::string> traded_in_watched;
  };
  // The cases build on one another. The refused copy leaves folder 8 without transactions, the
  // accepted one brings U11.SI's, and the move then adds D05.SI's to it. The last case also
  // succeeds with the answer set to no, because a target without the counter raises no question.
  const std::vector<Case> cases = {
      {"copy, merge refused",
       "U11.SI",
       false,
       false,
       false,
       1,
       {"D05.SI", "O39.SI", "U11.SI"},
       {"U11.SI"},
       {}},
      {"copy, merged",
       "U11.SI",
       false,
       true,
       true,
       1,
       {"D05.SI", "O39.SI", "U11.SI"},
       {"U11.SI"},
       {"U11.SI"}},
      {"move to a list without it: no question",
       "D05.SI",
       true,
       false,
       true,
       0,
       {"O39.SI", "U11.SI"},
       {"U11.SI", "D05.SI"},
       {"D05.SI", "U11.SI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions.clear();
    answer = c.answer;
    EXPECT_EQ(view->CopyCounterTo(c.code, to_watched, c.move), c.done);
    ASSERT_EQ(questions.size(), c.questions);
    if (!questions.empty()) {
      EXPECT_NE(questions[0].find("(" + c.code + "). Continue to merge trading data?"),
                std::string::npos)
          << questions[0];
    }
    EXPECT_TRUE(Until([&] {
      // A round trip precedes each comparison. The refused case needs it: its expected state
      // equals the one before the call, so an immediate look would pass before a wrongly sent
      // change could arrive.
      round_trip();
      return banks->contents() == c.banks && watched->contents() == c.watched &&
             TradedCodes(*server_, 8) == c.traded_in_watched;
    })) << Joined(banks->contents())
        << " / " << Joined(watched->contents()) << " / " << Joined(TradedCodes(*server_, 8));
  }
  qv::channels::set_question_box(std::move(previous));
  OptionManagerImpl::instance().SetInsertAsLastEntry(insert_last);
}

TEST_F(PortfolioFolderViewTest, TheChosenCounterJoinsThePortfolio) {
  CPortfolioFolderView* view = Open("Watched");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] { return view->GetRowCount() == 1; }));
  // What the stock search dialog hands over: the first code counts, none adds nothing.
  view->AddChosenCounter({});
  view->AddChosenCounter({"O39.SI", "D05.SI"});
  ASSERT_TRUE(Until([&] { return view->GetRowCount() == 2 && Row(*view, "O39.SI"); }));
  // The server's text is checked as well as the grid: the first chosen code has been stored and
  // the second one never got there.
  auto text = folder_text(8, data_module::wire::Content);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("<O39.SI>"), std::string::npos) << *text;
  EXPECT_EQ(text->find("<D05.SI>"), std::string::npos) << *text;
}

TEST_F(PortfolioFolderViewTest, TheTotalsAreTakenOncePerPaintTickNotPerRowUpdate) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] { return Cell(*view, "O39.SI", pr::kSharesHeld) == 300; }));
  // Any repaint left over from opening must be finished before the counters are read, or its tick
  // would be counted with the updates made by the test.
  ASSERT_TRUE(Until([&] { return !view->GetReport().GetControl()->IsRepaintPending(); }));
  const std::uint64_t strips = view->GetStripRefreshes();
  const std::uint64_t summaries = view->GetReport().GetSummaryComputations();
  // Fifty updates of the rows between two ticks.
  auto* observer = dynamic_cast<PortfolioRowObserver*>(view->GetObservers().at("D05.SI").get());
  ASSERT_NE(observer, nullptr);
  // No events are served in the loop, so no tick can run by itself. Both counters staying put
  // shows that a row update only marks the totals as outdated, however many updates there are.
  for (int i = 0; i < 50; ++i) observer->RecomputePositionCells();
  EXPECT_EQ(view->GetStripRefreshes(), strips);
  EXPECT_EQ(view->GetReport().GetSummaryComputations(), summaries);
  // The tick is called by hand: it takes the totals once for all fifty updates, and a second tick
  // without new updates takes nothing.
  view->GetReport().OnPaintTick();
  EXPECT_EQ(view->GetStripRefreshes(), strips + 1);
  view->GetReport().OnPaintTick();  // nothing new: nothing taken again
  EXPECT_EQ(view->GetStripRefreshes(), strips + 1);
}

TEST_F(PortfolioFolderViewTest, TheColumnLayoutIsKeptAcrossARestart) {
  std::shared_ptr<kit::PropNode> node;
  {
    CPortfolioFolderView* view = Open("Banks");
    ASSERT_NE(view, nullptr);
    kit::ReportControl* control = view->GetReport().GetControl();
    // One column is shown, one is resized and one is hidden, so visibility in both directions and
    // the width are each covered by the stored layout.
    control->SetColumnVisible(pr::kChart, true);
    control->SetColumnWidth(pr::kName, 140);
    control->SetColumnVisible(pr::kRemark, false);
    node = StoreAndClose(*view);
  }
  CPortfolioFolderView* again = Open("Banks");
  ASSERT_NE(again, nullptr);
  // A reopened view starts with its defaults; the stored layout is applied only by this call.
  Restore(*again, node);
  kit::ReportControl* control = again->GetReport().GetControl();
  EXPECT_TRUE(control->FindColumn(pr::kChart)->visible);
  EXPECT_FALSE(control->FindColumn(pr::kRemark)->visible);
  EXPECT_EQ(control->FindColumn(pr::kName)->width, 140);
}

// "Portfolio View" as the user reaches it: the view combo of the "Portfolio
// Summary" toolbar.
class PortfolioViewModeTest : public PortfolioFolderViewTest {
 protected:
  // Returns the view only when the prices and holdings of both traded counters are in, so the pie
  // and the group captions are computed from full rows. Null stands for a view that did not open
  // or data that did not come.
  CPortfolioFolderView* OpenBanks() {
    CPortfolioFolderView* view = Open("Banks");
    if (!view) return nullptr;
    if (!Until([&] {
          return Cell(*view, "D05.SI", pr::kLast) == 11.0 &&
                 Cell(*view, "O39.SI", pr::kLast) == 6.0 &&
                 Cell(*view, "O39.SI", pr::kSharesHeld) == 300 &&
                 Cell(*view, "D05.SI", pr::kSharesHeld) == 1000;
        }))
      return nullptr;
    return view;
  }
  static void Choose(CPortfolioFolderView& view, int index) {
    wxChoice* combo = view.GetViewCombo();
    ASSERT_NE(combo, nullptr);
    // SetSelection() changes the control without sending an event, so the wxEVT_CHOICE that a
    // user's pick would cause is built and processed by hand. Index 0 is the quote view and 1 the
    // portfolio view.
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    combo->ProcessWindowEvent(event);
  }
  static void Focus(CPortfolioFolderView& view, const std::string& code) {
    kit::ReportControl* control = view.GetReport().GetControl();
    for (int row = 0; row < control->GetRowCount(); ++row) {
      const kit::ReportRecord* record = control->GetRowRecord(row);
      const int index = widget::ReportWindowBackend::TopLevelIndex(record);
      // Not every grid row stands for a data record: a negative index is skipped, and the range is
      // checked before the model is read. When no row has the code, the focus stays where it was.
      if (index >= 0 && static_cast<std::size_t>(index) < view.GetRowCount() &&
          cell_value_as_text(view.GetModel().get_row(static_cast<std::size_t>(index))[pr::kCode]) ==
              code)
        return control->SetFocusedRow(row);
    }
  }
  static std::vector<std::int64_t> Ids(const CQvTransactionListCtrl& list) {
    std::vector<std::int64_t> ids;
    // Keeps the order of the model's rows, so a test that does not care about order sorts the
    // result.
    for (const auto& row : list.GetModel().rows()) ids.push_back(cell_value_as_int64(row[th::kId]));
    return ids;
  }
};

TEST_F(PortfolioViewModeTest, PortfolioViewDocksTheHistoryAndThePieUnderTheGrid) {
  CPortfolioFolderView* view = OpenBanks();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetViewMode(), CPortfolioFolderView::kQuoteView);
  EXPECT_EQ(view->GetHistoryPanel(), nullptr);
  ASSERT_NE(view->GetViewCombo(), nullptr);
  EXPECT_EQ(view->GetViewCombo()->GetSelection(), 0);
  // The focus is set before the mode changes, so the history must pick up the focused counter when
  // it is created and not only on a later focus change.
  Focus(*view, "O39.SI");

  Choose(*view, 1);
  ASSERT_EQ(view->GetViewMode(), CPortfolioFolderView::kPortfolioView);
  EXPECT_TRUE(view->GetReport().IsSummaryRowShown());
  ASSERT_NE(view->GetHistoryPanel(), nullptr);
  EXPECT_EQ(view->GetHistoryPanel()->get_pane_id(), CPortfolioFolderView::kHistoryPane);
  EXPECT_EQ(view->GetHistoryPanel()->get_caption(), "Transaction History");
  EXPECT_EQ(view->GetAllocationPanel()->get_caption(), "Capital Distribution");
  // Both docked below the grid, the pie right of the history.
  wxAuiManager& aui = view->pane_manager().GetAuiManager();
  const wxAuiPaneInfo& history =
      aui.GetPane(kit::AuiDockingPaneManager::PaneName(CPortfolioFolderView::kHistoryPane));
  const wxAuiPaneInfo& pie =
      aui.GetPane(kit::AuiDockingPaneManager::PaneName(CPortfolioFolderView::kAllocationPane));
  ASSERT_TRUE(history.IsOk() && pie.IsOk());
  EXPECT_EQ(history.dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_EQ(pie.dock_direction, wxAUI_DOCK_BOTTOM);

  // The pie of the open positions by value: 11,000 and 1,800.
  CAllocationChartWnd* chart = view->GetAllocationChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->slices().size(), 2u);
  // The share of D05.SI is 11,000 of 12,800, which is 309.375 of 360 degrees. U11.SI has no shares
  // and gets no slice, hence two slices for three rows.
  EXPECT_NEAR(chart->slices()[0].sweep, 11000.0 / 12800 * 360, 1e-9);
  EXPECT_EQ(chart->slices()[1].fill, allocation::kPalette[1]);

  // The focused counter's history, newest first under its group.
  CPortfolioFolderView::InstrumentTransactionList* list = view->GetHistoryList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCode(), "O39.SI");
  ASSERT_TRUE(Until([&] { return list->GetModel().row_count() == 2; }));
  std::vector<std::int64_t> ids = Ids(*list);
  // Sorted so that only the set of ids is checked: transactions 2 and 3 are the buy and the sale
  // of O39.SI in folder 7.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3}));
  EXPECT_TRUE(list->HasSummaryRows());
  // The rows under the folder's "Default" group, with its caption at the price.
  ASSERT_TRUE(Until([&] {
    // rfind() with start 0 matches at the beginning of the text only, so this is a prefix test;
    // what follows the prefix depends on the price.
    return cell_value_as_text(list->GetModel().get_row(0)[th::kGroup]).rfind("Default    ", 0) ==
               0 &&
           list->GetControl()->GetGroupOrder() == std::vector<int>{th::kGroup};
  }));
  gui::SaveScreenshot(*top, "portfolio_view_mode_live");

  // Moving the focus moves the history.
  Focus(*view, "D05.SI");
  EXPECT_EQ(list->GetCode(), "D05.SI");
  ASSERT_TRUE(Until([&] { return Ids(*list) == std::vector<std::int64_t>{1}; }));

  // Validating reaches the server and comes back.
  ASSERT_TRUE(cell_value_as_bool(list->GetModel().get_row(0)[th::kValidated]));
  // Ticking the box sends the change to the server, and the list shows it once the record comes
  // back. The wait tests the row count before reading row 0, since the list may be empty while it
  // is being refilled.
  list->OnReportCheck(0, th::kValidated);
  ASSERT_TRUE(Until([&] {
    return list->GetModel().row_count() == 1 &&
           !cell_value_as_bool(list->GetModel().get_row(0)[th::kValidated]);
  }));
  list->OnContextMenuCommand(th::kValidate, {0});
  ASSERT_TRUE(Until([&] {
    return list->GetModel().row_count() == 1 &&
           cell_value_as_bool(list->GetModel().get_row(0)[th::kValidated]);
  }));
  // "&Remove &All" answered No changes nothing; "&Remove" removes on the server.
  {
    kit::ScopedMessageBoxCapture answer(wxNO);
    list->OnContextMenuCommand(th::kRemoveAll, {0});
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(answer.Shown()[0].caption, "Warning");
  }
  EXPECT_EQ(list->GetTransactions()->size(), 1u);
  list->OnContextMenuCommand(th::kRemove, {0});
  ASSERT_TRUE(Until([&] { return list->GetModel().row_count() == 0; }));
  // Removing D05.SI's only transaction has to reach the grid as well, where its holding falls from
  // 1,000 to 0.
  ASSERT_TRUE(Until([&] { return Cell(*view, "D05.SI", pr::kSharesHeld) == 0; }));

  // Quote View takes both panels away again.
  Choose(*view, 0);
  EXPECT_EQ(view->GetHistoryPanel(), nullptr);
  EXPECT_EQ(view->GetAllocationPanel(), nullptr);
  EXPECT_FALSE(view->GetReport().IsSummaryRowShown());
  // The pane is looked up again rather than read through the earlier `history` reference, which
  // may no longer refer to a pane after the removal. wxAUI answers an unknown name with a pane
  // whose IsOk() is false.
  EXPECT_FALSE(
      aui.GetPane(kit::AuiDockingPaneManager::PaneName(CPortfolioFolderView::kHistoryPane)).IsOk());
}

TEST_F(PortfolioViewModeTest, ModesChangeOnlyWhatTheyMust) {
  CPortfolioFolderView* view = OpenBanks();
  ASSERT_NE(view, nullptr);
  view->SetViewMode(0);  // the mode it is in: nothing
  EXPECT_EQ(view->GetHistoryPanel(), nullptr);
  view->SetViewMode(1);
  // Kept for comparison: the same pointer after a second SetViewMode(1) means that the panels, and
  // any state in them, were left alone.
  const PaneletPtr history = view->GetHistoryPanel();
  view->SetViewMode(1);
  EXPECT_EQ(view->GetHistoryPanel(), history) << "the same mode made the panels again";
  // No focused row: an empty history.
  view->GetReport().GetControl()->SetFocusedRow(-1);
  view->ShowFocusedTransactions();
  EXPECT_EQ(view->GetHistoryList()->GetCode(), "");
  EXPECT_EQ(view->GetHistoryList()->GetModel().row_count(), 0u);
  // Another mode: no panels, the summary rows as they were, the mode kept.
  view->SetViewMode(5);
  EXPECT_EQ(view->GetViewMode(), 5);
  EXPECT_EQ(view->GetHistoryPanel(), nullptr);
  EXPECT_TRUE(view->GetReport().IsSummaryRowShown());
  // The combo has no entry for mode 5 and keeps its last selection, so after this call the mode
  // and the combo differ on purpose.
  EXPECT_EQ(view->GetViewCombo()->GetSelection(), 1);
  {
    kit::ScopedMessageBoxCapture answer(wxOK);
    // Through the combo an unknown index is reported and the mode stays at 5, whereas
    // SetViewMode() above accepted the number as it was.
    view->OnViewComboExecute(2);
    ASSERT_EQ(answer.Shown().size(), 1u);
    EXPECT_EQ(answer.Shown()[0].text, "Unknown View");
  }
  EXPECT_EQ(view->GetViewMode(), 5);
}

TEST_F(PortfolioViewModeTest, ThePieAndTheCaptionsFollowOncePerPaintTick) {
  CPortfolioFolderView* view = OpenBanks();
  ASSERT_NE(view, nullptr);
  Focus(*view, "D05.SI");
  view->SetViewMode(1);
  CPortfolioFolderView::InstrumentTransactionList* list = view->GetHistoryList();
  ASSERT_NE(list, nullptr);
  // The starting caption is 1,000 x 11 = 11000.00. It has to be there first, so that the later
  // figure is known to come from the quotes sent below.
  ASSERT_TRUE(Until([&] {
    return list->GetModel().row_count() == 1 &&
           cell_value_as_text(list->GetModel().get_row(0)[th::kGroup])
                   .find("Unrealized Proceeds=11000.00") != std::string::npos;
  })) << cell_value_as_text(list->GetModel().get_row(0)[th::kGroup]);
  ASSERT_TRUE(Until([&] { return !view->GetReport().GetControl()->IsRepaintPending(); }));
  // The grid and the history list each have their own repaint, and both must be idle before the
  // two counters are read.
  ASSERT_TRUE(Until([&] { return !list->GetControl()->IsRepaintPending(); }));
  const std::uint64_t pies = view->GetAllocationRefreshes();
  const std::uint64_t populates = list->GetCaptionPopulates();
  auto* observer = dynamic_cast<PortfolioRowObserver*>(view->GetObservers().at("D05.SI").get());
  ASSERT_NE(observer, nullptr);
  for (int i = 0; i < 50; ++i) {
    observer->RecomputePositionCells();
    std::deque<Instrument> quote(1);
    quote[0].code = "D05.SI";
    // The price rises by 0.01 each time, from 11.01 to 11.50 on the fiftieth pass, so the caption
    // should end at 1,000 x 11.50 = 11500.00.
    quote[0].last_price = 11.0 + 0.01 * (i + 1);
    list->on_records(quote.begin(), quote.end(), data_module::kRecordUpdated);
  }
  // A zero price changes nothing.
  std::deque<Instrument> zero(1);
  zero[0].code = "D05.SI";
  list->on_records(zero.begin(), zero.end(), data_module::kRecordUpdated);
  EXPECT_EQ(view->GetAllocationRefreshes(), pies);
  EXPECT_EQ(list->GetCaptionPopulates(), populates);
  view->GetReport().OnPaintTick();
  // Incoming changes are applied before the tick, and the tick then refreshes the captions once.
  // The view's own tick above refreshed the pie, as the two are counted separately.
  list->OnApplyDataChanges();
  list->OnPaintTick();
  EXPECT_EQ(view->GetAllocationRefreshes(), pies + 1);
  EXPECT_EQ(list->GetCaptionPopulates(), populates + 1);
  // Still the figure of the last real quote: had the zero price been taken over, the proceeds
  // would have dropped to nothing.
  EXPECT_NE(cell_value_as_text(list->GetModel().get_row(0)[th::kGroup])
                .find("Unrealized Proceeds=11500.00"),
            std::string::npos);
  list->OnPaintTick();
  EXPECT_EQ(list->GetCaptionPopulates(), populates + 1);
}

TEST_F(PortfolioViewModeTest, TheModeComesBackBeforeTheHistorysOwnSettings) {
  std::shared_ptr<kit::PropNode> node;
  {
    CPortfolioFolderView* view = OpenBanks();
    ASSERT_NE(view, nullptr);
    Choose(*view, 1);
    ASSERT_NE(view->GetHistoryList(), nullptr);
    // Hides a column in a list that exists only in portfolio mode, so this setting can be restored
    // only if that list is there at loading time.
    view->GetHistoryList()->GetControl()->SetColumnVisible(th::kNotes, false);
    node = StoreAndClose(*view);
  }
  CPortfolioFolderView* again = Open("Banks");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetViewMode(), 0);
  // The new view is still in quote mode and has no history list. Loading must therefore switch the
  // mode first, which creates the list, and only then hand the list its settings; in the other
  // order the hidden column would be lost.
  Restore(*again, node);
  EXPECT_EQ(again->GetViewMode(), 1);
  EXPECT_EQ(again->GetViewCombo()->GetSelection(), 1);
  ASSERT_NE(again->GetHistoryList(), nullptr);
  EXPECT_FALSE(again->GetHistoryList()->GetControl()->FindColumn(th::kNotes)->visible);
}

}  // namespace
}  // namespace qv2::testing
