// The chart window's panes, layout, recalculation, visible range, settings
// and drawing-object operations. Input is in chart_window_input.cpp, painting
// and pictures in chart_window_render.cpp.
#include "qv_orbisk/chart/window/chart_window.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "kit/prop_exchange.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/canvas/text_font_kit.h"
#include "qv_orbisk/chart/drawing/default_object_settings.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/session/template_store.h"

namespace {

// A stored per-mille height a saved chart may carry: anything else (none
// at all, zero, negative, not a number, absurdly large) loads as an equal
// share, so that a damaged chart from the template service still lays out.
float share_of_height_pct(double pct) {
  // NaN fails both comparisons, so only the finite test catches it. The upper bound is inclusive:
  // 250 gives 0.25, 100000 gives 100, and 100001 falls back to 1.
  if (!std::isfinite(pct) || pct <= 0 || pct > ChartWindow::kMaximumHeightPct) return 1.0f;
  return static_cast<float>(pct / 1000.0);
}

}  // namespace

bool PointsDiffer(PointF a, PointF b) {
  if (is_invalid_screen_point(a) && is_invalid_screen_point(b)) return false;
  // Written as the negation of "both close" so that a NaN coordinate counts as a difference, since
  // a comparison with NaN is false.
  return !(std::fabs(a.X - b.X) < 1e-7f && std::fabs(a.Y - b.Y) < 1e-7f);
}

// The timer jobs hold only a weak reference to self_, a small holder of this window's address, so
// a pending job never keeps the window alive.
ChartWindow::ChartWindow()
    : self_(std::make_shared<ChartWindow*>(this)),
      history_(std::make_unique<ChartActionHistory>(kUndoCapacity)),
      theme_(ChartThemeDatabase::instance().load_chart_theme(
          ChartThemeDatabase::GetDefaultThemeName())) {
  // Text figures take their fonts from the toolkit.
  install_kit_text_fonts();
  objects_.attach(this);
  // A factory that is not set is replaced by a null object, which lets the rest of the class call
  // these four members without testing them first.
  ChartWindowExtraFactories& make = chart_window_extra_factories();
  statistics_ = make.statistics ? make.statistics(*this) : make_null_statistic_wnd();
  news_ = make.news ? make.news(*this) : make_null_event_markers("News");
  transactions_ =
      make.transactions ? make.transactions(*this) : make_null_event_markers("OrderActivity");
  patterns_ = make.patterns ? make.patterns() : make_null_pattern_manager();
  // Covers a theme database that has nothing under the default name. EnsureBackBuffer and
  // Recalculate dereference theme_ untested, and SetTheme refuses null for the same reason.
  if (!theme_) theme_ = load_default_chart_theme();
}

ChartWindow::~ChartWindow() {
  StopTimers();
  *self_ = nullptr;
  // Panes are shared and can outlive the window, so each must give up its listener pointer to it
  // here.
  for (const PanePtr& pane : panes_) pane->detach(this);
  objects_.detach(this);
}

// Until this has run, OnDataChanged does nothing, though SetDataProvider and AddPanel calculate
// all the same.
void ChartWindow::OnCreate(int width, int height) {
  created_ = true;
  StartTimer(kCrosshairTimer, kCrosshairTimerMs);
  StartTimer(kStatisticTimer, kStatisticTimerMs);
  OnSize(width, height);
}

void ChartWindow::OnSize(int width, int height) {
  clientWidth_ = std::max(width, 0);
  clientHeight_ = std::max(height, 0);
  RecalcLayout(0, 0, clientWidth_, clientHeight_);
}

// Each call schedules one round, and the job schedules its successor. The new id overwrites the
// old one in timerIds_, so StopTimers cancels the round that is still to come. Without a timer
// service nothing is scheduled.
void ChartWindow::StartTimer(int id, int milliseconds) {
  if (!timers_) timers_ = kit::TimerService::Instance();
  if (!timers_) return;
  std::weak_ptr<ChartWindow*> alive = self_;
  timerIds_[id] = timers_->Schedule(kit::TimerService::Duration(milliseconds), [alive, id,
                                                                                milliseconds] {
    // Two ways of being gone are told apart: the lock fails once the holder is destroyed, and a
    // null inside the holder means the destructor has already begun.
    const auto window = alive.lock();
    if (!window || !*window) return;
    // The next round first: what the tick does may not stop the timer.
    (*window)->StartTimer(id, milliseconds);
    (*window)->OnTimer(id);
  });
}

