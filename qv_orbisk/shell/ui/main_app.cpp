#include "qv_orbisk/shell/ui/main_app.h"

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "kit/crash_handler.h"
#include "kit/secret_service_keyring.h"
#include "kit/single_instance.h"
#include "kit/standard_folders.h"
#include "kit/timer_service.h"
#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/show_at_its_size.h"
#include "kit/wx/screen_picture.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/alerts/ui/alert_edit_dlg.h"
#include "qv_orbisk/alerts/ui/alert_history_list_ctrl.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "qv_orbisk/desktop/ui/announcement_dlg.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "qv_orbisk/formula/stores/template_script_storage.h"
#include "qv_orbisk/options/appearance_options_page.h"
#include "qv_orbisk/options/options_pages.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/ui/broker_setting_dlg.h"
#include "qv_orbisk/portfolio/volume_distribute.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/connection/startup_steps.h"
#include "qv_orbisk/session/connection/ui/connection_dialogs.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/ui/appearance_refresh.h"
#include "qv_orbisk/session/ui/template_config_dlg.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/session/version_sync.h"
#include "qv_orbisk/shell/announcement_check.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/shell/startup_progress.h"
#include "qv_orbisk/shell/terminal_logging.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/shell/ui/panel_windows.h"
#include "qv_orbisk/shell/ui/connection_watch.h"
#include "qv_orbisk/shell/ui/splash_screen.h"
#include "qv_orbisk/shell/ui/startup_template_sync.h"
#include "qv_orbisk/shell/ui/unattended_run.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/ui/order_dialogs.h"
#include "qv_orbisk/trading/ui/trade_user_interface_wx.h"
#include "qv_orbisk/widgets/ui/property_items.h"

namespace {

// What the remote error log is told when a start-up or shutdown step throws.
constexpr const char* kStartupCatchText = "catch the exception at Main init instance application";
constexpr const char* kShutdownCatchText = "catch the exception at Main exit instance application";
// How long a copy asked to close may take to save and end.
constexpr auto kCloseOthersLimit = std::chrono::seconds(20);

bool env_flag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string(value) != "0";
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The refusal the start-up reports: shown (or printed) once, then start-up ends.
class StartupFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The data mediator's one-second tick on a window timer.
class TickTimer : public wxTimer {
 public:
  explicit TickTimer(std::function<void()> tick) : tick_(std::move(tick)) {}
  void Notify() override { tick_(); }

 private:
  std::function<void()> tick_;
};

// An unattended run with QV_MESSAGE_PICTURES naming a folder also shows each
// message box as the user would see it, takes its picture there
// ("message-<n>.png") and closes it with the run's answer.
void picture_message_box(const kit::MessageBoxRequest& request, int answer) {
  const std::string folder = env_text("QV_MESSAGE_PICTURES");
  if (folder.empty()) return;
  static int count = 0;
  const std::string file = folder + "/message-" + std::to_string(++count) + ".png";
  wxTimer timer;
  int shown_ticks = 0;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // The newest modal dialog: this box, even where it opened over another
    // (the market's announcement at the start).
    for (auto* node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
      auto* box = dynamic_cast<wxDialog*>(node->GetData());
      if (!box || !box->IsModal() || !box->IsShownOnScreen()) continue;
      // A few ticks on the display first, so that the picture is painted.
      if (++shown_ticks < 4) return;
      timer.Stop();
      kit::SaveScreenArea(box->GetScreenRect(), file);
      box->EndModal(answer);
      return;
    }
  });
  timer.Start(50);
  const kit::MessageBoxFunction printing = kit::SetMessageBoxFunction({});
  kit::MessageBox(request.text, request.caption, request.style, request.parent);
  kit::SetMessageBoxFunction(printing);
}

// Unattended runs: a message box is printed and answered with its negative
// button, so that no run ever waits for a person.
int print_message_box(const kit::MessageBoxRequest& request) {
  std::cerr << request.caption << ": " << request.text << std::endl;
  int answer = wxID_OK;
  if (request.style & wxYES_NO) {
    answer = env_flag("QV_UNATTENDED_YES") ? wxID_YES : wxID_NO;
  } else if (request.style & wxCANCEL) {
    answer = wxID_CANCEL;
  }
  picture_message_box(request, answer);
  return answer;
}

std::string account_refusal(unsigned account_case) {
  switch (account_case) {
    case 1:
      return "The server asks to confirm the user name first.";
    case 2:
      return "The user profile must be updated before logging in.";
    default:
      return "Login failed: the user id or the password is wrong.";
  }
}

