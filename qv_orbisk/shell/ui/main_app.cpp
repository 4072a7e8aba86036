#include "qv_orbisk/shell/ui/main_app.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>

#include "kit/crash_handler.h"
#include "kit/secret_service_keyring.h"
#include "kit/single_instance.h"
#include "kit/standard_folders.h"
#include "kit/timer_service.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/control_popup.h"
#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/shortcut_bar.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/alerts/ui/alert_edit_dlg.h"
#include "qv_orbisk/alerts/ui/alert_history_list_ctrl.h"
#include "qv_orbisk/channels/backend_container_channel.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_lookup.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/drawing/text_object.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/ui/input_text_dialog.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "qv_orbisk/desktop/ui/announcement_dlg.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/function_catalogue.h"
#include "qv_orbisk/formula/stores/template_script_storage.h"
#include "qv_orbisk/listviews/channel_chart_view.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/derivative_list_view.h"
#include "qv_orbisk/listviews/index_list_view.h"
#include "qv_orbisk/listviews/inst_row_observer.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/peloria_list_view.h"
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
#include "qv_orbisk/shell/ui/road_fault.h"
#include "qv_orbisk/shell/ui/road_formula_panels.h"
#include "qv_orbisk/shell/ui/road_run.h"
#include "qv_orbisk/shell/ui/smoke_portfolio.h"
#include "qv_orbisk/shell/ui/smoke_search.h"
#include "qv_orbisk/shell/ui/smoke_strip_click.h"
#include "qv_orbisk/shell/ui/connection_watch.h"
#include "qv_orbisk/shell/ui/splash_screen.h"
#include "qv_orbisk/shell/ui/startup_template_sync.h"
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
      save_window_picture(*box, file);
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

// The screen's area as a picture in the road folder, copied among the window
// tests' pictures (the road folder's sibling "screenshots").
void save_road_picture(const wxRect& area, const std::string& name) {
  save_road_picture_in(env_text("QV_SMOKE_ROAD_DIR"), area, name);
}

}  // namespace

// The unattended run's look at one channel list: it opens the channel from
// the menu bar's Channels menu, as a user would (a channel the menu does not
// list opens with the channel command its entries send), then counts the
// grid cells that the list's row observers change until a price cell has
// changed.
class CMainApp::ChannelWatch {
 public:
  enum class State { kWaiting, kChanged, kTimedOut, kGone, kMissing };

  ChannelWatch(std::string code, std::chrono::seconds limit)
      : code_(std::move(code)), limit_(limit) {}
  ~ChannelWatch() {
    if (view_) view_->SetCellChangeHandler({});
  }

  const std::string& code() const { return code_; }
  std::chrono::seconds limit() const { return limit_; }
  std::size_t rows() const { return view_ ? view_->GetRowCount() : 0; }
  std::uint64_t changes() const { return changes_; }
  qv2::CChannelListView* view() const { return view_; }

  // Empty when the list is open or waits for the server's folders to bring
  // its channel; else why it is not.
  std::string Open(COrbiskMainFrame& frame) {
    if (!qv::channels::ChannelRepository::instance().find_channel(code_)) {
      // A channel the server's folders make (a partner scan's result) is
      // there once the folders have their first delivery, as when a user
      // opens them in the channel tree.
      if (!ListenToServerFolders()) return "there is no channel \"" + code_ + "\"";
      waiting_frame_ = &frame;
      started_ = std::chrono::steady_clock::now();
      return {};
    }
    return OpenFound(frame);
  }

  std::string OpenFound(COrbiskMainFrame& frame) {
    waiting_frame_ = nullptr;
    qv2::CChannelControlButton* button = frame.channels_button();
    if (wxMenuItem* entry = button ? button->FindEntry(code_) : nullptr) {
      entry->GetMenu()->SendEvent(entry->GetId());
    } else {
      wxCommandEvent execute(wxEVT_MENU, qv2::CChannelControlButton::kChannelCommand);
      execute.SetString(wxString::FromUTF8(code_));
      frame.GetEventHandler()->ProcessEvent(execute);
    }
    started_ = std::chrono::steady_clock::now();
    qv::channels::ChannelFrame* opened = qv::channels::CChannelManager::instance().active_window();
    // A saved chart's window has no list: it is ready once its chart shows
    // what the channel kept.
    if (auto* chart = dynamic_cast<qv2::CChannelChartView*>(opened);
        chart && chart->code() == code_) {
      chart_ = chart;
      return {};
    }
    auto* view = dynamic_cast<qv2::CChannelListView*>(opened);
    if (!view || view->code() != code_) return "the channel \"" + code_ + "\" opened no list";
    view_ = view;
    price_cells_ = PriceCells(*view);
    view->SetCellChangeHandler([this](std::size_t row, int first_cell, int end_cell) {
      changes_ += static_cast<std::uint64_t>(end_cell - first_cell);
      if (price_changed_) return;
      // A row's first live record fills what the list could not know yet
      // (the book, the day's trading); only what changes after it is the
      // market moving.
      if (filled_codes_.insert(RowCode(row)).second) return;
      for (int cell = first_cell; cell < end_cell; ++cell) {
        if (std::find(price_cells_.begin(), price_cells_.end(), cell) == price_cells_.end())
          continue;
        price_changed_ = true;
        first_change_ = std::chrono::steady_clock::now();
        break;
      }
    });
    started_ = std::chrono::steady_clock::now();
    return {};
  }

  State Check() {
    if (waiting_frame_) {
      if (qv::channels::ChannelRepository::instance().find_channel(code_)) {
        if (const std::string problem = OpenFound(*waiting_frame_); !problem.empty()) {
          std::cerr << "open channel: " << problem << std::endl;
          return State::kGone;
        }
        return State::kWaiting;
      }
      // Every folder has had its delivery, or the time is up: no such channel.
      const bool delivered = std::all_of(folders_.begin(), folders_.end(), [](const auto& folder) {
        return folder->state() == qv::channels::BackendContainerChannel::ready;
      });
      if (delivered || std::chrono::steady_clock::now() - started_ > limit_) return State::kMissing;
      return State::kWaiting;
    }
    if (chart_) return CheckChart();
    if (!view_) return State::kGone;
    // A moment more after the first change, so that the picture shows a few
    // cells flashing.
    if (price_changed_) {
      return std::chrono::steady_clock::now() - first_change_ >= kSettle ? State::kChanged
                                                                         : State::kWaiting;
    }
    if (std::chrono::steady_clock::now() - started_ > limit_) return State::kTimedOut;
    return State::kWaiting;
  }

  // What the saved chart shows once ready ("<code>, <n> bars").
  std::string ChartReport() const {
    auto* frame = chart_ ? dynamic_cast<CChartProFrame*>(chart_->GetChartFrame()) : nullptr;
    if (!frame) return "no chart";
    return frame->GetSymbol() + ", " + std::to_string(frame->BarCount()) + " bars";
  }
  bool IsChart() const { return chart_ != nullptr; }

  // Waits for the next price change from now on (the list after a
  // reconnection).
  void Rearm() {
    price_changed_ = false;
    started_ = std::chrono::steady_clock::now();
  }

