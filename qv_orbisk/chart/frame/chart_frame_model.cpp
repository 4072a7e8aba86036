/*
 * Drives one chart frame: it owns the data provider, the shown symbol, cycle and duration, and the
 * names of the current layout and studies, and passes the results on to the canvas, the bars and
 * the task panels. A symbol or cycle change runs through ChangeCycle into LoadChart, which swaps
 * the provider and then applies the duration, retrying on a timer while no bars have arrived.
 * Layouts, studies and snapshots go through the two serializers at the top, which call back into
 * DoPropExchange or the canvas. PostInstallPanes sets initPending_, which holds back data loading
 * until a layout or the default panes are in place. Drawings are kept apart from layouts: they are
 * stored per symbol, or held in a memory item while the panes are rebuilt.
 */
#include "qv_orbisk/chart/frame/chart_frame_model.h"

#include "qv_orbisk/chart/data/chart_news_source.h"
#include "qv_orbisk/chart/data/chart_transaction_source.h"
#include "qv_orbisk/chart/frame/chart_frame_serializers.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include <wx/defs.h>

#include "kit/prop_exchange.h"
#include "kit/timer_service.h"
#include "kit/wx/message_box.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/data/fundamental_data_service.h"
#include "qv_orbisk/chart/data/orbisk_data_source.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/panels/default_formula_settings.h"
#include "qv_orbisk/formula/builtin_other_data.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/session/version_sync.h"

namespace {

constexpr float kIndicatorPaneShare = 0.4f;
// These two are command ids from the scale list, not scale modes; the table in OnScaleCommand
// turns them into the modes the pane takes.
constexpr int kScaleLinear = 12165;
constexpr int kScaleRelative = 12164;
constexpr int kCaptionLimit = 18;

// The stream form of a cycle serves two uses: it is turned into the period caption, and it is
// saved as the "View" value of the settings document.
std::string CycleText(const DataCycle& cycle) {
  std::ostringstream text;
  text << cycle;
  return text.str();
}

// The captions of the template and studies sub-menus keep to 18 characters.
std::string ShortCaption(const std::string& caption) {
  // A caption of exactly 18 stays whole. One of 19 or more keeps its first 15 characters plus
  // three dots, so the cut text is again 18 long. The sizes count bytes, not displayed letters.
  if (caption.size() <= static_cast<std::size_t>(kCaptionLimit)) return caption;
  return caption.substr(0, 15) + "...";
}

// Only blanks and tabs at the ends are dropped. For " 60 " first is 1 and last is 2, so substr(1,
// 2) gives "60"; a text of nothing but blanks gives an empty string instead of using npos as an
// offset.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

// The mode has no effect on drawings. The record flag, chosen when the serializer was built, goes
// to the canvas with the data.
void DrawingObjectSerilizer::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  chart_.SerializeDrawingObjects(px, record_);
}

// The mode must be handed on unchanged, because the frame exchanges the symbol, studies name and
// bars only for mode 0.
void LayoutTemplateSerilizer::DoPropExchange(kit::PropExchange& px, int mode) {
  frame_.DoPropExchange(px, mode);
}

ChartFrameModel::ChartFrameModel(std::uint32_t features, bool intraday, ChartFrameCanvas& canvas,
                                 ChartFrameServices services, ChartFrameTaskPanels* panels,
                                 ChartFrameBars* bars)
    : features_(features),
      intraday_(intraday),
      canvas_(canvas),
      services_(std::move(services)),
      panels_(panels ? panels : &noPanels_),
      bars_(bars ? bars : &noBars_),
      alive_(std::make_shared<ChartFrameModel*>(this)) {
  // Each service the caller filled in is kept, and the empty ones get the application's own
  // implementation. Later defaults may use earlier ones: downloadEnded needs dataSource to be set
  // by then.
  ChartFrameServices& s = services_;
  if (!s.dataSource) s.dataSource = make_orbisk_data_source(intraday);
  if (!s.timers) s.timers = kit::TimerService::Instance();
  if (!s.library) s.library = &FormulaLibrary::instance();
  if (!s.applyDefaults)
    s.applyDefaults = [](const FormulaPtr& f) { DefaultFmlSetting::instance().ApplyTo(f); };
  // The code's news from the portal and the user's own transactions of it,
  // each source made when the markers first want it.
  if (!s.requestNews) {
    // The outer shared pointer is a slot that both news callbacks hold. The source is created
    // inside it on the first request, and the cancel callback then sees that same source.
    auto news = std::make_shared<std::shared_ptr<ChartNewsDataSource>>();
    s.requestNews = [news](const std::shared_ptr<DataProvider>& provider) {
      if (!*news) {
        try {
          *news = make_chart_news_data_source();
        } catch (const std::runtime_error&) {
          return;  // no dispatcher on this thread: no news
        }
      }
      (*news)->RequestNews(provider);
    };
    // The default cancel works on the slot above, so it is installed only together with the
    // default request. With a caller's own request and no cancel, cancelNews stays empty, which is
    // why LoadChart tests it before calling.
    if (!s.cancelNews) {
      s.cancelNews = [news](const std::shared_ptr<DataProvider>& provider) {
        if (*news) (*news)->CancelNews(provider);
      };
    }
  }
  if (!s.subscribeTransactions) {
    // The same shared slot as for the news, but creation is not guarded here: an exception from
    // making the source reaches whoever asked for the transactions.
    auto trades = std::make_shared<std::shared_ptr<ChartTransactionDataSource>>();
    s.subscribeTransactions = [trades](const std::shared_ptr<DataProvider>& provider) {
      if (!*trades) *trades = make_chart_transaction_data_source();
      (*trades)->Subscribe(provider);
    };
    if (!s.unsubscribeTransactions) {
      // The provider argument is ignored because the source's Unsubscribe takes none. Before the
      // first subscription there is no source, and the call does nothing.
      s.unsubscribeTransactions = [trades](const std::shared_ptr<DataProvider>&) {
        if (*trades) (*trades)->Unsubscribe();
      };
    }
  }
  if (!s.canAccessMarket)
    s.canAccessMarket = [](int market) { return UserPrivileges::instance().CanAccessMarket(market); };
  if (!s.marketBit) {
    // Only the bits 0, 2 and 4 have a matching question in the privileges; asking for another bit
    // answers false.
    s.marketBit = [](int market, int bit) {
      const UserPrivileges& p = UserPrivileges::instance();
      switch (bit) {
        case 0: return p.HasMarketBit0(market);
        case 2: return p.HasMarketBit2(market);
        case 4: return p.HasMarketBit4(market);
        default: return false;
      }
    };
  }
  if (!s.setFundamentalsCounter) {
    s.setFundamentalsCounter = [](const std::string& code, bool refresh) {
      FundamentalDataService::instance().SetCounter(code, refresh);
    };
  }
  if (!s.downloadEnded) {
    // The weak pointer keeps this callback from prolonging the data source's life. A source that
    // is gone, one of another kind, or a code without a downloader all count as ended, so the
    // duration retry cannot go on for ever waiting for them.
    std::weak_ptr<DataSource> weak = s.dataSource;
    s.downloadEnded = [weak](const std::string& code) {
      const auto source = std::dynamic_pointer_cast<OrbiskDataSource>(weak.lock());
      if (!source) return true;
      const auto downloader = source->DownloaderOf(code);
      return !downloader || downloader->finished();
    };
  }
  if (!s.studiesOption)
    s.studiesOption = [] { return OptionManagerImpl::instance().GetChartStudiesOption(); };
  if (!s.loadTheme)
    s.loadTheme = [](const std::string& name) {
      return ChartThemeDatabase::instance().load_chart_theme(name);
    };
  if (!s.promptSeconds) {
    // Zero seconds stands for a disabled prompt timer; OfferToSaveStudies hands the number to the
    // count-down dialog.
    s.promptSeconds = [] {
      const OptionManagerImpl& o = OptionManagerImpl::instance();
      return o.IsEnableChartPromptTimer() ? o.GetChartPromptTimer() : 0;
    };
  }

  // A provider for an empty code is fetched at once, so that the cycle has a place to live before
  // a symbol is chosen: LoadSymbol and the settings document read it back from the provider. An
  // intraday frame starts at 5 minutes over 1 day, a daily one at 1 day over 365 days.
  const DataCycle cycle = intraday ? DataCycle{MINUTE, 5} : DataCycle{DAY, 1};
  provider_ = s.dataSource->GetDataProvider({}, cycle, -1, false);
  if (provider_) provider_->SetDataCycle(cycle);
  duration_ = ChartDuration::Days(intraday ? 1 : 365);
  BuildOptionLists();
}