// The login page of an unattended run: a road run answers it as its user
// would ("user:password"); false when it does not.
bool answer_login_unattended() {
  LoginProfile& profile = LoginProfile::instance();
  const std::string answer = env_text("QV_SMOKE_LOGIN");
  const auto colon = answer.find(':');
  if (colon == std::string::npos || colon == 0) {
    std::cerr << "Login: the login dialog was not answered (unattended run)." << std::endl;
    return false;
  }
  profile.user_id = answer.substr(0, colon);
  profile.password = answer.substr(colon + 1);
  profile.password_digest = LoginProfile::MakePasswordDigest(profile.password);
  std::cerr << "Login: the login dialog was answered as " << profile.user_id << " (unattended run)."
            << std::endl;
  return true;
}

// A save of the settings that failed is said: in a box, or on the error
// output of an unattended run. A file kept from being written over was
// already reported at the start.
void report_failed_save(kit::ProfileStore& store) {
  if (!store.SavesToFile()) return;
  kit::ShowError("Your settings could not be saved: " + store.GetFlushError() + ".");
}

// "Connection"/"AutoConnect" = 0, stored at once and alone.
void store_auto_connect_off() {
  AutoConnectSetting::instance().Clear();
  kit::ProfileStore& store = kit::ProfileStore::Application();
  {
    auto px = store.OpenSection(LoginProfile::kSection, false);
    AutoConnectSetting::instance().Save(*px);
  }
  if (!store.Flush()) report_failed_save(store);
}

// Settings that could not be read are never lost to the start with defaults:
// a damaged file goes aside under a name of its own, an unreadable one stays
// and is not written over, and the last good copy kept beside the file is
// used where there is one. The user is told once, here.
void report_settings_read(kit::ProfileStore& store) {
  using State = kit::ProfileStore::ReadState;
  const State state = store.GetReadState();
  if (state != State::kDamaged && state != State::kUnreadable) return;
  const std::string problem = store.GetReadProblem();
  const std::string file = store.GetPath().string();
  std::string move_error;
  const std::filesystem::path aside =
      state == State::kDamaged ? store.KeepDamagedAside(&move_error) : std::filesystem::path();
  const std::optional<std::time_t> copy = store.UseBackup();
  std::string starts = "the program starts with defaults";
  if (copy) {
    std::tm local{};
    ::localtime_r(&*copy, &local);
    char when[32];
    std::strftime(when, sizeof when, "%d-%b-%Y %H:%M:%S", &local);
    starts = std::string("the last good copy of ") + when + " is used";
  }
  std::string text = "Your settings could not be read from " + file + " (" + problem + ").\n\n";
  if (!aside.empty()) {
    text += "The file is kept as " + aside.string() + "; " + starts + ".";
  } else {
    if (!move_error.empty()) text += "It could not be kept aside (" + move_error + "). ";
    starts[0] = 'T';
    text += starts + (copy ? "; the program" : " and") + " saves nothing over the file.";
  }
  kit::ShowWarning(text);
}

// The indicator library and the script stores: the built-in catalogue and
// the function catalogue are text resources of the bundle, their warnings
// are "Warning" boxes (on the user-interface thread: scanner workers make
// formulas too), and the stores keep their items in the template store.
void start_formulas() {
  auto bundle_text = [](int id) {
    return [id] {
      const auto bundle = kit::ResourceBundle::Current();
      return bundle ? bundle->Text(id) : std::string();
    };
  };
  auto warn = [](const std::string& text) {
    if (wxIsMainThread()) {
      kit::ShowWarning(text);
    } else if (wxTheApp) {
      wxTheApp->CallAfter([text] { kit::ShowWarning(text); });
    }
  };
  FormulaLibrary& library = FormulaLibrary::instance();
  library.SetCatalogueReader(bundle_text(10075));
  library.SetWarningSink(warn);
  set_function_catalogue_source(bundle_text(kFunctionCatalogueResource));
  set_function_catalogue_warning(warn);
  set_template_file_warning(warn);
  install_template_script_storage();
  load_formula_library(UserPrivileges::instance().HasCustomScriptPrivilege());
}

}  // namespace

std::string CMainApp::VersionText() {
  char text[512];
  std::snprintf(text, sizeof(text), "%d.%d.%d Build %d", kVersionMajor, kVersionMinor,
                kVersionRevision, kVersionBuild);
  return text;
}

std::string CMainApp::CrashLabel() { return "Orbisk " + VersionText(); }

