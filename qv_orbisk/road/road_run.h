// The step of an unattended road run (scripts/run --smoke) that opens a
// window the way a user does: a main-frame command as its menu or toolbar
// sends it, or a command of the instrument context menu on the first rows of
// the list the run opened. It then waits for the road probe the window adds
// (qv_orbisk/common/ui/road_probe.h) to be ready and saves its picture.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/weakref.h>

class CChartProFrame;
class wxMenu;
class wxWindow;

namespace qv2 {
class CChannelListView;
struct RoadProbe;
}  // namespace qv2

// The window as it is on the display, into a PNG file (read afresh: the
// toolkit's screen device would give the first picture's pixels again).
void save_window_picture(wxWindow& window, const std::string& file);
// The screen's area, as the user sees it (windows over it included).
void save_window_picture_of_area(const wxRect& area, const std::string& file);
// The area's picture as the file `name` in the road directory (nothing
// without one), its line "picture FILE" printed, and a copy among the
// window tests' pictures (the directory's sibling "screenshots").
void save_road_picture_in(const std::string& dir, const wxRect& area, const std::string& name);

// A window that pops up by itself paints its face as it comes, before a run
// raises and repaints it for its picture (a box a user sees black until then
// stays black for the user): once the X server has mapped it, its client
// area on the screen must show more than black within a few seconds.
class RoadFaceWatch {
 public:
  enum class State { kWaiting, kShown, kFailed };
  // Called at each tick while the window is ready; kShown from the first
  // tick its face showed on.
  State Check(wxWindow& top, const std::string& name);
  const std::string& problem() const { return problem_; }

 private:
  std::chrono::steady_clock::time_point since_{};
  bool shown_ = false;
  std::string problem_;
};

class RoadCommandStep {
 public:
  struct Request {
    int command = 0;      // a main-frame command, or
    int row_command = 0;  // a context-menu command on the list's first rows
    int rows = 1;
    std::chrono::seconds limit{60};  // for the window to be ready
    // With a row command: the row whose instrument is this code, in place
    // of the first rows.
    std::string row_code;
    // In place of a command: the probe of a window that opens without one,
    // by its name: the one the restored layout brings back ("chart-D05.SI")
    // or a pop-up ("announcement").
    std::string restored;
    // Or in place of a command: a trade-hub request as the trading windows make
    // it, which opens the trade login dialog while logged out.
    bool trade_request = false;
    // Once the command's window is ready: the button of this id in it is
    // pressed (its page of a tabbed window shown first), and the window the
    // button opens is the run's.
    int button = 0;
    // Once the window is ready: one of its own commands, as its context
    // menu sends it (0: none); the picture waits for it to be ready again.
    int window_command = 0;
    // With a command: of the windows it opens, the one whose probe has this
    // name (a chart opened as a tab beside a list), brought to the front of
    // its tab group as the user clicks its tab; empty: the first.
    std::string window = {};
    int tab_command = 0;  // or a command of the list's tab menu
    // Or one of the list window's own commands, as its toolbar button sends
    // it (a partner scan's 3175 "Add to Alerts").
    int list_command = 0;
    int header_command = 0;  // or a command of the list's header menu
    // Or a left click on the cell of this column item in the list's first
    // row (47: a top list's "Trade" cell); what the click opens is the run's.
    int cell_click = 0;
    // The window the command opened is a dialog that the run answers with
    // OK, as the user would; the window that OK opens is the one pictured.
    bool accept = false;
    // Once the window is ready: this text typed into it as its user types
    // one (RoadProbe::type); the picture shows it. With `accept` the run
    // then presses OK and waits for the window to close.
    std::string type_text = {};
    // With a restored window: of those of its name, the one whose report
    // holds this text (the stock frame of a code, not the docked one).
    std::string restored_report = {};
    // How many times the window command is sent, one after the other (a
    // dynamic chart's "Open Linked Charts" twice).
    int repeat = 1;
  };