// The timer is cancelled and the token dropped first, so a callback that still runs later fails to
// lock its weak reference and does not touch the frame. The provider goes back to the source that
// lent it, and the frame leaves both notifiers it may have joined.
ChartFrameModel::~ChartFrameModel() {
  StopDurationTimer();
  alive_.reset();
  if (provider_ && services_.dataSource) services_.dataSource->ReleaseDataProvider(provider_, false);
  ChartTemplate::instance().detach(this);
  ChartThemeDatabase::instance().detach(this);
}

// The lists also carry the rules that ChangeCycle consults, and they depend on whether the frame
// is intraday. The drawing tools contribute their command ids and keys.
void ChartFrameModel::BuildOptionLists() {
  std::vector<CItemInfo::Item> toolKeys;
  for (const DrawingToolEntry& tool : drawing_tool_table()) toolKeys.push_back({tool.command, tool.key});
  lists_ = ChartOptionLists::Build(intraday_, std::move(toolKeys));
}

// From here LoadChart fetches no data until a layout, the default panes or a settings document
// clears initPending_. The contains tests keep a second call from attaching the frame twice and
// having it notified twice.
void ChartFrameModel::PostInstallPanes() {
  templateName_.clear();
  initPending_ = true;
  if (!ChartTemplate::instance().contains(this)) ChartTemplate::instance().attach(this);
  // A theme saved on the options page repaints the charts that show it.
  if (!ChartThemeDatabase::instance().contains(this)) ChartThemeDatabase::instance().attach(this);
  canvas_.SetDataProvider(provider_);
}

std::string ChartFrameModel::GetDefaultTemplateName() const {
  return intraday_ ? kIntradayDefaultTemplate : kDailyDefaultTemplate;
}

std::string ChartFrameModel::GetPeriodCaption() const {
  if (!provider_) return {};
  return format_period_caption(CycleText(provider_->GetDataCycle()));
}

// --- instrument and loading -------------------------------------------------

bool ChartFrameModel::AcceptsSymbol(const std::string& code) const {
  // An empty code has no market to ask about, so it is refused before the market is worked out.
  if (code.empty()) return false;
  const int market = qv::market_of_instrument(code);
  if (services_.canAccessMarket(market)) return true;
  // The two home markets stay open to holders of the real-time right of the
  // combined market.
  return (market == 0 || market == 1) && services_.marketBit(5, 0);
}

// The comparison is with the code the provider really shows, not with symbol_, which changes
// before the load. A repeated, empty or refused code returns before anything is altered, and the
// studies prompt does not appear.
void ChartFrameModel::SetSymbol(const std::string& code) {
  if (!provider_ || code.empty() || code == provider_->GetText(DataProvider::kCode)) return;
  if (!AcceptsSymbol(code)) return;
  const int market = qv::market_of_instrument(code);
  // This has to come before symbol_ changes: the offer saves into the folder named by symbol_, so
  // a later call would file the old drawings under the new code.
  OfferToSaveStudies();
  symbol_ = code;
  // With either of these rights the frame is in limited view: pattern marking and both kinds of
  // marker are switched off, and the two marker commands refuse to switch theirs on while
  // limitedView_ holds.
  if (services_.marketBit(market, 2) || services_.marketBit(market, 4)) {
    limitedView_ = true;
    canvas_.EnablePatternMarking(false);
    canvas_.ShowNews(false);
    canvas_.ShowTransactions(false);
  } else {
    limitedView_ = false;
  }
  canvas_.RemoveAllDrawingObjects(false);
  AddRecentCode();
  // CanUndo doubles as the sign of unsaved studies, so the history of the previous symbol is
  // dropped before the new one is loaded.
  canvas_.ClearUndoHistory();
  LoadSymbol(symbol_, duration_);
  canvas_.ClearRangeLock();
  // Stored drawings are loaded after LoadSymbol has put the new provider on the canvas, and
  // listeners hear of the symbol only once chart and studies belong together.
  if (features_ & kFeatureDrawings) LoadSymbolStudies();
  for_each([&](ChartProFrameListener* l) { l->OnSymbolChanged(symbol_); });
}

// The cycle is taken over from the current provider. Scale, theme and style icon are applied again
// after the load, and the icon comes last because it is read from the price output in the main
// pane.
void ChartFrameModel::LoadSymbol(const std::string& symbol, const ChartDuration& duration) {
  const DataCycle cycle = provider_ ? provider_->GetDataCycle() : DataCycle{};
  LoadSymbolCycle(symbol, cycle, duration);
  OnScaleCommand(scaleCommand_);
  SelectTheme(themeCommand_);
  bars_->SetCommandIcon(kChartStyleControl, GetChartStyleIcon());
}

// The bars are filled from the provider and from duration_, not from the arguments, because
// ChangeCycle may have replaced a duration that does not suit the cycle.
void ChartFrameModel::LoadSymbolCycle(const std::string& symbol, const DataCycle& cycle,
                                      const ChartDuration& duration) {
  ChangeCycle(symbol, cycle, duration);
  if (provider_) bars_->ShowDataCycle(provider_->GetDataCycle());
  bars_->SetPopupCaption(kDurationPopup, lists_.durations->FindText(duration_));
}

// Swaps the provider and moves everything that hangs on it. While initPending_ is set no data is
// fetched and only OnChartLoaded runs. symbol_ must already name the code being loaded, since the
// fundamentals and the retry timer use it in place of the argument.
void ChartFrameModel::LoadChart(const std::string& symbol, const DataCycle& cycle,
                                const ChartDuration& duration, bool refresh) {
  if (!initPending_) {
    const bool intradayCycle = cycle < DataCycle{DAY, 1};
    std::shared_ptr<DataProvider> old = provider_;
    // The short range is asked for only when an intraday frame shows at most one day in a cycle
    // below a day. For example 5-minute bars over 1 day give 1, while 5-minute bars over 5 days,
    // or daily bars, give -1.
    const int range =
        intraday_ && duration.kind == ChartDuration::kDays && duration.days <= 1 && intradayCycle
            ? 1
            : -1;
    // The source is asked for base bars only: a 5-minute chart requests 1-minute bars and a weekly
    // one requests daily bars. The wanted cycle is then set on the provider below.
    const DataCycle base = intradayCycle ? DataCycle{MINUTE, 1} : DataCycle{DAY, 1};
    provider_ = services_.dataSource->GetDataProvider(symbol, base, range, refresh);
    if (features_ & kFeatureNews) {
      // The old provider's feeds are cancelled while it is still held; it is released only after
      // the new provider has been fetched and the feeds have moved. Requests for the new one are
      // made only for markers that are shown.
      if (old && services_.cancelNews) services_.cancelNews(old);
      if (provider_ && canvas_.IsNewsShown() && services_.requestNews) services_.requestNews(provider_);
    }
    if (features_ & kFeatureTransactions) {
      if (old && services_.unsubscribeTransactions) services_.unsubscribeTransactions(old);
      if (provider_ && canvas_.IsTransactionsShown() && services_.subscribeTransactions)
        services_.subscribeTransactions(provider_);
    }
    if (old) services_.dataSource->ReleaseDataProvider(old, false);
    if (provider_) provider_->SetDataCycle(cycle);
    canvas_.SetDataProvider(provider_);
    // Ticks counted for the previous load must not shorten the wait for this one.
    endedTicks_ = 0;
    // Bars may arrive after this call, so retry is on: an empty series arms the timer instead of
    // giving up.
    ApplyDuration(duration, true);
    services_.setFundamentalsCounter(symbol_, refresh);
  }
  OnChartLoaded(symbol, format_period_caption(CycleText(cycle)));
}

// The same symbol, cycle and duration go through LoadChart again, this time with refresh set for
// the source and the fundamentals.
void ChartFrameModel::ReloadChart() {
  if (!provider_) return;
  LoadChart(symbol_, provider_->GetDataCycle(), duration_, true);
}

// The newest code stands first and no code stands twice: with A, B, C in the list, choosing C
// gives C, A, B. One code is added at a time, so dropping one from the end is enough to keep the
// limit.
void ChartFrameModel::AddRecentCode() {
  if (symbol_.empty()) return;
  std::erase(recentCodes_, symbol_);
  recentCodes_.push_front(symbol_);
  if (recentCodes_.size() > kMaxRecentCodes) recentCodes_.pop_back();
}

void ChartFrameModel::PickSymbol(const std::string& code) {
  // Through the linking hook, so that linked panels follow.
  ChangeSymbol(code);
  for_each([&](ChartProFrameListener* l) { l->OnSymbolSelected(code); });
}

