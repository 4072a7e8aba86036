// The channel trigger window: its rows from one query per code against the
// stand-in, the scan's named result columns, the alert settings it follows
// (off: it closes unseen; the sound through the kit), its toolbar and
// commands; and the rows' own rules without a window.
#include "qv_orbisk/listviews/channel_trigger_info_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/wx/sound.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/session/alert_settings.h"

namespace qv2::testing {
namespace {

namespace T = trigger_rows;
using qv::channels::PeloriaChannel;

// Cells are addressed by the positions of `trigger_rows::Cell`. Both helpers go through the
// widget's own conversions, so a test compares what a cell yields and not how it stores it.
std::string Text(const T::Row& row, int cell) { return widget::cell_value_as_text(row[cell]); }
double Number(const T::Row& row, int cell) { return widget::cell_value_as_double(row[cell]); }

TEST(TriggerRows, ARowTakesTheReplyAndAtMostTenValues) {
  qv::Records reply;
  reply.items.push_back({{{qv::FieldID(41), qv::FieldValue(1.25)},
                          {qv::FieldID(81), qv::FieldValue(25000LL)},
                          {qv::FieldID(35), qv::FieldValue(std::string("20261217093000"))}},
                         0});
  // Eleven values are one more than the ten result cells. "x" has no number in it, and "+4"
  // carries a sign that `std::from_chars` alone would refuse.
  const std::vector<std::string> eleven = {"1", "2.5", "x", "+4", "5", "6", "7", "8", "9", "10",
                                           "11"};
  // The unit of 100 divides the raw volume: 25000 / 100 gives the 250 expected below.
  const T::Row row = T::BuildTriggerRow("A.SI", "Alpha", 100, &reply, &eleven);
  ASSERT_EQ(row.size(), static_cast<std::size_t>(T::kCellCount));
  EXPECT_EQ(Text(row, T::kCode), "A.SI");
  EXPECT_EQ(Text(row, T::kName), "Alpha");
  EXPECT_DOUBLE_EQ(Number(row, T::kLastValue), 1.25);
  EXPECT_DOUBLE_EQ(Number(row, T::kVolume), 250);
  EXPECT_GT(widget::cell_value_as_time(row[T::kLastTraded]).GetTime(), 0);
  EXPECT_DOUBLE_EQ(Number(row, T::kFirstResult + 1), 2.5);
  EXPECT_DOUBLE_EQ(Number(row, T::kFirstResult + 2), 0);  // no number
  EXPECT_DOUBLE_EQ(Number(row, T::kFirstResult + 3), 4);
  EXPECT_DOUBLE_EQ(Number(row, T::kFirstResult + 9), 10);  // the eleventh has no cell
  // No record in the reply: the code and name, the rest at their defaults.
  const qv::Records empty;
  // With no record the volume branch is not reached, so the unit of 0 plays no part here. The null
  // `values` leaves the ten result cells at 0.
  const T::Row bare = T::BuildTriggerRow("B.SI", "Beta", 0, &empty, nullptr);
  EXPECT_EQ(Text(bare, T::kName), "Beta");
  EXPECT_DOUBLE_EQ(Number(bare, T::kLastValue), 0);
  EXPECT_EQ(widget::cell_value_as_time(bare[T::kLastTraded]).GetTime(), 0);
  const std::vector<std::string> twelve(12, "Name");
  EXPECT_EQ(T::ResultCaptions(twelve).size(), 10u);
}

// Opens trigger windows against a local test server, with an in-memory settings store and a
// recorder in place of the command hook. What `SetUp` replaces globally (hooks, settings store,
// short names) `TearDown` puts back or clears, since other tests in the process share it.
class TriggerDialogTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    UseFixedInstrumentHooks();
    // The hook captures `this`, so it must not outlive the fixture; `TearDown` drops it by
    // resetting the hooks.
    GetInstrumentViewHooks().execute_command = [this](int id, const CodeDeque& codes) {
      ran.push_back({id, codes});
    };
    // `ApplicationSettings` throws when no store is installed. That case is kept as null and
    // handed back as null in `TearDown`.
    try {
      previous_store_ = &kit::ApplicationSettings();
    } catch (const std::exception&) {
      previous_store_ = nullptr;  // none installed
    }
    kit::SetApplicationSettings(&settings_);
    live_ = std::make_unique<LiveStandIn>();
    ASSERT_TRUE(live_->connected);
    peers::DataServer& server = *live_->server;
    server.define_domain(0, 30);
    server.upsert_record(0, {{30, std::string("A.SI")}, {41, 1.25}, {81, 25000LL},
                             {35, std::string("20261217093000")}});
    server.upsert_record(0, {{30, std::string("B.SI")}, {41, 0.8}, {81, 1000LL},
                             {35, std::string("20261217093100")}});
    // Names in the instrument store, as its list of the market gives them.
    AddChannel("TEST.WARM", "Warm", {"A.SI", "B.SI"});
    // The lookups below need a group for both codes in the instrument engine, so this view is
    // opened before them.
    OpenView<CTopInstrumentListView>("TEST.WARM");
    for (const char* code : {"A.SI", "B.SI"}) {
      auto* group = CDataMediator::instance().instrument_engine().find_group(code);
      ASSERT_NE(group, nullptr);
      saved_names_.push_back({code, group->record().short_name});
      group->record().short_name = std::string("Name of ") + code;
    }
    AddChannel("TEST.PLAIN", "Plain list", {"A.SI", "B.SI"});
    // An entry's parts, split at semicolons, match the names in the template by position:
    // "A.SI;Buy;1.5;2;3" is code A.SI, signal Buy, alert price 1.5, stop 2 and score 3. B.SI stops
    // after its alert price of 2.
    scan_ = std::make_shared<PeloriaChannel>(
        "TEST.SCAN", "Breakout scan", qv::channels::CodeList{"A.SI;Buy;1.5;2;3", "B.SI;Buy;2"},
        "<Code>{Code}<Signal>{Signal}<Alert Price>{Alert Price}<Stop>{Stop}<Score>{Score}", "",
        "long");
    root->push_back(scan_);
  }
  void TearDown() override {
    // The names go back: other tests list the whole instrument store.
    for (const auto& [code, name] : saved_names_) {
      if (auto* group = CDataMediator::instance().instrument_engine().find_group(code))
        group->record().short_name = name;
    }
    // The windows go before the server and the settings store they were opened with, so the order
    // of these lines matters.
    CPopOutDialog::DestroyAll();
    gui::Flush();
    live_.reset();
    kit::SetApplicationSettings(previous_store_);
    GetInstrumentViewHooks() = {};
    ChannelWindowTest::TearDown();
  }
  void SetAlert(const char* key, bool on) {
    auto px = settings_.OpenSection(AlertSettings::kSection, false);
    bool value = on;
    px->Exchange(key, value, true);
  }
  // A column the control does not know counts as not shown, so a false result does not tell a
  // hidden column from an absent one.
  static bool Shown(CChannelTriggerInfoDlg& dialog, int cell) {
    const kit::ReportColumnInfo* info = dialog.GetGrid().GetControl()->FindColumn(cell);
    return info && info->visible;
  }
  static std::string Caption(CChannelTriggerInfoDlg& dialog, int cell) {
    const kit::ReportColumnInfo* info = dialog.GetGrid().GetControl()->FindColumn(cell);
    return info ? info->caption : std::string();
  }
  // Whether the column is offered in the menu, which is independent of its being visible: the code
  // column is hidden but listed.
  static bool Listed(CChannelTriggerInfoDlg& dialog, int cell) {
    const kit::ReportColumnInfo* info = dialog.GetGrid().GetControl()->FindColumn(cell);
    return info && info->in_menu;
  }

