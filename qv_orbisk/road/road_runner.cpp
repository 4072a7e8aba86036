#include "qv_orbisk/road/road_runner.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/wx/command_bars.h"
#include "kit/wx/control_popup.h"
#include "kit/wx/iconize_alone.h"
#include "kit/wx/shortcut_bar.h"
#include "qv_orbisk/channels/backend_container_channel.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/drawing/text_object.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/ui/input_text_dialog.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/listviews/channel_chart_view.h"
#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/derivative_list_view.h"
#include "qv_orbisk/listviews/index_list_view.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/peloria_list_view.h"
#include "qv_orbisk/road/road_fault.h"
#include "qv_orbisk/road/road_formula_panels.h"
#include "qv_orbisk/road/road_run.h"
#include "qv_orbisk/road/smoke_portfolio.h"
#include "qv_orbisk/road/smoke_docked_template.h"
#include "qv_orbisk/road/smoke_search.h"
#include "qv_orbisk/road/smoke_second_copy.h"
#include "qv_orbisk/road/smoke_legend_tip.h"
#include "qv_orbisk/road/smoke_ticker_round_trip.h"
#include "qv_orbisk/road/smoke_toolbar_menu.h"
#include "qv_orbisk/road/smoke_toolbar_tip.h"
#include "qv_orbisk/road/smoke_strip_click.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/shell/ui/connection_watch.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/shell/ui/unattended_run.h"
#include "qv_orbisk/widgets/ui/property_items.h"

namespace {

bool env_flag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string(value) != "0";
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The screen's area as a picture in the road folder, copied among the window
// tests' pictures (the road folder's sibling "screenshots").
void save_road_picture(const wxRect& area, const std::string& name) {
  save_road_picture_in(env_text("QV_SMOKE_ROAD_DIR"), area, name);
}

}  // namespace

// The road run of an unattended start: from the login on, one look each
// 200 ms at what the run asked for (QV_SMOKE_...: a channel, a command's
// window, a portfolio, a search, a chart's round, a fault), each step
// printed; a smoke run (QV_SMOKE) then closes the program, its exit code
// saying whether every check passed.
class RoadRunner : public RoadRun {
 public:
  explicit RoadRunner(RoadRunHost host) : host_(std::move(host)) {}
  ~RoadRunner() override;

  void StartupStep(const std::string& step) override { RoadFault::StartupStep(step); }
  void SplashTold(const std::string& text) override {
    RoadFault::SplashTold(text, [this](const std::string& name) { SaveSplashPicture(name); });
  }
  void AssertionReported() override { ++road_assertion_count(); }
  bool RetriesSilentStartup() const override {
    return env_text("QV_SMOKE_FAULT") == "startup-silent";
  }
  // A road run of a start without a saved login (QV_SMOKE_LOGIN_PAGE
  // "user:password") answers the sheet itself (RoadLoginPage).
  std::optional<bool> AnswerLoginPage(const std::function<bool()>& show) override;
  // Unattended runs report the login once the frame shows it (the connection
  // light on); the smoke run then closes the program.
  void Start(COrbiskMainFrame& frame) override;
  void Stop() override { smoke_timer_.reset(); }
  bool Failed() const override { return smoke_failed_; }

 private:
  class ChannelWatch;