// The source string names the edit box that sent the text; other names are ignored. A cycle edit
// keeps the symbol and passes the present duration, which ChangeCycle may still adjust.
void ChartFrameModel::OnEditBoxText(const std::string& source, const std::string& text) {
  if (source == "StockSearch") {
    PickSymbol(text);
  } else if (source == "CycleEdit") {
    LoadSymbolCycle(symbol_, parse_data_cycle(text), duration_);
    SetDefaultTemplateName();
    canvas_.ClearRangeLock();
  }
}

void ChartFrameModel::UpdateTaskPanels() {
  if (panels_->HasIndicatorPanel()) panels_->RefreshIndicators();
  if (panels_->HasComparePanel()) panels_->RefreshComparisons();
}

// Rebuilds the indicators that use a formula, for instance after its script was edited. Each
// matching entry gets an object of its own, since two panes can show the same formula with
// different parameters.
void ChartFrameModel::ReloadFormula(const std::string& name) {
  bool matched = false;
  for (const auto& entry : panels_->GetIndicatorEntries()) {
    if (!entry.formula || entry.formula->GetName() != name) continue;
    // Set before the formula is created, so that a formula in use that cannot be built keeps its
    // old object and is not added a second time by the fallback below.
    matched = true;
    const std::shared_ptr<ScriptFormula> fresh = services_.library->CreateFormula(name);
    if (!fresh) continue;
    // The user's values are carried over by name. A parameter for which the old formula gives no
    // value keeps what the fresh formula was created with.
    for (const FormulaParam& param : entry.formula->GetParameters()) {
      ParameterValue value{param.name, {}};
      if (entry.formula->GetParameter(value)) fresh->SetParameter(value);
    }
    entry.formula->CopyVisualAttributesTo(fresh);
    if (entry.pane) entry.pane->ReplaceFormula(entry.formula, fresh);
  }
  if (!matched) AddFormula(name);
  SetDefaultTemplateName();
}

// --- durations and cycles ---------------------------------------------------

void ChartFrameModel::OnDurationCommand(int id) {
  // An intraday frame goes through a full load, because the range LoadChart requests depends on
  // the duration. A daily frame already holds its bars and only moves the visible range.
  duration_ = lists_.durations->FindById(id);
  if (intraday_) {
    ChangeCycle(symbol_, provider_ ? provider_->GetDataCycle() : DataCycle{}, duration_);
  } else {
    ApplyDuration(duration_, true);
  }
  // The caption is read from duration_ after the change, as ChangeCycle may have put the rule's
  // default in place of the chosen duration.
  bars_->SetPopupCaption(kDurationPopup, lists_.durations->FindText(duration_));
  canvas_.ClearRangeLock();
}

// The count must be stored in the list first: the command then finds it again under the units id.
// The number returned is the one in force, which the edit box can show.
std::string ChartFrameModel::OnUnitsEdit(const std::string& text, int step) {
  const int units = step_units_text(text, step);
  lists_.durations->SetUnits(units);
  OnDurationCommand(CDurationItemInfo::kUnitsId);
  return std::to_string(units);
}

// Without bars the answer depends on retry: true parks the duration and arms the timer, false only
// reports failure, so that OnDurationTimer itself decides whether to go on. A result of true can
// therefore mean that the range is still to come.
bool ChartFrameModel::ApplyDuration(const ChartDuration& duration, bool retry) {
  const std::vector<double> times =
      provider_ ? provider_->GetSeries(DataProvider::kBarTime) : std::vector<double>{};
  if (times.empty()) {
    if (!retry) return false;
    pendingDuration_ = duration;
    ArmDurationTimer();
    return true;
  }
  // The whole series is the starting range, which stands unless the calculation narrows it.
  int first = 0;
  int count = static_cast<int>(times.size());
  ComputeVisibleRange(duration, first, count);
  canvas_.SetVisibleRange(first, count);
  return true;
}

// FindSeries hands out a pointer, so the time series need not be copied for each recalculation;
// GetSeries is the way round when it has none. Without a provider the caller's first and count
// stay as they were.
void ChartFrameModel::ComputeVisibleRange(const ChartDuration& duration, int& first, int& count) {
  if (!provider_) return;
  if (const std::vector<double>* times = provider_->FindSeries(DataProvider::kBarTime)) {
    compute_visible_range(duration, *times, first, count);
  } else {
    compute_visible_range(duration, provider_->GetSeries(DataProvider::kBarTime), first, count);
  }
}

// Uses the duration in force and starts from the range of all bars, so that without a provider the
// chart shows everything from bar 0.
bool ChartFrameModel::ComputeVisibleRange(int barCount, int& first, int& count) {
  first = 0;
  count = barCount;
  ComputeVisibleRange(duration_, first, count);
  return true;
}

// A pending timer is cancelled first, so at most one is outstanding. The callback captures only
// the weak token, never the frame, and does nothing once the frame is destroyed.
void ChartFrameModel::ArmDurationTimer() {
  if (durationTimer_) services_.timers->Cancel(durationTimer_);
  std::weak_ptr<ChartFrameModel*> alive = alive_;
  durationTimer_ = services_.timers->Schedule(kDurationRetry, [alive] {
    if (const auto self = alive.lock()) (*self)->OnDurationTimer();
  });
}

// A zero handle means that no timer is pending, which makes a second call harmless.
void ChartFrameModel::StopDurationTimer() {
  if (durationTimer_) services_.timers->Cancel(durationTimer_);
  durationTimer_ = 0;
  endedTicks_ = 0;
}

// The handle is cleared at once because this tick has used it up; each further tick must be armed
// anew.
void ChartFrameModel::OnDurationTimer() {
  durationTimer_ = 0;
  // Retry is off here, otherwise ApplyDuration would report success for an empty series and arm a
  // timer of its own, and the count of ended ticks would never be reached.
  if (ApplyDuration(pendingDuration_, false)) {
    StopDurationTimer();
    canvas_.ClearRangeLock();
    return;
  }
  // A download that ended without bars sends none later: stop asking. The
  // second such tick lets the download's own posted bars land first; later
  // live bars still get the duration through the chart window's
  // recalculation, which asks ComputeVisibleRange.
  if (!services_.downloadEnded(symbol_)) {
    // Only ticks in a row count. A first ended tick raises the counter to 1 and arms once more, a
    // second raises it to 2 and stops, and a tick that finds the download running starts again
    // from 0.
    endedTicks_ = 0;
  } else if (++endedTicks_ >= 2) {
    StopDurationTimer();
    return;
  }
  ArmDurationTimer();
}

// Checks that the duration suits a new cycle before loading. With a rule of 1 to 10 days and a
// default of 5, a present duration of 365 days becomes 5, in both duration_ and the load.
// Durations not counted in days, an unchanged cycle and cycles without a rule go through
// untouched.
void ChartFrameModel::ChangeCycle(const std::string& code, const DataCycle& cycle,
                                  const ChartDuration& duration) {
  ChartDuration used = duration;
  const bool sameCycle = provider_ && provider_->GetDataCycle() == cycle;
  if (!sameCycle && duration_.kind == ChartDuration::kDays) {
    const auto rule = lists_.rules.find(cycle);
    if (rule != lists_.rules.end() &&
        (duration_ < rule->second.minimum || rule->second.maximum < duration_)) {
      duration_ = rule->second.defaultDuration;
      used = duration_;
    }
  }
  LoadChart(code, cycle, used, false);
}

// One command fits the value axes, one zooms, and 12045 does both. The zoom comes first so that
// the value axes are fitted to the bars visible afterwards.
void ChartFrameModel::OnAutoScaleCommand(int id) {
  const auto autoScaleY = [this] {
    for (const PanePtr& pane : canvas_.GetPanels()) {
      pane->SetAutoScale(true);
      canvas_.RecalculatePanel(pane);
    }
  };
  if (id == 12043) autoScaleY();
  if (id == 12044 || id == 12045) canvas_.Zoom(-2);
  if (id == 12045) autoScaleY();
}

void ChartFrameModel::OnScaleCommand(int id) {
  // Remembered before the main pane is looked up, so the choice is still saved and applied by the
  // next LoadSymbol when no pane exists yet.
  scaleCommand_ = id;
  // The price pane's value axis: linear, logarithmic, reversed or relative.
  static constexpr std::pair<int, int> kModes[] = {{12165, 0}, {12166, 1}, {12163, 4}, {12164, 3}};
  // An id missing from the table leaves the pane's mode as it is, though the popup caption is
  // still updated from the list.
  const PanePtr main = canvas_.FindPanel(kMainPane, 0);
  if (!main) return;
  for (const auto& [command, mode] : kModes)
    if (command == id) main->SetScaleMode(mode);
  // The relative scale compares: the compare counters come to the front.
  if (id == kScaleRelative) panels_->SelectGroup(12092);
  bars_->SetPopupCaption(12229, lists_.scales->FindName(id));
}