  // The request of QV_SMOKE_COMMAND, QV_SMOKE_ROW_COMMAND, QV_SMOKE_ROWS,
  // QV_SMOKE_ROW_CODE, QV_SMOKE_BUTTON, QV_SMOKE_TRADE_REQUEST,
  // QV_SMOKE_RESTORED_PROBE, QV_SMOKE_WINDOW_COMMAND, QV_SMOKE_WINDOW,
  // QV_SMOKE_TAB_COMMAND, QV_SMOKE_LIST_COMMAND, QV_SMOKE_HEADER_COMMAND, QV_SMOKE_CELL_CLICK,
  // QV_SMOKE_ACCEPT, QV_SMOKE_TYPE, QV_SMOKE_RESTORED_REPORT, QV_SMOKE_REPEAT and
  // QV_SMOKE_WINDOW_WAIT; nothing when neither a command, the trade request nor a restored window
  // is asked for. A value that is no positive whole number leaves `problem` saying which.
  static std::optional<Request> FromEnvironment(std::string& problem);

  explicit RoadCommandStep(Request request) : request_(request) {}

  bool needs_list() const {
    return request_.row_command != 0 || request_.tab_command != 0 || request_.header_command != 0 ||
           request_.list_command != 0 || request_.cell_click != 0;
  }

  // Sends the command: to the frame, or through the list's context menu
  // (`list` is then the open list); a restored window is only waited for. A command its menu shows
  // checked (a pane already open) is sent twice: closed and opened again. Empty when it was sent,
  // else why not. A command that opens a modal window returns when the window closes: the caller
  // sends from the event loop, not from the timer that polls Check.
  std::string Send(wxWindow& frame, qv2::CChannelListView* list);

  enum class State { kWaiting, kReady, kFailed };
  // Polled on the user-interface thread after Send. Ready a tick after the
  // probe is, once its window has been raised and repainted for the picture.
  State Check();

  // Why the step failed.
  const std::string& problem() const { return problem_; }
  // The ready probe (kReady only).
  const qv2::RoadProbe* probe() const;
  // After the picture of a window typed into with `accept`: presses its OK
  // (from the event loop); false when the run asks for none.
  bool ConfirmAfterPicture();
  // The confirmed window has closed.
  bool Confirmed() const;
  // The main-frame command the run sent (0: none) and the text it typed.
  int command() const { return request_.command; }
  const std::string& typed_text() const { return request_.type_text; }
  // The window whose own command opened the window the run typed into (a
  // stock frame whose caption's "Search ..." chose its code), once that one
  // has closed; null when the run sent no window command or it is gone.
  const qv2::RoadProbe* origin() const;
  // Selects the window's page in the tab groups that hold it.
  static void BringTabForward(wxWindow& window);
  // Saves the picture of the probe's top-level window: into `file`, or when
  // that is empty into <road_dir>/<probe name>.png. The path written, or
  // empty when there was nowhere to write it.
  std::string SavePicture(const std::string& file, const std::string& road_dir) const;
  // The same for the origin's top-level window, after the typed-into window
  // closed: beside `file` with "-after" before its extension, or
  // <road_dir>/<origin name>-after.png.
  std::string SaveOriginPicture(const std::string& file, const std::string& road_dir) const;

 private:
  std::string SendRowCommand(qv2::CChannelListView& list);
  // Presses the request's button in the top-level window; empty when it
  // was pressed, else why not.
  std::string PressButton(wxWindow& top);
  std::string SendTabCommand(qv2::CChannelListView& list);
  std::string SendHeaderCommand(qv2::CChannelListView& list);
  std::string SendCellClick(qv2::CChannelListView& list);

  Request request_;
  std::uint64_t serial_ = 0;
  std::chrono::steady_clock::time_point sent_;
  bool repainted_ = false;
  // A window that pops up by itself: its face on the screen before the run
  // raises and repaints it.
  RoadFaceWatch face_;
  bool pressed_ = false;
  bool window_command_sent_ = false;
  // The probes added after the window command: a window that command opens
  // (a dialog) is the one the run then waits for and pictures.
  std::uint64_t window_command_serial_ = 0;
  // Set from the event loop once what the window command queued has run:
  // until then a window it opens may not be there yet, and the run must not
  // take the window it came from for it (and type a template's name into a
  // stock frame's caption).
  std::shared_ptr<bool> window_command_settled_;
  bool accepted_ = false;
  bool typed_ = false;
  std::string probe_name_;
  std::string problem_;
};

// The saved views the header menu of the list's first column offers, in
// menu order, as "header views: <name>, <name>".
std::string describe_header_views(qv2::CChannelListView& list);

