// The terminal's application object: the start-up sequence (resource bundle,
// crash handler, settings, splash screen, connection and login on the main
// endpoint, the single-instance rule, the instrument lists, the main frame)
// and the shutdown in order. A step that fails or throws ends the start-up:
// the program then exits non-zero with its message and stores nothing but
// what the failing step itself must (a refused login turns automatic
// connection off).
#pragma once

#include <memory>
#include <string>

#include "kit/wx/application.h"

class AnnouncementCheck;
class COrbiskMainFrame;
class RoadRun;
class CQvSplashScreen;
class ConnectionWatch;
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
  // What escaped the main loop, by its type, into the terminal's log (its
  // file and standard error) before the program ends.
  void OnUnhandledException() override;

  // Environment switches of unattended runs (scripts and tests):
  // QV_UNATTENDED=1 prints every message box on stderr and answers it with
  // its negative button (QV_UNATTENDED_YES=1: questions with Yes); QV_SMOKE=1
  // does the same. A program built with road runs (qv_orbisk/road/) then
  // prints "logged in as <user>" once the main frame shows the login, and
  // with QV_SMOKE goes the road its QV_SMOKE_... switches ask for and closes;
  // one built without them refuses QV_SMOKE.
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
  // The road run of an unattended start (unattended_run.h); null when none.
  std::unique_ptr<RoadRun> road_;
  COrbiskMainFrame* frame_ = nullptr;
  // The portal's latest announcement, asked once the frame is up.
  std::unique_ptr<AnnouncementCheck> announcement_;
  bool restart_at_exit_ = false;  // the connection asked for a fresh start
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