// --- indicators and studies -------------------------------------------------

bool ChartFrameModel::is_indicator_formula(const FormulaPtr& formula) {
  // The price and the compared counters are formulas too, but they do not belong in the indicator
  // list; the handlers below use this test to pick the panel.
  if (!formula) return false;
  const std::string name = formula->GetName();
  return name != kMainFormula && name != kCompareFormula;
}

// Panes are to be made here and not directly, so that each one gets the entitlement service when
// the frame has it.
ChartFrameModel::PanePtr ChartFrameModel::MakePane(const std::string& name, int index) {
  PanePtr pane = make_formula_panel(name, index);
  SetStudyEntitlement(pane);
  return pane;
}

void ChartFrameModel::SetStudyEntitlement(const PanePtr& pane) const {
  if (pane && services_.studyEntitlement) pane->SetStudyEntitlement(services_.studyEntitlement);
}

// Gaps are filled first: with indexes 0 and 2 taken the result is 1.
int ChartFrameModel::LowestFreeIndex(const std::string& name) const {
  int index = 0;
  while (canvas_.FindPanel(name, index)) ++index;
  return index;
}

// The name and index together identify a pane on the canvas, so a second pane of the same formula
// shares the name and gets the next free index.
ChartFrameModel::PanePtr ChartFrameModel::NewIndicatorPane(const FormulaPtr& formula,
                                                           const PanePtr& before) {
  const std::string name = kIndicatorPanePrefix + formula->GetName();
  PanePtr pane = MakePane(name, LowestFreeIndex(name));
  canvas_.AddPanel(pane, before);
  canvas_.SetPanelHeight(pane, kIndicatorPaneShare);
  return pane;
}

// The main pane must exist before AddFormula runs, because formulas of the main view are placed by
// looking that pane up. It cannot be closed, as scale, style and comparison all work on it.
void ChartFrameModel::AddDefaultPanels() {
  PanePtr main = MakePane(kMainPane, 0);
  canvas_.AddPanel(main, nullptr);
  if (auto price = services_.library->CreateFormula(kMainFormula)) main->AddFormula(price);
  main->SetCloseable(false);
  AddFormula("VOL");
}

// The text may carry parameters, as in "VOL(10)"; a text the library cannot turn into a formula is
// ignored. User defaults are applied before the pane sees the formula, so its first calculation
// already uses them.
void ChartFrameModel::AddFormula(const std::string& callText) {
  FormulaPtr formula = services_.library->CreateFormula(callText);
  if (!formula) return;
  services_.applyDefaults(formula);
  PanePtr target;
  if (formula->IsMainView()) {
    target = canvas_.FindPanel(kMainPane, 0);
  } else {
    target = NewIndicatorPane(formula, nullptr);
  }
  if (target) {
    // Adding can throw. The user is then told why, and the formula is taken out again so that a
    // half-added one does not stay in the pane.
    try {
      target->AddFormula(formula);
    } catch (const std::exception& e) {
      kit::MessageBox(e.what(), "Error In Adding Formula", wxOK | wxICON_WARNING);
      target->RemoveFormula(formula);
    }
  }
  SetDefaultTemplateName();
}

void ChartFrameModel::PlaceFormula(PanePtr pane, const FormulaPtr& formula, bool add,
                                   const PanePtr& before) {
  // The given pane may have left the canvas when its last formula was removed. It is then put back
  // in front of the given neighbour instead of being made anew, which keeps its name and index.
  if (pane) {
    const auto panes = canvas_.GetPanels();
    if (std::find(panes.begin(), panes.end(), pane) == panes.end()) {
      canvas_.AddPanel(pane, before);
      canvas_.SetPanelHeight(pane, kIndicatorPaneShare);
    }
  } else if (formula) {
    // Without a pane the formula decides: a main-view one goes to the price pane, others get a new
    // pane of their own.
    pane = formula->IsMainView() ? canvas_.FindPanel(kMainPane, 0) : NewIndicatorPane(formula, before);
  }
  if (!pane || !formula) return;
  if (add) {
    pane->AddFormula(formula);
  } else {
    pane->RemoveFormula(formula);
    // An indicator pane lives only as long as it holds a formula. PlaceFormula can put the same
    // pane object back later.
    if (pane->GetFormulaCount() == 0) canvas_.RemovePanel(pane);
  }
}

void ChartFrameModel::AddCompareCounter(const std::string& code) {
  FormulaPtr formula = services_.library->CreateFormula(kCompareFormula);
  if (!formula) return;
  // The code is set before the duplicate test below, which compares descriptions, so that the test
  // is made on the formula as it would be added.
  formula->SetParameter({"StockCode", std::string(code)});
  const PanePtr main = canvas_.FindPanel(kMainPane, 0);
  if (!main) return;
  if (main->FindFormula(formula->GetDescription())) return;
  main->AddFormula(formula);
  // Prices of different size can be compared only as relative changes. The test avoids running the
  // command, with its switch of the panel group, when that scale is already on.
  if (scaleCommand_ != kScaleRelative) OnScaleCommand(kScaleRelative);
}

// Leaves the relative scale only; a logarithmic or reversed scale the user chose stays.
void ChartFrameModel::ResetRelativeScale() {
  if (scaleCommand_ == kScaleRelative) OnScaleCommand(kScaleLinear);
}

void ChartFrameModel::RecalculatePane(const PanePtr& pane) { canvas_.RecalculatePanel(pane); }

// The value -1 stands for no known style: no main pane, no price formula in it, or no output
// calculated yet.
int ChartFrameModel::StockStyleOfMain() const {
  const PanePtr main = canvas_.FindPanel(kMainPane, 0);
  if (!main) return -1;
  for (const FormulaPtr& formula : main->GetFormulas()) {
    if (formula->GetName() != kMainFormula) continue;
    const FormulaOutputs outputs = main->GetFormulaOutputs(formula);
    if (outputs.empty() || !outputs.front()) return -1;
    // The draw kind of a price output is always the stock kind; its stock
    // style tells candles from bars and lines.
    return outputs.front()->visualAttribute.stockStyle;
  }
  return -1;
}

int ChartFrameModel::GetChartStyleIcon() const { return chart_style_icon(StockStyleOfMain()); }

void ChartFrameModel::OnChartStyle(int id) {
  struct Style {
    int id;
    const char* keyword;
    int icon;
  };
  static constexpr Style kStyles[] = {
      {12054, "CANDLE", 10165},    {12055, "OHLCBARS", 10166},         {12051, "CLINE", 10143},
      {12050, "CMOUNTAIN", 10140}, {12053, "HEIKINASHICANDLE", 10145}, {12052, "HOLLOWSOLIDCANDLE", 10144},
  };
  const auto style = std::find_if(std::begin(kStyles), std::end(kStyles),
                                  [id](const Style& entry) { return entry.id == id; });
  if (style == std::end(kStyles)) return;
  // The icon follows the choice even when there is no provider or price output to restyle.
  bars_->SetCommandIcon(kChartStyleControl, style->icon);
  if (!provider_) return;
  const PanePtr main = canvas_.FindPanel(kMainPane, 0);
  if (!main) return;
  for (const FormulaPtr& formula : main->GetFormulas()) {
    if (formula->GetName() != kMainFormula) continue;
    const FormulaOutputs outputs = main->GetFormulaOutputs(formula);
    if (outputs.empty() || !outputs.front()) return;
    // The reference points into the pane's own output, whose attributes take the keyword. A copy
    // is then stored on the formula under the output's name, since the recalculation that follows
    // builds the outputs again.
    FormulaData& price = *outputs.front();
    price.SetAttributes(style->keyword);
    formula->SetVisualAttribute(price.name, std::make_shared<VisualAttribute>(price.visualAttribute));
    canvas_.RecalculatePanel(main);
    return;
  }
}

// Each call flips the markers. Hiding returns early without cancelling the feed; LoadChart does
// that when the provider changes. News and transaction markers exclude each other, so showing one
// hides the other.
void ChartFrameModel::OnNewsCommand() {
  if (limitedView_) {
    kit::ShowWarning("Please subscribe to real-time data for News on Chart feature.");
    return;
  }
  const bool shown = canvas_.IsNewsShown();
  canvas_.ShowNews(!shown);
  if (shown) return;
  if (provider_ && (features_ & kFeatureNews) && services_.requestNews) services_.requestNews(provider_);
  if (canvas_.IsTransactionsShown()) canvas_.ShowTransactions(false);
}