 private:
  // The cells of the list's prices: the last done, open, previous close,
  // high and low, and an instrument's bid and ask.
  static std::vector<int> PriceCells(const qv2::CChannelListView& view) {
    if (dynamic_cast<const qv2::CIndexListView*>(&view)) {
      using Index = qv2::CIndexListView;
      return {Index::kLastValue, Index::kOpen, Index::kPrevClose, Index::kHigh, Index::kLow};
    }
    if (dynamic_cast<const qv2::CInstrumentListViewBase*>(&view)) {
      return {qv2::kLastCell, qv2::kOpenCell, qv2::kPrevCloseCell, qv2::kBuyCell,
              qv2::kSellCell, qv2::kHighCell, qv2::kLowCell};
    }
    if (dynamic_cast<const qv2::CPeloriaListView*>(&view)) {
      namespace scan = qv2::peloria_rows;
      return {scan::kLastValue, scan::kPrevClose};
    }
    if (dynamic_cast<const qv2::CDerivativeListView*>(&view)) {
      using Contract = qv2::CDerivativeListView;
      return {Contract::kLast, Contract::kOpen, Contract::kBuy,
              Contract::kSell, Contract::kHigh, Contract::kLow};
    }
    return {};
  }

  // The code of a row of the list (its code cell is 3 in every kind of list).
  std::string RowCode(std::size_t row) const {
    const auto& rows = view_->GetModel().rows();
    static_assert(static_cast<int>(qv2::kCodeCell) == static_cast<int>(qv2::CIndexListView::kCode));
    static_assert(static_cast<int>(qv2::kCodeCell) ==
                  static_cast<int>(qv2::CDerivativeListView::kCode));
    const std::size_t cell = qv2::kCodeCell;
    return row < rows.size() && cell < rows[row].size()
               ? widget::cell_value_as_text(rows[row][cell])
               : std::string();
  }

  // A listener on every folder the server fills, so that each asks for its
  // channels; false when there is none.
  bool ListenToServerFolders() {
    std::vector<std::shared_ptr<qv::channels::BackendContainerChannel>> folders;
    std::function<void(const qv::channels::ChannelPtr&)> walk =
        [&](const qv::channels::ChannelPtr& channel) {
          if (!channel) return;
          if (auto folder =
                  std::dynamic_pointer_cast<qv::channels::BackendContainerChannel>(channel))
            folders.push_back(folder);
          for (const qv::channels::ChannelPtr& child : *channel) walk(child);
        };
    for (const auto& [key, root] : qv::channels::ChannelRepository::instance().roots()) walk(root);
    for (const auto& folder : folders) {
      folder_listeners_.push_back(std::make_unique<qv::channels::ChannelListener>());
      folder->attach(folder_listeners_.back().get());
    }
    folders_ = std::move(folders);
    return !folders_.empty();
  }

  std::string code_;
  std::chrono::seconds limit_;
  COrbiskMainFrame* waiting_frame_ = nullptr;
  std::vector<std::shared_ptr<qv::channels::BackendContainerChannel>> folders_;
  std::vector<std::unique_ptr<qv::channels::ChannelListener>> folder_listeners_;
  std::set<std::string> filled_codes_;
  std::vector<int> price_cells_;
  bool price_changed_ = false;
  wxWeakRef<qv2::CChannelListView> view_;
  // The instrument a user drags onto a chart that shows none yet.
  static constexpr const char* kChartDrop = "INSTCODE:SI0010.SI";
  State CheckChart() {
    const bool late = std::chrono::steady_clock::now() - started_ > limit_;
    auto* frame = dynamic_cast<CChartProFrame*>(chart_->GetChartFrame());
    // The queued template load runs first; what it left the chart is kept.
    if (!frame || !chart_->GetPendingTemplate().empty())
      return late ? State::kTimedOut : State::kWaiting;
    if (frame->GetSymbol().empty() && !dropped_) {
      dropped_ = true;
      frame->DropText(kChartDrop);
    }
    if (frame->BarCount() == 0) return late ? State::kTimedOut : State::kWaiting;
    if (!bars_shown_) {
      bars_shown_ = true;
      first_change_ = std::chrono::steady_clock::now();
    }
    return std::chrono::steady_clock::now() - first_change_ >= kSettle ? State::kChanged
                                                                       : State::kWaiting;
  }
  wxWeakRef<qv2::CChannelChartView> chart_;
  bool dropped_ = false;
  bool bars_shown_ = false;
  static constexpr std::chrono::milliseconds kSettle{1000};
  std::uint64_t changes_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point first_change_;
};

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
  if (Unattended()) kit::SetMessageBoxFunction(print_message_box);
  // A road run's pictures show each control as it is, not half-way through
  // the theme's fade.
  if (Unattended()) kit::StillPictures();
  // A toolkit assertion would stop an unattended run with its dialog: it is
  // reported on the error stream and counted for the road run instead.
  if (Unattended()) {
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
      ++road_assertion_count();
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
  if (Unattended()) RoadFault::StartupStep(name);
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
        if (Unattended()) RoadFault::SplashTold(text, [this](const std::string& name) {
          SaveSplashPicture(name);
        });
      },
      Unattended(), env_text("QV_SMOKE_FAULT") == "startup-silent");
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
  // trader looks once the splash is gone.
  if (templates.GaveUp() && frame_->GetStatusBar())
    frame_->GetStatusBar()->SetStatusText(StartupTemplateSync::kGaveUpText, 0);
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
  if (Unattended()) StartSmokeWatch();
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
      const std::string answer = env_text("QV_SMOKE_LOGIN_PAGE");
      if (answer.empty() || !modal) return answer_login_unattended();
      return AnswerLoginPage(answer, mask, context);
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
        RoadFault::SplashTold(text, [this](const std::string& name) { SaveSplashPicture(name); });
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
    instances_ = std::make_unique<kit::SingleInstanceChecker>(folder, kProgramName, [this] {
      // Another copy takes over: this one saves and ends as on a close.
      CallAfter([this] { CloseProgram(true); });
    });
  } catch (const std::exception& error) {
    // Without the socket this copy is not reachable, but it still runs.
    std::cerr << "The single-instance check is off: " << error.what() << std::endl;
    return;
  }
  // "Multiple": 0 closes the other copies, 1 keeps them; never stored (-1)
  // asks the multiple-login list, which this delivery does not reach, so
  // the others are kept.
  const auto multiple = kit::ProfileStore::Application().ReadInteger("Connection", "Multiple");
  if (multiple && *multiple == 0) instances_->CloseOthers(kCloseOthersLimit);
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
  frame->Show();
  frame->Update();
  return true;
}

bool CMainApp::AnswerLoginPage(const std::string& answer, unsigned mask,
                               const qv2::OptionsPageContext& context) {
  const auto colon = answer.find(':');
  if (colon == std::string::npos) {
    std::cerr << "Login: QV_SMOKE_LOGIN_PAGE is no \"user:password\"." << std::endl;
    return false;
  }
  std::string picture = env_text("QV_SMOKE_ROAD_DIR");
  if (!picture.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(picture, ec);
    picture += "/login-page.png";
  }
  RoadLoginPage step(answer.substr(0, colon), answer.substr(colon + 1), picture,
                     std::chrono::seconds(60));
  bool failed = false;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const RoadLoginPage::State state = step.Step();
    if (state == RoadLoginPage::State::kWaiting) return;
    poll.Stop();
    if (state == RoadLoginPage::State::kFailed) {
      failed = true;
      std::cerr << "road run: " << step.problem() << std::endl;
      // The sheet, if any, ends as a Cancel.
      for (wxWindow* top : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal())
          dialog->EndModal(wxID_CANCEL);
      }
    }
  });
  poll.Start(200);
  const bool ok = qv2::ShowOptionsDialog(mask, true, frame_, context);
  poll.Stop();
  return ok && !failed;
}