void ChartWindow::StopTimers() {
  if (timers_)
    for (const auto& [id, timer] : timerIds_) timers_->Cancel(timer);
  timerIds_.clear();
}

void ChartWindow::EnsureBackBuffer() {
  // An existing buffer is kept whatever its size or background, so whoever changes either must
  // reset it first, as RecalcLayout and SetTheme do. An empty area gets no buffer at all.
  if (backBuffer_ || bufferWidth_ < 1 || bufferHeight_ < 1) return;
  const wxSize size(bufferWidth_, bufferHeight_);
  const wxColour background = argb_to_colour(theme_->BackgroundColor);
  backBuffer_ = std::make_unique<kit::OffscreenImage>(size, background);
  overlay_ = std::make_unique<kit::OffscreenImage>(size, background);
}

void ChartWindow::Invalidate() {
  // The cached layer contains the chart beneath the figures, so it is stale after any change that
  // needs a paint. It is dropped even when no host is set.
  figureLayer_.reset();
  if (host_) host_->Invalidate();
}

int ChartWindow::BarCount() const {
  return provider_ ? static_cast<int>(provider_->BarCount()) : 0;
}

int ChartWindow::IndexOfPane(const PanePtr& pane) const {
  const auto it = std::find(panes_.begin(), panes_.end(), pane);
  return it == panes_.end() ? -1 : static_cast<int>(it - panes_.begin());
}

void ChartWindow::SetDataProvider(std::shared_ptr<DataProvider> provider) {
  if (provider_) provider_->detach(this);
  provider_ = std::move(provider);
  // Passing false starts the new data on a fresh range and auto scale even if the user had locked
  // a view. The lock flag itself stays set, so later calls with true keep this new range. With a
  // null provider Recalculate returns at once.
  Recalculate(false);
  // Attached only after the calculation, so that a change notice sent during it does not start a
  // second one through OnDataChanged.
  if (provider_) provider_->attach(this);
}

void ChartWindow::AddPanel(const PanePtr& pane, const PanePtr& before) {
  if (!pane) return;
  // A pane given as "before" that is not in the chart yields the end position, so the new pane is
  // appended, just as with null.
  const auto at = std::find(panes_.begin(), panes_.end(), before);
  panes_.insert(before ? at : panes_.end(), pane);
  pane->attach(this);
  pane->SetTheme(theme_);
  // The new pane takes part with share 1 unless layouts_ already holds an entry for it, which is
  // how DoPropExchange hands over a stored height.
  RecalcLayout();
  if (provider_) {
    std::lock_guard lock(calculationLock_);
    try {
      pane->Calculate(provider_, externalCounts_);
    } catch (const std::exception&) {
      // The pane keeps the outputs of the formulas before the one that failed.
    }
    pane->SetVisibleRange(firstBar_, barCount_);
  }
}

// Must run while the pane is still known to the drawing manager and the history. The mouse state
// is reset too, because its shared pointer would otherwise carry on a drag on a pane that has left
// the chart.
void ChartWindow::DropPaneRecords(const PanePtr& pane) {
  // A pane that goes takes its figures with it, and no undo may bring one
  // back onto a pane the chart no longer has.
  objects_.RemovePanelObjects(pane, false);
  history_->RemovePanelObjects(pane);
  if (mouse_.pane == pane) mouse_.Reset();
  if (highlightedPane_ == pane) highlightedPane_.reset();
}