bool CMainApp::Unattended() { return env_flag("QV_UNATTENDED") || env_flag("QV_SMOKE"); }

CMainApp::CMainApp() = default;
CMainApp::~CMainApp() = default;

bool CMainApp::OnInit() {
  qv2::ConfigureTerminalLogging();
  if (env_flag("QV_SMOKE") && !RoadRunsBuiltIn()) {
    std::cerr << "QV_SMOKE: this program is built without road runs (QV_ROAD_RUNS)." << std::endl;
    return false;
  }
  road_ = AskedRoadRun({[this]() -> wxWindow* { return splash_; }});
  if (Unattended()) kit::SetMessageBoxFunction(print_message_box);
  // A road run's pictures show each control as it is, not half-way through
  // the theme's fade.
  if (Unattended()) kit::StillPictures();
  // A toolkit assertion would stop an unattended run with its dialog: it is
  // reported on the error stream and counted for the road run instead.
  if (Unattended()) {
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
      if (auto* app = dynamic_cast<CMainApp*>(wxTheApp); app && app->road_)
        app->road_->AssertionReported();
      std::cerr << "wxWidgets assertion " << cond.utf8_string() << " in " << func.utf8_string()
                << " (" << file.utf8_string() << ":" << line << "): " << msg.utf8_string()
                << std::endl;
    });
  }
  // The bundle first (the base class): without it nothing can be shown.
  if (kit::Application::OnInit()) return true;
  // A start-up that ended early stores nothing more; its reason was shown.
  crash_handler_.reset();
  return false;
}

void CMainApp::Step(const char* name) {
  if (road_) road_->StartupStep(name);
  if (env_text("QV_STARTUP_THROW") == name) {
    throw std::runtime_error(std::string("start-up step \"") + name + "\" failed (test hook)");
  }
}

bool CMainApp::OnStart() {
  try {
    if (RunStartup()) {
      started_ = true;
      return true;
    }
  } catch (const StartupFailure& failure) {
    kit::ShowError(failure.what());
  } catch (const std::exception& error) {
    ConnectionShell::Program().remote_log(kStartupCatchText);
    std::cerr << kStartupCatchText << ": " << error.what() << std::endl;
    kit::ShowError(std::string("Quorvex Orbisk could not start:\n") + error.what());
  } catch (...) {
    ConnectionShell::Program().remote_log(kStartupCatchText);
    kit::ShowError("Quorvex Orbisk could not start: unknown error.");
  }
  // Never half-initialised: everything made so far goes.
  if (instances_) instances_.reset();
  if (frame_) frame_->Destroy();
  frame_ = nullptr;
  if (splash_) splash_->Destroy();
  splash_ = nullptr;
  ConnectionEndpoints::instance().CloseAll();
  // The close does not run after a failed start: the layouts' check that
  // start-up left to the worker is joined here.
  CVersionSynchronizer::instance().Shutdown();
  return false;
}