void CMainApp::StartSmokeWatch() {
  // Unattended runs report the login once the frame shows it (the connection
  // light on); the smoke run then closes the program. With a channel to open
  // it first opens it and waits until one of its cells changes.
  smoke_timer_ = std::make_unique<wxTimer>();
  // A window's own pictures in the middle of its round go where the run's go.
  qv2::SetRoadPictureSaver([](wxWindow& window, const std::string& name) {
    const std::string road = env_text("QV_SMOKE_ROAD_DIR");
    if (road.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(road, ec);
    save_window_picture(*wxGetTopLevelParent(&window), road + "/" + name + ".png");
  });
  road_fault_ = RoadFault::FromEnvironment(
      {[this] {
         return frame_ && frame_->GetStatusBar()
                    ? frame_->GetStatusBar()->GetStatusText(0).utf8_string()
                    : std::string();
       },
       [] {
         return CConnectStatusManager::instance().GetStatus() == CConnectStatusManager::kLoggedIn;
       },
       [this] {
         const COrbiskMarketTime* clock = frame_ ? frame_->market_clock() : nullptr;
         return clock && clock->segment_color() == kStillPricesColour;
       },
       [this](const std::string& name) {
         if (!frame_) return;
         if (name.empty()) {
           frame_->Refresh();
           frame_->Update();
           return;
         }
         const std::string road = env_text("QV_SMOKE_ROAD_DIR");
         std::error_code ec;
         std::filesystem::create_directories(road, ec);
         SaveFramePicture(road + "/" + name + ".png");
       }});
  if (!env_text("QV_SMOKE_FAULT").empty() && !road_fault_) {
    CallAfter([this] { EndSmokeRun(false); });
    return;
  }
  smoke_timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (reconnect_phase_ != ReconnectPhase::kNone) return WatchSmokeReconnect();
    if (road_fault_ && smoke_logged_in_) {
      const RoadFault::State state = road_fault_->Tick();
      if (state == RoadFault::State::kWaiting) return;
      road_fault_.reset();
      return EndSmokeRun(state == RoadFault::State::kPassed);
    }
    // Once logged in the frame may hide (ticker mode hides it behind its bar).
    if (!frame_ || (!frame_->IsShownOnScreen() && !smoke_logged_in_) ||
        CConnectStatusManager::instance().GetStatus() != CConnectStatusManager::kLoggedIn ||
        !frame_->layout_restored()) {
      return;
    }
    if (!smoke_logged_in_) {
      smoke_logged_in_ = true;
      std::cout << "logged in as " << LoginProfile::instance().user_id << std::endl;
      if (!OpenSmokeChannel() || !PrepareRoadCommand()) return EndSmokeRun(false);
      if (road_fault_) return;  // the fault's round from the next tick on
      if (const std::string name = env_text("QV_SMOKE_OPEN_PORTFOLIO"); !name.empty()) {
        const auto round =
            env_flag("QV_SMOKE_PORTFOLIO_VIEW_MODE")  ? SmokePortfolio::Round::kViewMode
            : env_flag("QV_SMOKE_PORTFOLIO_COMMANDS") ? SmokePortfolio::Round::kCommands
            : env_flag("QV_SMOKE_PORTFOLIO_TRANSACTIONS") ? SmokePortfolio::Round::kTransactions
                                                      : SmokePortfolio::Round::kOpen;
        portfolio_watch_ =
            std::make_unique<SmokePortfolio>(*frame_, name, std::chrono::seconds(60), round);
      } else if (const std::string kept = env_text("QV_SMOKE_PORTFOLIO_RESTORED"); !kept.empty()) {
        portfolio_watch_ = std::make_unique<SmokePortfolio>(*frame_, kept, std::chrono::seconds(60),
                                                            SmokePortfolio::Round::kRestored);
      }
      if (const std::string text = env_text("QV_SMOKE_SEARCH"); !text.empty())
        search_watch_ = std::make_unique<SmokeSearch>(*frame_, text, std::chrono::seconds(30));
      if (const std::string id = env_text("QV_SMOKE_STRIP_CLICK"); !id.empty()) {
        if (id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) {
          std::cerr << "QV_SMOKE_STRIP_CLICK: not an announcement id: " << id << std::endl;
          return EndSmokeRun(false);
        }
        const std::string road = env_text("QV_SMOKE_ROAD_DIR");
        const std::string frame_picture = road.empty()
                                              ? std::string()
                                              : (std::filesystem::path(road).parent_path() /
                                                 "screenshots" / "main_frame_strips.png")
                                                    .string();
        std::string picture = env_text("QV_SMOKE_SCREENSHOT");
        if (picture.empty() && !road.empty()) picture = road + "/announcement-strip.png";
        strip_click_ = std::make_unique<SmokeStripClick>(*frame_, std::stoll(id), frame_picture,
                                                         picture, std::chrono::seconds(60));
      }
    }
    if (channel_watch_ && !road_command_sent_ && !WatchSmokeChannel()) return;
    if (search_watch_ && !WatchSmokeSearch()) return;
    if (portfolio_watch_) return WatchSmokePortfolio();
    if (strip_click_) return WatchStripClick();
    if (chart_work_) return WatchChartWork();
    if (chart_marks_) return WatchChartMarks();
    if (symbol_pick_) return WatchSymbolPick();
    if (linked_charts_) return WatchLinkedCharts();
    if (popup_drop_step_) return WatchPopupDrop();
    if (chart_menu_step_) return WatchChartMenu();
    if (drawing_step_) return WatchDrawingPanel();
    if (formula_panels_) return WatchFormulaPanels();
    if (context_menu_) return WatchContextMenu();
    if (chart_drawing_) return WatchChartDrawing();
    if (chart_live_ && !chart_live_done_) return WatchChartLive();
    if (road_command_) return WatchRoadCommand();
    const std::string picture = env_text("QV_SMOKE_SCREENSHOT");
    // The picture is taken a tick after a full repaint of the laid-out frame.
    if (!picture.empty() && !smoke_repainted_) {
      smoke_repainted_ = true;
      frame_->Raise();
      frame_->Layout();
      frame_->Refresh();
      frame_->Update();
      return;
    }
    if (!picture.empty()) SaveFramePicture(picture);
    if (channel_watch_ && channel_watch_->IsChart()) {
      std::cout << "chart channel " << channel_watch_->code() << ": "
                << channel_watch_->ChartReport() << std::endl;
    } else if (channel_watch_) {
      std::cout << "channel " << channel_watch_->code() << ": " << channel_watch_->rows()
                << " rows, " << channel_watch_->changes() << " cell changes" << std::endl;
      // The views its header menu offers, for a run that saved one before.
      if (env_flag("QV_SMOKE_HEADER_VIEWS") && channel_watch_->view())
        std::cout << describe_header_views(*channel_watch_->view()) << std::endl;
      if (env_flag("QV_SMOKE_RECONNECT")) {
        // The road run now stops the server and starts it again.
        reconnect_phase_ = ReconnectPhase::kWaitingForLoss;
        reconnect_since_ = std::chrono::steady_clock::now();
        smoke_repainted_ = false;
        std::cout << "waiting for the connection to break" << std::endl;
        return;
      }
    }
    EndSmokeRun(true);
  });
  smoke_timer_->Start(200);
}

bool CMainApp::OpenSmokeChannel() {
  const std::string code = env_text("QV_SMOKE_OPEN_CHANNEL");
  if (code.empty()) return true;
  // How long the list may take to show a change (seconds, 30 unless told).
  long seconds = 30;
  if (const std::string limit = env_text("QV_SMOKE_CHANNEL_WAIT"); !limit.empty()) {
    if (limit.size() > 6 || limit.find_first_not_of("0123456789") != std::string::npos ||
        (seconds = std::stol(limit)) <= 0) {
      std::cerr << "QV_SMOKE_CHANNEL_WAIT: not a number of seconds: " << limit << std::endl;
      return false;
    }
  }
  channel_watch_ = std::make_unique<ChannelWatch>(code, std::chrono::seconds(seconds));
  if (const std::string problem = channel_watch_->Open(*frame_); !problem.empty()) {
    std::cerr << "open channel: " << problem << std::endl;
    channel_watch_.reset();
    return false;
  }
  return true;
}

