// The alert list on screen against the data-server stand-in: the rows as
// the alerts read, the toolbar's rules, the context menu's forms, the writes
// the commands send, and moves, refused and late ones included.
#include "qv_orbisk/listviews/alert_list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"

namespace qv2::testing {
namespace {

namespace R = alert_rows;
using data_module::Alert;
using Ids = std::vector<int>;

constexpr long long kUser = LiveStandIn::kUser;
constexpr int kDesc = 21;    // the alert's note
constexpr int kRepeat = 246;  // its repeat

qv::Term PriceAbove(double level) {
  return qv::make_field_expr(41) >= qv::make_double_expr(level);
}

Alert AlertOf(std::int64_t id, const std::string& code, int repeat, int status, double level) {
  Alert alert(code, repeat, 1);
  alert.id = id;
  alert.status = status;
  alert.condition = PriceAbove(level);
  alert.description = "note " + std::to_string(id);
  alert.date_time = 1'800'000'000;
  return alert;
}

// What the alert manager would have shown.
class RecordingUi : public AlertUserInterface {
 public:
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void ShowTriggerPopup(const Alert&) override {}
  bool ShowAlertEditDialog(std::vector<Alert>& alerts, bool new_mode, int /*page*/) override {
    dialogs.push_back({alerts, new_mode});
    return false;
  }
  struct Dialog {
    std::vector<Alert> alerts;
    bool new_mode;
  };
  std::vector<std::string> warnings;
  std::vector<Dialog> dialogs;
};

class AlertListViewTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    UseFixedInstrumentHooks();
    GetInstrumentViewHooks().execute_command = [this](int id, const CodeDeque& codes) {
      ran.push_back({id, codes});
    };
    live_ = std::make_unique<LiveStandIn>();
    ASSERT_TRUE(live_->connected);
    server_ = live_->server.get();
    previous_ui_ = manager().SetUserInterface(ui_);
    // A cached instrument with a name; "ZZ9.SI" is not in the store.
    AddChannel("TEST.WARM", "Warm", {"D05.SI"});
    warm_ = OpenView<CTopInstrumentListView>("TEST.WARM");
    auto* group = CDataMediator::instance().instrument_engine().find_group("D05.SI");
    ASSERT_NE(group, nullptr);
    group->record().short_name = "DBS";
    alerts_ = {AlertOf(11, "D05.SI", R::kRepeatForever, 0, 1.5),
               AlertOf(12, "", R::kRepeatNever, 0, 2.5),
               AlertOf(13, "ZZ9.SI", R::kRepeatDaily, 2, 3.5),
               AlertOf(14, "D05.SI", R::kRepeatDaily, 0, 4.5)};
    for (const Alert& alert : alerts_) Store(alert);
    Push(alerts_, data_module::kCompleteSet);
    alerts_channel_ = AddChannel("TEST.ALERTS", "Alerts", {"11", "12", "13", "14"});
    view_ = OpenView<CAlertListView>("TEST.ALERTS");
    Feed(alerts_, data_module::kCompleteSet);
    ApplyGrid(*view_);
  }

  void TearDown() override {
    SetInstrumentMenuChooser({});
    if (view_) host->CloseChild(view_);
    gui::Flush();
    Push({}, data_module::kCompleteSet);
    manager().SetUserInterface(previous_ui_);
    live_.reset();
    GetInstrumentViewHooks() = {};
    ChannelWindowTest::TearDown();
  }