bool CMainApp::RunStartup() {
  Step("settings");
  kit::ProfileStore& settings = kit::ProfileStore::OpenApplication(kProfileName);
  settings_open_ = true;
  report_settings_read(settings);
  // Every "Save as..." and "Organize..." of templates opens this dialog.
  InstallTemplateDialog();
  // A broker's "Settings..." (the buy/sell dialog, the options) opens this.
  qv2::InstallBrokerSettingDialog();
  // A change of look reaches every window; the built-in looks are read from
  // the resource bundle.
  InstallAppearanceRefresher();
  InstallBundleTemplateResources();
  if (!OfferCrashReport()) return false;
  Step("crash handler");
  const std::filesystem::path state = get_user_state_folder();
  if (state.empty())
    throw StartupFailure("Cannot make the folder " +
                         (kit::GetStandardFolder(kit::FolderKind::State) /
                          get_application_profile_name()).string());
  crash_handler_ = std::make_unique<kit::CrashHandler>(state, CrashLabel());

  if (!LoadSettings()) return false;
  InstallShell();

  Step("splash");
  splash_ = new CQvSplashScreen();
  splash_->Show();
  SetTopWindow(splash_);
  splash_->Update();

  if (!ConnectAndLogin()) return false;

  Step("instruments");
  // The steps that wait on the server have a deadline each, and wait for a
  // reconnection's login when the connection broke.
  // An unattended run answers the box with Cancel, a road run of a server
  // silent at start-up with OK once the splash screen has told it.
  const StartupStepHooks server_steps = ProgramStartupStepHooks(
      [this](const std::string& text) {
        Progress(text);
        if (road_) road_->SplashTold(text);
      },
      Unattended(), road_ && road_->RetriesSilentStartup());
  const std::chrono::seconds step_limit = ConnectionSettings::instance().StartupStepTimeLimit();
  bool instruments = false;
  if (!run_startup_server_step(server_steps, "Loading data...", step_limit, [&] {
        Progress("Loading data...");
        return instruments = CDataMediator::instance().load_instruments();
      })) {
    throw StartupFailure(instruments || CConnectErrorManager::instance().IsClosing()
                             ? "The start-up was ended while the server did not answer."
                             : "The instrument lists could not be loaded from the server.");
  }
  // The stored exchange rates and the server's, the volume bands, then the
  // user's brokers, their settings first brought in step with the other
  // machines of the user.
  Step("currencies");
  currencies_loaded_ = CCurrencyManager::instance().LoadSettings();
  Step("volume settings");
  volume_loaded_ = CVolumeDistributeManager::instance().Load();
  Step("template sync");
  StartupTemplateSync templates(CVersionSynchronizer::instance(),
                                [this](const std::string& text) { Progress(text); });
  // The user-data service is on the web portal's host.
  templates.SetUser(get_site_url(), template_sync_user(LoginProfile::instance()));
  templates.SyncBrokerSettings();
  Step("brokers");
  BrokerManager::GetInstance();
  Step("channels");
  Progress("Loading portfolio...");
  {
    // The partner study services the delivery names, before the folders
    // that offer them are built.
    auto px = kit::ApplicationSettings().OpenSection(qv::channels::kPartnerStudySection, true);
    qv::channels::exchange_partner_study_services(*px);
  }
  if (!run_startup_server_step(server_steps, "Loading portfolio...", step_limit, [] {
        qv::channels::ChannelRepository::instance().build_channel_catalogue();
        return true;
      })) {
    throw StartupFailure("The start-up was ended while the server did not answer.");
  }
  templates.SyncTemplates();
  Step("formulas");
  Progress("Loading formulas...");
  start_formulas();

  Progress("Initiating...");
  Step("main frame");
  if (!CreateMainFrame()) throw StartupFailure("The main window could not be created.");
  splash_->Destroy();
  splash_ = nullptr;
  // A template service that start-up stopped waiting for is said where the
  // trader looks once the splash is gone, and so is its answering again (or
  // its falling silent later).
  if (frame_->GetStatusBar()) {
    wxWeakRef<wxFrame> frame(frame_);
    templates.TellOnStatusLine(
        [frame] {
          return frame && frame->GetStatusBar()
                     ? frame->GetStatusBar()->GetStatusText(0).utf8_string()
                     : std::string();
        },
        [frame](const std::string& text) {
          if (frame && frame->GetStatusBar())
            frame->GetStatusBar()->SetStatusText(wxString::FromUTF8(text), 0);
        });
  }
  // The quote service for other programs; it reports its own failure.
  Step("quote service");
  CQvDDEServer::instance();
  // The user's alerts, kept in step with the server from now on.
  Step("alerts");
  CAlertManager::GetInstance()->Start();
  Step("announcement");
  announcement_ = start_announcement_check();
  // The announcements the server pushes to the user, the important ones
  // popping up; an unattended run says each pop-up in its log.
  Step("announcement thread");
  qv2::StartAnnouncementManager([](const qv2::AnnouncementRecord& record) {
    if (Unattended())
      std::cerr << "Announcement " << record.id << " pops up: " << record.headline << std::endl;
  });
  if (road_) road_->Start(*frame_);
  return true;
}

bool CMainApp::OfferCrashReport() {
  const std::filesystem::path state = get_user_state_folder();
  if (state.empty()) return true;
  const std::filesystem::path report = kit::CrashHandler::ReportPath(state, CrashLabel());
  std::optional<std::string> frames = kit::CrashHandler::ReadPendingReport(report);
  if (!frames) return true;
  const std::string caption = kit::CrashHandler::EffectiveLabel(CrashLabel());
  const bool keep = kit::MessageBox(kit::CrashHandler::kQuestion, caption,
                                    wxYES_NO | wxICON_QUESTION) == wxID_YES;
  if (keep) {
    // The readable frames are kept (owner-only); the raw report goes, so
    // that the question is not asked again and the next crash finds room.
    const std::filesystem::path kept =
        report.parent_path() / (report.stem().string() + ".saved.txt");
    const int fd =
        ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = fd >= 0;
    if (written) {
      written = ::write(fd, frames->data(), frames->size()) == static_cast<ssize_t>(frames->size());
      ::close(fd);
    }
    kit::MessageBox(written ? kit::CrashHandler::SavedText(kept)
                            : "Failed to save dump file to '" + kept.string() + "'",
                    caption, wxOK | (written ? wxICON_INFORMATION : wxICON_ERROR));
  }
  std::error_code ec;
  std::filesystem::remove(report, ec);
  return true;
}