bool CMainApp::PrepareRoadCommand() {
  std::string problem;
  std::optional<RoadCommandStep::Request> request = RoadCommandStep::FromEnvironment(problem);
  if (!problem.empty()) {
    std::cerr << problem << std::endl;
    return false;
  }
  if (!request) return true;
  road_command_ = std::make_unique<RoadCommandStep>(*request);
  if (road_command_->needs_list() && !channel_watch_) {
    std::cerr << "a row command needs a list: give the channel to open" << std::endl;
    return false;
  }
  return true;
}

void CMainApp::WatchRoadCommand() {
  // The list, when the command goes to its rows, is live first.
  if (!road_command_queued_) {
    road_command_queued_ = true;
    if (channel_watch_) {
      std::cout << "channel " << channel_watch_->code() << ": " << channel_watch_->rows()
                << " rows, " << channel_watch_->changes() << " cell changes" << std::endl;
    }
    // From the event loop: a command that opens a modal window (the options
    // sheet) runs that window's loop, in which this timer goes on polling.
    CallAfter([this] {
      if (!frame_ || !road_command_) return;
      road_command_sent_ = true;
      const std::string problem =
          road_command_->Send(*frame_, channel_watch_ ? channel_watch_->view() : nullptr);
      if (!problem.empty()) {
        std::cerr << "road run: " << problem << std::endl;
        EndSmokeRun(false);
      }
    });
    return;
  }
  if (!road_command_sent_) return;
  if (!road_hold_file_.empty()) {
    std::error_code ec;
    if (!std::filesystem::exists(road_hold_file_, ec)) return;
    // The whole screen, the other program's window on the left, the
    // terminal's moved to the right half a tick before.
    if (const std::string screen = env_text("QV_SMOKE_SCREEN_PICTURE"); !screen.empty()) {
      if (!road_hold_moved_ && frame_) {
        road_hold_moved_ = true;
        road_hold_shot_at_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        const wxSize whole = wxScreenDC().GetSize();
        frame_->SetSize(whole.x / 3, 0, whole.x - whole.x / 3, whole.y);
        frame_->Raise();
        frame_->Layout();
        frame_->Refresh();
        frame_->Update();
        return;
      }
      // Its panes lay themselves out and repaint for the new size first.
      if (std::chrono::steady_clock::now() < road_hold_shot_at_) return;
      wxScreenDC source;
      const wxSize size = source.GetSize();
      wxBitmap shot(size);
      {
        wxMemoryDC target(shot);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
      }
      if (shot.ConvertToImage().SaveFile(wxString::FromUTF8(screen), wxBITMAP_TYPE_PNG))
        std::cout << "picture " << screen << std::endl;
    }
    return EndSmokeRun(true);
  }
  if (road_confirming_) {
    // OK was pressed on the typed-into window: the run ends once it closed,
    // and when one of a window's own commands opened it, with that window as
    // its choice left it, a tick after a repaint.
    if (!road_command_->Confirmed()) return;
    const qv2::RoadProbe* origin = road_command_->origin();
    if (!road_origin_repainted_) {
      std::cout << "confirmed" << std::endl;
      if (road_command_->command() == COrbiskMainFrame::kNewWatchlist) {
        // The new portfolio, once the server has made it, is picked from
        // the watchlist button and opens as a portfolio.
        portfolio_watch_ = std::make_unique<SmokePortfolio>(*frame_, road_command_->typed_text(),
                                                            std::chrono::seconds(60),
                                                            SmokePortfolio::Round::kCreated);
        road_confirming_ = false;
        return;
      }
      wxWindow* top = origin && origin->window ? wxGetTopLevelParent(origin->window) : nullptr;
      if (!top) return EndSmokeRun(true);
      road_origin_repainted_ = true;
      road_origin_deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      top->Raise();
      top->Layout();
      top->Refresh();
      top->Update();
      return;
    }
    if (!origin) return EndSmokeRun(true);
    // Pictured once it shows what the choice changed (a counter's live
    // price), or when the wait is over.
    if (origin->ready && !origin->ready() &&
        std::chrono::steady_clock::now() < road_origin_deadline_)
      return;
    const std::string picture = road_command_->SaveOriginPicture(env_text("QV_SMOKE_SCREENSHOT"),
                                                                 env_text("QV_SMOKE_ROAD_DIR"));
    std::cout << (origin->report ? origin->report() : origin->name) << std::endl;
    if (!picture.empty()) std::cout << "picture " << picture << std::endl;
    return EndSmokeRun(true);
  }
  switch (road_command_->Check()) {
    case RoadCommandStep::State::kWaiting:
      return;
    case RoadCommandStep::State::kFailed:
      std::cerr << "road run: " << road_command_->problem() << std::endl;
      return EndSmokeRun(false);
    case RoadCommandStep::State::kReady:
      break;
  }
  const qv2::RoadProbe* probe = road_command_->probe();
  const std::string picture =
      road_command_->SavePicture(env_text("QV_SMOKE_SCREENSHOT"), env_text("QV_SMOKE_ROAD_DIR"));
  std::cout << (probe->report ? probe->report() : probe->name) << std::endl;
  if (!picture.empty()) std::cout << "picture " << picture << std::endl;
  if (const std::string fault = probe->fault ? probe->fault() : std::string(); !fault.empty()) {
    std::cerr << "road run: " << fault << std::endl;
    return EndSmokeRun(false);
  }
  if (const std::string hold = env_text("QV_SMOKE_HOLD_FILE"); !hold.empty()) {
    road_hold_file_ = hold;
    std::cout << "holding until " << hold << std::endl;
    return;
  }
  if (road_command_->ConfirmAfterPicture()) {
    road_confirming_ = true;
    return;
  }
  // A chart in the window keeps room for its bars below its toolbars.
  if (CChartProFrame* inner = probe->window ? RoadChartWork::FirstChartIn(*probe->window) : nullptr) {
    const wxSize room = inner->Ctrl().GetClientSize();
    std::cout << "chart room: " << room.x << "x" << room.y << std::endl;
    if (room.y < RoadChartWork::kLeastChartHeight) {
      std::cerr << "road run: the chart of " << probe->name << " has " << room.y
                << " pixels of height for its bars, under " << RoadChartWork::kLeastChartHeight
                << std::endl;
      return EndSmokeRun(false);
    }
  }
  if (env_flag("QV_SMOKE_CONTEXT_MENU") && probe->window) {
    context_menu_ = std::make_unique<RoadContextMenu>(*probe->window, env_text("QV_SMOKE_ROAD_DIR"),
                                                      probe->name);
    return;
  }
  if (CChartProFrame* chart = RoadChartWork::ChartOf(probe->window)) {
    std::cout << RoadChartWork::Describe(*chart) << std::endl;
    // Its newest bar checked first (after live trades, when asked).
    const std::string live = env_text("QV_SMOKE_CHART_LIVE");
    chart_live_ = std::make_unique<RoadChartLive>(
        *chart, std::chrono::seconds(std::max(0, std::atoi(live.c_str()))),
        env_text("QV_SMOKE_ROAD_DIR"));
    return;
  }
  EndSmokeRun(true);
}

void CMainApp::WatchChartDrawing() {
  const RoadChartDrawing::State state = chart_drawing_->Step();
  for (const std::string& line : chart_drawing_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, chart_drawing_->problem(), "chart drawing")) return;
  EndSmokeRun(true);
}