  static CAlertManager& manager() { return *CAlertManager::GetInstance(); }
  void Store(const Alert& a) {
    server_->upsert_record(peers::kAlertDomain,
                           {{20, static_cast<long long>(a.id)}, {209, kUser},
                            {30, a.code}, {241, qv::expr_to_xml(a.condition)},
                            {kDesc, a.description}, {kRepeat, static_cast<long long>(a.repeat)},
                            {244, static_cast<long long>(a.status)},
                            {245, static_cast<long long>(a.method)}, {247, 0LL}});
  }
  // The manager's copy, as the alert subscription would bring it.
  static void Push(const std::vector<Alert>& alerts, int kind) {
    const std::deque<Alert> batch(alerts.begin(), alerts.end());
    manager().OnAlertsUpdated(batch.begin(), batch.end(), kind);
  }
  // Every row observer hears the batch, as the alert store tells them.
  void Feed(const std::vector<Alert>& alerts, int kind) {
    const std::deque<Alert> batch(alerts.begin(), alerts.end());
    for (const auto& [code, observer] : view_->GetObservers()) {
      auto* row = dynamic_cast<CAlertListView::AlertRowObserver*>(observer.get());
      ASSERT_NE(row, nullptr) << code;
      row->on_records(batch.begin(), batch.end(), kind);
    }
  }
  // The stand-in's copy of an alert's field.
  std::string Stored(std::int64_t id, int field) {
    for (const auto& row : server_->records(peers::kAlertDomain)) {
      const qv::FieldValue* key = peers::find_field(row, 20);
      if (!key || *key != qv::FieldValue(static_cast<long long>(id))) continue;
      const qv::FieldValue* value = peers::find_field(row, field);
      return value ? qv::field_value_to_string(*value) : std::string();
    }
    return "none";
  }
  void Select(const Ids& rows) {
    widget::ReportWindowBackend& backend = view_->GetReport().GetWindowBackend();
    std::vector<int> records(rows.begin(), rows.end());
    backend.SelectRecords(records);
    if (!rows.empty()) backend.SetFocusedRowPosition(rows.front());
  }
  std::string Cell(int row, int cell) {
    return widget::cell_value_as_text(view_->GetModel().get_row(static_cast<std::size_t>(row))[cell]);
  }
  // The command ids of the next context menu, answered with `answer`.
  Ids MenuOf(int row, int answer) {
    Ids ids;
    SetInstrumentMenuChooser([&ids, answer](wxWindow&, wxMenu& menu) {
      for (const wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) ids.push_back(item->GetId());
      return answer;
    });
    view_->on_cell_right_click(row, 0);
    return ids;
  }
  bool Until(const std::function<bool()>& done) { return gui::RunUntil(done); }

  struct Ran {
    int id;
    CodeDeque codes;
  };
  std::vector<Ran> ran;
  std::unique_ptr<LiveStandIn> live_;
  peers::DataServer* server_ = nullptr;
  std::shared_ptr<RecordingUi> ui_ = std::make_shared<RecordingUi>();
  std::shared_ptr<AlertUserInterface> previous_ui_;
  std::vector<Alert> alerts_;
  CTopInstrumentListView* warm_ = nullptr;
  CAlertListView* view_ = nullptr;
  std::shared_ptr<SubscribableChannel> alerts_channel_;
};

TEST_F(AlertListViewTest, RowsReadAsTheAlertsAndTheWindowHasItsBarAndHistory) {
  const Captions shown = ShownColumns(*view_);
  EXPECT_EQ(shown, (Captions{"Pos", "Instrument Name", "Alert Content", "Status", "Application",
                             "SMS", "Email", "Repeat", "Notes"}));
  ASSERT_EQ(view_->GetRowCount(), 4u);
  struct Expected {
    const char* name;
    const char* status;
    const char* repeat;
  };
  const Expected expected[] = {{"DBS", "Active", "Forever"},
                               {"Any Counter", "Inactive", "Never"},
                               {"ZZ9.SI", "Inactive", "Daily"},
                               {"DBS", "Active", "Daily"}};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(widget::cell_value_as_int64(view_->GetModel().get_row(row)[R::kPos]), row + 1);
    EXPECT_EQ(Cell(row, R::kName), expected[row].name);
    EXPECT_EQ(Cell(row, R::kStatus), expected[row].status);
    EXPECT_EQ(Cell(row, R::kRepeat), expected[row].repeat);
    EXPECT_NE(Cell(row, R::kContent), "");
  }
  EXPECT_EQ(Cell(1, R::kCode), "");
  kit::CommandBars* bars = view_->GetCommandBars();
  ASSERT_NE(bars, nullptr);
  EXPECT_NE(bars->GetToolBar(CAlertListView::kMainBar), nullptr);
  for (int id : {R::kNewAlert, R::kDeleteAlerts, R::kEditAlerts, R::kActivateAlerts, R::kMoveUp,
                 R::kMoveDown, R::kMoveTop, R::kMoveBottom, R::kCheckSmsCredits})
    EXPECT_NE(bars->FindButton(id), nullptr) << id;
  ASSERT_NE(view_->GetHistoryPanel(), nullptr);
  EXPECT_EQ(view_->GetHistoryPanel()->get_caption(), "Alert History");
  Select({0});
  top->SetSize(wxSize(900, 460));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top, "alert_list").empty());

  // An update keeps the row's position, though the observer made it at 1.
  Alert renamed = alerts_[2];
  renamed.description = "renamed";
  Feed({renamed}, data_module::kRecordUpdated);
  EXPECT_EQ(Cell(2, R::kNotes), "renamed");
  EXPECT_EQ(widget::cell_value_as_int64(view_->GetModel().get_row(2)[R::kPos]), 3);
  // A deletion's batch leaves the rows to the channel.
  Feed({alerts_[0]}, data_module::kRecordDeleted);
  EXPECT_EQ(view_->GetRowCount(), 4u);
}