bool CMainApp::LoadSettings() {
  kit::SettingsStore& store = kit::ApplicationSettings();
  {
    auto px = store.OpenSection(LoginProfile::kSection, true);
    if (!LoginProfile::instance().Load(*px)) return false;
    login_loaded_ = true;
    // The delivery's service accounts: a session of one of them works for
    // the alternate user the settings name.
    exchange_service_account_names(*px);
    ConnectionSettings::instance().Exchange(*px);
  }
  keyring_ = std::make_shared<kit::SecretServiceKeyring>();
  LoginProfile::instance().RecallPassword(*keyring_,
                                          ConnectionSettings::instance().SavedLoginServer());
  trading::CTradeSystemManager::instance().SetKeyring(keyring_);
  {
    auto px = store.OpenSection(trading::trade_system_name, true);
    trading::CTradeSystemManager::instance().ExchangeSettings(*px);
    trading_loaded_ = true;
  }
  CAppearanceManagerImpl::instance().Load();
  qv2::ApplyCustomReportFont();
  appearance_loaded_ = true;
  {
    auto px = store.OpenSection(OptionManagerImpl::kSection, true);
    OptionManagerImpl::instance().Load(*px);
    options_loaded_ = true;
  }
  markets_loaded_ = MarketSettings::instance().load();
  {
    auto px = store.OpenSection(LoginProfile::kSection, true);
    if (!AutoConnectSetting::instance().Load(*px)) return false;
    auto_connect_loaded_ = true;
  }
  return true;
}