  // The unattended run's channel: false when it could not be opened.
  bool OpenSmokeChannel();
  // True once a cell changed; false while waiting or when the run failed.
  bool WatchSmokeChannel();
  // The further windows of a run under load (bench/live-load's soak), one a
  // tick once the first list moved: the lists of QV_SMOKE_MORE_CHANNELS
  // (comma-separated codes), then the windows of QV_SMOKE_MORE_ROW_COMMANDS
  // (comma-separated context-menu commands on its first row); with
  // QV_SMOKE_MORE_PICTURE the screen 5 s later, once they show their data,
  // into that file. True once all are open; a failure ends the run.
  bool OpenMoreWindows();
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
  // A road step that ends with one line to report (the docked stock frame
  // given a template, QV_SMOKE_DOCKED_TEMPLATE; the program started a second
  // time, QV_SMOKE_SECOND_COPY; ticker mode left and entered again,
  // QV_SMOKE_TICKER_ROUND_TRIP): true once it is done, the line printed
  // once; a failure ends the run.
  template <class Step>
  bool WatchReportingStep(Step& step, bool& reported, const char* what) {
    const typename Step::State state = step.Check();
    if (state == Step::State::kWaiting) return false;
    if (state == Step::State::kFailed) {
      std::cerr << what << ": " << step.problem() << std::endl;
      EndSmokeRun(false);
      return false;
    }
    if (!reported) {
      reported = true;
      std::cout << step.report() << std::endl;
    }
    return true;
  }
  // A layout's stored channels that no longer exist (QV_SMOKE_STALE_CHANNELS:
  // how many): true once they were tried again behind the opened layout and
  // skipped, without holding the window.
  bool WatchStaleChannels();
  void WatchSmokePortfolio();
  void WatchStripClick();
  void SaveFramePicture(const std::string& file);
  // The splash screen's picture into the road folder as <name>.png.
  void SaveSplashPicture(const std::string& name);
  void EndSmokeRun(bool passed);
  void WatchChartWork();
  void WatchChartLive();
  void WatchFloatingAbove();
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

  RoadRunHost host_;
  COrbiskMainFrame* frame_ = nullptr;
  // A road run against a data server going bad (QV_SMOKE_FAULT).
  std::unique_ptr<RoadFault> road_fault_;
  std::unique_ptr<wxTimer> smoke_timer_;
  std::unique_ptr<wxTimer> end_timer_;  // a run's end waiting for modal windows
  std::unique_ptr<ChannelWatch> channel_watch_;
  std::vector<std::unique_ptr<ChannelWatch>> more_lists_;
  std::size_t more_windows_step_ = 0;
  std::chrono::steady_clock::time_point more_windows_opened_;
  bool more_windows_done_ = false;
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
  // A chart floating in a window of its own, checked to stay above the main
  // window once the main window is raised (under a window manager).
  wxWeakRef<wxTopLevelWindow> floating_chart_;
  std::string floating_code_;
  std::chrono::steady_clock::time_point floating_raised_at_;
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
  std::unique_ptr<SmokeDockedTemplate> docked_template_;
  bool docked_reported_ = false;
  // The gaps between the run's ticks: how long the user-interface thread
  // was held at most.
  std::chrono::steady_clock::time_point last_tick_{};
  std::chrono::milliseconds longest_hold_{0};
  std::size_t stale_expected_ = 0;
  std::size_t stale_pending_ = 0;
  std::chrono::steady_clock::time_point stale_since_{};
  bool stale_reported_ = false;
  std::unique_ptr<SmokeSecondCopy> second_copy_;
  bool second_copy_reported_ = false;
  std::unique_ptr<SmokeTickerRoundTrip> ticker_round_trip_;
  bool ticker_round_trip_reported_ = false;
  // A main toolbar button's drop-down pictured (QV_SMOKE_TOOLBAR_MENU).
  std::unique_ptr<SmokeToolbarMenu> toolbar_menu_;
  bool toolbar_menu_reported_ = false;
  // The main toolbar's tooltips followed from one button to another
  // (QV_SMOKE_TOOLBAR_TIP, "FIRST,SECOND").
  std::unique_ptr<SmokeToolbarTip> toolbar_tip_;
  bool toolbar_tip_reported_ = false;
  std::unique_ptr<SmokeLegendTip> legend_tip_;  // QV_SMOKE_LEGEND_TIP, on the window shown
  bool legend_tip_reported_ = false;
  // The portfolio opened from the watchlist button (QV_SMOKE_OPEN_PORTFOLIO).
  std::unique_ptr<SmokePortfolio> portfolio_watch_;
  int portfolio_picture_step_ = 0;
  int search_picture_step_ = 0;
  std::unique_ptr<SmokeStripClick> strip_click_;
  bool smoke_repainted_ = false;
  bool smoke_logged_in_ = false;
  bool smoke_failed_ = false;
  enum class ReconnectPhase { kNone, kWaitingForLoss, kWaitingForLogin, kWaitingForPrices };
  ReconnectPhase reconnect_phase_ = ReconnectPhase::kNone;
  std::chrono::steady_clock::time_point reconnect_since_;
};

