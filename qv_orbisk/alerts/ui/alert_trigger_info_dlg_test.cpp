// The trigger pop-up on screen against the data-server stand-in: a fired
// alert pops up with its sound, caption and red condition, shows its unread
// history three seconds later, and closing it sends the alert back as its
// box says and marks the history read; with alerts switched off it does so
// unseen, keeping a forever alert active. The whole road of a user: an alert
// made through the alert manager fires with the market and pops up.
#include "qv_orbisk/alerts/ui/alert_trigger_info_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/sound.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/alert_trigger.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/alerts/ui/alert_edit_dlg.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/session/alert_settings.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using data_module::Alert;
using testing::LiveStandIn;

qv::Term price_above(double level) {
  return qv::make_field_expr(41) >= qv::make_double_expr(level);
}
qv::Term code_is(const std::string& code) {
  return qv::make_field_expr(30) == qv::make_code_expr(code);
}

class AlertTriggerPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    try {
      previous_store_ = &kit::ApplicationSettings();
    } catch (const std::exception&) {
      previous_store_ = nullptr;
    }
    kit::SetApplicationSettings(&settings_);
    saved_timers_ = kit::TimerService::Instance();
    timers_ = std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
    kit::TimerService::Install(timers_);
    GetInstrumentViewHooks().execute_command = [this](int id, const CodeDeque& codes) {
      ran_.push_back({id, codes});
    };
    live_ = std::make_unique<LiveStandIn>();
    ASSERT_TRUE(live_->connected);
    manager_ = std::make_unique<CAlertManager>(CDataMediator::instance());
    ASSERT_TRUE(manager_->Start());
    ASSERT_TRUE(Until([&] { return live_->server->subscription_count(peers::kAlertDomain) > 0; }));
  }
  void TearDown() override {
    CPopOutDialog::DestroyAll();
    gui::Flush();
    manager_.reset();
    live_.reset();
    GetInstrumentViewHooks() = {};
    kit::TimerService::Install(saved_timers_);
    timers_->Shutdown();
    kit::SetApplicationSettings(previous_store_);
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  void SetAlert(const char* key, bool on) {
    auto px = settings_.OpenSection(AlertSettings::kSection, false);
    bool value = on;
    px->Exchange(key, value, true);
  }
  bool Until(const std::function<bool()>& done) {
    return gui::RunUntil([&] {
      CDataMediator::instance().on_timer();
      return done();
    });
  }
  // A stored alert of the user on the stand-in and its fired copy, as the
  // manager holds it.
  Alert Store(long long id, const std::string& code, long long repeat) {
    live_->server->upsert_record(peers::kAlertDomain,
                                 {{20, id},
                                  {209, LiveStandIn::kUser},
                                  {30, code},
                                  {241, qv::expr_to_xml(price_above(1.5) && code_is(code))},
                                  {21, std::string("breakout")},
                                  {246, repeat},
                                  {244, 1LL},
                                  {245, 1LL},
                                  {247, 0LL}});
    live_->server->upsert_record(peers::kAlertHistoryDomain, {{20, id},
                                                              {209, LiveStandIn::kUser},
                                                              {18, std::string("20261219020000")},
                                                              {11, code + " triggered"},
                                                              {244, 1LL}});
    EXPECT_TRUE(Until([&] { return manager_->HasAlert(id); }));
    return manager_->HasAlert(id) ? *manager_->FindAlert(id) : Alert();
  }
  // The stand-in's alert row: repeat and status.
  std::pair<long long, long long> Stored(long long id) const {
    for (const auto& row : live_->server->records(peers::kAlertDomain)) {
      if (*peers::find_field(row, 20) != qv::FieldValue(id)) continue;
      return {std::get<long long>(*peers::find_field(row, 246)),
              std::get<long long>(*peers::find_field(row, 244))};
    }
    return {-1, -1};
  }
  std::string StoredNote(long long id) const {
    for (const auto& row : live_->server->records(peers::kAlertDomain))
      if (*peers::find_field(row, 20) == qv::FieldValue(id))
        return std::get<std::string>(*peers::find_field(row, 21));
    return {};
  }
  long long HistoryStatus(long long id) const {
    for (const auto& row : live_->server->records(peers::kAlertHistoryDomain))
      if (*peers::find_field(row, 20) == qv::FieldValue(id))
        return std::get<long long>(*peers::find_field(row, 244));
    return -1;
  }

  struct Ran {
    int id;
    CodeDeque codes;
  };
  kit::MemorySettingsStore settings_;
  kit::SettingsStore* previous_store_ = nullptr;
  std::shared_ptr<kit::TimerService> saved_timers_;
  std::shared_ptr<kit::TimerService> timers_;
  std::unique_ptr<LiveStandIn> live_;
  std::unique_ptr<CAlertManager> manager_;
  std::vector<Ran> ran_;
};