void CMainApp::InstallShell() {
  ConnectionShell& shell = ConnectionShell::Program();
  install_connection_dialogs(shell, [this]() -> wxWindow* { return frame_; });
  // The trade hub's requests open the login dialog over the main frame; its
  // answers come back through the main dispatcher.
  trading::CTradeSystemManager& trade_client = trading::CTradeSystemManager::instance();
  trade_client.SetUserInterface(std::make_shared<trading::WxTradeUserInterface>(
      trade_client, [this]() -> wxWindow* { return frame_; }));
  order_refusals_ = std::make_unique<trading::OrderRefusalNotice>(trade_client, nullptr);
  // The options sheet with the pages the caller asks for. The connect step
  // asks for its login page by the page's bit (the options command asks with
  // 0); an unattended run answers that one as its user would.
  shell.show_options_dialog = [this](unsigned mask, bool modal) {
    qv2::OptionsPageContext context;
    context.no_keyring = keyring_->GetUnavailableReason();
    if (Unattended() && (mask & qv2::options_page::kLogin) != 0) {
      // A road run of a start without a saved login answers the sheet
      // itself, as its user would; others answer without it.
      if (modal && road_) {
        if (const std::optional<bool> answered = road_->AnswerLoginPage(
                [&] { return qv2::ShowOptionsDialog(mask, true, frame_, context); }))
          return *answered;
      }
      return answer_login_unattended();
    }
    return qv2::ShowOptionsDialog(mask, modal, frame_, context);
  };
  shell.show_account_message = [](unsigned account_case) {
    kit::MessageBox(account_refusal(account_case), "Login", wxOK | wxICON_WARNING);
  };
  shell.close_application = [this] { CloseProgram(false); };
  // The restart replaces this process once the close has saved everything.
  shell.restart_application = [this] { restart_at_exit_ = true; };
  shell.show_status = [this](const std::string& text) {
    // Before the main frame the splash screen says what the connection does.
    if (splash_) splash_->SetProgressText(text);
    if (frame_) frame_->SetStatusText(wxString::FromUTF8(text), 0);
    if (Unattended()) std::cerr << "Status: " << text << std::endl;
  };
  {
    ConnectionWatch::Views views;
    views.splash = [this](const std::string& text) {
      if (!splash_) return false;
      splash_->SetProgressText(text);
      if (Unattended()) {
        std::cerr << "Splash: " << text << std::endl;
        if (road_) road_->SplashTold(text);
      }
      return true;
    };
    views.status = [this](const std::string& text) {
      if (!frame_) return false;
      frame_->SetStatusText(wxString::FromUTF8(text), 0);
      if (Unattended()) std::cerr << "Status: " << text << std::endl;
      return true;
    };
    views.frame_shown = [this] { return frame_ != nullptr && splash_ == nullptr; };
    views.mark_silent = [this, own = std::make_shared<wxColour>()](bool silent) {
      COrbiskMarketTime* clock = frame_ ? frame_->market_clock() : nullptr;
      if (!clock) return;
      if (silent) {
        if (!own->IsOk()) *own = clock->segment_color();
        clock->SetSegmentColor(kStillPricesColour);
      } else if (own->IsOk()) {
        clock->SetSegmentColor(*own);
      }
    };
    connection_watch_ = std::make_unique<ConnectionWatch>(std::move(views));
  }
  shell.show_reconnect_wait = [this](std::chrono::milliseconds wait) {
    if (connection_watch_) connection_watch_->ReconnectWait(wait);
  };
  if (Unattended()) {
    // The count-down notices (the network error among them) are printed
    // and answered with Cancel, so no unattended run restarts itself.
    shell.count_down = [](const std::string& caption, const std::string& text, int) {
      std::cerr << caption << ": " << text << std::endl;
      return false;
    };
  }
  CDataMediator::set_tick_starter(
      [](std::chrono::milliseconds period, std::function<void()> tick) -> std::shared_ptr<void> {
        auto timer = std::make_shared<TickTimer>(std::move(tick));
        timer->Start(static_cast<int>(period.count()));
        return timer;
      });
  install_panel_window_services();
  RegisterPanelWindows();
  RegisterChartPanels();
  // The alert windows: the edit dialog over the main window ("Set Alert...",
  // "Add to Alert", the alert list's New and Edit), warnings in boxes.
  if (CAlertManager* alerts = CAlertManager::GetInstance())
    alerts->SetUserInterface(
        std::make_shared<qv2::WxAlertUserInterface>([this]() -> wxWindow* { return frame_; }));
  // The alert list's "Alert History" pane.
  qv2::InstallAlertHistoryPanel();
  // A chart's "Add to Alert": the alert manager's new-alert dialog, once the
  // alert windows have put it in.
  ChartFrameCommandBars::SetAlertEditor({[] {
                                           const CAlertManager* alerts =
                                               CAlertManager::GetInstance();
                                           return alerts && alerts->HasUserInterface();
                                         },
                                         [](const std::string& code) {
                                           if (CAlertManager* alerts = CAlertManager::GetInstance())
                                             alerts->ShowAlertDialog(code, 0, {});
                                         }});
  // A chart's "Trade": shown while there are featured brokers; the order
  // dialog where the user may trade the code's market, else the broker's page.
  ChartFrameCommandBars::SetFeaturedBrokerCounter(
      [] { return BrokerManager::GetInstance().CountFeaturedBrokers(); });
  ChartFrameCommandBars::SetTradeOpener([](const std::string& code) {
    const int market = static_cast<int>(qv::market_of_instrument(code));
    if (UserPrivileges::instance().HasTradePrivilege(market))
      trading::CTradeSystemManager::instance().ShowNewOrderDialog(code, "", 0, 0, 0);
    else
      BrokerManager::GetInstance().OpenBrokerPage(code);
  });
  // The headless layers' message boxes: the data cache's errors (and the
  // alert checks' warnings, captioned "Warning") and the watchlists' limits.
  // An unattended run prints them instead of waiting for a click.
  const bool unattended = Unattended();
  data_module::set_error_box([unattended](const std::string& caption, const std::string& text) {
    if (unattended) {
      std::cerr << caption << ": " << text << std::endl;
      return;
    }
    kit::MessageBox(text, caption, wxOK | (caption == "Warning" ? wxICON_WARNING : wxICON_ERROR));
  });
  qv::channels::set_warning_box([unattended](const std::string& text, const std::string& caption) {
    if (unattended) {
      std::cerr << caption << ": " << text << std::endl;
      return;
    }
    kit::MessageBox(text, caption, wxOK | wxICON_WARNING);
  });
  // The watchlists' questions (an unattended run's box prints and answers).
  qv::channels::set_question_box([](const std::string& text, const std::string& caption) {
    return kit::MessageBox(text, caption, wxYES_NO | wxICON_QUESTION) == wxID_YES;
  });
}

void CMainApp::Progress(const std::string& text) {
  log_startup_progress(text);
  if (splash_) splash_->SetProgressText(text);
}