// The mirror of OnNewsCommand, with the same refusal in limited view and the same exclusion.
void ChartFrameModel::OnToggleTransactions() {
  if (limitedView_) {
    kit::ShowWarning("Please subscribe to real-time data for Transactions on Chart feature.");
    return;
  }
  const bool shown = canvas_.IsTransactionsShown();
  canvas_.ShowTransactions(!shown);
  if (shown) return;
  if (provider_ && (features_ & kFeatureTransactions) && services_.subscribeTransactions)
    services_.subscribeTransactions(provider_);
  if (canvas_.IsNewsShown()) canvas_.ShowNews(false);
}

void ChartFrameModel::OnFormulaChanged(const PanePtr& pane, const FormulaPtr& formula) {
  // The outputs take the changed style only when the pane calculates them
  // again, so the icon is read after the recalculation.
  canvas_.RecalculatePanel(pane);
  // Only the price formula decides the style icon; a change to another formula ends with the
  // recalculation.
  if (pane && formula && formula->GetName() == kMainFormula) {
    const FormulaOutputs outputs = pane->GetFormulaOutputs(formula);
    if (!outputs.empty() && outputs.front())
      bars_->SetCommandIcon(kChartStyleControl,
                            chart_style_icon(outputs.front()->visualAttribute.stockStyle));
  }
}

void ChartFrameModel::SaveDrawingsInto(CTemplateItem& item) {
  DrawingObjectSerilizer drawings(canvas_, false);
  item.Save(&drawings);
}

// Restores of drawings kept in memory pass the CanUndo answer taken before, while drawings read
// from the studies store pass false: those equal their stored form and must not look like unsaved
// changes.
void ChartFrameModel::LoadDrawingsFrom(CTemplateItem& item, bool record) {
  DrawingObjectSerilizer drawings(canvas_, record);
  item.Load(&drawings);
}

void ChartFrameModel::LoadLayoutFrom(CTemplateItem& item) {
  LayoutTemplateSerilizer layout(*this);
  item.Load(&layout);
}

void ChartFrameModel::ApplyStudyTemplate(int id) {
  // Removing the panes also loses the drawings on them, so they are held in a memory item and put
  // back once the new panes stand.
  CMemoryTempalteItem kept({}, CTemplateItem::kLoad | CTemplateItem::kSave);
  SaveDrawingsInto(kept);
  const bool canUndo = canvas_.CanUndo();
  // The task panels list panes and formulas that are about to disappear, so they are emptied
  // before the canvas is.
  if (panels_->HasIndicatorPanel()) panels_->ClearIndicators();
  if (panels_->HasComparePanel()) panels_->ClearComparisons();
  if (panels_->HasDrawingPanel()) panels_->ClearDrawingObjects();
  canvas_.RemoveAllPanels();
  PanePtr main = MakePane(kMainPane, 0);
  canvas_.AddPanel(main, nullptr);
  if (auto price = services_.library->CreateFormula(kMainFormula)) main->AddFormula(price);
  main->SetCloseable(false);
  // This one command adds the two averages; the other ids of the range get the same price and
  // volume panes without them.
  if (id == 30011) {
    for (const char* call : {"MA(13)", "MA(26)"}) {
      if (auto f = services_.library->CreateFormula(call)) main->AddFormula(f);
    }
  }
  AddFormula("VOL(10)");
  if (features_ & kFeatureDrawings) LoadDrawingsFrom(kept, canUndo);
  // Set last, because AddFormula calls SetDefaultTemplateName on its way. Without a button for the
  // id the name stays as that call left it.
  if (const auto caption = bars_->FindButtonCaption(id)) SetTemplateName(*caption);
}

void ChartFrameModel::AskApplyTemplateToAll(const std::shared_ptr<CTemplateItem>& item) {
  // A null item means that the save produced nothing, so there is no change to announce. The
  // answer 1 is OK; other answers leave the remaining charts alone.
  if (!item) return;
  if (bars_->AskCountDown("Apply changes to all charts using this template",
                          "Please click OK to apply the changes, or Cancel to skip?", 0) == 1)
    ChartTemplate::instance().NotifyChanged(item->GetName());
}

// Chooses the starting layout once; layoutLoaded_ turns later calls into no-ops. The stored
// default is tried first, then the one under the former name, then the built-in panes.
void ChartFrameModel::OnInitialLayout() {
  if (layoutLoaded_) return;
  // Settings that reached the frame before its starting layout (a screen
  // layout restoring the panel) are its layout: the default one would add a
  // second set of panes to them, or replace their cycle and duration.
  if (settingsLoaded_) {
    initPending_ = false;
    layoutLoaded_ = true;
    return;
  }
  TemplateList list(kLayoutKind);
  CTemplateGroupHelper group(&list, {}, get_template_extension());
  group.Enumerate();
  // The name must be set before the search, which looks for templateName_.
  SetTemplateName(GetDefaultTemplateName());
  auto found = list.Find(templateName_);
  if (found != list.items.end()) {
    LoadLayoutFrom(**found);
  } else if ((found = list.Find(kFormerDailyDefaultTemplate)) != list.items.end()) {
    // The former default is renamed after loading, so that a later search for the daily default
    // name finds it directly.
    LoadLayoutFrom(**found);
    (*found)->Rename(kDailyDefaultTemplate);
  } else {
    AddDefaultPanels();
    // Cleared before LoadChart, which would otherwise skip the data. In the two branches above
    // DoPropExchange clears it while reading the layout.
    initPending_ = false;
    if (provider_) LoadChart(symbol_, provider_->GetDataCycle(), duration_, false);
  }
  if (features_ & kFeatureDrawings) LoadSymbolStudies();
  layoutLoaded_ = true;
}