// The unattended run's look at one channel list: it opens the channel from
// the menu bar's Channels menu, as a user would (a channel the menu does not
// list opens with the channel command its entries send), then counts the
// grid cells that the list's row observers change until a price cell has
// changed.
class RoadRunner::ChannelWatch {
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

std::optional<bool> RoadRunner::AnswerLoginPage(const std::function<bool()>& show) {
  const std::string answer = env_text("QV_SMOKE_LOGIN_PAGE");
  if (answer.empty()) return std::nullopt;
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
  const bool ok = show();
  poll.Stop();
  return ok && !failed;
}

void RoadRunner::Start(COrbiskMainFrame& frame) {
  frame_ = &frame;
  // Late ticks find the frame gone instead of its memory.
  frame.Bind(wxEVT_DESTROY, [this, &frame](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == &frame && frame_ == &frame) frame_ = nullptr;
  });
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
    wxTheApp->CallAfter([this] { EndSmokeRun(false); });
    return;
  }
  smoke_timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    const auto tick = std::chrono::steady_clock::now();
    if (last_tick_ != std::chrono::steady_clock::time_point{})
      longest_hold_ = std::max(longest_hold_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  tick - last_tick_));
    last_tick_ = tick;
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
            env_flag("QV_SMOKE_PORTFOLIO_VIEW_MODE")      ? SmokePortfolio::Round::kViewMode
            : env_flag("QV_SMOKE_PORTFOLIO_COMMANDS")     ? SmokePortfolio::Round::kCommands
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
      stale_expected_ = std::strtoul(env_text("QV_SMOKE_STALE_CHANNELS").c_str(), nullptr, 10);
      if (env_flag("QV_SMOKE_SECOND_COPY"))
        second_copy_ = std::make_unique<SmokeSecondCopy>(*frame_, std::chrono::seconds(30));
      if (env_flag("QV_SMOKE_TICKER_ROUND_TRIP"))
        ticker_round_trip_ =
            std::make_unique<SmokeTickerRoundTrip>(*frame_, std::chrono::seconds(60));
      if (const std::string id = env_text("QV_SMOKE_TOOLBAR_MENU"); !id.empty()) {
        if (id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) {
          std::cerr << "QV_SMOKE_TOOLBAR_MENU: not a command id: " << id << std::endl;
          return EndSmokeRun(false);
        }
        toolbar_menu_ = std::make_unique<SmokeToolbarMenu>(
            *frame_, std::stoi(id), env_text("QV_SMOKE_ROAD_DIR"), std::chrono::seconds(30));
      }
      if (const std::string ids = env_text("QV_SMOKE_TOOLBAR_TIP"); !ids.empty()) {
        const std::size_t comma = ids.find(',');
        if (comma == std::string::npos || ids.size() > 19 ||
            ids.find_first_not_of("0123456789,") != std::string::npos ||
            ids.find(',', comma + 1) != std::string::npos || comma == 0 || comma + 1 == ids.size()) {
          std::cerr << "QV_SMOKE_TOOLBAR_TIP: not two command ids: " << ids << std::endl;
          return EndSmokeRun(false);
        }
        toolbar_tip_ = std::make_unique<SmokeToolbarTip>(
            *frame_, std::stoi(ids.substr(0, comma)), std::stoi(ids.substr(comma + 1)),
            env_text("QV_SMOKE_ROAD_DIR"), std::chrono::seconds(10));
      }
      if (env_flag("QV_SMOKE_DOCKED_TEMPLATE"))
        docked_template_ = std::make_unique<SmokeDockedTemplate>(*frame_, std::chrono::seconds(30));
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
    if (stale_expected_ > 0 && !WatchStaleChannels()) return;
    if (second_copy_ && !WatchReportingStep(*second_copy_, second_copy_reported_, "second copy"))
      return;
    if (ticker_round_trip_ && !WatchReportingStep(*ticker_round_trip_, ticker_round_trip_reported_,
                                                  "ticker round trip"))
      return;
    if (channel_watch_ && !road_command_sent_ && !WatchSmokeChannel()) return;
    if (!more_windows_done_ && !OpenMoreWindows()) return;
    if (search_watch_ && !WatchSmokeSearch()) return;
    if (docked_template_ &&
        !WatchReportingStep(*docked_template_, docked_reported_, "docked stock frame"))
      return;
    if (toolbar_menu_ &&
        !WatchReportingStep(*toolbar_menu_, toolbar_menu_reported_, "toolbar menu"))
      return;
    if (toolbar_tip_ &&
        !WatchReportingStep(*toolbar_tip_, toolbar_tip_reported_, "toolbar tooltip"))
      return;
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
    if (floating_chart_) return WatchFloatingAbove();
    if (legend_tip_) {
      if (WatchReportingStep(*legend_tip_, legend_tip_reported_, "legend tooltip")) EndSmokeRun(true);
      return;
    }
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
    // Every pane docked in the frame has room to show some of its content.
    if (const std::vector<std::string> slivers = SliverPanesIn(*frame_); !slivers.empty()) {
      std::cerr << "road run: the frame's docked pane " << slivers.front()
                << " is a sliver, too narrow to show its content" << std::endl;
      return EndSmokeRun(false);
    }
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

