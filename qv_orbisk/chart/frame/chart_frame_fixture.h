// For tests of the chart frame's model: a canvas that keeps real panes and
// records what the frame asked of it, a data source that hands out providers
// whose bars the test delivers, and recording panels and bars.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/prop_exchange.h"
#include "kit/timer_service.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/formula_panel_fixture.h"
#include "qv_orbisk/chart/data/data_source.h"
#include "qv_orbisk/chart/frame/chart_frame_model.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/build_paths.h"

namespace qv::testing {

// A provider that keeps its cycle; its bars come when the test says.
class CycleProvider : public SeriesProvider {
 public:
  void SetDataCycle(const DataCycle& cycle) override { cycle_ = cycle; }
  DataCycle GetDataCycle() override { return cycle_; }
  // The news sources and transaction kinds the test gives the chart.
  NewsBuckets GetNews() override { return news; }
  // Handed out as the test filled them; setting the members does not notify, so a test that
  // changes them later must trigger the update itself.
  TransactionBuckets GetTransactions() override { return transactions; }
  // Adjusted prices as a real provider chooses them: a change notifies.
  void SetAdjusted(bool on) override {
    // Setting the present value again is silent, so a test can tell a real change from a repeated
    // one.
    if (on == adjusted) return;
    adjusted = on;
    NotifyDataChanged();
  }
  bool IsAdjusted() override { return adjusted; }
  NewsBuckets news;
  TransactionBuckets transactions;
  bool adjusted = true;
  // Bars at the given OLE times, closes 10, 11, ...
  void Deliver(const std::vector<double>& times) {
    std::vector<double> closes;
    // One close for each time keeps the two series equally long: three times give 10, 11 and 12.
    for (std::size_t i = 0; i < times.size(); ++i) closes.push_back(10.0 + static_cast<double>(i));
    fields = FromCloses(closes, texts[kCode])->fields;
    // After the assignment above, which replaces the fields and would overwrite the times.
    fields[kBarTime] = times;
    // Last, so that listeners read a complete series.
    NotifyDataChanged();
  }

 private:
  DataCycle cycle_;
};

// Answers a request at once with a new provider to which it gives texts and a cycle but no bars.
// The test then calls Deliver on last, and so decides when data arrives.
class RecordingDataSource : public ::DataSource {
 public:
  struct Request {
    std::string code;
    DataCycle cycle;
    int range = 0;
    bool refresh = false;
  };
  std::shared_ptr<DataProvider> GetDataProvider(const std::string& code, const DataCycle& cycle,
                                                int range, bool refresh) override {
    // The arguments are kept as asked, in order, so a test can check the range and refresh flag
    // too.
    requests.push_back({code, cycle, range, refresh});
    // New even for a code and cycle asked for before: two requests never share a provider, and a
    // test can tell them apart by pointer.
    auto provider = std::make_shared<CycleProvider>();
    provider->texts = {{DataProvider::kCode, code}, {DataProvider::kName, "Name of " + code}};
    provider->SetDataCycle(cycle);
    last = provider;
    return provider;
  }
  void ReleaseDataProvider(const std::shared_ptr<DataProvider>& provider, bool) override {
    // Holding the pointer keeps the provider alive, so its address cannot be reused and
    // comparisons stay meaningful.
    released.push_back(provider);
  }