// A row that comes with a new alert reads as the alert at once, from the
// manager's copy: the alert store hands the alert to the row's observer only
// at its next tick, and not while the connection is down.
TEST_F(AlertListViewTest, ANewAlertsRowReadsAsTheAlertBeforeTheStoreHandsItOver) {
  const Alert added = AlertOf(15, "D05.SI", R::kRepeatOnce, 0, 5.5);
  Push({added}, data_module::kNewRecords);
  alerts_channel_->set_contents({"11", "12", "13", "14", "15"});
  ApplyGrid(*view_);
  ASSERT_EQ(view_->GetRowCount(), 5u);
  EXPECT_EQ(widget::cell_value_as_int64(view_->GetModel().get_row(4)[R::kPos]), 5);
  EXPECT_EQ(Cell(4, R::kName), "DBS");
  EXPECT_EQ(Cell(4, R::kNotes), "note 15");
  EXPECT_EQ(Cell(4, R::kRepeat), "Once");
  EXPECT_NE(Cell(4, R::kContent), "");
}

TEST_F(AlertListViewTest, TheContextMenuHasTheAlertFormsAndADismissedMenuRunsNothing) {
  EXPECT_EQ(MenuOf(-1, 0), (Ids{R::kNewAlert}));
  EXPECT_TRUE(ui_->dialogs.empty());
  MenuOf(-1, R::kNewAlert);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_TRUE(ui_->dialogs[0].new_mode);
  ASSERT_EQ(ui_->dialogs[0].alerts.size(), 1u);
  EXPECT_EQ(ui_->dialogs[0].alerts[0].code, "");

  Select({1});  // "Any Counter"
  EXPECT_EQ(MenuOf(1, 0),
            (Ids{R::kEditAlerts, R::kActivateAlerts, R::kDeleteAlerts, R::kDisableAlerts}));
  Select({2});  // not in the instrument store
  EXPECT_EQ(MenuOf(2, 0), (Ids{R::kDeleteAlerts, R::kDisableAlerts}));
  Select({0, 1});
  EXPECT_EQ(MenuOf(0, 0),
            (Ids{R::kActivateAlerts, R::kDeleteAlerts, R::kDisableAlerts, R::kCreateForRows}));
  Select({0});
  const Ids cached = MenuOf(0, 0);
  ASSERT_GT(cached.size(), 5u);  // the instrument's own entries follow
  EXPECT_EQ((Ids(cached.begin(), cached.begin() + 5)),
            (Ids{R::kEditAlerts, R::kActivateAlerts, R::kDeleteAlerts, R::kDisableAlerts,
                 R::kCreateForRows}));
  // Every menu above was dismissed: nothing ran, nothing was sent.
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(ui_->dialogs.size(), 1u);
  // An instrument command goes on with the selected codes.
  MenuOf(0, 3056);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].id, 3056);
  EXPECT_EQ(ran[0].codes, (CodeDeque{"D05.SI"}));
}