  struct Ran {
    int id;
    CodeDeque codes;
  };
  std::vector<Ran> ran;
  std::vector<std::pair<std::string, std::string>> saved_names_;
  kit::MemorySettingsStore settings_;
  kit::SettingsStore* previous_store_ = nullptr;
  std::unique_ptr<LiveStandIn> live_;
  std::shared_ptr<PeloriaChannel> scan_;
};

// A null result tells the caller that no window stays. The count is waited for because the window
// may be gone only after some events have run.
TEST_F(TriggerDialogTest, AlertsOffCloseItBeforeItShowsAnything) {
  SetAlert("EnableAlert", false);
  kit::ScopedSoundRecorder sounds;
  const std::size_t open = CPopOutDialog::OpenCount();
  EXPECT_EQ(show_channel_trigger_info_dialog("TEST.SCAN", {"A.SI"}), nullptr);
  ASSERT_TRUE(gui::RunUntil([&] { return CPopOutDialog::OpenCount() == open; }));
  EXPECT_TRUE(sounds.Played().empty());
}

TEST_F(TriggerDialogTest, APlainChannelShowsItsCodesWithoutResultColumns) {
  SetAlert("PlaySound", false);
  kit::ScopedSoundRecorder sounds;
  // The unknown code stands in the middle, so the third row shows that a query without a record
  // neither stops the later ones nor shifts their rows.
  CChannelTriggerInfoDlg* dialog =
      show_channel_trigger_info_dialog("TEST.PLAIN", {"A.SI", "NOPE.SI", "B.SI"});
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(sounds.Played().empty());
  EXPECT_EQ(dialog->GetTitle(), "Plain list");
  EXPECT_EQ(dialog->GetParent(), nullptr);
  const widget::ReportDataModel& model = dialog->GetModel();
  ASSERT_EQ(model.row_count(), 3u);
  EXPECT_DOUBLE_EQ(Number(model.get_row(0), T::kLastValue), 1.25);
  EXPECT_DOUBLE_EQ(Number(model.get_row(2), T::kLastValue), 0.8);
  // A code the server has no record of keeps its code and the defaults.
  EXPECT_EQ(Text(model.get_row(0), T::kName), "Name of A.SI");
  EXPECT_EQ(Text(model.get_row(1), T::kCode), "NOPE.SI");
  EXPECT_DOUBLE_EQ(Number(model.get_row(1), T::kLastValue), 0);
  // Cells 4 to 13: a plain channel has no result fields, so these columns are neither visible nor
  // offered in the menu.
  for (int cell = T::kFirstResult; cell < T::kFirstResult + 10; ++cell) {
    EXPECT_FALSE(Shown(*dialog, cell)) << cell;
    EXPECT_FALSE(Listed(*dialog, cell)) << cell;
  }
  EXPECT_FALSE(Shown(*dialog, T::kCode));
  EXPECT_TRUE(Listed(*dialog, T::kCode));
}

