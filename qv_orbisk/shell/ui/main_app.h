// The terminal's application object: the start-up sequence (resource bundle,
// crash handler, settings, splash screen, connection and login on the main
// endpoint, the single-instance rule, the instrument lists, the main frame)
// and the shutdown in order. A step that fails or throws ends the start-up:
// the program then exits non-zero with its message and stores nothing but
// what the failing step itself must (a refused login turns automatic
// connection off).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "kit/wx/application.h"

namespace qv2 {
struct OptionsPageContext;
}

class AnnouncementCheck;
class COrbiskMainFrame;
class RoadChartMarks;
class CChartProFrame;
class RoadChartLive;
class RoadContextMenu;
class RoadChartDrawing;
class RoadChartWork;
class RoadCommandStep;
class RoadLinkedCharts;
class RoadSymbolPick;
class RoadFormulaPanels;
enum class RoadChartWorkState;
class CQvSplashScreen;
class RoadFault;
class ConnectionWatch;
class SmokePortfolio;
class SmokeSearch;
class SmokeStripClick;
class wxTimer;
namespace kit {
class CrashHandler;
class Keyring;
class SingleInstanceChecker;
}  // namespace kit
namespace trading {
class OrderRefusalNotice;
}  // namespace trading

class CMainApp : public kit::Application {
 public:
  static constexpr int kVersionMajor = 6;
  static constexpr int kVersionMinor = 12;
  static constexpr int kVersionRevision = 0;
  static constexpr int kVersionBuild = 858;
  static constexpr const char* kProfileName = "Quorvex Orbisk";
  // Other copies are found by this name (the program's file name).
  static constexpr const char* kProgramName = "qvorbisk";

  // "6.12.0 Build 858".
  static std::string VersionText();
  // "Orbisk " and the version text: the crash report's name.
  static std::string CrashLabel();

  CMainApp();
  ~CMainApp() override;

  bool OnInit() override;
  int OnExit() override;
  // The main loop's exit code, 1 when an unattended check failed.
  int OnRun() override;
  // Esc and F2 while the splash screen is up.
  int FilterEvent(wxEvent& event) override;

  // Environment switches of unattended runs (scripts and tests):
  // QV_UNATTENDED=1 prints every message box on stderr and answers it with
  // its negative button (QV_UNATTENDED_YES=1: questions with Yes), and prints "logged in as <user>"
  // once the main frame shows the login; QV_SMOKE=1 does the same and then closes the program
  // (QV_SMOKE_SCREENSHOT=<file.png> saves a picture of the frame first);
  // QV_SMOKE_OPEN_CHANNEL=<code> then opens that channel from the Channels
  // menu, waits until a price in its list changes (QV_SMOKE_CHANNEL_WAIT
  // seconds, 30 unless told), prints "channel <code>: <n> rows, <m> cell
  // changes" and only then takes the picture and closes; a channel that does
  // not exist or opens no list, or no change in time, is printed on stderr
  // and ends the program with exit code 1;
  // QV_SMOKE_STRIP_CLICK=<id> once the toolbar's strips run live clicks the
  // unit of announcement <id> on the announcement strip, saving the frame as
  // <build>/screenshots/main_frame_strips.png first, and reports the window
  // the click opens ("strip click: <its report>");
  // QV_STARTUP_THROW=<step> makes that start-up step throw;
  // QV_STARTUP_KEY=Escape|F2 presses that key on the splash screen while the
  // connection is made.
  static bool Unattended();

 protected:
  bool OnStart() override;

 private:
  // The start-up sequence; false ends it (the reason has been shown).
  bool RunStartup();
  void Step(const char* name);
  bool LoadSettings();
  bool OfferCrashReport();
  bool ConnectAndLogin();
  // After a login: the password into the keyring (or out of it), an old
  // file's password out of the settings; a changed flag is stored at once.
  void KeepSavedLogin();
  // Closes the main frame as its close box does (`force`: no veto), or ends
  // the main loop when there is none.
  void CloseProgram(bool force);
  // With "Multiple" never stored and another copy running, hands over to it
  // and ends this copy at once, before its login.
  void EnforceSingleInstance();
  // Another copy handed over: the main window comes to the front.
  void ComeToTheFront();
  bool CreateMainFrame();
  void SaveSettings();
  void Progress(const std::string& text);
  void InstallShell();
  void StartSmokeWatch();
  // A road run's start without a saved login: the sheet of `mask` shown and
  // its login page answered with "user:password" (RoadLoginPage); true
  // when it ended with OK.
  bool AnswerLoginPage(const std::string& answer, unsigned mask,
                       const qv2::OptionsPageContext& context);
  // The unattended run's channel: false when it could not be opened.
  bool OpenSmokeChannel();
  // True once a cell changed; false while waiting or when the run failed.
  bool WatchSmokeChannel();
  // The road run's command that opens a window (QV_SMOKE_COMMAND,
  // QV_SMOKE_ROW_COMMAND): false when its settings are wrong.
  bool PrepareRoadCommand();
  void WatchRoadCommand();
  // The road run of a lost connection: the server goes, the status line
  // says so, the login comes back and the list moves again.
  void WatchSmokeReconnect();
  // The road run's search typed into the toolbar (QV_SMOKE_SEARCH): true
  // once the choice was reported and its picture taken.
  bool WatchSmokeSearch();
  void WatchSmokePortfolio();
  void WatchStripClick();
  void SaveFramePicture(const std::string& file);
  // The splash screen's picture into the road folder as <name>.png.
  void SaveSplashPicture(const std::string& name);
  void EndSmokeRun(bool passed);
  void WatchChartWork();
  void WatchChartLive();
  void WatchContextMenu();
  void WatchChartDrawing();
  // What the road run does with its chart once its newest bar was checked.
  void StartChartRoad(CChartProFrame* chart);
  void WatchChartMarks();
  void WatchSymbolPick();
  void WatchLinkedCharts();
  void WatchPopupDrop();
  void WatchChartMenu();
  // "Setup..." of the chart's menu, a line drawn and recoloured in the
  // drawing panel (or a text placed through its dialog), pictured.
  void WatchDrawingPanel();
  void WatchFormulaPanels();
  // True once a road run's work on a chart is done; a failure ends the run.
  bool RoadWorkDone(RoadChartWorkState state, const std::string& problem, const char* what);
  void OnSplashKey(int key);