// The login page of the "Options" sheet that a start without a saved login
// shows, answered as a user answers it: once the sheet shows, the user id
// typed as given (blanks and all), the password, "Connect automatically"
// ticked, a picture of the sheet saved; then the sheet's market page shown,
// where it has one, with its picture beside the first ("-markets"), then OK.
// Polled on the user-interface thread while the sheet runs modally.
class RoadLoginPage {
 public:
  RoadLoginPage(std::string user, std::string password, std::string picture,
                std::chrono::seconds limit);

  enum class State { kWaiting, kAnswered, kFailed };
  State Step();
  const std::string& problem() const { return problem_; }

 private:
  std::string user_;
  std::string password_;
  std::string picture_;
  std::uint64_t serial_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::seconds limit_;
  bool repainted_ = false;
  bool markets_looked_at_ = false;
  std::string problem_;
};

// How far a road run's work on a chart is.
enum class RoadChartWorkState { kWaiting, kDone, kFailed };

// A code picked in the symbol list of the chart's option bar as a user
// picks one: typed into the list's search box, then its row double-clicked;
// done once the chart shows that code's bars.
class RoadSymbolPick {
 public:
  // Where the code is typed: the symbol list (its row double-clicked) or the
  // "Quick Search" box of the chart's toolbar (Enter once its drop-down
  // points at the code).
  enum class Where { kSymbolList, kSearchBox };
  RoadSymbolPick(CChartProFrame& frame, std::string code, std::chrono::seconds limit,
                 Where where = Where::kSymbolList);
  Where where() const { return where_; }

  using State = RoadChartWorkState;
  // Polled on the user-interface thread.
  State Step();
  const std::string& problem() const { return problem_; }

 private:
  State StepInSearchBox(CChartProFrame& frame);

  wxWeakRef<CChartProFrame> frame_;
  std::string code_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::seconds limit_;
  Where where_;
  int step_ = 0;
  std::chrono::steady_clock::time_point typed_at_;
  std::string problem_;
};

// A dynamic chart and the charts linked to it, worked as their user works
// them: once the dynamic chart and every linked chart show the same bars, a
// code picked in the dynamic chart's symbol list (none: no pick), and once
// all show that code, the mouse moved over a recent bar of the last linked
// chart. Done once each chart's own picture, drawn off-screen, shows the
// crosshair in the column where that chart places the point the mouse is at.
class RoadLinkedCharts {
 public:
  // `chart` is the dynamic chart or one linked to it; `linked` the number
  // of linked charts it must have.
  RoadLinkedCharts(CChartProFrame& chart, std::string code, std::size_t linked,
                   std::chrono::seconds limit);
  ~RoadLinkedCharts();

  using State = RoadChartWorkState;
  // Polled on the user-interface thread.
  State Step();
  const std::string& problem() const { return problem_; }
  // "linked charts: CODE in the dynamic chart and <n> linked charts; one
  // crosshair in all <n + 1> at columns <x>, <x>, ..." once done.
  const std::string& report() const { return report_; }
  // The screen area of the charts' top-level windows (empty once they went).
  wxRect Area() const;

 private:
  std::vector<CChartProFrame*> Charts() const;
  State MoveCrosshair(const std::vector<CChartProFrame*>& charts);

  wxWeakRef<CChartProFrame> dynamic_;
  std::string code_;
  std::size_t linked_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::seconds limit_;
  int step_ = 0;
  std::unique_ptr<RoadSymbolPick> pick_;
  std::string problem_;
  std::string report_;
};

