// The alert history list on screen against the data-server stand-in: the
// user's entries newest first with their headlines, a news entry opening
// its story, the clear command of one alert's list, the pop-up's narrow
// columns, and the pane's columns coming back with the layout.
#include "qv_orbisk/alerts/ui/alert_history_list_ctrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/listviews/alert_list_view.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/news_list.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
namespace H = alert_history;
using testing::LiveStandIn;

// In seconds, 28800, the unit of the parsed wire time it is added to.
constexpr std::int64_t kHours8 = 8 * 3600;

// The level itself satisfies the condition, since the comparison is >=. Alerts and history entries
// are given different levels, so a test can tell which of the two conditions a row shows.
qv::Term price_above(double level) {
  return qv::make_field_expr(41) >= qv::make_double_expr(level);
}

// The stories the list opened, by their address.
class RecordedNews : public widget::NewsContentWindow {};

class AlertHistoryListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    live_ = std::make_unique<LiveStandIn>();
    ASSERT_TRUE(live_->connected);
    AddAlert(5, "D05.SI", qv::expr_to_xml(price_above(1.5)));
    // Alert 6 names no instrument and asks only for a news source, so its rows have no short name
    // to show.
    AddAlert(6, "", qv::expr_to_xml(qv::make_field_expr(106) == qv::make_code_expr("sgxnet")));
    // Status 2 is a read entry, 1 an unread one. Of these four, the list of all entries shows
    // three, as alert 99 is unknown to the manager, and the list of alert 5 shows one.
    AddEntry(5, "20261219010000", "D05.SI triggered", 2);  // read
    AddEntry(5, "20261219020000", "D05.SI triggered", 1);
    // The escaped ampersand has a semicolon of its own: cutting the text at each semicolon would
    // end the headline at "Results &amp" and lose "outlook".
    AddEntry(6, "20261219030000", "id=N7;source=sgxnet;headline=Results &amp; outlook", 1);
    AddEntry(99, "20261219040000", "of an alert that is gone", 1);
    manager_ = std::make_unique<CAlertManager>(CDataMediator::instance());
    ASSERT_TRUE(manager_->Start());
    // Entries are shown only for alerts the manager holds, so no test opens a list before both
    // have arrived.
    ASSERT_TRUE(Until([&] { return manager_->GetAlertCount() == 2; }));
    frame_ = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(700, 300));
    // Puts the link's type and id into the address, so that comparing one string checks both.
    previous_builder_ =
        widget::NewsOpener::instance().SetLinkBuilder([](const widget::NewsLink& link) {
          return "https://portal.test/redirect?type=" + std::to_string(link.type) +
                 "&id=" + link.id;
        });
    // Keeps the address and returns a window without content. The lambda holds this fixture's
    // pointer, so it must not stay installed after the test.
    previous_maker_ = widget::NewsOpener::instance().SetWindowMaker(
        [this](const std::string& url) -> std::unique_ptr<widget::NewsContentWindow> {
          opened_.push_back(url);
          return std::make_unique<RecordedNews>();
        });
  }
  void TearDown() override {
    widget::NewsOpener::instance().Close();
    widget::NewsOpener::instance().SetLinkBuilder(previous_builder_);
    widget::NewsOpener::instance().SetWindowMaker(previous_maker_);
    if (frame_) frame_->Destroy();
    gui::Flush();
    manager_.reset();
    live_.reset();
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  void AddAlert(long long id, const std::string& code, const std::string& condition) {
    live_->server->upsert_record(peers::kAlertDomain, {{20, id},
                                                       {209, LiveStandIn::kUser},
                                                       {30, code},
                                                       {241, condition},
                                                       {246, 8LL},
                                                       {244, 0LL},
                                                       {245, 1LL},
                                                       {247, 0LL}});
  }
  // The condition stored with an entry uses the alert's id as its level: an entry of alert 5 says
  // >= 5 while alert 5 itself says >= 1.5. Entries of one alert with different times are separate
  // records, so adding a second one does not replace the first.
  void AddEntry(long long id, const std::string& time, const std::string& text, long long status) {
    live_->server->upsert_record(peers::kAlertHistoryDomain,
                                 {{20, id},
                                  {209, LiveStandIn::kUser},
                                  {18, time},
                                  {11, text},
                                  {241, qv::expr_to_xml(price_above(static_cast<double>(id)))},
                                  {244, status}});
  }
  // One alert id per stored history row, repeats included: after SetUp it holds 5 twice, then 6
  // and 99. Each row must have field 20 as a long long, as the result of the lookup is used
  // unchecked.
  std::vector<long long> StoredEntries() const {
    std::vector<long long> ids;
    for (const auto& row : live_->server->records(peers::kAlertHistoryDomain))
      ids.push_back(std::get<long long>(*peers::find_field(row, 20)));
    return ids;
  }
  bool Until(const std::function<bool()>& done) {
    return gui::RunUntil([&] {
      CDataMediator::instance().on_timer();
      return done();
    });
  }
  // The manager is set before the key is attached, because attaching brings in the entries that
  // are matched against its alerts. The caller owns the list, which ends with the test body,
  // before TearDown destroys the frame.
  std::unique_ptr<CQvAlertHistoryListCtrl> Open(int mode, const std::string& key) {
    auto list = std::make_unique<CQvAlertHistoryListCtrl>(mode);
    list->SetAlertManager(manager_.get());
    EXPECT_TRUE(list->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(680, 280)));
    list->attach_code(key);
    return list;
  }
  static std::string Text(const CQvAlertHistoryListCtrl& list, std::size_t row, int cell) {
    return widget::cell_value_as_text(list.GetModel().get_row(row)[cell]);
  }
  // The row of the alert's newest entry.
  static int RowOf(const CQvAlertHistoryListCtrl& list, std::int64_t id) {
    // Takes the first match, which is the newest entry only as long as the model keeps its rows
    // newest first. Gives -1 when no row belongs to the alert.
    const auto& rows = list.GetModel().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (std::get<std::int64_t>(rows[i][H::kAlertId]) == id) return static_cast<int>(i);
    return -1;
  }

  std::unique_ptr<LiveStandIn> live_;
  std::unique_ptr<CAlertManager> manager_;
  wxFrame* frame_ = nullptr;
  std::vector<std::string> opened_;
  widget::NewsOpener::LinkBuilder previous_builder_;
  widget::NewsOpener::WindowMaker previous_maker_;
};