void ChartWindow::RemovePanel(const PanePtr& pane) {
  if (IndexOfPane(pane) < 0) return;
  // The shared listeners of other instruments are rebuilt when this pane
  // was one of those that showed them.
  const bool showedOthers = !pane->GetExternalCodes().empty();
  DropPaneRecords(pane);
  // The pane is still attached at this point, so whatever it reports while it is emptied reaches
  // the window's listener slots.
  pane->RemoveAllFormulas();
  panes_.erase(std::find(panes_.begin(), panes_.end(), pane));
  pane->detach(this);
  RecalcLayout();
  if (showedOthers && !externalCounts_.empty()) Recalculate(true);
}

void ChartWindow::RemoveAllPanels() {
  // Walks a copy, because the notices sent on the way could lead to a change of panes_ and
  // invalidate the iteration.
  for (const PanePtr& pane : Panes(panes_)) DropPaneRecords(pane);
  for (const PanePtr& pane : Panes(panes_)) pane->RemoveAllFormulas();
  for (const PanePtr& pane : panes_) pane->detach(this);
  panes_.clear();
  {
    std::lock_guard lock(calculationLock_);
    externalCounts_.clear();
  }
  RecalcLayout();
}

ChartWindow::PanePtr ChartWindow::FindPanel(const std::string& name, int index) const {
  for (const PanePtr& pane : panes_)
    if (pane->GetName() == name && pane->GetIndex() == index) return pane;
  return nullptr;
}

void ChartWindow::SetPanelHeight(const PanePtr& pane, float share) {
  // A share is relative and positive; anything else would lay panes out
  // with negative or no heights.
  if (!pane || !std::isfinite(share) || share <= 0) return;
  // Shares only count against each other: with two panes at 1, setting one to 0.5 gives it a third
  // of the space. For a pane not in panes_ the entry vanishes again, as RecalcLayout rebuilds the
  // map from panes_ alone.
  layouts_[pane].share = share;
  RecalcLayout();
}

const ChartWindow::PaneLayout* ChartWindow::GetPaneLayout(const PanePtr& pane) const {
  const auto it = layouts_.find(pane);
  return it == layouts_.end() ? nullptr : &it->second;
}

void ChartWindow::RecalcLayout(int left, int /*top*/, int width, int height) {
  // One dimension below 1 replaces both, and the left edge as well, so a caller cannot combine its
  // own width with the client height.
  if (width < 1 || height < 1) {
    left = 0;
    width = clientWidth_;
    height = clientHeight_;
  }
  // The back buffer is made at the first paint of a new size, so that the
  // layout itself needs no drawing surface.
  if (width != bufferWidth_ || height != bufferHeight_) {
    backBuffer_.reset();
    overlay_.reset();
    backImage_.reset();
  }
  bufferWidth_ = std::max(width, 0);
  bufferHeight_ = std::max(height, 0);
  // The shares are gathered before layouts_ is cleared below, because the old map is the only
  // place that holds them.
  float total = 0;
  std::vector<float> shares;
  for (const PanePtr& pane : panes_) {
    const auto it = layouts_.find(pane);
    const float share = it == layouts_.end() ? 1.0f : it->second.share;
    shares.push_back(share);
    total += share;
  }
  const float gaps = static_cast<float>(panes_.size() > 0 ? panes_.size() - 1 : 0) * kPaneGap;
  const float space = std::max(static_cast<float>(height) - gaps, 0.0f);
  // Two panes with shares 1 and 2 in a height of 306 lose one gap of 3, leaving 303. The unit is
  // then 101, the heights are 101 and 202, and the second pane starts at 104.
  const float unit = total > 0 ? space / total : 0;
  layouts_.clear();
  float y = 0;
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    const PanePtr& pane = panes_[i];
    const float paneHeight = shares[i] * unit;
    // Only the bottom pane carries the time labels, so this has to be set anew whenever panes are
    // added, removed or reordered.
    pane->SetTimeLabels(i + 1 == panes_.size());
    // Panes are laid out in the window's own coordinates, so that what they
    // draw, their hit tests and the figures on them need no origin moved.
    pane->SetRect(static_cast<float>(left), y, static_cast<float>(width), paneHeight);
    layouts_[pane] = {{static_cast<float>(left), y, static_cast<float>(width), paneHeight}, shares[i]};
    y += paneHeight + kPaneGap;
  }
  Invalidate();
}