TEST_F(AlertListViewTest, ToolbarRulesFollowTheSelectionTheLimitTheSortAndPendingMoves) {
  Select({});
  EXPECT_FALSE(view_->IsCommandEnabled(R::kDeleteAlerts, true));
  EXPECT_TRUE(view_->IsCommandEnabled(R::kEditAlerts, true));  // no focused row: left as it is
  EXPECT_FALSE(view_->IsCommandEnabled(R::kMoveUp, true));
  // "Edit" with no row opens the dialog on no alerts.
  view_->OnCommand(R::kEditAlerts);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_TRUE(ui_->dialogs[0].alerts.empty());
  EXPECT_FALSE(ui_->dialogs[0].new_mode);
  // A selection holding a row beyond the model edits nothing.
  view_->EditAlerts({0, 9});
  EXPECT_EQ(ui_->dialogs.size(), 1u);

  Select({0});
  EXPECT_TRUE(view_->IsCommandEnabled(R::kDeleteAlerts, false));
  EXPECT_FALSE(view_->IsCommandEnabled(R::kActivateAlerts, true));  // active already
  EXPECT_TRUE(view_->IsCommandEnabled(R::kMoveUp, false));
  Select({2, 0});
  EXPECT_TRUE(view_->IsCommandEnabled(R::kActivateAlerts, false));  // status 2 is inactive
  EXPECT_FALSE(view_->IsCommandEnabled(R::kEditAlerts, true));       // an uncached instrument

  // 160 alerts take "New" away.
  EXPECT_TRUE(view_->IsCommandEnabled(R::kNewAlert, false));
  std::vector<Alert> many;
  for (int i = 0; i < 160; ++i) many.push_back(AlertOf(1000 + i, "D05.SI", 2, 0, i));
  Push(many, data_module::kNewRecords);
  EXPECT_FALSE(view_->IsCommandEnabled(R::kNewAlert, true));
  EXPECT_FALSE(view_->IsCommandEnabled(R::kCreateForRows, true));
  Push(alerts_, data_module::kCompleteSet);

  // Sorted by another column, the moves are off.
  view_->GetReport().GetControl()->SetSortOrder({{R::kName, true}});
  Select({0});
  EXPECT_FALSE(view_->IsCommandEnabled(R::kMoveDown, true));
  view_->GetReport().GetControl()->SetSortOrder({{R::kPos, true}});
  Select({0});
  EXPECT_TRUE(view_->IsCommandEnabled(R::kMoveDown, false));
}

TEST_F(AlertListViewTest, ActivatingAndDisablingWriteTheRepeatsTheServerKeeps) {
  view_->ActivateAlerts({0, 2, 3});  // Forever; Daily with status 2; Daily
  ASSERT_TRUE(Until([&] { return Stored(11, kRepeat) == "2"; }));
  ASSERT_TRUE(Until([&] { return Stored(13, 244) == "0"; }));
  EXPECT_EQ(Stored(13, kRepeat), "4");
  EXPECT_EQ(Stored(14, kRepeat), "4");  // Daily stays Daily
  view_->DisableAlerts({3});
  ASSERT_TRUE(Until([&] { return Stored(14, kRepeat) == "1"; }));
  // Never, once the server's push is in, is activated as Once.
  Alert never = alerts_[3];
  never.repeat = R::kRepeatNever;
  Push({never}, data_module::kRecordUpdated);
  Feed({never}, data_module::kRecordUpdated);
  EXPECT_EQ(Cell(3, R::kStatus), "Inactive");
  view_->ActivateAlerts({3});
  ASSERT_TRUE(Until([&] { return Stored(14, kRepeat) == "2"; }));
  EXPECT_TRUE(ui_->warnings.empty()) << ui_->warnings.front();
  // "Move Up" on the first row sends nothing.
  Select({0});
  view_->OnCommand(R::kMoveUp);
  EXPECT_FALSE(view_->GetMoveTracker().Busy());
}