bool ChartFrameModel::is_studies_folder_code(const std::string& code) {
  // The code becomes a folder name, hence the length limit and the ban on two dots in a row.
  if (code.empty() || code.size() > kMaxStudiesCodeLength || code.find("..") != std::string::npos)
    return false;
  // The ranges are spelled out so that the result does not depend on the locale. "700.HK" passes,
  // while "A/B" fails on the slash.
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

// On true the group is set and the list filled; on false the group stays null. The group keeps a
// pointer to the list, so callers declare the list first and it outlives the group. tell decides
// whether a refused code raises a message.
bool ChartFrameModel::EnumerateStudies(TemplateList& list,
                                       std::unique_ptr<CTemplateGroupHelper>& group, bool tell) {
  // An empty chart has no studies to keep.
  if (symbol_.empty()) return false;
  if (!is_studies_folder_code(symbol_)) {
    // Codes come from other programs' drops too; one that could leave the
    // studies folder names none.
    if (tell) kit::ShowError("No studies can be kept for the code \"" + symbol_ + "\".");
    return false;
  }
  group = std::make_unique<CVersionTemplateGroupHelper>(&list, symbol_, get_template_extension());
  group->Enumerate();
  return true;
}

// Looks for the current studies name first and then for the default, so that a name chosen on one
// symbol carries over to the next if that one has such studies. With neither present the name is
// left at the default and no drawings are loaded.
void ChartFrameModel::LoadSymbolStudies() {
  if (symbol_.empty()) return;
  TemplateList list(kStudiesKind);
  std::unique_ptr<CTemplateGroupHelper> group;
  if (!EnumerateStudies(list, group, true)) return;
  auto found = list.Find(studiesName_);
  if (found == list.items.end()) {
    SetStudiesName(get_default_template_name());
    found = list.Find(studiesName_);
    if (found == list.items.end()) return;
  }
  LoadDrawingsFrom(**found, false);
}

// One snapshot is held at a time, and a new one replaces it whatever its name. Restoring does not
// use it up, so it can be restored repeatedly.
void ChartFrameModel::SnapshotDrawingObjects(const std::string& name, bool restore) {
  if (!restore) {
    snapshot_ = std::make_shared<CMemoryTempalteItem>(
        std::string(), CTemplateItem::kLoad | CTemplateItem::kSave);
    snapshotName_ = name;
    snapshotCanUndo_ = canvas_.CanUndo();
    SaveDrawingsInto(*snapshot_);
    return;
  }
  // A restore under another name than the one stored is ignored before the present drawings are
  // touched.
  if (!snapshot_ || !(features_ & kFeatureDrawings) || snapshotName_ != name) return;
  canvas_.RemoveAllDrawingObjects(false);
  LoadDrawingsFrom(*snapshot_, snapshotCanUndo_);
}

// Formulas that are not indicators go to the compare panel, the price formula included.
void ChartFrameModel::OnFormulaAdded(const PanePtr& pane, const FormulaPtr& formula) {
  if (is_indicator_formula(formula)) {
    if (panels_->HasIndicatorPanel()) panels_->AddIndicator(pane, formula);
  } else if (panels_->HasComparePanel()) {
    panels_->AddComparison(pane, formula);
  }
}

void ChartFrameModel::OnFormulaRemoved(const PanePtr& pane, const FormulaPtr& formula) {
  if (is_indicator_formula(formula)) {
    if (panels_->HasIndicatorPanel()) panels_->RemoveIndicator(pane, formula);
  } else if (panels_->HasComparePanel()) {
    panels_->RemoveComparison(pane, formula);
  }
}

// Only the indicator list is told; the compare list has no replacing step.
void ChartFrameModel::OnFormulaReplaced(const PanePtr& pane, const FormulaPtr& old,
                                        const FormulaPtr& replacement) {
  if (panels_->HasIndicatorPanel()) panels_->ReplaceIndicator(pane, old, replacement);
}

// The option bar turns to the matching group first, and the formula is then selected in the panel
// if there is one.
void ChartFrameModel::OnFormulaClicked(const PanePtr& /*pane*/, const FormulaPtr& formula) {
  if (!formula) return;
  if (is_indicator_formula(formula)) {
    panels_->SelectGroup(12090);
    if (panels_->HasIndicatorPanel()) panels_->SelectIndicator(formula);
  } else {
    panels_->SelectGroup(12092);
    if (panels_->HasComparePanel()) panels_->SelectComparison(formula);
  }
}

// --- layouts and studies in the template store ------------------------------

void ChartFrameModel::ApplyLayoutItem(const std::shared_ptr<CTemplateItem>& item) {
  // Loading a layout removes all panes, so the drawings of the symbol are carried across in
  // memory, together with whether they could be undone.
  CMemoryTempalteItem kept({}, CTemplateItem::kLoad | CTemplateItem::kSave);
  const bool canUndo = canvas_.CanUndo();
  SaveDrawingsInto(kept);
  LoadLayoutFrom(*item);
  if (features_ & kFeatureDrawings) LoadDrawingsFrom(kept, canUndo);
  // Needed after the load, because reading the layout overwrites templateName_ with the name saved
  // inside the document, which may differ from the item's own.
  SetTemplateName(item->GetName());
}

// Save-as, save as default, organize, the built-in templates and the stored layouts share this
// entry. The dialogs are skipped when the bars have none, while saving as default needs no dialog.
void ChartFrameModel::OnTemplateCommand(int id) {
  TemplateList list(kLayoutKind);
  CVersionTemplateGroupHelper group(&list, {}, get_template_extension());
  group.Enumerate();
  LayoutTemplateSerilizer layout(*this);
  if (id == 12120) {
    if (!bars_->HasTemplateDialogs()) return;
    const auto item = bars_->SaveAsDialog(group, layout);
    AskApplyTemplateToAll(item);
    if (item) SetTemplateName(item->GetName());
  } else if (id == 12122) {
    const auto item = group.SaveAs(&layout, GetDefaultTemplateName());
    AskApplyTemplateToAll(item);
    if (item) SetTemplateName(item->GetName());
  } else if (id == 12158) {
    if (bars_->HasTemplateDialogs()) bars_->Organize(group);
  } else if (id >= 30001 && id <= 30013) {
    ApplyStudyTemplate(id);
  } else if (id >= kFirstLayoutCommand && id < kFirstLayoutCommand + kLayoutCommandCount) {
    // The id counts from the first layout command, so first + 2 means items[2]. This relies on the
    // enumeration giving the order GetLayoutMenu had; an index past the end is ignored.
    const std::size_t i = static_cast<std::size_t>(id - kFirstLayoutCommand);
    if (i < list.items.size()) ApplyLayoutItem(list.items[i]);
  }
}

void ChartFrameModel::OnTemplateChanged(const std::string& name) {
  // A notice about one template concerns only the frames that show it, so the names are compared
  // before the store is read.
  if (name != templateName_) return;
  TemplateList list(kLayoutKind);
  CTemplateGroupHelper group(&list, {}, get_template_extension());
  group.Enumerate();
  const auto found = list.Find(name);
  if (found != list.items.end()) ApplyLayoutItem(*found);
}

std::shared_ptr<CTemplateItem> ChartFrameModel::SaveStudies(CTemplateGroupHelper& group) {
  DrawingObjectSerilizer drawings(canvas_, false);
  // A frame whose settings named no studies keeps them under the store's
  // default name rather than losing them to a nameless save.
  return group.SaveAs(&drawings, studiesName_.empty() ? get_default_template_name() : studiesName_);
}

void ChartFrameModel::OnStudiesCommand(int id) {
  // Showing or hiding needs no studies folder, so it is dealt with first and works without a
  // symbol too.
  if (id == 12056) {
    const bool shown = !canvas_.AreDrawingObjectsVisible();
    canvas_.ShowDrawingObjects(shown);
    if (panels_->HasDrawingPanel()) panels_->EnableDrawingLists(shown);
    return;
  }
  TemplateList list(kStudiesKind);
  std::unique_ptr<CTemplateGroupHelper> group;
  if (!EnumerateStudies(list, group, true)) return;
  DrawingObjectSerilizer drawings(canvas_, false);
  if (id == 12119) {
    const std::string caption = "Save studies for " +
                                (provider_ ? provider_->GetText(DataProvider::kName) : std::string()) +
                                " as " + studiesName_;
    // The zero differs from OfferToSaveStudies, which passes the user's prompt time. Only the
    // answer 1 saves.
    if (bars_->AskCountDown(caption, "Please click OK to save studies, or Cancel to skip?", 0) != 1)
      return;
    if (const auto item = SaveStudies(*group)) SetStudiesName(item->GetName());
  } else if (id == 12121) {
    if (!bars_->HasTemplateDialogs()) return;
    if (const auto item = bars_->SaveAsDialog(*group, drawings)) SetStudiesName(item->GetName());
  } else if (id == 12159) {
    if (bars_->HasTemplateDialogs()) bars_->Organize(*group);
  } else if (id >= kFirstStudyCommand && id < kFirstStudyCommand + kStudyCommandCount) {
    const std::size_t i = static_cast<std::size_t>(id - kFirstStudyCommand);
    if (i >= list.items.size()) return;
    const std::shared_ptr<CTemplateItem> item = list.items[i];
    // The order matters: unsaved drawings are offered under the old studies name, then cleared,
    // then replaced, and only then does the name change.
    OfferToSaveStudies();
    canvas_.RemoveAllDrawingObjects(false);
    LoadDrawingsFrom(*item, false);
    SetStudiesName(item->GetName());
  }
}

// Called before drawings are replaced. Option 0 asks, option 1 saves without asking, and other
// values let the changes go. Drawings without an undoable change are not offered.
void ChartFrameModel::OfferToSaveStudies() {
  if (symbol_.empty() || !canvas_.CanUndo()) return;
  TemplateList list(kStudiesKind);
  std::unique_ptr<CTemplateGroupHelper> group;
  if (!EnumerateStudies(list, group, true)) return;
  const int option = services_.studiesOption();
  if (option == 0) {
    const std::string caption = "Save studies for " +
                                (provider_ ? provider_->GetText(DataProvider::kName) : std::string()) +
                                " as " + studiesName_;
    if (bars_->AskCountDown(caption, "Please click OK to save studies, or Cancel to skip?",
                            services_.promptSeconds()) != 1)
      return;
  } else if (option != 1) {
    return;
  }
  SaveStudies(*group);
}

void ChartFrameModel::TellStudiesName() {
  for_each([&](ChartProFrameListener* l) { l->OnStudiesNameChanged(studiesName_); });
  TellStudiesCaption();
}

// Separate from the name because the caption also shows the unsaved mark, which can change while
// the name stays.
void ChartFrameModel::TellStudiesCaption() {
  bars_->SetPopupCaption(kStudiesPopup, GetStudiesMenuCaption());
}

void ChartFrameModel::TellTemplateName() {
  for_each([&](ChartProFrameListener* l) { l->OnTemplateNameChanged(templateName_); });
  bars_->SetPopupCaption(kLayoutPopup, GetTemplateMenuCaption());
}

void ChartFrameModel::SetTemplateName(const std::string& name) {
  // The member is written before the listeners run, so one that asks for the name or the caption
  // gets the new one.
  templateName_ = name;
  TellTemplateName();
}

void ChartFrameModel::SetStudiesName(const std::string& name) {
  studiesName_ = name;
  TellStudiesName();
}

// The default layout is shown under the plain word; a layout the user named shows its own name,
// cut if need be.
std::string ChartFrameModel::GetTemplateMenuCaption() const {
  return ShortCaption(templateName_ == GetDefaultTemplateName() ? "Template" : templateName_);
}

bool ChartFrameModel::IsTemplateCommandEnabled(int id) const {
  if (id == 12120 || id == 12158 || id == 12121 || id == 12159) return bars_->HasTemplateDialogs();
  return true;
}

std::vector<CItemInfo::Item> ChartFrameModel::GetLayoutMenu() const {
  TemplateList list(kLayoutKind);
  CTemplateGroupHelper group(&list, {}, get_template_extension());
  group.Enumerate();
  std::vector<CItemInfo::Item> menu;
  // Positions become ids from the first layout command up, and layouts past the limit are left
  // out, since their ids would fall outside the range OnTemplateCommand accepts.
  for (std::size_t i = 0; i < list.items.size() && i < static_cast<std::size_t>(kLayoutCommandCount); ++i)
    menu.push_back({kFirstLayoutCommand + static_cast<int>(i), list.items[i]->GetName()});
  return menu;
}

std::vector<CItemInfo::Item> ChartFrameModel::GetStudiesMenu() {
  TemplateList list(kStudiesKind);
  std::unique_ptr<CTemplateGroupHelper> group;
  std::vector<CItemInfo::Item> menu;
  // Building a menu must stay silent, so a code that cannot name a folder gives an empty list
  // without the error message.
  if (!EnumerateStudies(list, group, false)) return menu;
  // 12088 is the studies sub-menu itself: a 31st study has no command.
  for (std::size_t i = 0; i < list.items.size() && i < static_cast<std::size_t>(kStudyCommandCount); ++i)
    menu.push_back({kFirstStudyCommand + static_cast<int>(i), list.items[i]->GetName()});
  return menu;
}

std::string ChartFrameModel::GetStudiesMenuCaption() const {
  std::string caption =
      ShortCaption(studiesName_ == get_default_template_name() ? "Studies" : studiesName_);
  // The star marks changes not yet saved. It is added after the shortening, so a cut name shows as
  // 19 characters.
  if (canvas_.CanUndo()) caption += "*";
  return caption;
}

// --- colour themes ---------------------------------------------------------

void ChartFrameModel::OnThemeCommand(int id) {
  // Only a theme chosen by the user recolours the drawing tool. LoadSymbol and the settings
  // document call SelectTheme directly and leave that colour alone.
  if (const std::shared_ptr<ChartTheme> theme = SelectTheme(id))
    panels_->SetDrawingColor(theme->ComplementColor);
}

// An unknown id or a theme that cannot be loaded returns null with themeCommand_ and the canvas
// unchanged, so the last working theme stays the saved one.
std::shared_ptr<ChartTheme> ChartFrameModel::SelectTheme(int id) {
  const std::string name = lists_.themes->FindName(id);
  if (name.empty()) return nullptr;
  std::shared_ptr<ChartTheme> theme = services_.loadTheme(name);
  if (!theme) return nullptr;
  themeCommand_ = id;
  ApplyTheme(theme);
  return theme;
}

void ChartFrameModel::ApplyTheme(const std::shared_ptr<ChartTheme>& theme) {
  // The given object is written to below, so a caller whose theme is shared has to pass a copy, as
  // OnThemeChanged does.
  if (!theme) return;
  // The user's view settings outlive a change of colours.
  if (const std::shared_ptr<ChartTheme> current = canvas_.GetTheme()) {
    theme->LineWidth = current->LineWidth;
    theme->GridMode = current->GridMode;
    theme->CrosshairStyle = current->CrosshairStyle;
  }
  canvas_.SetTheme(theme);
}

void ChartFrameModel::OnThemeChanged(const std::string& name, std::shared_ptr<ChartTheme> theme) {
  if (!theme || name != lists_.themes->FindName(themeCommand_)) return;
  // Every chart showing the theme hears of the one saved object: each takes
  // a copy of its own, which its view settings then change alone.
  auto own = std::make_shared<ChartTheme>(*theme);
  ApplyTheme(own);
  panels_->SetDrawingColor(own->ComplementColor);
}

// --- the chart's right-click menu ------------------------------------------

ChartContextMenu ChartFrameModel::BuildContextMenu() {
  // The state is gathered into a plain structure, and the building function works from that alone.
  // OnContextMenuChoice later reads ids against the same menu, so the caller must keep it until
  // the choice is made.
  ChartMenuInputs in;
  in.features = features_;
  in.toolbarsShown = bars_->AreAllToolbarsVisible();
  in.hasOptionBar = bars_->HasOptionBar();
  in.optionBarOpen = in.hasOptionBar && bars_->IsOptionBarOpen();
  in.chartStyles = lists_.chartStyles->Items();
  in.themes = lists_.themes->Items();
  in.durations = lists_.durations->Items();
  in.cycleNames = lists_.periodTexts;
  in.cycleBoxText = bars_->GetDataCycleText();
  if (provider_) {
    in.hasCycle = true;
    in.cycle = provider_->GetDataCycle();
  }
  in.hasIndicatorPanel = panels_->HasIndicatorPanel();
  if (in.hasIndicatorPanel) in.indicators = panels_->GetIndicatorEntries();
  in.hasDrawingPanel = panels_->HasDrawingPanel();
  in.drawingsShown = canvas_.AreDrawingObjectsVisible();
  in.templateCaption = GetTemplateMenuCaption();
  in.templateName = templateName_;
  in.layouts = GetLayoutMenu();
  in.layoutSaveAs = IsTemplateCommandEnabled(12120);
  in.studiesCaption = GetStudiesMenuCaption();
  in.studiesName = studiesName_;
  if (features_ & kFeatureDrawings) in.studies = GetStudiesMenu();
  in.studiesSaveAs = IsTemplateCommandEnabled(12121);
  return build_chart_context_menu(in);
}

bool ChartFrameModel::OnContextMenuChoice(const ChartContextMenu& menu, int id) {
  // The bar is opened before the group is selected, and an already open bar is not toggled shut.
  const auto open_option_bar_at = [&](int item) {
    if (!bars_->HasOptionBar()) return;
    if (!bars_->IsOptionBarOpen()) bars_->ShowOptionBar(true);
    panels_->SelectGroup(item);
  };
  switch (id) {
    case 0:
      return true;
    case kMenuToolbars:
      // Uses the state at the time the menu was built, so the command does what its entry showed.
      bars_->ShowToolbars(!menu.toolbarsShown);
      return true;
    case kMenuSetupBars:
      if (bars_->HasOptionBar()) bars_->ShowOptionBar(!bars_->IsOptionBarOpen());
      return true;
    case kMenuSetupIndicators:
      open_option_bar_at(12090);
      return true;
    case kMenuSetupDrawings:
      open_option_bar_at(12091);
      return true;
    case kMenuHideStudies:
      OnStudiesCommand(12056);
      return true;
    case kMenuEraseAll:
      canvas_.RemoveAllDrawingObjects(true);
      // Erasing can change whether there is something to undo, and with it the star in the studies
      // caption.
      TellStudiesCaption();
      return true;
    default:
      break;
  }
  // Ids from kMenuFirstView up are positions in the menu's list of views; a position past the end
  // falls through to the false at the end.
  if (id >= kMenuFirstView && id - kMenuFirstView < static_cast<int>(menu.views.size())) {
    const DataCycle cycle =
        view_caption_cycle(menu.views[static_cast<std::size_t>(id - kMenuFirstView)]);
    LoadSymbolCycle(symbol_, cycle, duration_);
    return true;
  }
  // Indicator ids end where the view ids begin, so both bounds are tested. A checked entry is
  // removed and an unchecked one added, at the place the entry remembers.
  if (id >= kMenuFirstIndicator && id < kMenuFirstView &&
      id - kMenuFirstIndicator < static_cast<int>(menu.indicators.size())) {
    const auto& entry = menu.indicators[static_cast<std::size_t>(id - kMenuFirstIndicator)];
    if (entry.formula) PlaceFormula(entry.pane, entry.formula, !entry.checked, entry.before);
    return true;
  }
  return false;
}

// --- the settings document --------------------------------------------------

void ChartFrameModel::DoPropExchange(kit::PropExchange& px, int mode) {
  // Mode 0 exchanges a whole layout with symbol, studies name, toolbars and recent codes. Other
  // modes carry the look only, and the frame keeps its own symbol.
  const bool layout = mode == 0;
  const std::shared_ptr<ChartTheme> theme = canvas_.GetTheme();
  if (px.IsLoading()) {
    std::string simplified;
    // A simplified document gives a symbol and nothing else. It returns before settingsLoaded_ is
    // set, so OnInitialLayout still supplies the panes.
    px.Exchange("Simplified", simplified, "No");
    if (simplified == "Yes") {
      std::string symbol;
      px.Exchange("Symbol", symbol);
      if (!symbol.empty()) ChangeSymbol(symbol);
      return;
    }
    std::string durationText, view, scale, themeName;
    px.Exchange("Duration", durationText, intraday_ ? "1 Day" : "1 Year");
    px.Exchange("View", view, intraday_ ? "5MINUTE" : "1DAY");
    px.Exchange("Scale", scale, "Linear");
    px.Exchange("Theme", themeName);
    float lineWidth = 1;
    int gridMode = 0, crossHair = 3;
    px.Exchange("LineWidth", lineWidth, 1.0f);
    px.Exchange("GridLine", gridMode, 0);
    px.Exchange("CrossHair", crossHair, 3);
    // The values go into the theme now on the canvas because ApplyTheme copies line width, grid
    // and cross-hair from there into the theme selected further down.
    if (theme) {
      theme->LineWidth = lineWidth;
      theme->GridMode = gridMode;
      theme->CrosshairStyle = crossHair;
    }
    px.Exchange("TemplateName", templateName_, GetDefaultTemplateName());
    // Sets the cycle on the provider without a load; the load further down reads it back from
    // there.
    if (provider_) provider_->SetDataCycle(parse_data_cycle(view));

    // The text is matched against the names in the list first. Zero means no match and leads on to
    // the bar count form.
    const int durationId = [&] {
      for (const auto& item : lists_.durations->Items())
        if (item.name == durationText) return item.id;
      return 0;
    }();
    if (durationId != 0) {
      duration_ = lists_.durations->FindById(durationId);
    } else if (const auto at = durationText.find("Units"); at != std::string::npos) {
      const std::string number = Trimmed(durationText.substr(0, at));
      // A count that is no number (or no int) restores the bar count 0
      // of an empty text: the chart then shows no bar, as a count of 0 does.
      int bars = 0;
      // For "60 Units" the number is "60" and all of it is used, giving 60 bars. "12x" stops after
      // two characters and is refused, a value above the int range fails the last test, and an
      // empty text makes stoll throw; those three leave 0.
      try {
        std::size_t used = 0;
        const long long n = std::stoll(number, &used);
        if (used == number.size() && n >= 0 && n <= std::numeric_limits<int>::max())
          bars = static_cast<int>(n);
      } catch (const std::exception&) {
      }
      duration_ = lists_.durations->SetUnits(bars);
    } else {
      // A duration that is neither a listed name nor a bar count falls back to one day.
      duration_ = ChartDuration::Days(1);
    }
    scaleCommand_ = lists_.scales->FindId(scale);
    themeCommand_ = lists_.themes->FindId(themeName);
    // The document's theme with the document's line width, grid and
    // cross-hair, also when the symbol it names is the one shown.
    SelectTheme(themeCommand_);

    // As in ApplyStudyTemplate, the lists are emptied before the panes they refer to are removed.
    if (panels_->HasIndicatorPanel()) panels_->ClearIndicators();
    if (panels_->HasComparePanel()) panels_->ClearComparisons();
    if (panels_->HasDrawingPanel()) panels_->ClearDrawingObjects();
    canvas_.RemoveAllPanels();
    try {
      canvas_.DoPropExchange(px, 0);
      if (panels_->HasIndicatorPanel()) panels_->ExchangeIndicators(px);
    } catch (const std::exception&) {
      // A chart part that cannot be read leaves the default chart; the
      // rest of the document still counts.
      canvas_.RemoveAllPanels();
      AddDefaultPanels();
    }
    // Cleared before the symbol is handled below, so that its load fetches data. settingsLoaded_
    // tells OnInitialLayout that the frame already has its layout.
    initPending_ = false;
    settingsLoaded_ = true;

    bool optionBar = false;
    px.Exchange("OptionBar", optionBar, false);
    bars_->ShowOptionBar(optionBar);
    if (layout) {
      // Read before the symbol, because LoadSymbolStudies looks the drawings up by this name when
      // the symbol changes.
      px.Exchange("StudiesName", studiesName_);
      std::string symbol;
      px.Exchange("Symbol", symbol);
      if (!symbol.empty()) ChangeSymbol(symbol);
      bool toolBar = false, showStudies = true;
      px.Exchange("ToolBar", toolBar, false);
      bars_->ShowToolbars(toolBar);
      px.Exchange("ShowStudies", showStudies, true);
      canvas_.ShowDrawingObjects(showStudies);
      if (panels_->HasDrawingPanel()) panels_->EnableDrawingLists(showStudies);
      if (features_ & kFeatureSymbolList) {
        // Done after the symbol change, so the stored order replaces the entry that change added.
        // Empty and repeated codes are skipped and do not count towards the limit.
        recentCodes_.clear();
        kit::PropEnumerator list = px.GetEnumerator("RecentCode");
        const std::size_t count = list.Begin();
        for (std::size_t i = 0; i < count && recentCodes_.size() < kMaxRecentCodes; ++i) {
          std::string code;
          list.Item(i)->Exchange("Val", code);
          if (!code.empty() && std::find(recentCodes_.begin(), recentCodes_.end(), code) ==
                                   recentCodes_.end())
            recentCodes_.push_back(code);
        }
      }
    } else if (provider_ && !symbol_.empty()) {
      // The symbol stays, but cycle, duration, scale and theme may all be new, so the chart is
      // loaded again with them.
      LoadSymbol(symbol_, duration_);
    }
    // Both names were read straight into their members, so listeners and captions are told here,
    // after the load has settled them.
    TellStudiesName();
    TellTemplateName();
    if (auto tools = px.GetSection("FavouriteDrawingTools")) bars_->ExchangeFavouriteTools(*tools);
    if (auto commandBars = px.GetSection("CommandBars")) bars_->ExchangeCommandBars(*commandBars);
    return;
  }

  // Saving from here on. Exchange works on variables in both directions, so computed values are
  // put into locals first.
  std::string durationText = lists_.durations->FindText(duration_);
  std::string view = provider_ ? CycleText(provider_->GetDataCycle()) : std::string();
  std::string scale = lists_.scales->FindName(scaleCommand_);
  std::string themeName = lists_.themes->FindName(themeCommand_);
  px.Exchange("Duration", durationText);
  px.Exchange("View", view);
  px.Exchange("Scale", scale);
  px.Exchange("Theme", themeName);
  // Without a theme the values written are the same defaults the loading half assumes.
  float lineWidth = theme ? theme->LineWidth : 1.0f;
  int gridMode = theme ? theme->GridMode : 0;
  int crossHair = theme ? theme->CrosshairStyle : 3;
  px.Exchange("LineWidth", lineWidth);
  px.Exchange("GridLine", gridMode);
  px.Exchange("CrossHair", crossHair);
  px.Exchange("TemplateName", templateName_);
  // Without an option bar the entry is left out, and a later load then reads it as closed.
  if (bars_->HasOptionBar()) {
    bool optionBar = bars_->IsOptionBarOpen();
    px.Exchange("OptionBar", optionBar);
  }
  if (layout) {
    std::string symbol = symbol_;
    px.Exchange("StudiesName", studiesName_);
    px.Exchange("Symbol", symbol);
    bool toolBar = bars_->AreAllToolbarsVisible();
    bool showStudies = canvas_.AreDrawingObjectsVisible();
    px.Exchange("ToolBar", toolBar);
    px.Exchange("ShowStudies", showStudies);
    if (features_ & kFeatureSymbolList) {
      kit::PropEnumerator list = px.GetEnumerator("RecentCode");
      // When saving, the enumerator must be told the number of entries first; when loading, Begin
      // without an argument returns it.
      list.Begin(recentCodes_.size());
      for (std::size_t i = 0; i < recentCodes_.size(); ++i) {
        std::string code = recentCodes_[i];
        list.Item(i)->Exchange("Val", code);
      }
    }
  }
  // The panes are written before the indicator settings, in the order the loading half reads them.
  canvas_.DoPropExchange(px, 0);
  if (panels_->HasIndicatorPanel()) panels_->ExchangeIndicators(px);
  if (auto tools = px.GetSection("FavouriteDrawingTools")) bars_->ExchangeFavouriteTools(*tools);
  if (auto commandBars = px.GetSection("CommandBars")) bars_->ExchangeCommandBars(*commandBars);
}