bool CMainApp::ConnectAndLogin() {
  Step("connect");
  ConnectionEndpoints& endpoints = ConnectionEndpoints::instance();
  // Start-up connects the main region's endpoint only.
  endpoints.SetMode(0);
  CConnectServerPtr server = endpoints.Current();
  Progress("Connecting to server ...");
  // Test hook: a key pressed while the connection is made (Escape or F2),
  // given once (a restarted copy does not see it again).
  if (const std::string key = env_text("QV_STARTUP_KEY"); !key.empty() && splash_) {
    ::unsetenv("QV_STARTUP_KEY");
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = key == "F2" ? WXK_F2 : WXK_ESCAPE;
    press.SetEventObject(splash_);
    splash_->GetEventHandler()->ProcessEvent(press);
  }
  if (!server->Connect(true, true)) {
    throw StartupFailure("No connection to the market-data server " + server->host() + ":" +
                         std::to_string(server->port()) + ".");
  }
  Step("single instance");
  EnforceSingleInstance();
  CConnectStatusManager::instance().attach(&CDataMediator::instance());

  Step("login");
  LoginProfile& profile = LoginProfile::instance();
  Progress("Login as " + profile.user_id);
  if (!server->Login()) {
    // A login that broke on the network has had its notice; nothing was
    // refused, so the saved login stays as it is.
    if (CConnectErrorManager::instance().IsClosing()) {
      throw StartupFailure("No connection to the market-data server " + server->host() + ":" +
                           std::to_string(server->port()) + ".");
    }
    // The next start shows the login dialog first.
    store_auto_connect_off();
    throw StartupFailure("Login as " + profile.user_id + " was refused by the server.");
  }
  KeepSavedLogin();
  return true;
}

void CMainApp::CloseProgram(bool force) {
  if (!frame_) {
    ExitMainLoop();
  } else if (!IsScheduledForDestruction(frame_)) {
    frame_->Close(force);
  }
  // A frame already going ends the program when it is deleted.
}

void CMainApp::KeepSavedLogin() {
  LoginProfile& profile = LoginProfile::instance();
  if (!profile.KeepPassword(*keyring_, ConnectionSettings::instance().SavedLoginServer())) return;
  kit::SettingsStore& store = kit::ApplicationSettings();
  {
    auto px = store.OpenSection(LoginProfile::kSection, false);
    profile.Save(*px);
  }
  store.Flush();
}

void CMainApp::EnforceSingleInstance() {
  const std::string state = get_user_state_folder();
  if (state.empty()) {
    std::cerr << "The single-instance check is off: the state folder cannot be made." << std::endl;
    return;
  }
  const std::filesystem::path folder = std::filesystem::path(state) / "instances";
  try {
    instances_ = std::make_unique<kit::SingleInstanceChecker>(
        folder, kProgramName,
        [this] {
          // Another copy takes over: this one saves and ends as on a close.
          CallAfter([this] { CloseProgram(true); });
        },
        [this] { CallAfter([this] { ComeToTheFront(); }); });
  } catch (const std::exception& error) {
    // Without the socket this copy is not reachable, but it still runs.
    std::cerr << "The single-instance check is off: " << error.what() << std::endl;
    return;
  }
  // "Multiple": 0 closes the other copies, 1 keeps them. Never stored (-1)
  // asks the multiple-login list, which this delivery does not reach: a copy
  // already running is brought to the front and this one ends, as a second
  // start of a desktop program does, rather than run beside it and find the
  // quote service's socket taken.
  const auto multiple = kit::ProfileStore::Application().ReadInteger("Connection", "Multiple");
  if (multiple && *multiple == 0) instances_->CloseOthers(kCloseOthersLimit);
  if (!multiple && instances_->ShowOther()) {
    // Nothing of this copy is kept: it ends as the splash screen's Escape
    // does, without a failure.
    std::cerr << "Another copy of the program is running; it was brought to the front."
              << std::endl;
    instances_.reset();
    ConnectionEndpoints::instance().CloseAll();
    if (crash_handler_) crash_handler_->RestoreSilent();
    std::fflush(nullptr);
    std::_Exit(0);
  }
}

void CMainApp::ComeToTheFront() {
  if (Unattended()) std::cerr << "Another start handed over to this copy." << std::endl;
  if (!frame_) return;
  if (frame_->IsIconized()) frame_->Iconize(false);
  frame_->Show();
  frame_->Raise();
  frame_->RequestUserAttention();
}