TEST_F(AlertTriggerPopupTest, AFiredAlertShowsItselfItsHistoryAfterThreeSecondsAndClosesAsTicked) {
  kit::ScopedSoundRecorder sounds(false);  // neither file plays: silence
  const Alert fired = Store(5, "NOPE.SI", 2);
  CAlertTriggerInfoDlg* popup = show_alert_trigger_popup(fired, *manager_);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetParent(), nullptr);
  EXPECT_EQ(sounds.Played(), (std::vector<std::string>{AlertSettings().sound_file,
                                                       AlertSettings::DefaultSoundFile()}));
  // A code the instrument store does not know: "Any Counter", no button lit.
  EXPECT_EQ(popup->GetTitle(), "Alert Triggered - Any Counter");
  EXPECT_EQ(popup->GetConditionText()->GetValue().utf8_string(),
            manager_->GetConditionText(fired.condition, 0, ""));
  EXPECT_EQ(popup->GetConditionText()->GetBackgroundColour(), wxColour(255, 0, 0));
  for (int id : alert_history::kToolCommands)
    EXPECT_FALSE(popup->GetToolBar()->GetToolEnabled(id)) << id;
  EXPECT_FALSE(popup->GetKeepActive()->GetValue());  // a once alert

  // The history waits three seconds, then shows the alert's unread entry.
  gui::Flush();
  EXPECT_TRUE(popup->GetHistory().is_detached());
  timers_->Advance(std::chrono::milliseconds(2999));
  gui::Flush();
  EXPECT_TRUE(popup->GetHistory().is_detached());
  timers_->Advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(Until([&] { return popup->GetHistory().GetModel().row_count() == 1; }));
  EXPECT_EQ(popup->GetHistory().code(), "5");

  // Ticked and closed: the once alert is armed again, its history read.
  popup->GetKeepActive()->SetValue(true);
  ASSERT_TRUE(gui::PressButton(*popup, wxID_OK));
  ASSERT_TRUE(
      Until([&] { return Stored(5) == std::make_pair(2LL, 0LL) && HistoryStatus(5) == 2; }));
}

TEST_F(AlertTriggerPopupTest, WithAlertsOffAForeverAlertClosesUnseenAndStaysActive) {
  SetAlert("EnableAlert", false);
  kit::ScopedSoundRecorder sounds;
  const Alert forever = Store(7, "NOPE.SI", 8);
  const std::size_t open = CPopOutDialog::OpenCount();
  EXPECT_EQ(show_alert_trigger_popup(forever, *manager_), nullptr);
  ASSERT_TRUE(gui::RunUntil([&] { return CPopOutDialog::OpenCount() == open; }));
  EXPECT_TRUE(sounds.Played().empty());
  ASSERT_TRUE(
      Until([&] { return Stored(7) == std::make_pair(8LL, 0LL) && HistoryStatus(7) == 2; }));
}