void ChartWindow::Recalculate(bool keepRange) {
  if (!provider_) return;
  const int bars = BarCount();
  // The range survives only when the caller asks to keep it and SetVisibleRange has locked it. A
  // locked view then stays on the same bars, with the same scroll extent, as new bars arrive.
  if (!rangeLock_ || !keepRange) {
    scrollExtent_ = bars;
    int first = 0, count = bars;
    if (!frame_ || !frame_->ComputeVisibleRange(bars, first, count)) {
      // Set again because the hook may have written to both values before it returned false.
      first = 0;
      count = bars;
    }
    firstBar_ = std::max(first, 0);
    barCount_ = std::max(count, 0);
  }
  {
    std::lock_guard lock(calculationLock_);
    // The counts are built up anew by the Calculate calls below, so those of formulas no longer
    // shown do not linger.
    externalCounts_.clear();
    for (const PanePtr& pane : panes_) {
      if (!keepRange) pane->SetAutoScale(true);
      try {
        pane->Calculate(provider_, externalCounts_);
      } catch (const std::exception&) {
        // One pane's failing formula leaves the other panes calculated.
      }
      // Done even after a failed calculation, since all panes must share one visible range.
      pane->SetVisibleRange(firstBar_, barCount_);
    }
  }
  if (patterns_->IsEnabled()) patterns_->Calculate(provider_);
  if (news_->IsShown()) news_->Refresh(provider_, *theme_);
  if (transactions_->IsShown()) transactions_->Refresh(provider_, *theme_);
  Invalidate();
  UpdateScrollBar();
}

// Redoes one pane against the current range and leaves the others, the scroll bar and the external
// counts of the whole chart as they are.
void ChartWindow::RecalculatePanel(const PanePtr& pane) {
  if (!provider_ || !pane) return;
  {
    std::lock_guard lock(calculationLock_);
    try {
      pane->Calculate(provider_, externalCounts_);
    } catch (const std::exception&) {
    }
    pane->SetVisibleRange(firstBar_, barCount_);
  }
  Invalidate();
}

void ChartWindow::SetVisibleRange(int first, int count) {
  const int requested = std::max(first, 0);
  first = requested;
  count = std::max(count, 0);
  bool adjusted = false;
  for (const PanePtr& pane : panes_) {
    pane->SetVisibleRange(first, count);
    // If the first pane corrects the request, the corrected pair goes to the panes after it.
    // Without this the panes could show different bars.
    if (!adjusted) {
      // The first pane keeps the range on the data; the others follow it.
      first = pane->GetFirstBar();
      count = pane->GetBarShown();
      adjusted = true;
    }
  }
  firstBar_ = first;
  barCount_ = count;
  const int end = first + count;
  // When the first pane moved the start back, the extent ends with the view; otherwise it only
  // grows. With an extent of 100, a request for 90 and 20 makes it 110 if the pane accepts it, and
  // 100 if the pane answers 80 and 20.
  scrollExtent_ = first >= requested ? std::max(scrollExtent_, end) : end;
  // From here on Recalculate(true) keeps this view until ClearRangeLock is called. Zoom sets the
  // lock as well, as it ends here.
  rangeLock_ = true;
  UpdateScrollBar();
  Invalidate();
}

void ChartWindow::UpdateScrollBar() {
  if (!host_) return;
  const bool shown = scrollBarEnabled_ && barCount_ < scrollExtent_;
  // The maximum is the last bar's index, not the count: an extent of 500 gives the range 0 to 499.
  host_->SetScrollBar(shown, std::max(scrollExtent_ - 1, 0), barCount_, firstBar_);
}

