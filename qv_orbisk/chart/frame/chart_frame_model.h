// What a chart frame decides, without its window: the instrument and its
// data provider, the data cycle and the duration shown (with the retry timer
// that applies a duration once the history has arrived), the recent codes,
// the indicators and their panes, the comparisons, the built-in study
// templates, the layouts and studies of the template store, and the frame's
// settings document. The frame window owns one, gives it the chart window
// (through ChartWindowCanvas) and its panels, bars and dialogs, and makes it
// the chart window's ChartFrameHooks. User-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/frame/chart_context_menu.h"
#include "qv_orbisk/chart/frame/chart_duration.h"
#include "qv_orbisk/chart/frame/chart_frame_parts.h"
#include "qv_orbisk/chart/frame/chart_template.h"
#include "qv_orbisk/chart/window/chart_frame_hooks.h"
#include "qv_orbisk/common/serializable_ui.h"

class CMemoryTempalteItem;
class DataSource;
class FormulaLibrary;
class TemplateList;
namespace kit {
class TimerService;
}

// Which parts a chart frame has.
enum ChartFrameFeatures : std::uint32_t {
  kFeatureDrawings = 0x001,
  kFeatureCompare = 0x002,
  kFeatureSymbolList = 0x004,
  kFeatureIndicators = 0x008,
  kFeatureLinkedCharts = 0x010,
  kFeaturePatterns = 0x020,
  kFeatureNews = 0x040,
  kFeatureQuickLinks = 0x080,
  kFeatureOptionBarShown = 0x100,
  kFeatureToolbarsShown = 0x200,
  kFeatureNoScrollBar = 0x400,
  kFeatureTransactions = 0x800,
};

// What the model reads of the session, the data and the formula library;
// each member left empty takes the program's own.
struct ChartFrameServices {
  std::shared_ptr<DataSource> dataSource;
  std::shared_ptr<kit::TimerService> timers;
  FormulaLibrary* library = nullptr;
  // Stored default properties of a new indicator.
  std::function<void(const std::shared_ptr<Formula>&)> applyDefaults;
  std::function<bool(int market)> canAccessMarket;
  // Data right bits of a market: 0 real time, 2 delayed, 4 end of day.
  std::function<bool(int market, int bit)> marketBit;
  std::function<void(const std::string& code, bool refresh)> setFundamentalsCounter;
  // True once the history download of the code has ended (with or without
  // bars); the duration timer stops waiting then.
  std::function<bool(const std::string& code)> downloadEnded;
  // News and transaction markers follow the provider (features 0x40, 0x800).
  std::function<void(const std::shared_ptr<DataProvider>&)> requestNews, cancelNews;
  std::function<void(const std::shared_ptr<DataProvider>&)> subscribeTransactions,
      unsubscribeTransactions;
  // The user options "ChartStudiesOption", "EnableChartPromptTimer" and
  // "ChartPromptTimer".
  std::function<int()> studiesOption;
  std::function<int()> promptSeconds;  // 0: no count-down
  // Whether the user may load a partner study of that name.
  std::function<bool(const std::string& formulaName)> studyEntitlement;
  // The colour theme of a name: its built-in colours overlaid with the
  // user's saved ones; null when there is none.
  std::function<std::shared_ptr<ChartTheme>(const std::string& name)> loadTheme;
};