  std::vector<Request> requests;
  std::vector<std::shared_ptr<DataProvider>> released;
  // The provider of the newest request; releasing it does not reset this.
  std::shared_ptr<CycleProvider> last;
};

// Keeps panes as the chart window does, calculates a pane when its formulas
// change, and passes the panes' formula events on to the frame. Drawing
// objects are plain names.
class RecordingCanvas : public ChartFrameCanvas, public FmlPanelListener {
 public:
  void SetDataProvider(std::shared_ptr<DataProvider> provider) override {
    provider_ = std::move(provider);
    // Panes already present are recalculated against the new provider. With a null one Calculate
    // returns early and they keep their earlier results.
    for (const PanePtr& pane : panes) Calculate(pane);
  }
  void AddPanel(const PanePtr& pane, const PanePtr& before) override {
    auto at = std::find(panes.begin(), panes.end(), before);
    // A null before appends. So does a pane that is not on the canvas, because find then gives
    // end().
    panes.insert(before ? at : panes.end(), pane);
    // Before the calculation and before any formula is added later, so that the canvas hears of
    // the pane's changes.
    pane->attach(this);
    Calculate(pane);
  }
  void RemovePanel(const PanePtr& pane) override {
    // Detached first: the pane may live on in a test's pointer and must not report to this canvas
    // any more.
    pane->detach(this);
    std::erase(panes, pane);
  }
  // The drawing objects lie on the panes and go with them.
  void RemoveAllPanels() override {
    for (const PanePtr& pane : panes) pane->detach(this);
    panes.clear();
    drawings.clear();
  }
  PanePtr FindPanel(const std::string& name, int index) const override {
    // Name and index together identify a pane, as several may share a name.
    for (const PanePtr& pane : panes)
      if (pane->GetName() == name && pane->GetIndex() == index) return pane;
    return nullptr;
  }
  // Returned by value, so a caller may add or remove panes while walking the result.
  Panes GetPanels() const override { return panes; }
  void SetPanelHeight(const PanePtr& pane, float share) override { shares[pane.get()] = share; }
  void RecalculatePanel(const PanePtr& pane) override {
    // Counts only explicit requests; calculations set off by a formula event or a new provider do
    // not raise it.
    ++recalculations;
    Calculate(pane);
  }
  // Only recorded; the panes are not narrowed to the range.
  void SetVisibleRange(int first, int count) override { ranges.push_back({first, count}); }
  void Zoom(double factor) override { zooms.push_back(factor); }
  void ClearRangeLock() override { ++rangeLockClears; }
  bool CanUndo() const override { return undoable; }
  void ClearUndoHistory() override { undoable = false; }
  void RemoveAllDrawingObjects(bool record) override {
    // One flag stands for the undo history. Removing nothing records nothing, so the flag then
    // stays as it was.
    if (record && !drawings.empty()) undoable = true;
    drawings.clear();
  }
  // Storing writes the names in order; loading appends what it reads to the present drawings, so a
  // caller wanting a replacement clears them first.
  void SerializeDrawingObjects(kit::PropExchange& px, bool record) override {
    kit::PropEnumerator list = px.GetEnumerator("Object");
    if (px.IsStoring()) {
      list.Begin(drawings.size());
      for (std::size_t i = 0; i < drawings.size(); ++i) list.Item(i)->Exchange("Name", drawings[i]);
      return;
    }
    const std::size_t count = list.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      std::string name;
      list.Item(i)->Exchange("Name", name);
      drawings.push_back(name);
      // Set only when an object was really read; loading an empty list leaves nothing to undo.
      if (record) undoable = true;
    }
  }
  void ShowDrawingObjects(bool on) override { drawingsShown = on; }
  bool AreDrawingObjectsVisible() const override { return drawingsShown; }
  void DoPropExchange(kit::PropExchange& px, int mode) override {
    // Thrown before anything is read, so a test sees a load that fails with the panes untouched.
    // Storing still works while the flag is set.
    if (failLoading && px.IsLoading()) throw std::runtime_error("unreadable panes");
    kit::PropEnumerator list = px.GetEnumerator("Panel");
    if (px.IsStoring()) {
      list.Begin(panes.size());
      for (std::size_t i = 0; i < panes.size(); ++i) {
        auto item = list.Item(i);
        std::string name = panes[i]->GetName();
        int index = panes[i]->GetIndex();
        item->Exchange("Name", name);
        item->Exchange("Index", index);
        // The pane's own content follows its name and index in the same item; loading reads in the
        // same order.
        panes[i]->DoPropExchange(*item, mode);
      }
    } else {
      const std::size_t count = list.Begin();
      for (std::size_t i = 0; i < count; ++i) {
        auto item = list.Item(i);
        std::string name;
        int index = 0;
        item->Exchange("Name", name);
        item->Exchange("Index", index);
        // Name and index have to be read first, since the pane is made from them.
        PanePtr pane = make_formula_panel(name, index);
        // Added before its content is read, so formula events raised during reading reach the
        // canvas and the frame. Loaded panes go behind those already there.
        AddPanel(pane, nullptr);
        pane->DoPropExchange(*item, mode);
      }
    }
    // Without recording: drawings that come with a document are not something to undo.
    SerializeDrawingObjects(px, false);
  }
  bool IsNewsShown() const override { return newsShown; }
  void ShowNews(bool on) override { newsShown = on; }
  bool IsTransactionsShown() const override { return transactionsShown; }
  void ShowTransactions(bool on) override { transactionsShown = on; }
  void EnablePatternMarking(bool on) override { patternMarking = on; }
  std::shared_ptr<ChartTheme> GetTheme() const override { return theme; }
  void SetTheme(std::shared_ptr<ChartTheme> t) override {
    theme = std::move(t);
    // Counts each call, also one that sets the same theme again.
    ++themeSets;
  }