void ChartWindow::Zoom(double factor) {
  if (!provider_) return;
  const int n = BarCount();
  // A factor of -2 shows every bar of the provider, while zero and other negative factors show the
  // scroll extent, which can differ from the bar count.
  if (std::fabs(factor - (-2.0)) < 1e-7) {
    SetVisibleRange(0, n);
    return;
  }
  if (factor <= 0) {
    SetVisibleRange(0, scrollExtent_);
    return;
  }
  // Rounding up keeps a non-empty view from shrinking to nothing: one bar at factor 0.5 stays one
  // bar. The cap is applied in double because converting an oversized double to int is undefined.
  const double wanted = std::ceil(static_cast<double>(barCount_) * factor);
  const int newCount =
      static_cast<int>(std::min(wanted, static_cast<double>(std::max(scrollExtent_, 0))));
  int first = 0;
  // With 500 bars and a view of 100 from bar 400, a factor of 0.5 gives 50 bars from bar 450, so
  // the newest bar stays at the edge.
  if (n <= firstBar_ + barCount_) {
    // At the last bar the right edge stays put.
    first = std::max(firstBar_ + barCount_ - newCount, 0);
  } else {
    // Keeps the middle of the view in place. A view of 100 from bar 100 at factor 0.5 starts at
    // 100 + (50 - 25) = 125. Zooming out near the end is held back: 100 bars from 380 at factor 2
    // would start at 330, but with an extent of 500 starts at 300.
    const int mid = firstBar_ + (barCount_ / 2 - newCount / 2);
    first = mid <= scrollExtent_ - newCount ? std::max(mid, 0) : scrollExtent_ - newCount;
  }
  SetVisibleRange(first, newCount);
}

void ChartWindow::SetTheme(std::shared_ptr<ChartTheme> theme) {
  if (!theme) return;
  theme_ = std::move(theme);
  for (const PanePtr& pane : panes_) pane->SetTheme(theme_);
  statistics_->SetTheme(theme_);
  // Made again in the new background.
  backBuffer_.reset();
  overlay_.reset();
  backImage_.reset();
  RecalcLayout();
  // The news and transaction markers receive the new theme through the Refresh calls in here.
  Recalculate(true);
}

bool ChartWindow::IsPatternMarkingEnabled() const { return patterns_->IsEnabled(); }
void ChartWindow::EnablePatternMarking(bool on) {
  patterns_->SetEnabled(on);
  Recalculate(true);
}
bool ChartWindow::IsNewsShown() const { return news_->IsShown(); }
void ChartWindow::ShowNews(bool on) {
  news_->Show(on);
  Recalculate(true);
}
void ChartWindow::SetNewsSources(const std::vector<std::string>& sources) {
  news_->SetSources(sources);
  // While the markers are hidden the new sources are only stored; ShowNews recalculates when it
  // turns them on.
  if (news_->IsShown()) Recalculate(true);
}
ChartMarkerSettings ChartWindow::GetNewsSettings() const { return news_->GetSettings(); }
bool ChartWindow::IsTransactionsShown() const { return transactions_->IsShown(); }
void ChartWindow::ShowTransactions(bool on) {
  transactions_->Show(on);
  Recalculate(true);
}
void ChartWindow::SetTransactionTypes(const std::vector<int>& types) {
  transactions_->SetTypes(types);
  if (transactions_->IsShown()) Recalculate(true);
}
ChartMarkerSettings ChartWindow::GetTransactionSettings() const {
  return transactions_->GetSettings();
}

void ChartWindow::ShowStatistic(int mode) {
  // Another mode, or none, closes the one shown (also a pop-out that has
  // no window of its own, which only keeps its mode).
  if (mode != statistics_->GetMode() && (statistics_->IsWindow() || statistics_->GetMode() != 0))
    statistics_->Close();
  // Also reached when the requested mode is already up, so a repeated call shows the pop-out again
  // and hands it the current theme.
  if (mode != 0) {
    statistics_->Show(mode);
    statistics_->SetTheme(theme_);
  }
}

int ChartWindow::GetStatisticMode() const { return statistics_->GetMode(); }

void ChartWindow::ShowConfigurationDialog(int flags, const std::string& patternName) {
  // Only the pattern page exists; other flags add no page.
  if (!(flags & ChartHitInfo::kPatternMark)) return;
  const auto& page = chart_window_extra_factories().patternPage;
  // The last argument makes the window the page's listener: edits come back through
  // OnPatternsChanged and OnPatternColorsChanged. Without a page factory the call does nothing.
  if (page) page(*this, patternName, patterns_->GetPatterns(), patterns_->GetColors(), *this);
}

