// The chart frame's toolbars on the kit's command bars: "Time Frame" (24),
// "Standard" (20), "Template" (25), "Drawing" (21), "Quick Search" (22) and
// "Quick Links" (23), each with the controls the frame's features allow, the
// command icons, the menus of their popups (templates, studies, watchlists,
// recent codes, news sources and transaction kinds listed afresh at each
// opening) and the docking rows. Chosen entries reach the frame as commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/frame/chart_duration.h"

class CChartProFrame;
class wxAuiManager;
class CDataCycleComboBox;
class wxMenu;
class wxUpdateUIEvent;
namespace qv2 {
class CCounterSearchCombo;
}
namespace kit {
class CommandBars;
class ControlPopup;
}

class ChartFrameCommandBars {
 public:
  enum BarId {
    kTimeFrameBar = 24,
    kStandardBar = 20,
    kTemplateBar = 25,
    kDrawingBar = 21,
    kQuickSearchBar = 22,
    kQuickLinksBar = 23,
  };
  enum Command {
    kDurationPopup = 12234,
    kDataCycleBox = 12235,
    kScalePopup = 12229,
    kStatisticPopup = 12243,
    kAutoScalePopup = 12045,
    kChartStylePopup = 12225,
    kMorePopup = 12049,
    kPatterns = 12237,
    kNews = 12240,
    kTransactions = 12279,
    kLayoutPopup = 12227,
    kStudiesPopup = 12088,
    kImagePopup = 57607,
    kLinkedCharts = 12167,
    kTrade = 12276,
    kAddToAlert = 12277,
    kWatchlistPopup = 12278,
    kRecentPopup = 12126,
    kSearchBox = 12228,
    kMarketFilter = 12290,
    kFavourites = 12320,
    kFirstWatchlist = 28000,
    kFirstRecentCode = 12128,  // 12127 + 1: the first after the shown code
    kFirstNewsSource = 12255,
    kFirstTransactionKind = 12280,
    kEmailImage = 57612,
    kCrosshairPopup = 12242,
    kLineWeightPopup = 12233,
    kGridlines = 12241,
    kAdjustedPrices = 12219,
    kDragMode = 12216,
    kZoomIn = 12042,
    kZoomOut = 12041,
    kStatisticInfo = 12244,
    kClipStatisticInfo = 12245,
    kOptionButton = 12160,
    kFactSheet = 12206,
    kConfigPatterns = 12232,
    kFirstTheme = 12248,
    kLastTheme = 12254,
  };
  // The grid-line entry's pictures while the lines are shown and while not.
  static constexpr int kGridlinesOnIcon = 10146;
  static constexpr int kGridlinesOffIcon = 10137;
  // The fact sheet's command among a code's commands.
  static constexpr int kFactSheetCommand = 3043;
  // Sources and kinds the filters' entries may stand for.
  static constexpr int kNewsSourceCount = 20;       // 12255-12274
  static constexpr int kTransactionKindCount = 10;  // 12280-12289
  static constexpr int kWatchlistCount = 1000;      // 28000-28999
  // Menu entries take ids below 32768: the image commands' entries stand
  // for 57607 (print), 57603 (save) and 57612 (mail).
  enum ImageEntry { kPrintImageEntry = 31607, kSaveImageEntry = 31603, kEmailImageEntry = 31612 };
  // The layouts' entries 20001-21000 stand for the layout commands 40001-41000.
  static constexpr int kFirstLayoutEntry = 20001;

  // What the bars ask outside the chart: the brokers featured for trading
  // (the "Trade" button shows when there are some) and whether a mail
  // program is at hand ("Email Image"); by default none and `xdg-email` on
  // the PATH.
  static void SetFeaturedBrokerCounter(std::function<int()> counter);
  static bool HasMailProgram();
  static void SetMailProgramCheck(std::function<bool()> check);
  // How the market filter's menu is shown: by default below its button,
  // returning the id of the item chosen (0 for none).
  using MenuTracker = std::function<int(wxMenu& menu)>;
  static void SetMarketMenuTracker(MenuTracker tracker);
  // The alert editor "Add to Alert" opens for the chart's code, set by the
  // program; the button is disabled, its tooltip saying why, while none is
  // set or it answers that it cannot open.
  struct AlertEditor {
    std::function<bool()> available;
    std::function<void(const std::string& code)> open;
  };
  static void SetAlertEditor(AlertEditor editor);
  // What "Trade" does for the chart's code (the order dialog or the
  // broker's page, as the user's trading rights decide), set by the program.
  static void SetTradeOpener(std::function<void(const std::string& code)> opener);
  static bool HasAlertEditor();
  // Whether "Config Patterns..." has the pattern page to open.
  static bool HasPatternPage();

  ChartFrameCommandBars(CChartProFrame& frame, wxAuiManager& aui, std::uint32_t features);
  ~ChartFrameCommandBars();

  // Builds the bars of the features, their icons and their docking.
  void Build();
  kit::CommandBars& Bars() { return *bars_; }
  CDataCycleComboBox* DataCycleBox() const { return cycle_; }
  // The instrument search box of "Quick Search" (null without that bar).
  qv2::CCounterSearchCombo* SearchBox() const { return search_; }
  // The check and enabled states of the bars' buttons, as the frame's
  // command-update routing asks them; false for a command it has none of.
  bool OnUpdateUi(wxUpdateUIEvent& event);
  // The command's buttons show that picture of the bundle from now on.
  void SetIcon(int command, int icon);
  // The entries the popup shows now (after its list was built again), as
  // "caption" with " [off]" for a disabled and " [on]" for a checked one;
  // "-" for a separator, a sub-menu's entries indented by two blanks.
  // Without `rebuild` the list as it was last built (a menu that is down).
  std::vector<std::string> PopupEntries(int command, bool rebuild = true);
  // Drops the popup of the command as a click on its button does.
  bool DropPopup(int command);
  // Runs a command of the bars' menus or buttons as the frame does.
  bool OnCommand(int id);
  // Whether every toolbar the frame has is shown; shows or hides them all.
  bool AllToolbarsShown() const;
  void ShowToolbars(bool on);

 private:
  void FillPopup(int command, wxMenu& menu);
  void FillMore(wxMenu& menu);
  void FillDurations(kit::ControlPopup& popup);
  void AddToWatchlist(std::size_t position);
  void ToggleNewsSource(std::size_t index);
  void ToggleTransactionKind(std::size_t index);
  void OnStatisticInfo(int id);
  void OnCrosshairStyle(int id);
  void OnLineWidth(int id);
  void OnToggleGridline();
  void ShowGridlineIcon();
  void OnToggleThemeSwitch(int id);
  void OnMarketFilter();
  void OnAddToAlert();
  void OnFactSheet();
  void ShowAlertReason(bool available);
  void AppendSaved(wxMenu& menu, const std::vector<CItemInfo::Item>& fixed,
                   const std::vector<CItemInfo::Item>& saved, const std::string& current,
                   int shift);

  CChartProFrame& frame_;
  std::uint32_t features_;
  std::unique_ptr<kit::CommandBars> bars_;
  CDataCycleComboBox* cycle_ = nullptr;
  qv2::CCounterSearchCombo* search_ = nullptr;
  // Whether the "Add to Alert" tooltip now says the editor is missing.
  bool alertReasonShown_ = false;
  std::string alertTip_;
};