// The user's work on a chart a road run opened, which a restart of the
// program must bring back: the weekly cycle picked in the data-cycle box,
// then, once the weekly bars are in, a line drawn over the price pane with
// the line tool: a click at each end.
// A chart's news and transaction markers and its statistics pop-out, worked
// as a new user tries them: "News" switched on from the chart's toolbar, the
// pointer on the first marker (its pop-out pictured, "chart_news.png"), the
// pop-out's first row clicked (the news frame on that item pictured,
// "chart_news_frame.png"), "Transactions" on and a square pointed at
// ("chart_transactions.png"), then "Clip Statistic Info" beside the pointer
// ("chart_statistics_clip.png") and "Statistic Info" floating
// ("chart_statistics.png"). Each step's line goes to `lines`; the pictures
// into `dir` and its "screenshots" neighbour.
//
// With `patterns` the chart's candlestick patterns instead: "CandleStick
// Patterns" (12237) chosen as its context menu sends it; as the defaults find
// nothing on the stand-in's smooth bars, "Config Patterns..." (12232) picks
// four that do and a blue for bullish marks; the pointer on the label
// nearest the middle (the pattern's bars framed, "pattern_chart.png"), the
// label clicked: the "Chart Configuration" sheet on that pattern
// ("pattern_page.png"), closed with OK ("chart patterns chosen: ...").
class RoadChartMarks {
 public:
  RoadChartMarks(CChartProFrame& frame, std::string dir, std::chrono::seconds limit,
                 bool patterns = false);

  using State = RoadChartWorkState;
  State Step();
  const std::string& problem() const { return problem_; }
  // The lines to print, taken once.
  std::vector<std::string> TakeLines() { return std::move(lines_); }

 private:
  State Fail(const std::string& problem);
  void Picture(const wxRect& area, const std::string& name);
  bool Waited(std::chrono::milliseconds at_least) const;
  State StepPatterns(CChartProFrame& frame);

  wxWeakRef<CChartProFrame> frame_;
  bool patterns_ = false;
  std::uint64_t pageSerial_ = 0;
  std::string clicked_;
  std::string dir_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point step_started_;
  std::chrono::seconds limit_;
  int step_ = 0;
  std::string problem_;
  std::vector<std::string> lines_;
};

// The toolkit's assertions an unattended run has reported (on the error
// stream, in place of the toolkit's dialog that would stop the run).
int& road_assertion_count();

// A right-click in the middle of the first report grid of a window, as the
// user's mouse gives it; the grid's context menu comes up at the pointer, is
// listed ("context menu: <entry> | ..."), pictured over the window
// (<dir>/<name>-context-menu.png) and closed. A toolkit assertion on the
// way fails it.
class RoadContextMenu {
 public:
  RoadContextMenu(wxWindow& window, std::string dir, std::string name);
  ~RoadContextMenu();

  using State = RoadChartWorkState;
  // Polled on the user-interface thread.
  State Step();
  const std::string& problem() const { return problem_; }
  std::vector<std::string> TakeLines() { return std::move(lines_); }

 private:
  wxWeakRef<wxWindow> window_;
  std::string dir_;
  std::string name_;
  wxPoint at_;
  int step_ = 0;
  int ticks_ = 0;
  wxMenu* shown_ = nullptr;  // while the menu is up
  bool returned_ = false;    // the menu closed again
  int assertions_ = 0;       // reported before the click
  std::vector<std::string> lines_;
  std::string problem_;
};

// A figure drawn on the chart as the user draws it with the mouse: the tool
// chosen (by its Alt shortcut on the chart where it has one, "armed TOOL by
// Alt+R"), the button pressed on one bar's close, the pointer dragged to a
// later bar's and let go, then a right-click to end the tool. Done once the
// figure stayed, is in the undo history and the tool is off ("drawn TOOL:
// <n> figures, undoable", the figures added); pictured as
// <dir>/chart-<code>-<tool>.png.
class RoadChartDrawing {
 public:
  RoadChartDrawing(CChartProFrame& frame, std::string tool, std::string dir);

  using State = RoadChartWorkState;
  // Polled on the user-interface thread.
  State Step();
  const std::string& problem() const { return problem_; }
  std::vector<std::string> TakeLines() { return std::move(lines_); }

 private:
  wxWeakRef<CChartProFrame> frame_;
  std::string tool_;
  std::string dir_;
  wxPoint from_, to_;
  char shortcut_ = 0;  // the tool's Alt shortcut, when it has one
  int before_ = 0;     // the figures on the chart before
  int step_ = 0;
  int ticks_ = 0;
  std::vector<std::string> lines_;
  std::string problem_;
};