void ChartWindow::DoPropExchange(kit::PropExchange& px, int mode) {
  const auto section = px.GetSection(kSectionName);
  kit::PropEnumerator entries = section->GetEnumerator("Panel");
  if (px.IsStoring()) {
    entries.Begin(panes_.size());
    for (std::size_t i = 0; i < panes_.size(); ++i) {
      const PanePtr& pane = panes_[i];
      const auto entry = entries.Item(i);
      const PaneLayout* layout = GetPaneLayout(pane);
      // The inverse of share_of_height_pct: a share of 0.25 is stored as 250. A pane without a
      // layout is stored as 1000, an equal share.
      int pct = layout ? static_cast<int>(std::lround(std::clamp(
                             layout->share * 1000.0, 0.0, static_cast<double>(kMaximumHeightPct))))
                       : 1000;
      std::string name = pane->GetName();
      int index = pane->GetIndex();
      entry->Exchange("HeightPct", pct);
      entry->Exchange("Name", name);
      entry->Exchange("Index", index);
      pane->DoPropExchange(*entry, mode);
    }
    patterns_->Serialize(*section, mode);
    news_->Serialize(*section, mode);
    transactions_->Serialize(*section, mode);
    int statistic = statistics_->GetMode();
    section->Exchange("StatisticMode", statistic, 0);
    return;
  }

  // The panes of the chart go, with their figures and undo records.
  for (const PanePtr& pane : Panes(panes_)) DropPaneRecords(pane);
  for (const PanePtr& pane : panes_) pane->detach(this);
  panes_.clear();
  layouts_.clear();
  {
    std::lock_guard lock(calculationLock_);
    externalCounts_.clear();
  }
  const std::size_t count = entries.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = entries.Item(i);
    double pct = 1000;
    std::string name;
    int index = 0;
    entry->Exchange("HeightPct", pct, 1000.0);
    entry->Exchange("Name", name);
    entry->Exchange("Index", index, 0);
    // A repeated name and index takes the next free index.
    while (FindPanel(name, index) && index < std::numeric_limits<int>::max()) ++index;
    // Goes by name alone, because the index search above would already have turned a second "Main"
    // with index 0 into index 1. The repeated entry is skipped whole.
    if (name == "Main" && std::any_of(panes_.begin(), panes_.end(),
                                      [](const PanePtr& p) { return p->GetName() == "Main"; }))
      continue;
    PanePtr pane = make_formula_panel(name, index);
    // Given before the pane reads its entry below, so that the test is in place while its formulas
    // load.
    if (entitlement_) pane->SetStudyEntitlement(entitlement_);
    pane->attach(this);
    pane->DoPropExchange(*entry, mode);
    // Must precede AddPanel, whose RecalcLayout reads the share from this map and would otherwise
    // use 1.
    layouts_[pane].share = share_of_height_pct(pct);
    AddPanel(pane);
  }
  RecalcLayout();
  // By now the former panes, their figures and their undo records are gone, so a caller that
  // catches this has to supply a layout, not carry on with the old one.
  if (panes_.empty()) throw std::runtime_error("no panels");
  if (panes_.front()->GetFormulaCount() == 0) throw std::runtime_error("no formula in first panel");
  patterns_->Serialize(*section, mode);
  news_->Serialize(*section, mode);
  transactions_->Serialize(*section, mode);
  // The statistics pop-out comes back in its mode; an unknown one is off.
  int statistic = 0;
  section->Exchange("StatisticMode", statistic, 0);
  ShowStatistic(statistic == 1 || statistic == 2 ? statistic : 0);
}