  std::unique_ptr<kit::CrashHandler> crash_handler_;
  std::unique_ptr<kit::SingleInstanceChecker> instances_;
  // The desktop keyring: the saved password, the trade hub's pass phrase.
  std::shared_ptr<kit::Keyring> keyring_;
  // The hub's refusals of orders, shown while the program runs.
  std::unique_ptr<trading::OrderRefusalNotice> order_refusals_;
  CQvSplashScreen* splash_ = nullptr;
  // The reconnection's count-down and a silent server, told to the user.
  std::unique_ptr<ConnectionWatch> connection_watch_;
  // A road run against a data server going bad (QV_SMOKE_FAULT).
  std::unique_ptr<RoadFault> road_fault_;
  COrbiskMainFrame* frame_ = nullptr;
  class ChannelWatch;
  std::unique_ptr<wxTimer> smoke_timer_;
  std::unique_ptr<wxTimer> end_timer_;  // a run's end waiting for modal windows
  std::unique_ptr<ChannelWatch> channel_watch_;
  std::unique_ptr<RoadCommandStep> road_command_;
  bool road_command_queued_ = false;
  bool road_command_sent_ = false;
  // OK pressed on the window the run typed into; waiting for it to close.
  bool road_confirming_ = false;
  // A run held open after its picture until this file exists (the run's
  // script checks what the window did in another program meanwhile).
  std::string road_hold_file_;
  bool road_hold_moved_ = false;
  std::chrono::steady_clock::time_point road_hold_shot_at_{};
  bool road_origin_repainted_ = false;
  // Until when the origin may take to be ready again for its picture.
  std::chrono::steady_clock::time_point road_origin_deadline_;
  // The user's work on the chart the run opened (QV_SMOKE_CHART_WORK).
  std::unique_ptr<RoadChartWork> chart_work_;
  std::unique_ptr<RoadChartLive> chart_live_;
  std::unique_ptr<RoadContextMenu> context_menu_;
  std::unique_ptr<RoadChartDrawing> chart_drawing_;
  bool chart_live_done_ = false;
  std::unique_ptr<RoadChartMarks> chart_marks_;
  std::unique_ptr<RoadSymbolPick> symbol_pick_;
  bool symbol_pick_repainted_ = false;
  // A dynamic chart and its linked charts worked on (QV_SMOKE_CROSSHAIR).
  std::unique_ptr<RoadLinkedCharts> linked_charts_;
  // A toolbar popup the run dropped (QV_SMOKE_DROP_POPUP) and the ticks since.
  int popup_command_ = 0;
  int popup_drop_step_ = 0;
  // The chart's right-click menu run: its ticks, and once closed the
  // display commands' picture.
  int chart_menu_step_ = 0;
  int drawing_step_ = 0;
  std::unique_ptr<RoadFormulaPanels> formula_panels_;
  int drawing_waits_ = 0;
  int drawings_before_ = 0;
  bool drawing_text_ = false;
  bool chart_menu_closed_ = false;
  bool popup_closing_ = false;
  // The picture file the entry a road run chose in the dropped popup is to
  // write (QV_SMOKE_POPUP_CHOICE).
  std::string saved_image_;
  int saved_image_ticks_ = 0;
  std::unique_ptr<SmokeSearch> search_watch_;
  // The portfolio opened from the watchlist button (QV_SMOKE_OPEN_PORTFOLIO).
  std::unique_ptr<SmokePortfolio> portfolio_watch_;
  int portfolio_picture_step_ = 0;
  int search_picture_step_ = 0;
  std::unique_ptr<SmokeStripClick> strip_click_;
  // The portal's latest announcement, asked once the frame is up.
  std::unique_ptr<AnnouncementCheck> announcement_;
  bool smoke_repainted_ = false;
  bool smoke_logged_in_ = false;
  bool smoke_failed_ = false;
  bool restart_at_exit_ = false;  // the connection asked for a fresh start
  enum class ReconnectPhase { kNone, kWaitingForLoss, kWaitingForLogin, kWaitingForPrices };
  ReconnectPhase reconnect_phase_ = ReconnectPhase::kNone;
  std::chrono::steady_clock::time_point reconnect_since_;
  // Which settings objects were loaded, so that only they are saved.
  bool settings_open_ = false;
  bool login_loaded_ = false;
  bool appearance_loaded_ = false;
  bool options_loaded_ = false;
  bool markets_loaded_ = false;
  bool auto_connect_loaded_ = false;
  bool currencies_loaded_ = false;
  bool volume_loaded_ = false;
  bool trading_loaded_ = false;
  bool started_ = false;
};