  void OnFormulaAdded(const PanePtr& pane, const FormulaPtr& formula) override {
    // Calculated before the frame is told, so the frame's handler finds results for the new
    // formula.
    Calculate(pane);
    if (frame) frame->OnFormulaAdded(pane, formula);
  }
  void OnFormulaRemoved(const PanePtr& pane, const FormulaPtr& formula) override {
    // No calculation here, unlike the other two events: the formulas that stay keep their results.
    if (frame) frame->OnFormulaRemoved(pane, formula);
  }
  void OnFormulaReplaced(const PanePtr& pane, const FormulaPtr& old,
                         const FormulaPtr& replacement) override {
    Calculate(pane);
    if (frame) frame->OnFormulaReplaced(pane, old, replacement);
  }

  // "Main: MAIN VOL | Ind_VOL#0: VOL(5)" style summary of the panes.
  std::string Describe() const {
    std::string text;
    for (const PanePtr& pane : panes) {
      if (!text.empty()) text += " | ";
      // The index is printed for each pane, also when it is 0, followed by the descriptions in
      // formula order. Tests search this text for a description to learn whether a formula is on
      // the chart.
      text += pane->GetName() + "#" + std::to_string(pane->GetIndex()) + ":";
      for (const auto& f : pane->GetFormulas()) text += " " + f->GetDescription();
    }
    return text;
  }
  const std::shared_ptr<DataProvider>& Provider() const { return provider_; }

  Panes panes;
  // Keyed by bare address, which keeps no pane alive; use the keys for lookup, not to reach the
  // pane.
  std::map<const FormulaPanel*, float> shares;
  std::vector<std::pair<int, int>> ranges;
  std::vector<double> zooms;
  std::vector<std::string> drawings;
  std::shared_ptr<ChartTheme> theme = std::make_shared<ChartTheme>();
  // Not owned and null until Ready sets it, so events before that go nowhere. It is valid only as
  // long as the test keeps the frame.
  ChartFrameModel* frame = nullptr;
  int recalculations = 0;
  int themeSets = 0;
  int rangeLockClears = 0;
  bool undoable = false;
  bool drawingsShown = true;
  bool newsShown = false;
  bool transactionsShown = false;
  bool patternMarking = true;
  bool failLoading = false;

 private:
  void Calculate(const PanePtr& pane) {
    // Panes may be installed before a symbol is chosen; they are calculated once a provider is
    // set.
    if (!provider_) return;
    // Fresh for each call, so counts do not carry over from one pane to the next.
    FormulaPanel::ExternalCounts counts;
    // As the chart window does, a formula that fails leaves the pane with
    // what came before it.
    try {
      pane->Calculate(provider_, counts);
    } catch (const std::exception&) {
      // Counted because the exception ends here and a test would otherwise not notice it. Only
      // exceptions derived from std::exception are caught.
      ++failedCalculations;
    }
  }

 public:
  int failedCalculations = 0;

 private:
  std::shared_ptr<DataProvider> provider_;
};