TEST_F(AlertHistoryListTest, EveryEntryOfTheUserShowsAndANewsEntryOpensItsStory) {
  auto list = Open(0, H::kAllKey);
  // Alert 99 is not the manager's: its entry is not shown.
  ASSERT_TRUE(Until([&] { return list->GetModel().row_count() == 3; }));
  const int news = RowOf(*list, 6);
  ASSERT_GE(news, 0);
  // The stored text held id, source and escaped headline; the cell shows the headline alone,
  // unescaped.
  EXPECT_EQ(Text(*list, news, H::kDetail), "Results & outlook");
  EXPECT_EQ(Text(*list, news, H::kName), "Any Counter");
  EXPECT_EQ(Text(*list, news, H::kNewsId), "N7");
  const auto& cells = list->GetModel().get_row(static_cast<std::size_t>(news));
  // 03:00 UTC on the wire: 11:00 in the market's time, +8 h without a suffix too.
  EXPECT_EQ(std::get<widget::CTime>(cells[H::kTime]).time,
            qv::field_value_to_time(qv::FieldValue(std::string("20261219030000"))) + kHours8);
  const int stock = RowOf(*list, 5);
  EXPECT_EQ(Text(*list, stock, H::kDetail), "D05.SI triggered");
  // The condition as it stood when the alert fired (>= 5), not as it is now (>= 1.5).
  EXPECT_EQ(Text(*list, stock, H::kContent),
            manager_->GetConditionText(price_above(5), 0, manager_->ShortName("D05.SI")));

  // Mode 0 shows the instrument and the condition; id and news cells stay hidden.
  kit::ReportControl* control = list->GetControl();
  // An ASSERT, as the column checks below use the pointer.
  ASSERT_NE(control, nullptr);
  for (int item : {H::kTime, H::kName, H::kContent, H::kDetail})
    EXPECT_TRUE(control->FindColumn(item)->visible) << item;
  for (int item : {H::kAlertId, H::kNewsId, H::kNewsSource}) {
    EXPECT_FALSE(control->FindColumn(item)->visible) << item;
    EXPECT_FALSE(control->FindColumn(item)->in_menu) << item;
  }
  EXPECT_EQ(control->FindColumn(H::kTime)->caption, "Triggerred Time");

  // A news entry opens the portal's page of its source; a plain one nothing.
  EXPECT_TRUE(list->OpenNews(news));
  EXPECT_FALSE(list->OpenNews(stock));
  // Rows -1 and 3 lie just outside the valid 0 to 2 of three rows and must be refused, not read.
  EXPECT_FALSE(list->OpenNews(-1));
  EXPECT_FALSE(list->OpenNews(3));
  // Four calls but one address: the refused rows never reached the window maker.
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://portal.test/redirect?type=353&id=N7"}));

  // A new entry pushed while the list is open goes on top of the sort.
  AddEntry(5, "20261219050000", "D05.SI triggered again", 1);
  ASSERT_TRUE(Until([&] { return list->GetModel().row_count() == 4; }));
}