void CMainApp::WatchContextMenu() {
  const RoadContextMenu::State state = context_menu_->Step();
  for (const std::string& line : context_menu_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, context_menu_->problem(), "context menu")) return;
  EndSmokeRun(true);
}

void CMainApp::WatchChartLive() {
  const RoadChartLive::State state = chart_live_->Step();
  for (const std::string& line : chart_live_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, chart_live_->problem(), "chart last bar")) return;
  chart_live_done_ = true;
  const qv2::RoadProbe* probe = road_command_->probe();
  CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr;
  if (!chart) return EndSmokeRun(false);
  StartChartRoad(chart);
}

void CMainApp::StartChartRoad(CChartProFrame* chart) {
  if (const std::string tool = env_text("QV_SMOKE_CHART_DRAW"); !tool.empty()) {
    chart_drawing_ =
        std::make_unique<RoadChartDrawing>(*chart, tool, env_text("QV_SMOKE_ROAD_DIR"));
    return;
  }
  if (env_flag("QV_SMOKE_CHART_WORK")) {
    chart_work_ = std::make_unique<RoadChartWork>(*chart, std::chrono::seconds(60));
    return;
  }
  // The dynamic chart and its linked charts: a symbol picked in the
  // first, one crosshair move in the last.
  if (const std::string linked = env_text("QV_SMOKE_CROSSHAIR"); !linked.empty()) {
    linked_charts_ = std::make_unique<RoadLinkedCharts>(
        *chart, env_text("QV_SMOKE_PICK_SYMBOL"),
        static_cast<std::size_t>(std::max(0, std::atoi(linked.c_str()))),
        std::chrono::seconds(60));
    return;
  }
  if (const std::string code = env_text("QV_SMOKE_PICK_SYMBOL"); !code.empty()) {
    symbol_pick_ = std::make_unique<RoadSymbolPick>(*chart, code, std::chrono::seconds(60));
    return;
  }
  if (const std::string code = env_text("QV_SMOKE_CHART_SEARCH"); !code.empty()) {
    symbol_pick_ = std::make_unique<RoadSymbolPick>(*chart, code, std::chrono::seconds(60),
                                                    RoadSymbolPick::Where::kSearchBox);
    return;
  }
  if (const std::string panel = env_text("QV_SMOKE_FORMULA_PANEL"); !panel.empty()) {
    RoadFormulaPanels::Mode mode = RoadFormulaPanels::Mode::kIndicators;
    if (!RoadFormulaPanels::ParseMode(panel, mode)) return EndSmokeRun(false);
    formula_panels_ = std::make_unique<RoadFormulaPanels>(
        *chart, mode, env_text("QV_SMOKE_COMPARE_CODE"), env_text("QV_SMOKE_ROAD_DIR"));
    return;
  }
  if (const std::string drawing = env_text("QV_SMOKE_DRAWING_PANEL"); !drawing.empty()) {
    drawing_step_ = 1;
    drawing_text_ = drawing == "text";
    return;
  }
  if (env_flag("QV_SMOKE_CHART_MARKS")) {
    chart_marks_ = std::make_unique<RoadChartMarks>(
        *chart, env_text("QV_SMOKE_ROAD_DIR"), std::chrono::seconds(180),
        env_text("QV_SMOKE_CHART_MARKS") == "patterns");
    return;
  }
  if (env_flag("QV_SMOKE_CHART_MENU")) {
    // The right click's menu stays down in a loop of the toolkit's own:
    // opened after this tick, so that the ticks go on and picture it.
    chart_menu_step_ = 1;
    wxWeakRef<CChartProFrame> clicked(chart);
    CallAfter([clicked] {
      if (clicked) clicked->ShowChartContextMenu();
    });
    return;
  }
  if (const std::string popup = env_text("QV_SMOKE_DROP_POPUP"); !popup.empty()) {
    popup_command_ = std::atoi(popup.c_str());
    if (!chart->CommandBars() || !chart->CommandBars()->Bars().GetPopup(popup_command_)) {
      std::cerr << "toolbar: no popup " << popup << " to drop" << std::endl;
      return EndSmokeRun(false);
    }
    popup_drop_step_ = 1;
    // A menu stays down in a loop of the toolkit's own until it closes:
    // dropped after this tick, so that the ticks go on and picture it.
    wxWeakRef<CChartProFrame> dropped(chart);
    CallAfter([this, dropped] {
      if (!dropped || !dropped->CommandBars() ||
          !dropped->CommandBars()->DropPopup(popup_command_)) {
        std::cerr << "toolbar: the popup " << popup_command_ << " has nothing to show"
                  << std::endl;
        EndSmokeRun(false);
      }
    });
    return;
  }
  EndSmokeRun(true);
}

bool CMainApp::RoadWorkDone(RoadChartWorkState state, const std::string& problem,
                            const char* what) {
  if (state == RoadChartWork::State::kWaiting) return false;
  if (state == RoadChartWork::State::kDone) return true;
  std::cerr << what << ": " << problem << std::endl;
  EndSmokeRun(false);
  return false;
}