bool RoadRunner::OpenSmokeChannel() {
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

bool RoadRunner::PrepareRoadCommand() {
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

void RoadRunner::WatchRoadCommand() {
  // The list, when the command goes to its rows, is live first.
  if (!road_command_queued_) {
    road_command_queued_ = true;
    if (channel_watch_) {
      std::cout << "channel " << channel_watch_->code() << ": " << channel_watch_->rows()
                << " rows, " << channel_watch_->changes() << " cell changes" << std::endl;
    }
    // From the event loop: a command that opens a modal window (the options
    // sheet) runs that window's loop, in which this timer goes on polling.
    wxTheApp->CallAfter([this] {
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
  // A pane filling the middle of a container in the window (a docked stock
  // frame's trade summary chart) keeps room beside the panes docked round it.
  if (probe->window) {
    constexpr int kLeastFilledHeight = 40;
    std::vector<std::string> squeezed;
    const std::vector<std::string> filled =
        FilledPanesIn(*wxGetTopLevelParent(probe->window), kLeastFilledHeight, &squeezed);
    if (!filled.empty()) {
      std::cout << "filled panes:";
      for (const std::string& pane : filled) std::cout << ' ' << pane << ';';
      std::cout << std::endl;
    }
    if (!squeezed.empty()) {
      std::cerr << "road run: in " << probe->name << " the pane " << squeezed.front()
                << " is left under " << kLeastFilledHeight << " pixels of height" << std::endl;
      return EndSmokeRun(false);
    }
  }
  // A chart in the window keeps room for its bars below its toolbars.
  if (CChartProFrame* inner =
          probe->window ? RoadChartWork::FirstChartIn(*probe->window) : nullptr) {
    const wxSize room = inner->Ctrl().GetClientSize();
    std::cout << "chart room: " << room.x << "x" << room.y << std::endl;
    if (room.y < RoadChartWork::kLeastChartHeight) {
      std::cerr << "road run: the chart of " << probe->name << " has " << room.y
                << " pixels of height for its bars, under " << RoadChartWork::kLeastChartHeight
                << std::endl;
      return EndSmokeRun(false);
    }
  }
  if (env_flag("QV_SMOKE_LEGEND_TIP") && probe->window) {
    legend_tip_ = std::make_unique<SmokeLegendTip>(*probe->window, env_text("QV_SMOKE_ROAD_DIR"),
                                                   std::chrono::seconds(10));
    return;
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
        env_text("QV_SMOKE_ROAD_DIR"), env_flag("QV_SMOKE_CHART_SPLIT"));
    return;
  }
  EndSmokeRun(true);
}

void RoadRunner::WatchChartDrawing() {
  const RoadChartDrawing::State state = chart_drawing_->Step();
  for (const std::string& line : chart_drawing_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, chart_drawing_->problem(), "chart drawing")) return;
  EndSmokeRun(true);
}

void RoadRunner::WatchContextMenu() {
  const RoadContextMenu::State state = context_menu_->Step();
  for (const std::string& line : context_menu_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, context_menu_->problem(), "context menu")) return;
  EndSmokeRun(true);
}

void RoadRunner::WatchChartLive() {
  const RoadChartLive::State state = chart_live_->Step();
  for (const std::string& line : chart_live_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, chart_live_->problem(), "chart last bar")) return;
  chart_live_done_ = true;
  const qv2::RoadProbe* probe = road_command_->probe();
  CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr;
  if (!chart) return EndSmokeRun(false);
  StartChartRoad(chart);
}

void RoadRunner::StartChartRoad(CChartProFrame* chart) {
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
        static_cast<std::size_t>(std::max(0, std::atoi(linked.c_str()))), std::chrono::seconds(60));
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
    chart_marks_ = std::make_unique<RoadChartMarks>(*chart, env_text("QV_SMOKE_ROAD_DIR"),
                                                    std::chrono::seconds(180),
                                                    env_text("QV_SMOKE_CHART_MARKS") == "patterns");
    return;
  }
  if (env_flag("QV_SMOKE_CHART_MENU")) {
    // The right click's menu stays down in a loop of the toolkit's own:
    // opened after this tick, so that the ticks go on and picture it.
    chart_menu_step_ = 1;
    wxWeakRef<CChartProFrame> clicked(chart);
    wxTheApp->CallAfter([clicked] {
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
    wxTheApp->CallAfter([this, dropped] {
      if (!dropped || !dropped->CommandBars() ||
          !dropped->CommandBars()->DropPopup(popup_command_)) {
        std::cerr << "toolbar: the popup " << popup_command_ << " has nothing to show" << std::endl;
        EndSmokeRun(false);
      }
    });
    return;
  }
  // A chart in a floating window (one a layout brought back, say) stays
  // above the main window when the user clicks the main window.
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(chart));
  if (top && frame_ && top != frame_ && kit::StackedAbove(*top, *frame_).has_value()) {
    floating_chart_ = top;
    floating_code_ = chart->GetSymbol();
    floating_raised_at_ = std::chrono::steady_clock::now();
    frame_->Raise();
    return;
  }
  EndSmokeRun(true);
}

