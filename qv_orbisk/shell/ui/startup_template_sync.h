// Start-up's part of the template synchronisation: whose copies are kept in
// step (the user a service account works for, else the login), where the
// user-data service is (the web portal's address), and the kinds start-up
// brings in step before the main frame opens: the broker settings before the
// broker manager is made, then the chart and study templates and the formula
// scripts, and the screen layouts on the worker while start-up goes on.
//
// A kind synchronised "now" keeps the user-interface thread waiting while it
// dispatches its events (the splash screen paints and takes its keys). Once
// the service has not answered, start-up waits for it no more: the kinds
// still to come go to the worker, so a service that is away costs start-up
// one time limit of the HTTP session, not one per kind, and never more than
// the start-up deadline: past it the exchanges in flight are given up, the
// progress text says so, and the kinds still to come go to the worker.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class CVersionSynchronizer;
class LoginProfile;

// The synchronised kinds of other owners (the screen layouts and formula
// scripts have theirs in layout_files.h and template_script_storage.h).
inline constexpr const char* kBrokerSettingTemplateKind = "BrokerSetting";
inline constexpr const char* kStockChartTemplateKind = "StockChart";
inline constexpr const char* kStockChartStudyTemplateKind = "StockChartStudy";

// The user whose copies are synchronised: the alternate user of a
// service-account session, else the saved user id.
std::string template_sync_user(const LoginProfile& profile);

class StartupTemplateSync {
 public:
  using Progress = std::function<void(const std::string& text)>;

  // `progress` shows a start-up progress text (the splash screen's).
  StartupTemplateSync(CVersionSynchronizer& sync, Progress progress);

  // The service address and the user; the revisions known so far are asked
  // for the new user at once.
  void SetUser(const std::string& service_url, const std::string& user);
  // "BrokerSetting" now, when template synchronisation is on.
  void SyncBrokerSettings();
  // When template synchronisation is on, each after its progress text
  // "Synchronize templates...1" to "...4": "StockChart", "StockChartStudy"
  // and "FormulaScript" now, "OrbiskLayout" on the worker.
  void SyncTemplates();

  // The longest start-up waits for the service, all kinds together.
  static constexpr std::chrono::seconds kDefaultDeadline{5};
  void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
  // Start-up stopped waiting for the service (past its deadline).
  bool GaveUp() const { return gave_up_; }
  static constexpr const char* kGaveUpText =
      "The template service did not answer in time; templates are synchronised in the background";
  // Said once the main frame is up, when the service stops answering.
  static constexpr const char* kNoAnswerText =
      "The template service does not answer; the local templates stay as they are";
  // Said in place of either text above once the service answers again.
  static constexpr const char* kAnswersAgainText = "The template service answers again";

  // From the main frame on, the status line (`text` reads its first field,
  // `show` sets it) keeps telling how the service stands: the gave-up text
  // when start-up stopped waiting, the no-answer text when the service stops
  // answering, and the answers-again text in place of either once it
  // answers. The synchroniser's news reaches `show` on the thread of the
  // main dispatcher. Call on that thread.
  void TellOnStatusLine(std::function<std::string()> text,
                        std::function<void(const std::string&)> show);

 private:
  void SyncNow(const std::string& kind);

  CVersionSynchronizer& sync_;
  Progress progress_;
  std::chrono::milliseconds deadline_ = kDefaultDeadline;
  // When the first wait began; start-up's deadline counts from it.
  std::chrono::steady_clock::time_point started_{};
  bool gave_up_ = false;
};