// The chart's newest bar checked as a trader reads it: its open, high, low
// and close priced (never 0) and inside the instrument's range of the day
// (for a cycle of a day or less). With `live` seconds, the chart follows
// the live trades that long on its own cycle, is checked and pictured
// (<dir>/chart-<code>-live-<cycle>.png), then switched to 5-minute bars and
// checked and pictured again. The instrument's day range follows a trade
// a moment later: a bar outside it is a fault only once it stays so.
class RoadChartLive {
 public:
  // On daily bars the chart is also seen without its adjusted prices; with
  // `split` their history must step there as a split does, which the
  // adjusted chart must not show.
  RoadChartLive(CChartProFrame& frame, std::chrono::seconds live, std::string dir,
                bool split = false);

  // "chart <code> last bar: open O high H low L close C; day's range L-H",
  // and in `problem` what is wrong with it ("" when nothing).
  static std::string LastBar(CChartProFrame& frame, std::string& problem);
  // The largest move from one close to the next, as a share of the first
  // (0.5 for a half), and the close it reaches (its index; -1 with under two).
  static double LargestStep(const std::vector<double>& closes, int& bar);
  // A day-to-day step of this share or more is no market's move but a split
  // (or a price left unadjusted for one).
  static constexpr double kCliff = 0.25;

  using State = RoadChartWorkState;
  // Polled on the user-interface thread.
  State Step();
  const std::string& problem() const { return problem_; }
  // The lines to print since the last call.
  std::vector<std::string> TakeLines() { return std::move(lines_); }

 private:
  State Check(CChartProFrame& frame);
  // Today's daily bar beside the instrument: the instrument's day volume
  // less the bar's (trades from before the chart opened that its trade
  // store no longer held), the bar's close and the last price. Nothing for
  // other cycles or while the last bar is not today's.
  struct Today {
    double volume_gap = 0;
    double close = 0;
    double last_price = 0;
  };
  static std::optional<Today> TodayOf(CChartProFrame& frame);
  // The volume gap once two samples agree; it must stay the same while the
  // chart follows the trades.
  void WatchVolume(CChartProFrame& frame);

  // The daily bars seen adjusted (the history's steps under a cliff), then
  // unadjusted: "" or what is wrong.
  std::string CheckSteps(bool adjusted);

  wxWeakRef<CChartProFrame> frame_;
  std::chrono::seconds live_;
  std::string dir_;
  bool split_ = false;
  double adjustedStep_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point wrong_since_{};
  std::optional<double> volumeGap_, lastGap_;
  int step_ = 0;
  std::vector<std::string> lines_;
  std::string problem_;
};

// The panes that fill the middle of a container in the window or under it
// (a stock frame's trade summary chart, a frame's chart panel): "<caption>
// WxH" each, and in `squeezed` those with less than `least` pixels of height.
std::vector<std::string> FilledPanesIn(wxWindow& window, int least,
                                       std::vector<std::string>* squeezed);

// The panes docked in the window's own docking (not those of the containers
// in it) with less room across their dock than they are of use in (a layout
// saved with its docks a few pixels wide): "<caption> WxH" each.
std::vector<std::string> SliverPanesIn(wxWindow& window);

class RoadChartWork {
 public:
  static constexpr const char* kCycle = "1WEEK";
  // The news source the work hides.
  static constexpr const char* kHiddenSource = "QV Express";

  // The chart frame a probe's window is, or null.
  static CChartProFrame* ChartOf(wxWindow* window);
  // The first shown chart frame in the window or under it, or null.
  static CChartProFrame* FirstChartIn(wxWindow& window);
  // The least height a chart's window (its panes and their axes, below the
  // toolbars) is given wherever it is shown.
  static constexpr int kLeastChartHeight = 120;
  // "chart <code> cycle=<cycle> drawings=<n> bars=<rows> news=<on|off>
  // hidden=<sources> statistic=<mode>".
  static std::string Describe(CChartProFrame& frame);
  // A mouse event of the left button on the chart window at the client point.
  static void SendMouse(CChartProFrame& frame, int type, wxPoint at, bool down);
  // A line drawn with the line tool already chosen: a click at each end, the
  // pointer moving between them.
  static void DrawLine(CChartProFrame& frame, wxPoint from, wxPoint to);

  RoadChartWork(CChartProFrame& frame, std::chrono::seconds limit);

  using State = RoadChartWorkState;
  // Polled on the user-interface thread.
  State Step();
  const std::string& problem() const { return problem_; }

 private:
  wxWeakRef<CChartProFrame> frame_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::seconds limit_;
  int step_ = 0;
  std::string problem_;
};