// Panels with windows that record what they were told.
class RecordingPanels : public ChartFrameTaskPanels {
 public:
  bool HasIndicatorPanel() const override { return true; }
  void ClearIndicators() override { indicators.clear(); }
  void AddIndicator(const PanePtr& pane, const FormulaPtr& formula) override {
    // Appended, so the rows stand in the order of adding.
    indicators.push_back({formula, pane, nullptr, true});
  }
  void RemoveIndicator(const PanePtr&, const FormulaPtr& formula) override {
    // Matched by the formula pointer, not its description: two equal indicators stay separate
    // rows.
    std::erase_if(indicators, [&](const IndicatorEntry& e) { return e.formula == formula; });
  }
  void ReplaceIndicator(const PanePtr&, const FormulaPtr& old, const FormulaPtr& r) override {
    for (auto& e : indicators)
      if (e.formula == old) e.formula = r;
  }
  std::vector<IndicatorEntry> GetIndicatorEntries() const override { return indicators; }
  bool HasComparePanel() const override { return true; }
  void ClearComparisons() override { comparisons.clear(); }
  void AddComparison(const PanePtr&, const FormulaPtr& formula) override {
    // Kept as text, unlike the indicators, so removal goes by description and takes out every
    // comparison that reads the same.
    comparisons.push_back(formula->GetDescription());
  }
  void RemoveComparison(const PanePtr&, const FormulaPtr& formula) override {
    std::erase(comparisons, formula->GetDescription());
  }
  bool HasDrawingPanel() const override { return true; }
  // Only counted; the names in the canvas's drawings are separate and stay.
  void ClearDrawingObjects() override { ++drawingClears; }
  void SelectGroup(int id) override { groups.push_back(id); }
  void SetDrawingColor(std::uint32_t argb) override { drawingColors.push_back(argb); }

  std::vector<IndicatorEntry> indicators;
  std::vector<std::string> comparisons;
  std::vector<int> groups;
  std::vector<std::uint32_t> drawingColors;
  int drawingClears = 0;
};

// Stands in for the toolbars and the option bar. What the frame sets is recorded by command id or
// in order of calls; what the frame asks for comes from public members that a test fills
// beforehand.
class RecordingBars : public ChartFrameBars {
 public:
  // The latest caption for an id replaces the earlier one, so a test sees the final state and not
  // the sequence.
  void SetPopupCaption(int id, const std::string& caption) override { captions[id] = caption; }
  void SetCommandIcon(int id, int icon) override { icons[id] = icon; }
  std::optional<std::string> FindButtonCaption(int id) const override {
    const auto it = buttons.find(id);
    // No button gives no value, which differs from a button whose caption is empty.
    if (it == buttons.end()) return {};
    return it->second;
  }
  void ShowDataCycle(const DataCycle& cycle) override { shownCycles.push_back(cycle); }
  std::string GetDataCycleText() const override { return cycleText; }
  bool HasOptionBar() const override { return hasOptionBar; }
  bool IsOptionBarOpen() const override { return optionBarOpen; }
  void ShowOptionBar(bool on) override {
    // Without an option bar the request has no effect, so IsOptionBarOpen cannot become true
    // through it.
    if (hasOptionBar) optionBarOpen = on;
  }
  bool AreAllToolbarsVisible() const override { return toolbarsShown; }
  void ShowToolbars(bool on) override { toolbarsShown = on; }
  // The toolbar reads its favourites' version: 0 when the document has none.
  void ExchangeFavouriteTools(kit::PropExchange& px) override {
    // Starts at a value other than the default 0, so a 0 recorded after loading shows that the
    // exchange really replaced it.
    int version = 2;
    px.Exchange("Version", version, 0);
    favouriteVersions.push_back(version);
  }
  int AskCountDown(const std::string& caption, const std::string& message, int seconds) override {
    // Answers immediately, with no waiting: the seconds are recorded for the test to check, and
    // answer has to be set before the frame asks.
    questions.push_back({caption, message, seconds});
    return answer;
  }
  struct Question {
    std::string caption, message;
    int seconds = 0;
  };
  std::map<int, std::string> captions;
  std::map<int, int> icons;
  std::map<int, std::string> buttons;
  std::vector<DataCycle> shownCycles;
  std::vector<Question> questions;
  std::vector<int> favouriteVersions;
  int answer = 1;
  std::string cycleText;
  bool hasOptionBar = false;
  bool optionBarOpen = false;
  bool toolbarsShown = true;
};