bool CMainApp::CreateMainFrame() {
  auto* frame = new COrbiskMainFrame();
  frame_ = frame;
  // Late callers (a connection notice, another copy taking over) find the
  // frame gone instead of its memory.
  frame->Bind(wxEVT_DESTROY, [this, frame](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == frame && frame_ == frame) frame_ = nullptr;
  });
  // A reconnection waiting for its next pass (or any other timed wait) ends
  // with the close, so the program exits at once instead of after the wait.
  frame->Bind(wxEVT_CLOSE_WINDOW, [frame](wxCloseEvent& event) {
    event.Skip();
    if (event.GetEventObject() == frame) kit::TimerService::Instance()->Shutdown();
  });
  if (!frame->CreateFrame()) return false;
  frame->SetTitle("Quorvex Orbisk");
  frame->SetSize(frame->FromDIP(wxSize(1280, 800)));
  frame->Centre();
  SetTopWindow(frame);
  kit::ShowAtItsSize(*frame);
  frame->Update();
  return true;
}

int CMainApp::OnRun() {
  const int code = kit::Application::OnRun();
  return road_ && road_->Failed() && code == 0 ? 1 : code;
}

int CMainApp::FilterEvent(wxEvent& event) {
  if (splash_ && event.GetEventType() == wxEVT_KEY_DOWN) {
    const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_F2) {
      OnSplashKey(key);
      return Event_Processed;
    }
  }
  return kit::Application::FilterEvent(event);
}

void CMainApp::OnUnhandledException() { log_fatal_problem(UnhandledExceptionLine()); }

void CMainApp::OnSplashKey(int key) {
  // Automatic connection off for F2, so that the new start shows the login
  // dialog; nothing else is saved.
  if (key == WXK_F2) store_auto_connect_off();
  ConnectionEndpoints::instance().CloseAll();
  if (crash_handler_) crash_handler_->RestoreSilent();
  std::fflush(nullptr);
  if (key == WXK_F2 && !restart_application()) {
    std::cerr << "The program could not start again." << std::endl;
    std::_Exit(1);
  }
  std::_Exit(0);
}

void CMainApp::SaveSettings() {
  kit::SettingsStore& store = kit::ApplicationSettings();
  {
    auto px = store.OpenSection(LoginProfile::kSection, false);
    if (login_loaded_) LoginProfile::instance().Save(*px);
    if (auto_connect_loaded_) AutoConnectSetting::instance().Save(*px);
  }
  if (appearance_loaded_) CAppearanceManagerImpl::instance().Save();
  if (options_loaded_) {
    auto px = store.OpenSection(OptionManagerImpl::kSection, false);
    OptionManagerImpl::instance().Save(*px);
  }
  if (markets_loaded_) MarketSettings::instance().save();
  if (trading_loaded_) {
    auto px = store.OpenSection(trading::trade_system_name, false);
    trading::CTradeSystemManager::instance().ExchangeSettings(*px);
  }
  if (currencies_loaded_) CCurrencyManager::instance().SaveSettings();
  if (volume_loaded_) CVolumeDistributeManager::instance().Save();
  kit::ProfileStore& profile = kit::ProfileStore::Application();
  if (!profile.Flush()) report_failed_save(profile);
}

int CMainApp::OnExit() {
  try {
    // From here on a crash ends the process without a report.
    if (crash_handler_) crash_handler_->RestoreSilent();
    if (road_) road_->Stop();
    connection_watch_.reset();
    // A late answer of the portal is not wanted once the settings close.
    announcement_.reset();
    if (started_) {
      trading::CTradeSystemManager::instance().Logout();
      SaveSettings();
      CQvDDEServer::instance().Shutdown();
    }
    ConnectionEndpoints::instance().CloseAll();
    // The layout stored at the close is on its way to the template service:
    // the worker ends its run and is joined here, never left behind.
    CVersionSynchronizer::instance().Shutdown();
    // The one service that is destroyed; its windows went with the main frame.
    qv::channels::CChannelManager::destroy_instance();
  } catch (const std::exception& error) {
    ConnectionShell::Program().remote_log(kShutdownCatchText);
    std::cerr << kShutdownCatchText << ": " << error.what() << std::endl;
  }
  // Another copy waiting for this one to end learns it now.
  instances_.reset();
  crash_handler_.reset();
  if (settings_open_) kit::ProfileStore::CloseApplication();
  const int code = kit::Application::OnExit();
  if (restart_at_exit_ && !restart_application()) {
    std::cerr << "The program could not start again." << std::endl;
  }
  return code;
}