TEST_F(AlertListViewTest, AMoveWaitsForItsOwnIdsThenComesBackEnabled) {
  Select({1});
  view_->OnCommand(R::kMoveUp);  // row 2 (id 12) over row 1 (id 11)
  EXPECT_TRUE(view_->GetMoveTracker().Busy());
  EXPECT_FALSE(view_->IsCommandEnabled(R::kMoveUp, true));
  ASSERT_TRUE(Until([&] { return Stored(11, 30) == "" && Stored(12, 30) == "D05.SI"; }));
  EXPECT_EQ(Stored(11, kDesc), "note 12");
  EXPECT_EQ(Stored(12, kDesc), "note 11");
  EXPECT_EQ(view_->GetReport().GetFocusedRowIndex(), 0);
  // Another alert's change does not count.
  Feed({alerts_[3]}, data_module::kRecordUpdated);
  EXPECT_FALSE(view_->IsCommandEnabled(R::kMoveUp, true));
  Alert first = alerts_[1];
  first.id = 11;
  Alert second = alerts_[0];
  second.id = 12;
  Push({first, second}, data_module::kRecordUpdated);
  Feed({first}, data_module::kRecordUpdated);
  EXPECT_TRUE(view_->GetMoveTracker().Busy());
  Feed({second}, data_module::kRecordUpdated);
  EXPECT_FALSE(view_->GetMoveTracker().Busy());
  EXPECT_TRUE(view_->IsCommandEnabled(R::kMoveUp, false));
  EXPECT_EQ(Cell(0, R::kName), "Any Counter");
  EXPECT_EQ(Cell(1, R::kName), "DBS");
  EXPECT_TRUE(ui_->warnings.empty());
}

TEST_F(AlertListViewTest, AMoveTheServerRefusesLeavesBothAlertsWithAWarning) {
  server_->refuse_updates(peers::kAlertDomain, "Alerts are locked");
  Select({1});
  view_->OnCommand(R::kMoveUp);
  ASSERT_TRUE(Until([&] { return !ui_->warnings.empty(); }));
  EXPECT_NE(ui_->warnings[0].find("Alerts are locked"), std::string::npos) << ui_->warnings[0]
      << " frames " << server_->frames_received();
  EXPECT_EQ(Stored(11, 30), "D05.SI");
  EXPECT_EQ(Stored(12, 30), "");
  EXPECT_EQ(Stored(11, kDesc), "note 11");
  EXPECT_FALSE(view_->GetMoveTracker().Busy());
  EXPECT_EQ(Cell(0, R::kName), "DBS");
  EXPECT_EQ(Cell(1, R::kName), "Any Counter");
  server_->refuse_updates(peers::kAlertDomain, "");
  EXPECT_TRUE(view_->IsCommandEnabled(R::kMoveUp, false));
}

TEST_F(AlertListViewTest, AMoveWhoseRepliesAreLateIsPutBack) {
  std::int64_t now = 0;
  view_->SetClock([&now] { return now; });
  view_->SetMoveReplyLimit(5000);
  Select({1});
  view_->OnCommand(R::kMoveUp);
  // The server took both, but no update comes back to the rows.
  ASSERT_TRUE(Until([&] { return Stored(11, 30) == "" && Stored(12, 30) == "D05.SI"; }));
  now = 5000;
  view_->CheckMoveReplies();
  ASSERT_EQ(ui_->warnings.size(), 1u);
  EXPECT_NE(ui_->warnings[0].find("did not answer in time"), std::string::npos);
  ASSERT_TRUE(Until([&] { return Stored(11, 30) == "D05.SI" && Stored(12, 30) == ""; }));
  EXPECT_EQ(Stored(11, kDesc), "note 11");
  EXPECT_EQ(Stored(12, kDesc), "note 12");
  EXPECT_TRUE(view_->GetMoveTracker().Busy());  // until the putting back comes back
  Feed(alerts_, data_module::kRecordUpdated);
  EXPECT_FALSE(view_->GetMoveTracker().Busy());
}