TEST_F(AlertHistoryListTest, AnAlertsListShowsItsUnreadEntriesAndClearsOnlyThoseAtTheServer) {
  // The key is the alert's id as text. Alert 5 has two entries, and the one with status 2 is left
  // out.
  auto list = Open(1, "5");
  ASSERT_TRUE(Until([&] { return list->GetModel().row_count() == 1; }));  // the unread one
  // Mode 1: instrument and condition hidden, but filled and in the column menu.
  kit::ReportControl* control = list->GetControl();
  for (int item : {H::kName, H::kContent}) {
    EXPECT_FALSE(control->FindColumn(item)->visible) << item;
    EXPECT_TRUE(control->FindColumn(item)->in_menu) << item;
    EXPECT_FALSE(Text(*list, 0, item).empty()) << item;
  }
  EXPECT_EQ(control->FindColumn(H::kDetail)->width, 80);

  // The right click's one command, as the user picks it.
  const auto previous = SetInstrumentMenuChooser(
      [](wxWindow&, wxMenu& menu) { return menu.FindItem("Clear All..."); });
  // The chooser set above answers in place of the user, so no menu waits for a click. It finds the
  // command without the "&" of its label, which wxWidgets ignores in such a search.
  list->on_cell_right_click(0, 0);
  SetInstrumentMenuChooser(previous);
  // Checked without waiting, so the list has to empty itself and not rely on the server's answer.
  EXPECT_EQ(list->GetModel().row_count(), 0u);  // at once
  // Only alert 5's entries go at the server, the read one too.
  ASSERT_TRUE(Until([&] { return StoredEntries() == std::vector<long long>{6, 99}; }));
}

TEST_F(AlertHistoryListTest, ThePanesColumnsComeBackWithTheLayout) {
  // Three swaps get hold of the installed maker: take the current one out, let the installation
  // set its own, then put the old one back, which returns the installed one. Nothing stays changed
  // for later tests.
  const auto previous = CAlertListView::SetHistoryPanelMaker({});
  InstallAlertHistoryPanel();
  const auto maker = CAlertListView::SetHistoryPanelMaker(previous);
  ASSERT_TRUE(maker);
  PaneletPtr pane = maker(109200);
  auto* panel = dynamic_cast<CWndPanel<AlertHistoryPaneWindow>*>(pane.get());
  ASSERT_NE(panel, nullptr);
  pane->show_window(frame_, true);
  ASSERT_NE(panel->window(), nullptr);
  CQvAlertHistoryListCtrl& list = panel->window()->list();
  // The test attaches no key itself; the pane has to do so.
  EXPECT_EQ(list.code(), H::kAllKey);
  kit::ReportControl* control = list.GetControl();
  // Works on a copy of the column and adds it again under the same item, which replaces its
  // settings. The width is given as a fixed one, with auto_size off.
  kit::ReportColumnInfo detail = *control->FindColumn(H::kDetail);
  detail.width = 240;
  detail.auto_size = false;
  control->AddColumn(detail);
  kit::ReportColumnInfo content = *control->FindColumn(H::kContent);
  content.visible = false;
  control->AddColumn(content);

  auto node = std::make_shared<kit::PropNode>();
  // The second argument chooses the direction: false saves into the node, true below loads from
  // it.
  kit::MemoryPropExchange save(node, false);
  panel->DoPropExchange(save, 0);
  // The first pane is gone before the second is made, so the restored columns can only come from
  // the node.
  pane.reset();

  // The program started again: a new pane reads the layout.
  PaneletPtr again = maker(109201);
  // Shown before the layout is read, so that the settings go into a list that already exists.
  again->show_window(frame_, true);
  auto* restored = dynamic_cast<CWndPanel<AlertHistoryPaneWindow>*>(again.get());
  ASSERT_NE(restored->window(), nullptr);
  kit::MemoryPropExchange load(node, true);
  restored->DoPropExchange(load, 0);
  kit::ReportControl* back = restored->window()->list().GetControl();
  EXPECT_EQ(back->FindColumn(H::kDetail)->width, 240);
  EXPECT_FALSE(back->FindColumn(H::kContent)->visible);
  // The name column was left alone and must still be visible, so loading hides only what was saved
  // as hidden.
  EXPECT_TRUE(back->FindColumn(H::kName)->visible);
}

}  // namespace
}  // namespace qv2