void RoadRunner::WatchFloatingAbove() {
  wxTopLevelWindow* top = floating_chart_.get();
  if (!top || !frame_) return EndSmokeRun(false);
  // The window manager restacks in its own time.
  if (kit::StackedAbove(*top, *frame_) != true) {
    if (std::chrono::steady_clock::now() - floating_raised_at_ < std::chrono::seconds(3)) return;
    std::cerr << "road run: the main window, raised, covers the floating chart of "
              << floating_code_ << std::endl;
    return EndSmokeRun(false);
  }
  std::cout << "floating chart " << floating_code_ << " stays above the main window" << std::endl;
  save_road_picture_in(env_text("QV_SMOKE_ROAD_DIR"), frame_->GetScreenRect().Union(top->GetScreenRect()),
                       "chart-" + floating_code_ + "-floating-above-main.png");
  floating_chart_ = nullptr;
  EndSmokeRun(true);
}

bool RoadRunner::RoadWorkDone(RoadChartWorkState state, const std::string& problem,
                              const char* what) {
  if (state == RoadChartWork::State::kWaiting) return false;
  if (state == RoadChartWork::State::kDone) return true;
  std::cerr << what << ": " << problem << std::endl;
  EndSmokeRun(false);
  return false;
}

void RoadRunner::WatchPopupDrop() {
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

void RoadRunner::WatchChartMenu() {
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

void RoadRunner::WatchDrawingPanel() {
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
        wxTheApp->CallAfter([target, at] {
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

void RoadRunner::WatchFormulaPanels() {
  if (!RoadWorkDone(formula_panels_->Step(), formula_panels_->problem(), "formula panels")) return;
  formula_panels_.reset();
  EndSmokeRun(true);
}

void RoadRunner::WatchSymbolPick() {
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

void RoadRunner::WatchLinkedCharts() {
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

void RoadRunner::WatchChartMarks() {
  const RoadChartMarks::State state = chart_marks_->Step();
  for (const std::string& line : chart_marks_->TakeLines()) std::cout << line << std::endl;
  if (!RoadWorkDone(state, chart_marks_->problem(), "chart marks")) return;
  EndSmokeRun(true);
}

void RoadRunner::WatchChartWork() {
  const RoadChartWork::State state = chart_work_->Step();
  if (!RoadWorkDone(state, chart_work_->problem(), "chart work")) return;
  const qv2::RoadProbe* probe = road_command_->probe();
  if (CChartProFrame* chart = probe ? RoadChartWork::ChartOf(probe->window) : nullptr)
    std::cout << "worked on " << RoadChartWork::Describe(*chart) << std::endl;
  EndSmokeRun(true);
}

bool RoadRunner::WatchSmokeChannel() {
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

bool RoadRunner::OpenMoreWindows() {
  const auto split = [](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size() && !text.empty()) {
      const std::size_t comma = std::min(text.find(',', from), text.size());
      if (comma > from) parts.push_back(text.substr(from, comma - from));
      from = comma + 1;
    }
    return parts;
  };
  const std::vector<std::string> commands = split(env_text("QV_SMOKE_MORE_ROW_COMMANDS"));
  const std::vector<std::string> channels = split(env_text("QV_SMOKE_MORE_CHANNELS"));
  const std::size_t count = commands.size() + channels.size();
  if (more_windows_step_ >= count) {
    const std::string picture = env_text("QV_SMOKE_MORE_PICTURE");
    if (count > 0 && more_windows_step_ == count) {
      ++more_windows_step_;
      more_windows_opened_ = std::chrono::steady_clock::now();
      std::cout << "opened " << count << " more windows" << std::endl;
    }
    if (!picture.empty() && count > 0) {
      if (std::chrono::steady_clock::now() - more_windows_opened_ < std::chrono::seconds(5))
        return false;
      save_window_picture_of_area(wxRect(wxPoint(0, 0), wxGetDisplaySize()), picture);
      std::cout << "picture " << picture << std::endl;
    }
    more_windows_done_ = true;
    return true;
  }
  const std::size_t step = more_windows_step_++;
  std::string problem;
  // The lists first: a list brings the main frame forward, over the windows
  // of the row commands.
  if (step >= channels.size()) {
    const std::string& text = commands[step - channels.size()];
    RoadCommandStep::Request request;
    if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
        (request.row_command = std::stoi(text)) <= 0) {
      problem = "QV_SMOKE_MORE_ROW_COMMANDS: not a command: " + text;
    } else if (!channel_watch_ || !channel_watch_->view()) {
      problem = "QV_SMOKE_MORE_ROW_COMMANDS: the row commands need an open list";
    } else {
      problem = RoadCommandStep(request).Send(*frame_, channel_watch_->view());
    }
  } else {
    auto list = std::make_unique<ChannelWatch>(channels[step],
                                               std::chrono::seconds(60));
    problem = list->Open(*frame_);
    more_lists_.push_back(std::move(list));
  }
  if (!problem.empty()) {
    std::cerr << "more windows: " << problem << std::endl;
    EndSmokeRun(false);
  }
  return false;
}

void RoadRunner::WatchSmokeReconnect() {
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

bool RoadRunner::WatchSmokeSearch() {
  if (search_picture_step_ == 0) {
    switch (search_watch_->Check()) {
      case SmokeSearch::State::kWaiting:
        return false;
      case SmokeSearch::State::kFailed:
        if (!search_watch_->rows().empty())
          std::cout << "search " << search_watch_->text() << ": drop-down " << search_watch_->rows()
                    << std::endl;
        std::cerr << "search " << search_watch_->text() << ": " << search_watch_->problem()
                  << std::endl;
        EndSmokeRun(false);
        return false;
      case SmokeSearch::State::kChosen:
        std::cout << "search " << search_watch_->text() << ": drop-down " << search_watch_->rows()
                  << std::endl;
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

bool RoadRunner::WatchStaleChannels() {
  if (stale_reported_) return true;
  const auto now = std::chrono::steady_clock::now();
  const std::size_t pending =
      qv::channels::CChannelManager::instance().pending_restore_codes().size();
  if (stale_since_ == std::chrono::steady_clock::time_point{}) {
    // The first look after the layout opened: the stale ones wait behind it.
    stale_since_ = now;
    stale_pending_ = pending;
    if (pending < stale_expected_) {
      std::cerr << "stale channels: " << pending << " of the layout's " << stale_expected_
                << " wait to be tried again after the layout opened" << std::endl;
      EndSmokeRun(false);
      return false;
    }
  }
  if (pending > 0) {
    if (now - stale_since_ < std::chrono::seconds(30)) return false;
    std::cerr << "stale channels: " << pending << " still wait after 30 s" << std::endl;
    EndSmokeRun(false);
    return false;
  }
  stale_reported_ = true;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - stale_since_);
  std::cout << "stale channels: " << stale_pending_ << " skipped " << took.count()
            << " ms after the layout opened; the window was held " << longest_hold_.count()
            << " ms at most" << std::endl;
  if (longest_hold_ > std::chrono::seconds(3)) {
    std::cerr << "stale channels: the window was held " << longest_hold_.count()
              << " ms at once" << std::endl;
    EndSmokeRun(false);
    return false;
  }
  return true;
}

void RoadRunner::WatchSmokePortfolio() {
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
  const std::string name =
      round == SmokePortfolio::Round::kOpen           ? "portfolio_view"
      : round == SmokePortfolio::Round::kViewMode     ? "portfolio_view_mode"
      : round == SmokePortfolio::Round::kCommands     ? "portfolio_commands"
      : round == SmokePortfolio::Round::kTransactions ? "portfolio_transactions"
      : round == SmokePortfolio::Round::kCreated      ? "new_portfolio"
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

void RoadRunner::WatchStripClick() {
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

void RoadRunner::SaveFramePicture(const std::string& file) { save_window_picture(*frame_, file); }

void RoadRunner::SaveSplashPicture(const std::string& name) {
  const std::string road = env_text("QV_SMOKE_ROAD_DIR");
  wxWindow* splash = host_.splash ? host_.splash() : nullptr;
  if (!splash || road.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(road, ec);
  splash->Raise();
  splash->Update();
  save_window_picture(*splash, road + "/" + name + ".png");
}

void RoadRunner::EndSmokeRun(bool passed) {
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
  const bool nested = wxEventLoopBase::GetActive() != wxTheApp->GetMainLoop();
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

RoadRunner::~RoadRunner() = default;

std::unique_ptr<RoadRun> MakeRoadRunner(RoadRunHost host) {
  return std::make_unique<RoadRunner>(std::move(host));
}