// The edit button opens the alert edit dialog on the fired alert. A note
// typed there and cancelled is not sent, and the pop-up then closes as its
// close box does; confirmed, the dialog sends the edited alert itself and
// the pop-up sends nothing more, leaving its history unread.
TEST_F(AlertTriggerPopupTest, TheEditButtonSendsTheEditOnlyWhenConfirmed) {
  SetAlert("PlaySound", false);
  manager_->SetUserInterface(std::make_shared<WxAlertUserInterface>(
      []() -> wxWindow* { return nullptr; }, manager_.get()));
  struct Case {
    const char* name;
    long long id;
    const char* code;  // its own, for the edit not to be taken for a copy
    int answer;
    const char* note;   // the stand-in's note once the pop-up is gone
    long long history;  // the entry's status there
  };
  const Case cases[] = {
      {"cancelled", 11, "NOPE.SI", wxID_CANCEL, "breakout", 2},
      {"confirmed", 12, "NONE.SI", wxID_OK, "edited in the pop-up", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Alert fired = Store(c.id, c.code, 8);
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    const std::size_t open = CPopOutDialog::OpenCount();
    CAlertTriggerInfoDlg* popup = show_alert_trigger_popup(fired, *manager_);
    ASSERT_NE(popup, nullptr);
    bool edited = false;
    gui::RunModal(
        [&] {
          gui::PressButton(*popup, CAlertTriggerInfoDlg::kEditButton);
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<CAlertEditDlg>();
          ASSERT_NE(dialog, nullptr);
          auto* note = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CAlertEditDlg::kNote));
          ASSERT_NE(note, nullptr);
          EXPECT_EQ(note->GetValue(), "breakout");
          note->ChangeValue("edited in the pop-up");
          if (c.answer == wxID_OK)
            EXPECT_TRUE(gui::PressButton(*dialog, wxID_OK));
          else
            dialog->EndModal(wxID_CANCEL);
          edited = true;
        });
    ASSERT_TRUE(edited);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    ASSERT_TRUE(Until([&] { return CPopOutDialog::OpenCount() == open; }));
    if (c.answer == wxID_CANCEL) {
      // Closed as its close box does: the forever alert armed again, its
      // entry read, and the typed note never sent.
      ASSERT_TRUE(Until([&] {
        return Stored(c.id) == std::make_pair(8LL, 0LL) && HistoryStatus(c.id) == c.history;
      }));
      EXPECT_EQ(StoredNote(c.id), c.note);
    } else {
      // The edit is the last thing sent: once its note has arrived, the
      // entry is still unread.
      ASSERT_TRUE(Until([&] { return StoredNote(c.id) == c.note; }));
      gui::Flush();
      CDataMediator::instance().on_timer();
      EXPECT_EQ(HistoryStatus(c.id), c.history);
    }
  }
}

TEST_F(AlertTriggerPopupTest, AnAlertMadeInTheProgramFiresWithTheMarketAndPopsUp) {
  SetAlert("PlaySound", false);
  manager_->SetUserInterface(std::make_shared<WxAlertUserInterface>(
      []() -> wxWindow* { return nullptr; }, manager_.get()));
  Alert alert("D05.SI");
  alert.condition = price_above(1.0) && code_is("D05.SI");
  alert.repeat = 8;
  alert.description = "breakout";
  manager_->CreateAlert(alert);
  ASSERT_TRUE(Until([&] { return manager_->GetAlertCount() == 1; }));
  const std::int64_t id = manager_->GetAlertsOf(0).front().id;
  peers::AlertTrigger trigger(*live_->server);
  const std::size_t open = CPopOutDialog::OpenCount();
  EXPECT_EQ(trigger.on_quote("D05.SI", {{41, 1.5}}), 1u);
  // The push of the fired alert opens its pop-up, which shows the entry the
  // firing added once its three seconds have passed.
  ASSERT_TRUE(Until([&] { return CPopOutDialog::OpenCount() == open + 1; }));
  auto* popup = dynamic_cast<CAlertTriggerInfoDlg*>(wxTopLevelWindows.GetLast()->GetData());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetAlert().id, id);
  EXPECT_EQ(popup->GetNote(), "breakout");
  EXPECT_TRUE(popup->GetKeepActive()->GetValue());
  timers_->Advance(CAlertTriggerInfoDlg::kHistoryDelay);
  ASSERT_TRUE(Until([&] { return popup->GetHistory().GetModel().row_count() == 1; }));
  EXPECT_EQ(
      widget::cell_value_as_text(popup->GetHistory().GetModel().get_row(0)[alert_history::kDetail]),
      "D05.SI triggered");
  // Unchanged and closed: the forever alert is active again on the server.
  popup->Close();
  ASSERT_TRUE(
      Until([&] { return Stored(id) == std::make_pair(8LL, 0LL) && HistoryStatus(id) == 2; }));
}

}  // namespace
}  // namespace qv2