TEST_F(TriggerDialogTest, AScanNamesItsResultColumnsAndPlaysTheAlertSound) {
  kit::ScopedSoundRecorder sounds(false);  // the chosen file does not play
  CChannelTriggerInfoDlg* dialog = show_channel_trigger_info_dialog("TEST.SCAN", {"A.SI", "B.SI"});
  ASSERT_NE(dialog, nullptr);
  // Both attempts are recorded in order: the file from the settings first, then the built-in
  // default after the first one failed to play.
  EXPECT_EQ(sounds.Played(),
            (std::vector<std::string>{AlertSettings().sound_file, AlertSettings::DefaultSoundFile()}));
  // The code and the signal take up the first two template fields, so the result columns start at
  // the third, "Alert Price".
  EXPECT_EQ(Caption(*dialog, T::kFirstResult), "Alert Price");
  EXPECT_EQ(Caption(*dialog, T::kFirstResult + 2), "Score");
  for (int cell : {T::kFirstResult + 0, T::kFirstResult + 1, T::kFirstResult + 2}) {
    EXPECT_TRUE(Shown(*dialog, cell)) << cell;
    EXPECT_TRUE(Listed(*dialog, cell)) << cell;
  }
  EXPECT_FALSE(Shown(*dialog, T::kFirstResult + 3));
  const widget::ReportDataModel& model = dialog->GetModel();
  ASSERT_EQ(model.row_count(), 2u);
  // The third result of "A.SI;Buy;1.5;2;3" is 3, and the first result of "B.SI;Buy;2" is 2.
  EXPECT_DOUBLE_EQ(Number(model.get_row(0), T::kFirstResult + 2), 3);
  EXPECT_DOUBLE_EQ(Number(model.get_row(1), T::kFirstResult), 2);
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  dialog->SetSize(wxSize(760, 260));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*dialog, "channel_trigger").empty());
}