void CMainApp::WatchPopupDrop() {
  // A menu closed after its picture: the run ends once the toolkit's loop
  // has let go of it.
  if (popup_closing_) {
    if (kit::PopupButton::Showing()) return;
    if (!saved_image_.empty()) {
      // The chosen entry saves the chart's picture once the menu is gone.
      std::error_code ignored;
      constexpr int kMostTicks = 50;
      const bool saved = std::filesystem::file_size(saved_image_, ignored) > 0;
      if (!saved && ++saved_image_ticks_ < kMostTicks) return;
      CChartProFrame::SetImagePathChooser({});
      if (!saved) {
        std::cerr << "toolbar: no picture saved as " << saved_image_ << std::endl;
        return EndSmokeRun(false);
      }
      std::cout << "saved image: " << saved_image_ << ", "
                << std::filesystem::file_size(saved_image_, ignored) << " bytes" << std::endl;
    }
    popup_closing_ = false;
    popup_drop_step_ = 0;
    return EndSmokeRun(true);
  }
  // A tick for the popup to be painted, then its picture.
  if (popup_drop_step_++ < 3) return;
  kit::ControlPopup* popup = kit::ControlPopup::Current();
  kit::PopupButton* menu = kit::PopupButton::Showing();
  const qv2::RoadProbe* probe = road_command_->probe();
  CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr;
  const wxRect area = popup ? popup->GetScreenRect() : menu ? menu->MenuScreenRect() : wxRect();
  // A menu may take a few ticks more to be mapped.
  constexpr int kMostTicks = 25;
  if (area.IsEmpty() && chart && popup_drop_step_ < kMostTicks) return;
  if (area.IsEmpty() || !chart) {
    std::cerr << "toolbar: the popup " << popup_command_ << " did not stay open" << std::endl;
    return EndSmokeRun(false);
  }
  std::cout << "dropped the toolbar popup " << popup_command_ << std::endl;
  if (menu && chart->CommandBars()) {
    // The entries as shown, without building the menu again.
    std::string entries;
    for (const std::string& entry : chart->CommandBars()->PopupEntries(popup_command_, false))
      if (entry.rfind("  ", 0) != 0) entries += (entries.empty() ? "" : " | ") + entry;
    std::cout << "menu: " << entries << std::endl;
  }
  if (const std::string dir = env_text("QV_SMOKE_ROAD_DIR"); !dir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string name = popup_command_ == ChartFrameCommandBars::kDurationPopup
                                 ? "chart_toolbar_popup.png"
                                 : "chart_toolbar_popup_" + std::to_string(popup_command_) + ".png";
    const std::string file = dir + "/" + name;
    // The frame and the popup over it: the area both cover.
    save_window_picture_of_area(wxGetTopLevelParent(chart)->GetScreenRect().Union(area), file);
    std::cout << "picture " << file << std::endl;
    const std::filesystem::path shots = std::filesystem::path(dir).parent_path() / "screenshots";
    std::filesystem::create_directories(shots, ignored);
    std::filesystem::copy_file(file, shots / name,
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  if (menu) {
    if (const std::string choice = env_text("QV_SMOKE_POPUP_CHOICE"); !choice.empty()) {
      // The entry chosen as a click chooses it, the file dialog answered
      // with the road folder's file as PNG.
      const std::string dir = env_text("QV_SMOKE_ROAD_DIR");
      saved_image_ =
          (std::filesystem::path(dir.empty() ? "." : dir) / "chart_saved_image.png").string();
      std::error_code ignored;
      std::filesystem::create_directories(std::filesystem::path(saved_image_).parent_path(),
                                          ignored);
      std::filesystem::remove(saved_image_, ignored);
      CChartProFrame::SetImagePathChooser(
          [file = saved_image_](const std::string& proposed, const std::string&, int& format) {
            std::cout << "save image: proposed " << proposed << std::endl;
            format = 0;
            return file;
          });
      std::cout << "chosen: " << choice << std::endl;
      menu->menu().SendEvent(std::atoi(choice.c_str()));
    }
    menu->CloseMenu();
    popup_closing_ = true;
    return;
  }
  popup->Close();
  popup_drop_step_ = 0;
  EndSmokeRun(true);
}

void CMainApp::WatchChartMenu() {
  const qv2::RoadProbe* probe = road_command_->probe();
  CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr;
  if (!chart || !chart->CommandBars()) return EndSmokeRun(false);
  const auto save = [](const wxRect& area, const std::string& name) {
    save_road_picture(area, name);
  };
  wxWindow* top = wxGetTopLevelParent(chart);
  if (!chart_menu_closed_) {
    wxMenu* menu = CChartProFrame::ShownContextMenu();
    const wxRect area = menu ? kit::ShownMenuScreenRect(*menu) : wxRect();
    // A few ticks for the menu to be mapped and painted.
    constexpr int kMostTicks = 25;
    if (chart_menu_step_++ < 3 || (area.IsEmpty() && chart_menu_step_ < kMostTicks)) return;
    if (area.IsEmpty()) {
      std::cerr << "chart menu: the right click's menu did not show" << std::endl;
      return EndSmokeRun(false);
    }
    std::string entries;
    for (const wxMenuItem* item : menu->GetMenuItems())
      if (!item->IsSeparator())
        entries += (entries.empty() ? "" : " | ") + item->GetItemLabelText().utf8_string();
    std::cout << "chart menu: " << entries << std::endl;
    save(top->GetScreenRect().Union(area), "chart_context_menu.png");
    kit::CloseShownMenu(*menu);
    chart_menu_closed_ = true;
    return;
  }
  if (CChartProFrame::ShownContextMenu()) return;
  if (chart_menu_step_ > 0) {
    // The display commands, chosen as from the bars and the menu.
    ChartFrameCommandBars& bars = *chart->CommandBars();
    for (int command : {12252, 12241, 12222, 12244}) bars.OnCommand(command);
    chart_menu_step_ = -1;
    top->Raise();
    top->Refresh();
    top->Update();
    return;
  }
  if (chart_menu_step_-- > -3) return;
  const auto& theme = chart->Chart().GetTheme();
  std::cout << "chart commands: theme=" << chart->Model().GetThemeCommand()
            << " grid=" << (theme ? theme->GridMode : -1)
            << " crosshair=" << (theme ? theme->CrosshairStyle : -1)
            << " statistic=" << chart->Chart().GetStatisticMode() << std::endl;
  save(top->GetScreenRect(), "chart_commands.png");
  chart_menu_step_ = 0;
  EndSmokeRun(true);
}

void CMainApp::WatchDrawingPanel() {
  const qv2::RoadProbe* probe = road_command_->probe();
  CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr;
  if (!chart) return EndSmokeRun(false);
  const auto save = [](const wxRect& area, const std::string& name) {
    save_road_picture(area, name);
  };
  wxWindow* top = wxGetTopLevelParent(chart);
  const wxSize size = chart->Ctrl().GetClientSize();
  CDrawObjTaskPanel* panel = chart->DrawingPanel();
  constexpr int kMostTicks = 100;
  // The list and the grid scrolled into view under the palette.
  const auto show_lists = [&] {
    int unitX = 1, unitY = 1, viewX = 0, viewY = 0;
    panel->GetScrollPixelsPerUnit(&unitX, &unitY);
    panel->GetViewStart(&viewX, &viewY);
    const int caption = panel->GetCaptionRect(kDrawingInstancesGroup).y + viewY * unitY;
    if (unitY > 0) panel->Scroll(-1, caption / unitY);
    top->Raise();
    top->Refresh();
    top->Update();
  };
  if (drawing_step_ == 300) {
    // The placed text in the Drawing Toolkit's five-line box.
    save(top->GetScreenRect(), "drawing_text_panel.png");
    drawing_step_ = 0;
    return EndSmokeRun(true);
  }
  switch (drawing_step_) {
    case 1:
      // "Setup..." of the right-click menu opens the option bar at the panel.
      chart->Model().OnContextMenuChoice(chart->Model().BuildContextMenu(), kMenuSetupDrawings);
      drawing_step_ = 2;
      return;
    case 2: {
      if (!panel || !chart->OptionBar() ||
          chart->OptionBar()->GetSelectedItem() != CChartProFrame::kDrawingItem) {
        std::cerr << "drawing panel: \"Setup...\" did not show the Drawing Toolkit" << std::endl;
        return EndSmokeRun(false);
      }
      if (drawing_text_) {
        drawings_before_ = chart->Chart().DrawingObjects().CountObjects();
        panel->Tools().Click(13033);
        // The dialog is modal: placed after this tick, so that the ticks
        // go on inside its loop.
        const wxPoint at(size.x / 3, size.y / 3);
        wxWeakRef<CChartProFrame> target(chart);
        CallAfter([target, at] {
          if (!target) return;
          RoadChartWork::SendMouse(*target, wxEVT_MOTION, at, false);
          RoadChartWork::SendMouse(*target, wxEVT_LEFT_DOWN, at, true);
          RoadChartWork::SendMouse(*target, wxEVT_LEFT_UP, at, false);
        });
        drawing_step_ = 10;
        return;
      }
      const wxPoint from(size.x / 4, size.y / 4), to(size.x * 2 / 3, size.y / 2);
      // A layout of an earlier run may bring drawings of its own.
      drawings_before_ = panel->Instances().GetCount();
      panel->Tools().Click(13004);
      RoadChartWork::DrawLine(*chart, from, to);
      drawing_step_ = 3;
      return;
    }
    case 3: {
      if (!panel || panel->Instances().GetCount() != drawings_before_ + 1 ||
          !panel->Properties().GetObject()) {
        // The chart reports the drawing once the second click has landed.
        if (panel && ++drawing_waits_ < kMostTicks) return;
        std::cerr << "drawing panel: the line drawn is not listed" << std::endl;
        return EndSmokeRun(false);
      }
      panel->Tools().SelectPointer();
      chart->Chart().ResetMouseState();
      auto* colour = dynamic_cast<CCustomItemColor*>(panel->Properties().Row(kLineColorProperty));
      if (!colour) return EndSmokeRun(false);
      colour->OnColorPicked(0xFFFF0000, 0);
      const DrawingObjectPtr line = panel->Properties().GetObject();
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(line->GetLineColor()));
      std::cout << "drawing panel: tools=" << drawing_tool_table().size()
                << " drawings=" << panel->Instances().GetCount() << " \""
                << panel->Instances().GetString(drawings_before_) << "\" " << line->GetTypeKey()
                << " colour=" << hex << " undo=" << (chart->Chart().CanUndo() ? "yes" : "no")
                << std::endl;
      if (line->GetLineColor() != 0xFFFF0000u) return EndSmokeRun(false);
      show_lists();
      drawing_step_ = 4;
      return;
    }
    case 4:
      save(top->GetScreenRect(), "drawing_panel.png");
      drawing_step_ = 0;
      return EndSmokeRun(true);
    default:
      break;
  }
  // The text tool: its dialog, typed into, pictured, then OK.
  CInputTextDlg* dialog = CInputTextDlg::Current();
  if (drawing_step_ >= 10 && drawing_step_ < 10 + kMostTicks && !(dialog && dialog->IsShown())) {
    ++drawing_step_;
    return;
  }
  if (drawing_step_ >= 10 && drawing_step_ < 200) {
    if (!dialog) {
      std::cerr << "text dialog: it did not show" << std::endl;
      return EndSmokeRun(false);
    }
    dialog->TextBox()->SetValue("Support zone\nheld twice");
    dialog->SizeBox()->SetValue("14");
    dialog->Raise();
    dialog->Refresh();
    dialog->Update();
    drawing_step_ = 200;
    return;
  }
  if (drawing_step_ == 200) {
    save(dialog ? dialog->GetScreenRect() : top->GetScreenRect(), "drawing_text_dialog.png");
    if (dialog) dialog->PressOk();
    drawing_step_ = 201;
    return;
  }
  if (drawing_step_ < 201 + kMostTicks &&
      chart->Chart().DrawingObjects().CountObjects() == drawings_before_) {
    ++drawing_step_;
    return;
  }
  const int count = chart->Chart().DrawingObjects().CountObjects();
  std::cout << "text drawing: drawings=" << count;
  if (panel && panel->Instances().GetCount() > drawings_before_)
    if (auto* text = dynamic_cast<TextObject*>(panel->Model().Rows().Rows().back().object.get()))
      std::cout << " text=\"" << text->GetText() << "\"";
  const bool boxed = panel && panel->Properties().HasTextBox();
  if (boxed)
    std::cout << " box=\"" << panel->Properties().TextBox().GetValue().utf8_string() << "\"";
  std::cout << std::endl;
  drawing_step_ = 0;
  if (count != drawings_before_ + 1 || !boxed) return EndSmokeRun(false);
  show_lists();
  drawing_step_ = 300;
}

void CMainApp::WatchFormulaPanels() {
  if (!RoadWorkDone(formula_panels_->Step(), formula_panels_->problem(), "formula panels")) return;
  formula_panels_.reset();
  EndSmokeRun(true);
}

void CMainApp::WatchSymbolPick() {
  const RoadChartWork::State state = symbol_pick_->Step();
  if (!RoadWorkDone(state, symbol_pick_->problem(), "symbol list")) return;
  const qv2::RoadProbe* probe = road_command_->probe();
  CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr;
  if (!chart) return EndSmokeRun(false);
  // A tick after a full repaint the picture is taken.
  if (!symbol_pick_repainted_) {
    symbol_pick_repainted_ = true;
    wxWindow* top = wxGetTopLevelParent(chart);
    top->Raise();
    top->Layout();
    top->Refresh();
    top->Update();
    return;
  }
  const bool searched = symbol_pick_->where() == RoadSymbolPick::Where::kSearchBox;
  std::cout << (searched ? "chosen in the search box: " : "picked in the symbol list: ")
            << RoadChartWork::Describe(*chart) << std::endl;
  if (const std::string dir = env_text("QV_SMOKE_ROAD_DIR"); !dir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string name = searched ? "chart_toolbar_search.png" : "task_panel_symbol_list.png";
    const std::string file = dir + "/" + name;
    save_window_picture(*wxGetTopLevelParent(chart), file);
    std::cout << "picture " << file << std::endl;
    // Also among the window tests' pictures, the road directory's sibling.
    const std::filesystem::path shots = std::filesystem::path(dir).parent_path() / "screenshots";
    std::filesystem::create_directories(shots, ignored);
    std::filesystem::copy_file(file, shots / name,
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  EndSmokeRun(true);
}

void CMainApp::WatchLinkedCharts() {
  const RoadChartWork::State state = linked_charts_->Step();
  if (!RoadWorkDone(state, linked_charts_->problem(), "linked charts")) return;
  std::cout << linked_charts_->report() << std::endl;
  std::string file = env_text("QV_SMOKE_SCREENSHOT");
  const std::string dir = env_text("QV_SMOKE_ROAD_DIR");
  if (file.empty() && !dir.empty()) file = dir + "/linked-charts.png";
  if (!file.empty()) {
    std::error_code ignored;
    const std::filesystem::path path(file);
    std::filesystem::create_directories(path.parent_path(), ignored);
    // The dynamic chart and the linked charts floating over the main window.
    save_window_picture_of_area(linked_charts_->Area(), file);
    std::cout << "picture " << file << std::endl;
    const std::filesystem::path shots = path.parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(shots, ignored);
    std::filesystem::copy_file(path, shots / path.filename(),
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  EndSmokeRun(true);
}

void CMainApp::WatchChartMarks() {
  const RoadChartMarks::State state = chart_marks_->Step();
  for (const std::string& line : chart_marks_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, chart_marks_->problem(), "chart marks")) return;
  EndSmokeRun(true);
}

void CMainApp::WatchChartWork() {
  const RoadChartWork::State state = chart_work_->Step();
  if (!RoadWorkDone(state, chart_work_->problem(), "chart work")) return;
  const qv2::RoadProbe* probe = road_command_->probe();
  if (CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr)
    std::cout << "worked on " << RoadChartWork::Describe(*chart) << std::endl;
  EndSmokeRun(true);
}

bool CMainApp::WatchSmokeChannel() {
  switch (channel_watch_->Check()) {
    case ChannelWatch::State::kWaiting:
      return false;
    case ChannelWatch::State::kChanged:
      return true;
    case ChannelWatch::State::kTimedOut:
      std::cerr << "open channel: no price of \"" << channel_watch_->code() << "\" ("
                << channel_watch_->rows() << " rows) changed within "
                << channel_watch_->limit().count() << " s" << std::endl;
      break;
    case ChannelWatch::State::kMissing:
      std::cerr << "open channel: there is no channel \"" << channel_watch_->code() << "\""
                << std::endl;
      break;
    case ChannelWatch::State::kGone:
      std::cerr << "open channel: the list of \"" << channel_watch_->code() << "\" closed"
                << std::endl;
      break;
  }
  EndSmokeRun(false);
  return false;
}

void CMainApp::WatchSmokeReconnect() {
  // Each phase has its limit: a server that never goes or never comes back
  // fails the run instead of leaving it waiting.
  constexpr auto kPhaseLimit = std::chrono::seconds(150);
  const auto now = std::chrono::steady_clock::now();
  const int status = CConnectStatusManager::instance().GetStatus();
  const std::string text = frame_->GetStatusBar()->GetStatusText(0).utf8_string();
  // A picture is taken a tick after the repaint it asks for, as the first
  // one is; false while that tick is still to come.
  const auto picture = [this](const char* name) {
    const std::string file = env_text(name);
    if (file.empty()) return true;
    if (!smoke_repainted_) {
      smoke_repainted_ = true;
      frame_->Refresh();
      frame_->Update();
      return false;
    }
    smoke_repainted_ = false;
    SaveFramePicture(file);
    return true;
  };
  switch (reconnect_phase_) {
    case ReconnectPhase::kNone:
      return;
    case ReconnectPhase::kWaitingForLoss:
      if (status != CConnectStatusManager::kLoggedIn &&
          text.find("reconnecting") != std::string::npos) {
        if (!picture("QV_SMOKE_RECONNECTING_SCREENSHOT")) return;
        std::cout << "status: " << text << std::endl;
        reconnect_phase_ = ReconnectPhase::kWaitingForLogin;
        reconnect_since_ = now;
        return;
      }
      break;
    case ReconnectPhase::kWaitingForLogin:
      if (status == CConnectStatusManager::kLoggedIn) {
        channel_watch_->Rearm();
        reconnect_phase_ = ReconnectPhase::kWaitingForPrices;
        return;
      }
      break;
    case ReconnectPhase::kWaitingForPrices:
      if (!WatchSmokeChannel() || !picture("QV_SMOKE_RECONNECTED_SCREENSHOT")) return;
      std::cout << "status: " << text << std::endl;
      std::cout << "channel " << channel_watch_->code() << " again: " << channel_watch_->rows()
                << " rows, " << channel_watch_->changes() << " cell changes" << std::endl;
      reconnect_phase_ = ReconnectPhase::kNone;
      return EndSmokeRun(true);
  }
  if (now - reconnect_since_ > kPhaseLimit) {
    std::cerr << "reconnect: nothing changed within " << kPhaseLimit.count()
              << " s; the status line says \"" << text << "\"" << std::endl;
    reconnect_phase_ = ReconnectPhase::kNone;
    EndSmokeRun(false);
  }
}

bool CMainApp::WatchSmokeSearch() {
  if (search_picture_step_ == 0) {
    switch (search_watch_->Check()) {
      case SmokeSearch::State::kWaiting:
        return false;
      case SmokeSearch::State::kFailed:
        std::cerr << "search " << search_watch_->text() << ": " << search_watch_->problem()
                  << std::endl;
        EndSmokeRun(false);
        return false;
      case SmokeSearch::State::kChosen:
        std::cout << "search " << search_watch_->text() << ": " << search_watch_->code()
                  << " relayed" << std::endl;
        search_picture_step_ = 1;
        break;
    }
  }
  const std::string road = env_text("QV_SMOKE_ROAD_DIR");
  if (road.empty()) return true;
  const std::string picture = road + "/search.png";
  // The picture is taken a tick after a full repaint, with the search
  // results' channel open.
  if (search_picture_step_ == 1) {
    search_picture_step_ = 2;
    frame_->Raise();
    frame_->Layout();
    frame_->Refresh();
    frame_->Update();
    return false;
  }
  if (search_picture_step_ == 2) {
    search_picture_step_ = 3;
    std::error_code error;
    std::filesystem::create_directories(road, error);
    SaveFramePicture(picture);
  }
  return true;
}

void CMainApp::WatchSmokePortfolio() {
  if (portfolio_picture_step_ == 0) {
    switch (portfolio_watch_->Check()) {
      case SmokePortfolio::State::kWaiting:
        return;
      case SmokePortfolio::State::kFailed:
        std::cerr << "open portfolio: " << portfolio_watch_->problem() << std::endl;
        return EndSmokeRun(false);
      case SmokePortfolio::State::kReady:
        break;
    }
    // The picture is taken a tick after a full repaint of the frame with the
    // portfolio's tab in front.
    portfolio_picture_step_ = 1;
    frame_->Raise();
    frame_->Layout();
    frame_->Refresh();
    frame_->Update();
    return;
  }
  const std::string road = env_text("QV_SMOKE_ROAD_DIR");
  std::string picture = env_text("QV_SMOKE_SCREENSHOT");
  const SmokePortfolio::Round round = portfolio_watch_->round();
  const std::string name = round == SmokePortfolio::Round::kOpen       ? "portfolio_view"
                           : round == SmokePortfolio::Round::kViewMode ? "portfolio_view_mode"
                           : round == SmokePortfolio::Round::kCommands
                               ? "portfolio_commands"
                           : round == SmokePortfolio::Round::kTransactions
                               ? "portfolio_transactions"
                           : round == SmokePortfolio::Round::kCreated
                               ? "new_portfolio"
                               : "portfolio_view_mode-restarted";
  // The run's picture is the dialog that made a new portfolio; the
  // portfolio itself is pictured beside it.
  if (round == SmokePortfolio::Round::kCreated) picture.clear();
  if (picture.empty() && !road.empty()) picture = road + "/" + name + ".png";
  if (!picture.empty()) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(picture).parent_path(), error);
    SaveFramePicture(picture);
    std::cout << "picture " << picture << std::endl;
  }
  // The view's picture also stands with the other windows' pictures.
  if (!road.empty()) {
    const auto shots = std::filesystem::path(road).parent_path() / "screenshots";
    std::error_code error;
    std::filesystem::create_directories(shots, error);
    SaveFramePicture((shots / (name + ".png")).string());
  }
  std::cout << portfolio_watch_->Report() << std::endl;
  EndSmokeRun(true);
}

void CMainApp::WatchStripClick() {
  switch (strip_click_->Check()) {
    case SmokeStripClick::State::kWaiting:
      return;
    case SmokeStripClick::State::kFailed:
      std::cerr << "strip click: " << strip_click_->problem() << std::endl;
      return EndSmokeRun(false);
    case SmokeStripClick::State::kOpened:
      std::cout << "strip click: " << strip_click_->report() << std::endl;
      return EndSmokeRun(true);
  }
}

void CMainApp::SaveFramePicture(const std::string& file) { save_window_picture(*frame_, file); }

void CMainApp::SaveSplashPicture(const std::string& name) {
  const std::string road = env_text("QV_SMOKE_ROAD_DIR");
  if (!splash_ || road.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(road, ec);
  splash_->Raise();
  splash_->Update();
  save_window_picture(*splash_, road + "/" + name + ".png");
}

void CMainApp::EndSmokeRun(bool passed) {
  smoke_timer_->Stop();
  if (!passed) smoke_failed_ = true;
  // A failed check ends even an unattended run that would go on.
  if (!env_flag("QV_SMOKE") && passed) {
    search_watch_.reset();
    portfolio_watch_.reset();
    return;
  }
  // A modal window the run reached (the options sheet, a dialog over it, a
  // dialog it pictured or left waiting) is closed first, the innermost
  // first, each once its loop returned: the frame goes only after all of them.
  wxDialog* innermost = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal()) innermost = dialog;
  }
  // A dialog that was ended still has its loop on the stack until that
  // loop returns; the frame (and the dialogs it owns) goes after that.
  const bool nested = wxEventLoopBase::GetActive() != GetMainLoop();
  if (innermost || nested) {
    if (innermost) {
      // Closed as the user closes it, so that it tidies up; ended when it
      // refuses.
      innermost->Close();
      if (innermost->IsModal()) innermost->EndModal(wxID_CANCEL);
    }
    // On a timer, not as a pending call: a loop that was told to end ends
    // only once its pending calls are done, and this one would come again.
    if (!end_timer_) {
      end_timer_ = std::make_unique<wxTimer>();
      end_timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndSmokeRun(!smoke_failed_); });
    }
    end_timer_->StartOnce(50);
    return;
  }
  // It listens to the frame, which goes now.
  search_watch_.reset();
  portfolio_watch_.reset();
  strip_click_.reset();
  frame_->Close(true);
}

int CMainApp::OnRun() {
  const int code = kit::Application::OnRun();
  return smoke_failed_ && code == 0 ? 1 : code;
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
    smoke_timer_.reset();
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