// Writes the events into one list with a word for the kind in front, as in "symbol D05.SI", so a
// test can check the order between different kinds as well.
class RecordingListener : public ChartProFrameListener {
 public:
  void OnSymbolChanged(std::string code) override { events.push_back("symbol " + code); }
  void OnSymbolSelected(std::string code) override { events.push_back("selected " + code); }
  void OnStudiesNameChanged(std::string name) override { events.push_back("studies " + name); }
  void OnTemplateNameChanged(std::string name) override { events.push_back("template " + name); }
  std::vector<std::string> events;
};

// The shipped indicators in the process's library, read once.
inline void LoadShippedIndicators() {
  // A static local is initialised once in a process, however many tests call this; the library it
  // fills is shared between them.
  static const bool loaded = [] {
    std::ifstream in(BuildPath("indicator_document"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    FormulaLibrary::instance().ReadNamespaces(text.str());
    return true;
  }();
  (void)loaded;
}

// A frame model over the recording parts, on a manual clock, with the
// template store under a fresh ORBISK_HOME.
class ChartFrameTest : public TemplateHomeTest {
 protected:
  void SetUp() override {
    // An override replaces the base's SetUp, so it has to be called by name or the template home
    // is never prepared.
    TemplateHomeTest::SetUp();
    LoadShippedIndicators();
  }

  // The callbacks capture the fixture and read its members when called, so a test may change
  // deniedMarket or studiesOption after the frame is built. The frame must therefore not outlive
  // the fixture.
  ChartFrameServices Services() {
    ChartFrameServices s;
    s.dataSource = source;
    s.timers = timers;
    s.applyDefaults = [](const std::shared_ptr<Formula>&) {};
    // With the starting value -1 a market is refused only if its number is -1.
    s.canAccessMarket = [this](int market) { return market != deniedMarket; };
    s.marketBit = [this](int market, int bit) {
      // A bit is set only if the test listed exactly that pair of market and bit.
      return std::find(marketBits.begin(), marketBits.end(), std::pair{market, bit}) !=
             marketBits.end();
    };
    s.setFundamentalsCounter = [this](const std::string& code, bool refresh) {
      // One text for each call, with " refresh" behind the code when asked for, so order and flag
      // are checked together.
      fundamentals.push_back(code + (refresh ? " refresh" : ""));
    };
    s.downloadEnded = [this](const std::string&) { return downloadEnded; };
    s.studiesOption = [this] { return studiesOption; };
    s.promptSeconds = [] { return 15; };
    return s;
  }

  // A frame past its set-up on the canvas (the fixture's unless given):
  // panes installed, starting layout done.
  std::unique_ptr<ChartFrameModel> Ready(std::uint32_t features = 0xFFF, bool intraday = false,
                                         RecordingCanvas* on = nullptr) {
    RecordingCanvas& target = on ? *on : canvas;
    // The panels and bars are the fixture's even when another canvas is given, so two frames in
    // one test write into the same records.
    auto frame = std::make_unique<ChartFrameModel>(features, intraday, target, Services(), &panels,
                                                   &bars);
    // Before the panes are installed, so that the formula events they raise already reach the
    // frame.
    target.frame = frame.get();
    frame->PostInstallPanes();
    frame->OnInitialLayout();
    return frame;
  }

  std::shared_ptr<RecordingDataSource> source = std::make_shared<RecordingDataSource>();
  // On a manual clock time stands still until the test moves it, so timers fire at a known point
  // and no test has to wait.
  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);
  // Members outlive the frames made inside a test body, which hold references to them.
  RecordingCanvas canvas;
  RecordingPanels panels;
  RecordingBars bars;
  std::vector<std::string> fundamentals;
  std::vector<std::pair<int, int>> marketBits;
  int deniedMarket = -1;
  bool downloadEnded = false;
  int studiesOption = 0;
};

// An OLE date that is a Monday (day 0, 30 December 1899, was a Saturday).
inline constexpr double kMonday = 46006;

}  // namespace qv::testing