// A scan's next results while its window is open (every 30 s): the one
// window shows them, told again, rather than another window on top; another
// channel has a window of its own.
TEST_F(TriggerDialogTest, NewResultsRefreshTheChannelsOpenWindow) {
  kit::ScopedSoundRecorder sounds(false);
  CChannelTriggerInfoDlg* first = show_channel_trigger_info_dialog("TEST.SCAN", {"A.SI"});
  ASSERT_NE(first, nullptr);
  const std::size_t open = CPopOutDialog::OpenCount();
  const std::size_t played = sounds.Played().size();
  // The same channel code with another list of codes: the old pointer comes back and the rows
  // follow the new list's order, B.SI first.
  CChannelTriggerInfoDlg* next = show_channel_trigger_info_dialog("TEST.SCAN", {"B.SI", "A.SI"});
  EXPECT_EQ(next, first);
  EXPECT_EQ(CPopOutDialog::OpenCount(), open);
  EXPECT_GT(sounds.Played().size(), played);  // told as a new alert
  const widget::ReportDataModel& model = first->GetModel();
  ASSERT_EQ(model.row_count(), 2u);
  EXPECT_EQ(Text(model.get_row(0), T::kCode), "B.SI");
  EXPECT_DOUBLE_EQ(Number(model.get_row(0), T::kFirstResult), 2);
  EXPECT_EQ(Text(model.get_row(1), T::kCode), "A.SI");
  CChannelTriggerInfoDlg* other = show_channel_trigger_info_dialog("TEST.PLAIN", {"A.SI"});
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(CPopOutDialog::OpenCount(), open + 1);
}

TEST_F(TriggerDialogTest, TheToolbarRunsTheCommandsOnTheFocusedRow) {
  SetAlert("PlaySound", false);
  CChannelTriggerInfoDlg* dialog = show_channel_trigger_info_dialog("TEST.SCAN", {"A.SI", "B.SI"});
  ASSERT_NE(dialog, nullptr);
  wxToolBar* bar = dialog->GetToolBar();
  ASSERT_NE(bar, nullptr);
  for (int id : CChannelTriggerInfoDlg::kToolCommands) EXPECT_NE(bar->FindById(id), nullptr) << id;
  EXPECT_EQ(bar->FindById(3058), nullptr);
  EXPECT_FALSE(bar->GetToolEnabled(3062));  // no custom script privilege
  EXPECT_TRUE(bar->GetToolEnabled(3056));
  // Nothing is focused before the window is shown, so the command has no code to run on and the
  // hook is not called.
  dialog->OnInstrumentCommand(3056);
  EXPECT_TRUE(ran.empty());  // no focused row
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  // The focus is set once the control has both rows, because position 1 is the second of them.
  ASSERT_TRUE(gui::RunUntil([&] { return dialog->GetGrid().GetControl()->GetRowCount() == 2; }));
  dialog->GetGrid().GetWindowBackend().SetFocusedRowPosition(1);
  dialog->OnInstrumentCommand(3058);  // no button, handled all the same
  wxCommandEvent click(wxEVT_TOOL, 3061);
  dialog->ProcessWindowEvent(click);
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].id, 3058);
  EXPECT_EQ(ran[1].id, 3061);
  // The focused position counts displayed rows, whose order need not be the model's, so either
  // code is accepted.
  const std::string focused = ran[1].codes.front();
  EXPECT_TRUE(focused == "A.SI" || focused == "B.SI");
}

}  // namespace
}  // namespace qv2::testing