class ChartFrameModel : public SerializableUI,
                        public ChartFrameHooks,
                        public CChartTemplateListener,
                        public CChartThemeListener,
                        public SubjectSourceImpl<ChartProFrameListener> {
 public:
  using PanePtr = ChartFrameHooks::PanePtr;
  using FormulaPtr = ChartFrameHooks::FormulaPtr;

  // Told of every crosshair move of the chart (both NaN when the mouse left).
  std::function<void(const ValuePoint&)> crosshair_moved;
  void PublishCrosshair(const ValuePoint& point) override {
    if (crosshair_moved) crosshair_moved(point);
  }

  static constexpr int kDurationTimer = 9229;
  static constexpr auto kDurationRetry = std::chrono::milliseconds(100);
  static constexpr int kDurationPopup = 12234;
  static constexpr int kChartStyleControl = 12225;
  static constexpr int kLayoutPopup = 12227;
  static constexpr int kStudiesPopup = 12088;
  static constexpr std::size_t kMaxRecentCodes = 21;
  static constexpr int kFirstStudyCommand = 12058;
  static constexpr int kStudyCommandCount = 30;  // 12058-12087; 12088 is the sub-menu
  static constexpr int kFirstLayoutCommand = 40001;
  static constexpr int kLayoutCommandCount = 1000;
  static constexpr const char* kMainPane = "Main";
  static constexpr const char* kMainFormula = "MAIN";
  static constexpr const char* kCompareFormula = "Compare";
  static constexpr const char* kIndicatorPanePrefix = "Ind_";
  static constexpr const char* kLayoutKind = "StockChart";
  static constexpr const char* kStudiesKind = "StockChartStudy";
  static constexpr const char* kIntradayDefaultTemplate = "Default [Intraday Chart]";
  static constexpr const char* kDailyDefaultTemplate = "Default [Dynamic Charts]";
  static constexpr const char* kFormerDailyDefaultTemplate = "Default [Dynamic TA Chart]";

  // The canvas must outlive the model; panels and bars may be null (a frame
  // without them).
  ChartFrameModel(std::uint32_t features, bool intraday, ChartFrameCanvas& canvas,
                  ChartFrameServices services = {}, ChartFrameTaskPanels* panels = nullptr,
                  ChartFrameBars* bars = nullptr);
  ~ChartFrameModel() override;
  ChartFrameModel(const ChartFrameModel&) = delete;
  ChartFrameModel& operator=(const ChartFrameModel&) = delete;

  // The frame's hooks that derived frames override.
  virtual void ChangeSymbol(const std::string& code) { SetSymbol(code); }
  virtual void OnChartLoaded(const std::string& /*symbol*/, const std::string& /*caption*/) {}
  virtual void OpenLinkedCharts() {}

  // --- set-up ---
  // The option lists (once, before the bars are filled); the drawing-tool
  // keys come from the tool table.
  void BuildOptionLists();
  // After the panes are installed: the starting layout waits for
  // OnInitialLayout (message 7452), then the provider goes to the canvas.
  void PostInstallPanes();

  // --- instrument and loading ---
  // Whether the user's rights let the chart show the code; SetSymbol leaves
  // the chart as it is for any other.
  bool AcceptsSymbol(const std::string& code) const;
  void SetSymbol(const std::string& code);
  void LoadSymbol(const std::string& symbol, const ChartDuration& duration);
  void LoadSymbolCycle(const std::string& symbol, const DataCycle& cycle,
                       const ChartDuration& duration);
  void LoadChart(const std::string& symbol, const DataCycle& cycle, const ChartDuration& duration,
                 bool refresh);
  void ReloadChart();
  void AddRecentCode();
  // A code the user picked inside the frame (its symbol list, its search
  // box): the chart switches, then the listeners hear of the choice.
  void PickSymbol(const std::string& code);
  // Message 9: "StockSearch" picks a code, "CycleEdit" loads a cycle text.
  void OnEditBoxText(const std::string& source, const std::string& text);
  void UpdateTaskPanels() override;
  void ReloadFormula(const std::string& name);

  // --- durations and cycles ---
  void OnDurationCommand(int id);
  // The "Units" box: returns the text to write back.
  std::string OnUnitsEdit(const std::string& text, int step);
  bool ApplyDuration(const ChartDuration& duration, bool retry);
  void ComputeVisibleRange(const ChartDuration& duration, int& first, int& count);
  // The chart window's question after a recalculation: the range of the
  // frame's duration over its bars.
  bool ComputeVisibleRange(int barCount, int& first, int& count) override;
  void ChangeCycle(const std::string& code, const DataCycle& cycle, const ChartDuration& duration);
  void OnAutoScaleCommand(int id);
  void OnScaleCommand(int id);

  // --- indicators and studies ---
  void AddDefaultPanels();
  void AddFormula(const std::string& callText);
  void PlaceFormula(PanePtr pane, const FormulaPtr& formula, bool add, const PanePtr& before);
  void AddCompareCounter(const std::string& code);
  void ResetRelativeScale();
  void RecalculatePane(const PanePtr& pane);
  void OnFormulaChanged(const PanePtr& pane, const FormulaPtr& formula);
  void ApplyStudyTemplate(int id);
  void AskApplyTemplateToAll(const std::shared_ptr<CTemplateItem>& item);
  void OnInitialLayout();
  void LoadSymbolStudies();
  void SnapshotDrawingObjects(const std::string& name, bool restore);
  // The chart window's formula-pane hooks.
  void OnFormulaAdded(const PanePtr& pane, const FormulaPtr& formula) override;
  void OnFormulaRemoved(const PanePtr& pane, const FormulaPtr& formula) override;
  void OnFormulaReplaced(const PanePtr& pane, const FormulaPtr& old,
                         const FormulaPtr& replacement) override;
  void OnFormulaClicked(const PanePtr& pane, const FormulaPtr& formula) override;
  // A drawing added, removed or changed: the studies caption's "*" follows
  // the undo history.
  // The drawing panel lists them.
  void OnDrawingObjectAdded(const DrawingObjectPtr& object, bool flag) override {
    panels_->OnDrawingObjectAdded(object, flag);
    TellStudiesCaption();
  }
  void OnDrawingObjectRemoved(const DrawingObjectPtr& object, bool flag) override {
    panels_->OnDrawingObjectRemoved(object, flag);
    TellStudiesCaption();
  }
  void OnDrawingObjectChanged(const DrawingObjectPtr& object, bool) override {
    panels_->OnDrawingObjectChanged(object);
    TellStudiesCaption();
  }
  void OnDrawingObjectSelected(const DrawingObjectPtr& object, bool) override {
    panels_->OnDrawingObjectSelected(object);
  }
  void OnDrawingModeChanged(int mode, const std::string& toolKey) override {
    panels_->OnDrawingModeChanged(mode, toolKey);
  }
  void TellStudiesCaption();
  static bool is_indicator_formula(const FormulaPtr& formula);
  int GetChartStyleIcon() const;
  // A chart style (12050-12055): the style popup's icon follows it, and
  // with bars the price series of the "Main" pane is drawn in it.
  void OnChartStyle(int id);

  // --- colour themes ---
  // A theme command (12248-12254): the theme of its name becomes the
  // chart's, keeping the user's line width, grid lines and cross-hair, and
  // new drawings take its complement colour. A name that loads no theme
  // changes nothing.
  void OnThemeCommand(int id);
  // The same without the drawing colour: a loaded symbol or settings
  // document bringing its theme back. The theme it applied; null when none.
  std::shared_ptr<ChartTheme> SelectTheme(int id);
  // The theme becomes the chart's with the current theme's line width, grid
  // mode and cross-hair style; a null theme changes nothing.
  void ApplyTheme(const std::shared_ptr<ChartTheme>& theme);
  // A theme saved on the options page: the chart takes it when it is the
  // one the chart shows.
  void OnThemeChanged(const std::string& name, std::shared_ptr<ChartTheme> theme) override;

  // --- the chart's right-click menu ---
  // The menu as the frame's state makes it now.
  ChartContextMenu BuildContextMenu();
  // Carries out a choice of the menu's own entries; false for a frame
  // command, which the window sends on once the menu has closed (0, no
  // choice, is carried out as nothing).
  bool OnContextMenuChoice(const ChartContextMenu& menu, int id);

  // --- markers ---
  // News (12240) and transaction (12279) markers on or off; the two are not
  // shown together from these commands. A counter without real-time data
  // gets the notice instead.
  void OnNewsCommand();
  void OnToggleTransactions();

  // --- layouts and studies in the template store ---
  void OnTemplateCommand(int id);
  void OnStudiesCommand(int id);
  void OnTemplateChanged(const std::string& name) override;
  void OfferToSaveStudies();
  void SetTemplateName(const std::string& name);
  void SetStudiesName(const std::string& name);
  void SetDefaultTemplateName() { SetTemplateName(GetDefaultTemplateName()); }
  // "Save as..." and "Organize..." of layouts and studies wait for the
  // template store's dialogs; every other template command is enabled.
  bool IsTemplateCommandEnabled(int id) const;
  std::string GetTemplateMenuCaption() const;
  // The entries of the layout and studies menus: {command, name} in store
  // order, at most 1000 layouts (40001-41000) and 30 studies (12058-12087).
  std::vector<CItemInfo::Item> GetLayoutMenu() const;
  std::vector<CItemInfo::Item> GetStudiesMenu();
  std::string GetStudiesMenuCaption() const;
  static constexpr std::size_t kMaxStudiesCodeLength = 32;
  // Whether a code may name a studies folder: at most 32 letters, digits,
  // ".", "_" and "-", and no "..".
  static bool is_studies_folder_code(const std::string& code);
  // The studies partner entitlement that loading panes asks (every pane of
  // the canvas and every pane the model makes).
  void SetStudyEntitlement(const PanePtr& pane) const;

  // --- the settings document ---
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // --- state ---
  std::uint32_t GetFeatures() const { return features_; }
  bool IsIntraday() const { return intraday_; }
  const std::string& GetSymbol() const { return symbol_; }
  const std::string& GetTemplateName() const { return templateName_; }
  const std::string& GetStudiesName() const { return studiesName_; }
  std::string GetDefaultTemplateName() const;
  std::string GetPeriodCaption() const;
  const ChartDuration& GetDuration() const { return duration_; }
  void SetDuration(const ChartDuration& duration) { duration_ = duration; }
  const std::deque<std::string>& GetRecentCodes() const { return recentCodes_; }
  const std::shared_ptr<DataProvider>& GetDataProvider() const { return provider_; }
  int GetScaleCommand() const { return scaleCommand_; }
  int GetThemeCommand() const { return themeCommand_; }
  bool IsLimitedView() const { return limitedView_; }
  bool IsInitPending() const { return initPending_; }
  bool IsSettingsLoaded() const { return settingsLoaded_; }
  bool IsDurationTimerRunning() const { return durationTimer_ != 0; }
  const ChartOptionLists& Lists() const { return lists_; }
  FormulaLibrary& Library() const { return *services_.library; }
  // Whether the user may see the market's instruments.
  bool CanAccessMarket(int market) const { return services_.canAccessMarket(market); }
  CDurationItemInfo& Durations() { return *lists_.durations; }

 private:
  void ArmDurationTimer();
  void StopDurationTimer();
  void OnDurationTimer();
  PanePtr MakePane(const std::string& name, int index);
  int LowestFreeIndex(const std::string& name) const;
  PanePtr NewIndicatorPane(const FormulaPtr& formula, const PanePtr& before);
  void ApplyLayoutItem(const std::shared_ptr<CTemplateItem>& item);
  // The studies of the symbol; false, with an "Error" box naming the code,
  // when the code may name no folder.
  bool EnumerateStudies(TemplateList& list, std::unique_ptr<CTemplateGroupHelper>& group,
                        bool tell);
  std::shared_ptr<CTemplateItem> SaveStudies(CTemplateGroupHelper& group);
  void SaveDrawingsInto(CTemplateItem& item);
  void LoadDrawingsFrom(CTemplateItem& item, bool record);
  void LoadLayoutFrom(CTemplateItem& item);
  void TellStudiesName();
  void TellTemplateName();
  int StockStyleOfMain() const;

  const std::uint32_t features_;
  const bool intraday_;
  ChartFrameCanvas& canvas_;
  ChartFrameServices services_;
  ChartFrameTaskPanels* panels_;
  ChartFrameBars* bars_;
  ChartFrameTaskPanels noPanels_;
  ChartFrameBars noBars_;

  ChartOptionLists lists_;
  std::string symbol_;
  std::string studiesName_;
  std::string templateName_;
  std::shared_ptr<DataProvider> provider_;
  std::deque<std::string> recentCodes_;
  std::shared_ptr<CMemoryTempalteItem> snapshot_;
  bool snapshotCanUndo_ = false;
  std::string snapshotName_;
  int scaleCommand_ = 12165;
  int themeCommand_ = 12250;
  int drawingToolCommand_ = 13001;
  ChartDuration duration_;
  ChartDuration pendingDuration_;
  std::uint64_t durationTimer_ = 0;
  // The ticks in a row that found the download ended and still no bars.
  int endedTicks_ = 0;
  // Lets a timer job that outlives the model see that it is gone.
  std::shared_ptr<ChartFrameModel*> alive_;
  bool limitedView_ = false;
  bool initPending_ = false;
  bool settingsLoaded_ = false;
  bool layoutLoaded_ = false;
};