void ChartWindow::SerializeDrawingObjects(kit::PropExchange& px, bool record) {
  // Earlier records refer to the figures from before the load, so they are dropped in either case.
  history_->Clear();
  const auto finder = [this](const std::string& name, int index) { return FindPanel(name, index); };
  if (record) {
    DrawingActionObserver<FormulaPanel> observer(*history_);
    // The observer is a local that writes to the history, so it is attached for the load alone and
    // detached before it goes out of scope.
    objects_.attach(&observer);
    objects_.Serialize(px, finder);
    objects_.detach(&observer);
  } else {
    objects_.Serialize(px, finder);
    // Drops whatever reached the history during the load, so that Undo cannot take back a plain
    // load.
    history_->Clear();
  }
  Invalidate();
}

void ChartWindow::BeginDrawing(const std::string& toolKey) {
  const DrawingObjectPtr object = create_drawing_object(toolKey);
  // An unknown tool key, or hidden figures, ends in pointer mode, and the frame is told so that
  // its tool button can follow.
  if (!object || !objects_.IsVisible()) {
    ResetMouseState();
    return;
  }
  // The user's "Default" style of the tool, else the stored defaults.
  TemplateList list(DefaultDrawObjSetting::kTemplateKind);
  CTemplateGroupHelper group(&list, toolKey, get_template_extension());
  group.Enumerate();
  const auto found = list.Find("Default");
  if (found == list.items.end() || !(*found)->Load(object.get()))
    DefaultDrawObjSetting::instance().ApplyTo(object);
  // Reset wipes the whole state, so object and mode are set after it. The new object is held only
  // by mouse_ here; this method neither adds it to the manager nor records it.
  mouse_.Reset();
  mouse_.object = object;
  mouse_.mode = ChartMouseState::kDrawing;
  if (frame_) frame_->OnDrawingModeChanged(ChartFrameHooks::kDrawingMode, toolKey);
}

void ChartWindow::BeginErase() {
  mouse_.Reset();
  if (!objects_.IsVisible()) return;
  mouse_.mode = ChartMouseState::kErase;
  if (frame_) frame_->OnDrawingModeChanged(ChartFrameHooks::kEraseMode, "");
}

void ChartWindow::ResetMouseState() {
  mouse_.Reset();
  if (frame_) frame_->OnDrawingModeChanged(ChartFrameHooks::kPointerMode, "");
}

// Ends the action under way without telling the frame, unlike ResetMouseState.
void ChartWindow::SetPointerMode(int mode) {
  mouse_.Reset();
  pointerMode_ = mode;
}

void ChartWindow::ShowDrawingObjects(bool on) {
  objects_.SetVisible(on);
  // A drag or a drawing in progress cannot go on with a figure that is no longer visible.
  if (!on) mouse_.Reset();
  Invalidate();
}

void ChartWindow::SelectDrawingObject(const DrawingObjectPtr& object) {
  objects_.SelectObject(object);
  Invalidate();
}

void ChartWindow::DeleteSelectedDrawingObject(const DrawingObjectPtr& object) {
  // The pane must be looked up and the deletion recorded before the removal, because afterwards
  // the manager can no longer tell which pane held the object.
  const PanePtr pane = objects_.FindObject(object);
  history_->RecordDelete(pane, object);
  objects_.RemoveObject(object, true);
}

void ChartWindow::RemoveAllDrawingObjects(bool record) {
  DrawingActionObserver<FormulaPanel> observer(*history_);
  if (record) objects_.attach(&observer);
  objects_.RemoveAll(record);
  if (record) objects_.detach(&observer);
  Invalidate();
}

void ChartWindow::BeginModifyDrawingObject(const DrawingObjectPtr& object) {
  // Opens a change that EndModifyDrawingObject closes, so it belongs before the first edit of the
  // object.
  history_->BeginModify(objects_.FindObject(object), object);
}

void ChartWindow::EndModifyDrawingObject(const DrawingObjectPtr& object) {
  history_->EndModify(objects_.FindObject(object), object);
  Invalidate();
}

void ChartWindow::Undo() {
  figureLayer_.reset();
  const DrawActionResult result = history_->Undo(objects_);
  // Undoing an addition takes the object off the chart, so there is nothing to select. In Redo the
  // same holds for a repeated deletion.
  if (result.kind != kNoAction && result.kind != AddAction) objects_.SelectObject(result.object);
  Invalidate();
}