// "Alert Content" takes the width of its longest condition, as its own,
// while the user has not sized it; the layout the user made (widths, shown
// columns, order, sort) goes into the window of the next start, where a long
// condition no longer changes the width the user chose.
TEST_F(AlertListViewTest, ContentFitsItsConditionAndTheUsersLayoutSurvivesARestart) {
  const int before = view_->GetReport().GetControl()->FindColumn(R::kContent)->width;
  Alert wide = alerts_[1];
  // The price and the change; the instrument's own part is not shown.
  wide.condition = (PriceAbove(1.5) && (qv::make_field_expr(70) >= qv::make_double_expr(0.05))) &&
                   (qv::make_field_expr(30) == qv::make_code_expr("D05.SI"));
  Push({wide}, data_module::kRecordUpdated);
  Feed({wide}, data_module::kRecordUpdated);
  const auto content = [this] { return *view_->GetReport().GetControl()->FindColumn(R::kContent); };
  const std::string text = Cell(1, R::kContent);
  {
    kit::ReportControl& control = *view_->GetReport().GetControl();
    wxClientDC dc(&control);
    dc.SetFont(control.GetGridFont());
    const int needed = dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth() + 10;  // the margins
    EXPECT_GT(content().width, before) << text;
    EXPECT_GE(control.FromDIP(content().width), needed) << text;
    EXPECT_LE(content().width, CAlertListView::kMaxContentWidth);
    // Fitting the columns into the view takes nothing from it.
    EXPECT_FALSE(content().auto_size);
  }
  const int fitted = content().width;

  // The window of the next start gets the layout of this one.
  const auto restart = [this, &wide] {
    auto node = std::make_shared<kit::PropNode>();
    {
      kit::MemoryPropExchange store(node, false);
      view_->DoPropExchange(store, 0);
    }
    host->CloseChild(view_);
    gui::Flush();
    view_ = OpenView<CAlertListView>("TEST.ALERTS");
    {
      kit::MemoryPropExchange load(node, true);
      view_->DoPropExchange(load, 0);
    }
    Feed(alerts_, data_module::kCompleteSet);
    Feed({wide}, data_module::kRecordUpdated);
    ApplyGrid(*view_);
  };
  restart();
  EXPECT_EQ(content().width, fitted);
  EXPECT_FALSE(content().auto_size);

  // The user's layout: widths, a hidden and a shown column, Status first,
  // sorted by name downwards.
  kit::ReportControl* control = view_->GetReport().GetControl();
  control->SetColumnWidth(R::kContent, 90);
  control->SetColumnWidth(R::kNotes, 150);
  control->SetColumnVisible(R::kApplication, false);
  control->SetColumnVisible(R::kUpdated, true);
  std::vector<int> order = control->GetColumnOrder();
  const auto status = std::find_if(order.begin(), order.end(), [&](int index) {
    return control->GetColumn(index)->item == R::kStatus;
  });
  ASSERT_NE(status, order.end());
  std::rotate(order.begin(), status, status + 1);
  control->SetColumnOrder(order);
  control->SetSortOrder({{R::kName, false}});
  const Captions shown = ShownColumns(*view_);
  restart();
  kit::ReportControl& restored = *view_->GetReport().GetControl();
  EXPECT_EQ(ShownColumns(*view_), shown);
  EXPECT_EQ(shown.front(), "Status");
  EXPECT_FALSE(Has(shown, "Application"));
  EXPECT_TRUE(Has(shown, "Updated Time"));
  EXPECT_EQ(content().width, 90);
  EXPECT_EQ(restored.FindColumn(R::kNotes)->width, 150);
  EXPECT_EQ(restored.GetSortOrder(), (std::vector<kit::ReportSortKey>{{R::kName, false}}));
  // Under the user's sort the moves stay off.
  Select({0});
  EXPECT_FALSE(view_->IsCommandEnabled(R::kMoveDown, true));
}

}  // namespace
}  // namespace qv2::testing