void ChartWindow::Redo() {
  figureLayer_.reset();
  const DrawActionResult result = history_->Redo(objects_);
  if (result.kind != kNoAction && result.kind != DeleteAction) objects_.SelectObject(result.object);
  Invalidate();
}

void ChartWindow::SetSelectionRange(int first, int count) {
  for (const PanePtr& pane : panes_) pane->SetSelectedRange(first, count);
}

void ChartWindow::ClearFormulaSelection() {
  for (const PanePtr& pane : panes_) pane->SetSelectedOutput(nullptr);
}

void ChartWindow::OnDataChanged() {
  if (created_) Recalculate(true);
}

void ChartWindow::OnFormulaAdded(const PanePtr& pane, const FormulaPtr& formula) {
  // Calculated first, so that the frame hears of the formula when its pane already has outputs.
  // The replace and remove slots keep the same order.
  RecalculatePanel(pane);
  if (frame_) frame_->OnFormulaAdded(pane, formula);
}

void ChartWindow::OnFormulaReplaced(const PanePtr& pane, const FormulaPtr& old,
                                    const FormulaPtr& replacement) {
  RecalculatePanel(pane);
  if (frame_) frame_->OnFormulaReplaced(pane, old, replacement);
}

void ChartWindow::OnFormulaRemoved(const PanePtr& pane, const FormulaPtr& formula) {
  RecalculatePanel(pane);
  if (frame_) frame_->OnFormulaRemoved(pane, formula);
}

void ChartWindow::OnExternalDataChanged(const PanePtr& pane) { RecalculatePanel(pane); }

void ChartWindow::OnPanelChanged(const PanePtr& /*pane*/) {
  if (frame_) frame_->UpdateTaskPanels();
  Invalidate();
}

void ChartWindow::OnObjectAdded(const PanePtr& /*pane*/, const DrawingObjectPtr& object, bool flag) {
  // Makes the next paint include the new figure, but does not itself ask the host for one, whereas
  // a removal does through Invalidate.
  figureLayer_.reset();
  if (frame_) frame_->OnDrawingObjectAdded(object, flag);
}

void ChartWindow::OnObjectRemoved(const PanePtr& /*pane*/, const DrawingObjectPtr& object,
                                  bool flag) {
  if (frame_) frame_->OnDrawingObjectRemoved(object, flag);
  Invalidate();
}

void ChartWindow::OnObjectSelected(const PanePtr& /*pane*/, const DrawingObjectPtr& object,
                                   bool flag) {
  figureLayer_.reset();
  // A null object drops the cached layer but is not passed on to the frame.
  if (object && frame_) frame_->OnDrawingObjectSelected(object, flag);
}

void ChartWindow::OnPatternsChanged(const CandlePatterns& patterns) {
  patterns_->SetPatterns(patterns);
  // Other patterns mean other marks, which need a calculation; a change of colours below needs
  // only a repaint.
  Recalculate(true);
}

void ChartWindow::OnPatternColorsChanged(const CandlePatternColors& colors) {
  patterns_->SetColors(colors);
  Invalidate();
}

void ChartWindow::OnNewsSelected(const std::shared_ptr<const ChartNewsItem>& item) {
  if (!provider_) return;
  // Made at the first selection and then reused. If its window has been closed since, it is
  // created again below.
  if (!newsFrame_) {
    const auto& make = chart_window_extra_factories().newsFrame;
    newsFrame_ = make ? make(*this) : make_null_news_frame();
  }
  if (!newsFrame_->IsWindow()) newsFrame_->Create();
  // Set on every call because the provider may have changed since the frame was last used.
  newsFrame_->SetCaption("News - " + provider_->GetText(DataProvider::kName));
  // Source after source in key order, within a source bar after bar.
  CNewsFrame::Items items;
  for (const auto& [source, bars] : provider_->GetNews())
    for (const auto& bar : bars) items.insert(items.end(), bar.begin(), bar.end());
  newsFrame_->ShowNews(items, item);
}
