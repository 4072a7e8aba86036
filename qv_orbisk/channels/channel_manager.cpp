/*
 * Opens, reuses, closes, stores and restores the channel windows, and carries out the commands of
 * the instrument and channels menus. OpenChannel is the centre: menus and restoring all go through
 * it, so the limit on open windows holds everywhere. Four lists must stay in step: open_windows_
 * (in order of creation), activation_ (least recently active first), opened_ and recent_ (codes,
 * newest first); windows enter by OnChannelFramePreCreate and leave by Forget. Stored windows
 * whose channel is not there yet wait in pending_restore_ and are tried again by timer. Instrument
 * commands open panels through the command host.
 */
#include "qv_orbisk/channels/channel_manager.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <exception>
#include <string_view>
#include <utility>

#include "kit/prop_exchange.h"
#include "kit/timer_service.h"
#include "kit/ui_dispatcher.h"
#include "kit/wx/message_box.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/multi_sel_manager.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.channels");
  return instance;
}

// Relies on kInstrumentList being the last view. A view added after it would lie outside
// factories_, where MakeWindow indexes without a check.
constexpr std::size_t kViewCount = static_cast<std::size_t>(ChannelView::kInstrumentList) + 1;

// Panel types the commands open.
constexpr int kTimeSalesPanel = 3;
constexpr int kTradeSummaryPanel = 4;
constexpr int kVolumeDistributionPanel = 5;
constexpr int kTradeSummaryChartPanel = 6;
constexpr int kIntradayChartPanel = 7;
constexpr int kQuoteMovementPanel = 11;
constexpr int kMarketDepthPanel = 12;
constexpr int kChartFramePanel = 17;
constexpr int kDynamicChartsPanel = 30;
constexpr int kPowerChartFramePanel = 32;
constexpr int kGeneralStockFramePanel = 15;
constexpr int kMultiplePanePanel = 19;
// The multiple-pane commands: per ten thousand ids one panel type.
constexpr int kFirstMultiplePaneCommand = 110000;
constexpr int kLastMultiplePaneCommand = 159999;
constexpr int kMultiplePaneFamily = 10000;
// One entry for each ten thousand ids between the first and last command, five in all. Widening
// the range without adding a type would index past the end.
constexpr std::array<int, 5> kMultiplePaneTypes = {3, 5, 12, 11, 31};
// The least room a grid's floating window gives each cell.
constexpr kit::PaneSize kMultiplePaneCellSize{400, 300};
// The panel type's own size, the least a grid floats at.
constexpr kit::PaneSize kMultiplePaneLeast{800, 400};
// The grid floats with the pane option 0x2 only.
constexpr unsigned kMultiplePaneFlags = Panelet::kNoHideable;
// The calculator command and its portal page.
constexpr int kCalculatorCommand = 3078;
constexpr int kCalculatorPage = 14;
// The option flags of the panels opened here: not hideable, and the pane
// option 0x20 unless the advanced docking is on; chart frames always get both.
constexpr unsigned kChartFrameFlags = Panelet::kNoHideable | 0x20u;

// The frame a panel shows; null for other panels.
PaneletContainer* nested_frame(const PaneletPtr& panelet) {
  return panelet ? panelet->nested_container() : nullptr;
}

// The frame's caption shows the code and hands it to the frame's panels.
void show_in_caption(GeneralStockFrame& frame, const std::string& code) {
  if (qv2::LinkableObserver* caption = frame.GetCaptionObserver()) caption->attach_code(code);
}

// The names come in enumeration order. OpenStockFrameFromTemplate enumerates again and picks by
// position, so both must use the same order.
std::vector<std::string> StockFrameTemplateNames() {
  TemplateList list(GeneralStockFrame::kKind);
  enumerate_frame_templates(list);
  std::vector<std::string> names;
  for (const auto& item : list.items) names.push_back(item->GetName());
  return names;
}

// The store is the reference: read again each time the sizes are offered.
std::vector<std::string> MultiplePaneLayouts(const CodeList& selection) {
  // A grid needs at least two codes; a single one gets no sizes, and the store is not read for it.
  if (selection.size() < 2) return {};
  MultiSelManager& layouts = MultiSelManager::instance();
  layouts.load();
  return layouts.copy_entries();
}

// The number a dialog's text stands for; -1 for an empty text.
int size_of_text(const std::string& text) {
  // Blanks in front are skipped and reading stops at the first character that is no digit: " 12x"
  // gives 12, "abc" and "-3" give 0, and blanks alone give -1.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return -1;
  long long value = 0;
  for (std::size_t i = first; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
       ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 30);
  return static_cast<int>(value);
}

unsigned floating_flags() {
  return Panelet::advance_docking() ? Panelet::kNoHideable : kChartFrameFlags;
}

bool contains_any(const std::string& code, std::initializer_list<std::string_view> parts) {
  // A part matches anywhere in the code, with case respected.
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return code.find(part) != std::string::npos; });
}

template <class List, class T>
bool erase_value(List& list, const T& value) {
  // Removes the first match only. That is enough because the lists here are kept free of
  // duplicates: a value is erased before it is added again.
  auto it = std::find(list.begin(), list.end(), value);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

template <class List, class T>
bool holds(const List& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The kind decides first; the code is looked at only for kinds without a view of their own. There
// the order of the tests counts: a code with both "_TOP_" and "WARRANTS" gets the warrant list,
// while "_TOP_A_COUNTERS.SI" passes the first test and gets the top list.
ChannelViewChoice choose_channel_view(const ChannelObject& channel) {
  switch (channel.get_kind()) {
    case kWatchlistKind:
      return {ChannelView::kPortfolioFolder, 1118};
    case kAlertKind:
      return {ChannelView::kAlertList, 1179};
    case kIndexKind:
      return {ChannelView::kIndexList, 1168};
    case kScannerKind:
      return {ChannelView::kMarketScanner, 1229};
    case kPartnerKind:
      return {ChannelView::kPeloriaList, 1168};
    case kChartKind:
      return {ChannelView::kChartChannel, 1263};
    default:
      break;
  }
  const std::string& code = channel.code();
  if (contains_any(code, {"WARRANTS"})) return {ChannelView::kTopWarrantList, 1125};
  if (contains_any(code, {"_TOP_", "_Lowest", "_Highest", "_Smallest", "_Biggest", "MarketScan",
                          "S&P500_STOCKS", "Expiring", "Recent"}))
    return {ChannelView::kTopInstrumentList, 1125};
  if (contains_any(code, {"_ALL_FUTURES", "_TODAY_TRADED_FUTURES", "_FCPO_FUTURE_GROUP",
                          "_FUPO_FUTURE_GROUP", "_FKLI_FUTURE_GROUP", "_FGLD_FUTURE_GROUP",
                          "_FPOL_FUTURE_GROUP", "_FM70_FUTURE_GROUP", "_FEPO_FUTURE_GROUP",
                          "_FMG_FUTURE_GROUP"}))
    return {ChannelView::kDerivativeFutureList, 1125};
  if (contains_any(code, {"_ALL_OPTIONS", "_TODAY_TRADED_OPTIONS", "_OCPO_OPTION_GROUP",
                          "_OKLI_OPTION_GROUP", "_OPOL_OPTION_GROUP"}))
    return {ChannelView::kDerivativeOptionList, 1125};
  if (contains_any(
          code, {"_ALL_FOREX", "_TODAY_TRADED_FOREX", "_MFCM_OPTION_FOREX", "_MFUM_OPTION_GROUP"}))
    return {ChannelView::kDerivativeForexList, 1125};
  // The same view as the fallback below; only the resource id differs.
  if (code == "QuickSearchResult.ALL") return {ChannelView::kInstrumentList, 1232};
  return {ChannelView::kInstrumentList, 1168};
}

// One empty factory per view from the start, so any view is a valid index and an empty entry means
// that nothing was registered.
CChannelManager::CChannelManager() : factories_(kViewCount) {}

// The timer's callback holds a pointer to this manager, so a waiting retry must be called off
// before the object goes.
CChannelManager::~CChannelManager() { CancelRestore(); }

CChannelManager& CChannelManager::instance() { return get_instance<CChannelManager>(); }

// Lets a caller reach the manager without creating it; null when it was never made.
CChannelManager* CChannelManager::existing() {
  return instance_slot<CChannelManager>().created() ? &instance() : nullptr;
}

void CChannelManager::destroy_instance() { reset_instance<CChannelManager>(); }

void CChannelManager::RegisterViewFactory(ChannelView view, ChannelViewFactory factory) {
  // Registering again replaces the factory. An index past the last view throws instead of writing
  // outside the vector.
  factories_.at(static_cast<std::size_t>(view)) = std::move(factory);
}

void CChannelManager::SetRestoreTries(int tries, std::chrono::milliseconds period) {
  // At least one retry and no negative period. LoadChannels reads the number of tries when it
  // starts a restore; the period is read each time a retry is scheduled.
  restore_tries_ = std::max(tries, 1);
  restore_period_ = std::max(period, std::chrono::milliseconds(0));
}

// Gives a copy, so a caller may close windows while it walks the order.
std::vector<ChannelFrame*> CChannelManager::BottomUp() const { return activation_; }

// Moves the window to the end, the most recent place. Frames that are not open, null among them,
// are ignored, which keeps activation_ a subset of open_windows_.
void CChannelManager::NoteActivated(ChannelFrame* frame) {
  if (!holds(open_windows_, frame)) return;
  erase_value(activation_, frame);
  activation_.push_back(frame);
}

// Makes an empty window for the channel's view; the caller shows it and attaches the code. Null
// when there is no factory or the factory makes nothing.
ChannelFrame* CChannelManager::MakeWindow(const ChannelObject& channel) {
  const ChannelViewChoice choice = choose_channel_view(channel);
  const ChannelViewFactory* factory = &factories_[static_cast<std::size_t>(choice.view)];
  if (!*factory) {
    // Views that are not built yet: lists of instruments show in the
    // instrument list; alerts and saved charts have nothing that could stand in.
    if (choice.view == ChannelView::kAlertList || choice.view == ChannelView::kChartChannel) {
      LOG4CPLUS_WARN(logger(), "No window for channel \"" << channel.code() << "\" of kind "
                                                          << channel.get_kind());
      return nullptr;
    }
    factory = &factories_[static_cast<std::size_t>(ChannelView::kInstrumentList)];
    if (!*factory) {
      LOG4CPLUS_WARN(logger(), "No list view to open channel \"" << channel.code() << "\"");
      return nullptr;
    }
  }
  ChannelFrame* frame = (*factory)(host_, choice.resource_id);
  if (!frame) {
    LOG4CPLUS_WARN(logger(), "The window of channel \"" << channel.code() << "\" was not made");
    return nullptr;
  }
  // A window registers itself when it is made; one that did not is taken in here.
  if (!holds(open_windows_, frame)) OnChannelFramePreCreate(frame);
  return frame;
}

// Ensures one window per code: an open one is brought forward, otherwise a new one is made,
// closing others if the limit demands it. An unknown code returns null before anything has
// changed.
ChannelFrame* CChannelManager::OpenChannel(const std::string& code) {
  ChannelPtr channel = ChannelRepository::instance().find_channel(code);
  if (!channel) return nullptr;

  // A code is in recent_ or in opened_, never in both, so the channels menu does not show it
  // twice.
  erase_value(recent_, code);
  erase_value(opened_, code);
  opened_.push_front(code);

  for (ChannelFrame* frame : open_windows_) {
    if (frame->code() == code) {
      frame->activate();
      NoteActivated(frame);
      return frame;
    }
  }

  // Worked out before room is made, since the window closed below may be the maximised one. The
  // first window opens maximised, later ones do if any open window is.
  const bool maximised =
      open_windows_.empty() ||
      std::any_of(open_windows_.begin(), open_windows_.end(),
                  [](const ChannelFrame* frame) { return frame->is_maximised(); });

  // Make room: close the least recently activated window that is not kept
  // active (the bottom one when all are); the new window takes its place.
  bool closed_one = false;
  std::string placement;
  // A limit below 1 counts as 1, otherwise the loop below would ask for room even with no window
  // open.
  const auto limit = static_cast<std::size_t>(std::max(UserPrivileges::GetMaxOpenChannels(), 1));
  // With a limit of 3 and 3 open windows one closes and the new one becomes the third. If the
  // limit has dropped since, several close and the last one's placement is handed on.
  while (open_windows_.size() >= limit) {
    const std::vector<ChannelFrame*> order = BottomUp();
    if (order.empty()) break;
    auto victim = std::find_if(order.begin(), order.end(),
                               [](const ChannelFrame* frame) { return !frame->is_keep_active(); });
    ChannelFrame* frame = victim != order.end() ? *victim : order.front();
    placement = frame->placement();
    closed_one = true;
    // Read before closing, because the frame may be gone afterwards.
    const std::string victim_code = frame->code();
    frame->close();
    // Compares pointers only, so a destroyed frame is not touched. If closing did not report the
    // window as destroyed it is taken out here, which makes sure that the loop comes to an end.
    if (holds(open_windows_, frame)) Forget(frame, victim_code);
  }

  ChannelFrame* frame = MakeWindow(*channel);
  if (!frame) return nullptr;
  // Given before the window is shown, and only when a window was closed for it.
  if (closed_one) frame->restore_placement(placement);
  frame->show(maximised);
  frame->activate();
  NoteActivated(frame);
  // The factory is not told the channel, so this is where the new window learns it.
  frame->attach_code(code);
  return frame;
}

void CChannelManager::CloseAllChannelWindows() {
  // Takes the front window until none is left instead of iterating, since closing changes the
  // list. The Forget below guarantees progress if close() did not report back.
  while (!open_windows_.empty()) {
    ChannelFrame* frame = open_windows_.front();
    const std::string code = frame->code();
    frame->close();
    if (holds(open_windows_, frame)) Forget(frame, code);
  }
}

// Opens the stored channel through OpenChannel, so the limit applies and an earlier window may
// close for it. Null means that the channel is not in the repository yet or no window could be
// made; the caller decides whether to try again.
ChannelFrame* CChannelManager::RestoreWindow(const StoredWindow& stored,
                                            kit::PropExchange* settings) {
  ChannelFrame* frame = OpenChannel(stored.code);
  if (!frame) return nullptr;
  if (!stored.placement.empty()) frame->restore_placement(stored.placement);
  // One maximised window makes all later ones of this restore maximised too, retries included.
  // LoadChannels resets the flag.
  if (restore_maximised_ || frame->is_maximised()) {
    frame->show(true);
    restore_maximised_ = true;
  }
  frame->set_keep_active(stored.keep_active);
  // The view's own settings come last, when the window already shows its channel.
  if (settings) frame->exchange_settings(*settings, 0);
  return frame;
}

// May be called at any time, also with nothing pending. It drops the windows still waiting but
// leaves the open ones alone.
void CChannelManager::CancelRestore() {
  if (restore_timer_ != 0) {
    if (auto timers = kit::TimerService::Instance()) timers->Cancel(restore_timer_);
    restore_timer_ = 0;
  }
  // Cancelling the timer may come too late for a callback already on its way. Without the token
  // that callback finds its weak pointer expired and returns.
  restore_token_.reset();
  pending_restore_.clear();
  restore_tries_left_ = 0;
}

std::vector<std::string> CChannelManager::pending_restore_codes() const {
  std::vector<std::string> codes;
  for (const StoredWindow& stored : pending_restore_) codes.push_back(stored.code);
  return codes;
}

void CChannelManager::ScheduleRestoreRetry() {
  // The tries run on the user-interface thread, where the windows live;
  // without its dispatcher (a tool without windows) nothing is tried again.
  auto timers = kit::TimerService::Instance();
  if (!timers || !kit::UiDispatcher::Main()) {
    CancelRestore();
    return;
  }
  // A new token for each schedule, so callbacks of an earlier one no longer count.
  restore_token_ = std::make_shared<int>(0);
  std::weak_ptr<int> token = restore_token_;
  restore_timer_ = timers->Schedule(restore_period_, [this, token] {
    if (token.expired()) return;
    // This timer has fired; its id is cleared before the retry so that a CancelRestore in there
    // does not cancel it again.
    restore_timer_ = 0;
    RetryRestore();
  });
}

// One pass over the waiting windows. With 3 tries the first two passes schedule another while
// something is missing; the third brings the count to 0, and what is still missing is logged and
// dropped.
void CChannelManager::RetryRestore() {
  --restore_tries_left_;
  try {
    // A window opened now may close another to make room; the stored order
    // of the rest is kept.
    for (auto it = pending_restore_.begin(); it != pending_restore_.end();) {
      // The settings come from the copy made at loading. An entry whose channel is still missing
      // keeps its place for the next pass.
      ChannelFrame* frame = RestoreWindow(*it, it->settings.get());
      if (!frame) {
        ++it;
        continue;
      }
      // The window the user left active comes to the front when it comes.
      if (it->last_active) {
        frame->activate();
        NoteActivated(frame);
      }
      it = pending_restore_.erase(it);
    }
  } catch (const std::exception& e) {
    LOG4CPLUS_ERROR(logger(), "Restoring the channel windows failed: " << e.what());
    // Same way out as in LoadChannels: a failure leaves no windows and no retry instead of half a
    // layout.
    CancelRestore();
    CloseAllChannelWindows();
    return;
  }
  if (pending_restore_.empty()) {
    CancelRestore();
    return;
  }
  if (restore_tries_left_ > 0) {
    ScheduleRestoreRetry();
    return;
  }
  for (const StoredWindow& stored : pending_restore_)
    LOG4CPLUS_INFO(logger(), "Stored channel \"" << stored.code << "\" did not appear; skipped");
  CancelRestore();
}

// Replaces all open windows by the stored ones. It reads every entry first and opens windows only
// in a second pass, because which window was last active is known only after the whole list.
void CChannelManager::LoadChannels(kit::PropExchange& root) {
  // Retries left from an earlier load would otherwise open their windows among the new ones.
  CancelRestore();
  try {
    CloseAllChannelWindows();
    restore_maximised_ = false;
    auto section = root.GetSection("ChannelSetting");
    kit::PropEnumerator list = section->GetEnumerator("Channel");
    const std::size_t count = list.Begin();
    // Only the last stored "LastActive" counts; a later window may close it to make room.
    std::size_t last_active = count;
    std::vector<StoredWindow> stored(count);
    // The entries stay alive through both passes, since each window's own settings are read only
    // when it opens.
    std::vector<std::unique_ptr<kit::PropExchange>> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
      entries[i] = list.Item(i);
      StoredWindow& window = stored[i];
      entries[i]->Exchange("KeepActive", window.keep_active, false);
      entries[i]->Exchange("LastActive", window.last_active, false);
      entries[i]->Exchange("ChannelCode", window.code, "");
      entries[i]->Exchange("ChannelWinPos", window.placement, "");
      if (window.last_active) last_active = i;
    }
    ChannelFrame* to_activate = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      StoredWindow& window = stored[i];
      window.last_active = i == last_active;
      if (ChannelFrame* frame = RestoreWindow(window, entries[i].get())) {
        if (window.last_active) to_activate = frame;
        continue;
      }
      // The entries end with this function while the retries run later, so a waiting window needs
      // a copy of its own.
      window.settings = entries[i]->CopyForLoading();
      pending_restore_.push_back(std::move(window));
    }
    // A later entry may have closed it to make room.
    if (to_activate && holds(open_windows_, to_activate)) {
      to_activate->activate();
      NoteActivated(to_activate);
    }
  } catch (const std::exception& e) {
    LOG4CPLUS_ERROR(logger(), "Restoring the channel windows failed: " << e.what());
    CancelRestore();
    CloseAllChannelWindows();
    return;
  }
  if (pending_restore_.empty()) return;
  // Set only when something is left over; a complete restore starts no timer.
  restore_tries_left_ = restore_tries_;
  ScheduleRestoreRetry();
}

// Stores the windows in order of creation, which is the order LoadChannels opens them in again.
void CChannelManager::SaveChannels(kit::PropExchange& root) {
  auto section = root.GetSection("ChannelSetting");
  kit::PropEnumerator list = section->GetEnumerator("Channel");
  list.Begin(open_windows_.size());
  for (std::size_t i = 0; i < open_windows_.size(); ++i) {
    ChannelFrame* frame = open_windows_[i];
    auto entry = list.Item(i);
    bool keep_active = frame->is_keep_active();
    // At most one entry gets this mark, since it compares with the single active window.
    bool last_active = frame == active_window_;
    std::string code = frame->code();
    std::string placement = frame->placement();
    // These four names must match those LoadChannels reads. The frame writes its own settings into
    // the same entry.
    entry->Exchange("KeepActive", keep_active);
    entry->Exchange("LastActive", last_active);
    entry->Exchange("ChannelCode", code);
    entry->Exchange("ChannelWinPos", placement);
    frame->exchange_settings(*entry, 0);
  }
}

InstrumentMenu CChannelManager::BuildInstrumentMenu(const ChannelPtr& channel,
                                                    const CodeList& selection) const {
  if (selection.empty()) return {};
  // Held in a local pointer because the sources below carry only a raw one, which has to stay
  // valid until the menu is built.
  const ChannelPtr watchlists = ChannelRepository::instance().find_channel(kWatchlistContainerCode);
  const InstrumentMenuSources sources{
      .rights = UserPrivileges::instance(),
      .type_of =
          [](const std::string& code) {
            return channel_mediator().instrument_engine().get_instrument(code).type;
          },
      .watchlists = watchlists.get(),
      .stock_frame_templates = StockFrameTemplateNames(),
      .multiple_pane_layouts = MultiplePaneLayouts(selection)};
  return build_instrument_menu(channel.get(), selection, sources);
}

InstrumentMenu CChannelManager::BuildInstrumentMenuForCode(const ChannelPtr& channel,
                                                           const std::string& code) const {
  if (code.empty()) return {};
  return BuildInstrumentMenu(channel, CodeList{code});
}

// Ids that add to a watchlist are handled first and need no command host. After that one code may
// use every single-code command, while several codes have only the alert and the grids; any other
// id is ignored.
void CChannelManager::ExecuteInstrumentCommand(int id, const CodeList& selection,
                                               const ChannelPtr& from) {
  if (selection.empty()) return;
  const ChannelPtr container = ChannelRepository::instance().find_channel(kWatchlistContainerCode);
  if (container && id >= kAddToWatchlistBase &&
      id - kAddToWatchlistBase < static_cast<int>(container->size())) {
    // The id gives the position in the container: base + 2 is the third watchlist.
    const auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(
        (*container)[static_cast<std::size_t>(id - kAddToWatchlistBase)]);
    if (!watchlist) return;
    // Stops at the first code the watchlist does not take; those added before it stay.
    for (const std::string& code : selection)
      if (!add_codes_to_watchlist(*watchlist, code, {})) break;
    return;
  }
  // Also the precondition of ExecuteSingleCodeCommand, which uses the host without checking it.
  if (!command_host_) return;
  if (selection.size() == 1) {
    // The note the user keeps on this code in the watchlist it was picked from. It stays empty for
    // any other channel and goes into the alert dialog.
    std::string note;
    if (const auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(from)) {
      const auto found = watchlist->notes().find(selection.front());
      if (found != watchlist->notes().end()) note = found->second;
    }
    ExecuteSingleCodeCommand(id, selection.front(), note);
    return;
  }
  if (id == kAlertCommand) {
    command_host_->show_alert_dialog(selection, {});
    return;
  }
  if (id < kFirstMultiplePaneCommand || id > kLastMultiplePaneCommand) return;
  MultiSelManager& layouts = MultiSelManager::instance();
  layouts.load();
  // For 120003 the family is 1, so the cells hold panel type 5; the base is 120000 and the stored
  // layout has index 2. The base id itself, 120000, asks the user for the size instead.
  const int family = (id - kFirstMultiplePaneCommand) / kMultiplePaneFamily;
  const int base = kFirstMultiplePaneCommand + family * kMultiplePaneFamily;
  const auto [rows, columns] =
      id == base ? AskMultiplePaneLayout() : layouts.get_layout(id - base - 1);
  OpenMultiplePane(selection, kMultiplePaneTypes[static_cast<std::size_t>(family)], rows, columns);
}

std::pair<int, int> CChannelManager::AskMultiplePaneLayout() {
  std::string rows;
  std::string columns;
  // No host or a dismissed dialog gives a negative size, as does a blank field, and
  // OpenMultiplePane turns that away without a message.
  if (!command_host_ || !command_host_->ask_multiple_pane_layout(rows, columns)) return {-1, -1};
  return {size_of_text(rows), size_of_text(columns)};
}

// Opens a floating grid with one panel type for the selected codes. A negative size means
// cancelled. A 0 is passed on to the grid as it is, without the cap check and without a computed
// window size.
PaneletPtr CChannelManager::OpenMultiplePane(const CodeList& selection, int panel_type, int rows,
                                             int columns) {
  if (rows < 0 || columns < 0 || !command_host_) return nullptr;
  if (rows > 0 && columns > 0 && !CMultipleContainerFrame::FitsCap(rows, columns)) {
    if (auto refusal =
            MultiSelManager::check_size(std::to_string(rows), std::to_string(columns)))
      kit::ShowWarning(*refusal);
    return nullptr;
  }
  PaneletContainer* container = command_host_->panelet_container();
  PaneletFactory* factory = command_host_->panel_factory();
  if (!container || !factory) return nullptr;
  PaneletPtr panelet =
      factory->create_panelet(kMultiplePanePanel, kMultiplePaneFlags, container->next_pane_id());
  auto* grid = dynamic_cast<MultiplePaneSetup*>(panelet.get());
  // Also covers a panel that was not made. Nothing has been added to the container at this point,
  // so returning leaves no trace.
  if (!grid) return nullptr;
  grid->SetContents(panel_type, selection, rows, columns);
  // Room for each cell's few last lines, within the screen.
  if (rows > 0 && columns > 0) {
    // Used when there is no docking manager to ask.
    kit::PaneSize screen{1920, 1080};
    if (auto* manager = container->get_docking_pane_manager()) screen = manager->GetScreenSize();
    // The sizes a panel is given are in 96-dpi pixels, the screen's in its own.
    const int dpi = std::max(1, Panelet::screen_dpi());
    const long long wide = static_cast<long long>(columns) * kMultiplePaneCellSize.cx;
    const long long high = static_cast<long long>(rows) * kMultiplePaneCellSize.cy;
    // Two rows by three columns give 1200 x 600. One row by two columns would be 800 x 300 and is
    // raised to 800 x 400. The screen is the outer limit: at 144 dpi a 1920 x 1080 screen counts
    // as 1280 x 720, so five columns get 1280 instead of 2000.
    panelet->set_default_size(
        {static_cast<int>(std::min<long long>(screen.cx * 96LL / dpi,
                                              std::max<long long>(kMultiplePaneLeast.cx, wide))),
         static_cast<int>(std::min<long long>(screen.cy * 96LL / dpi,
                                              std::max<long long>(kMultiplePaneLeast.cy, high)))});
  }
  container->add_panelet(panelet, kit::DockDirection::Left);
  // The panel is added docked at the left; the toggle is what makes it float.
  panelet->toggle_docking();
  return panelet;
}

// Tries the system browser pages first, then the fact-sheet pages, then the remaining commands one
// by one. Needs a command host; ExecuteInstrumentCommand checks for it.
void CChannelManager::ExecuteSingleCodeCommand(int id, const std::string& code,
                                               const std::string& note) {
  const Instrument instrument = channel_mediator().instrument_engine().get_instrument(code);
  // Many commands do nothing for an index, and the browser pages of 3069, 3071 and 3194 open for
  // type "S" only. An instrument that does not fit is passed over without a message.
  const bool index = instrument.type == "I";
  const bool stock = instrument.type == "S";
  const UserPrivileges& rights = UserPrivileges::instance();
  const int market = static_cast<int>(qv::market_of_instrument(code));
  InstrumentCommandHost& host = *command_host_;
  // Files the window under the command id, so each command has a window of its own.
  auto browser = [&](int type, bool fits) {
    if (fits) OpenBrowserWindow(id, type, code, instrument.short_name);
  };
  // Pages of the code that open in the system browser, by command: the
  // redirect type of each.
  static constexpr std::pair<int, int> kSystemBrowserPages[] = {
      {3072, 355}, {3073, 321}, {3074, 322}, {3075, 323}, {3076, 301}, {3077, 361}};
  for (const auto& [command, type] : kSystemBrowserPages) {
    if (command == id) {
      host.open_system_browser(type, code);
      return;
    }
  }
  const int fact_sheet_page = fact_sheet_page_of(id);
  // A negative page means that the id is not a fact-sheet command and goes on to the switch.
  if (fact_sheet_page >= 0) {
    // The consensus page needs the market's estimates.
    if (fact_sheet_page == 7 && !rights.HasMarketBit5(market))
      host.show_no_access(0);
    else
      host.open_fact_sheet(code, fact_sheet_page, instrument.short_name);
    return;
  }
  switch (id) {
    case kAlertCommand:
      host.show_alert_dialog({code}, note);
      return;
    case kPriceSpreadCommand:
      host.open_price_spread(code);
      return;
    case 3056:
      // A user option decides between a panel of its own and a chart frame showing that panel
      // type.
      if (OptionManagerImpl::instance().IsShowTSSeparately())
        OpenFloatingPanel(kTimeSalesPanel, code);
      else
        OpenChartFrame(code, kTimeSalesPanel);
      return;
    case 3057:
      if (!index) OpenChartFrame(code, kTradeSummaryPanel);
      return;
    case 3058:
      OpenChartFrame(code, kIntradayChartPanel);
      return;
    case 3059:
      if (!index) OpenChartFrame(code, kVolumeDistributionPanel);
      return;
    case 3060:
      // The right is tested before the instrument type, so a user without it gets the notice even
      // for an index.
      if (!rights.HasPrivilege12())
        host.show_no_access(0);
      else if (!index)
        OpenFloatingPanel(kQuoteMovementPanel, code);
      return;
    case 3061:
      if (!index) OpenFloatingPanel(kMarketDepthPanel, code);
      return;
    case 3062:
      if (rights.HasCustomScriptPrivilege())
        OpenDynamicCharts(code);
      else
        host.show_no_access(3062);
      return;
    case 3064:
      if (rights.HasChartPrivilege())
        browser(25, true);
      else
        host.show_no_access(0);
      return;
    case 3065:
      browser(21, !index);
      return;
    case 3066:
      browser(22, !index);
      return;
    case 3067:
      browser(24, !index);
      return;
    case 3068:
      if (!rights.HasPrivilege12())
        host.show_no_access(0);
      else
        browser(23, !index);
      return;
    case 3069:
      browser(34, stock);
      return;
    case 3071:
      browser(29, stock);
      return;
    case 3194:
      browser(354, stock);
      return;
    case kCalculatorCommand:
      OpenBrowserWindow(id, kCalculatorPage, code, "Intrinsic Value Calculator");
      return;
    case kPowerChartFrameCommand:
      OpenFloatingStockFrame(kPowerChartFramePanel, code);
      return;
    case kExportTemplatesCommand:
      GeneralStockFrame::ExportTemplates();
      return;
    case kImportTemplatesCommand:
      GeneralStockFrame::ImportTemplates();
      return;
    default:
      // The offset from the first template command is the position in the enumeration. Ids outside
      // the range are ignored.
      if (id >= kFirstTemplateCommand && id <= kLastTemplateCommand)
        OpenStockFrameFromTemplate(static_cast<std::size_t>(id - kFirstTemplateCommand), code);
      return;
  }
}

// browser_windows_ owns one window per command, so using the command for another code replaces its
// window. If the host gives none, the command has no entry.
void CChannelManager::OpenBrowserWindow(int command, int type, const std::string& code,
                                        const std::string& title) {
  // The previous window goes first, so that one stays whatever happens next.
  browser_windows_.erase(command);
  if (!command_host_) return;
  if (auto window = command_host_->open_browser_window(type, code, title))
    browser_windows_[command] = std::move(window);
}

// The window stays owned by the manager; the pointer is good until the same command is used again.
const InstrumentWindow* CChannelManager::browser_window(int command) const {
  auto it = browser_windows_.find(command);
  return it == browser_windows_.end() ? nullptr : it->second.get();
}

// The common way to open a panel for a code: make it, size it, add it docked, attach the code,
// then let it float. Null when the host, the container, the factory or the panel is missing.
// Without a size the panel keeps its own default.
PaneletPtr CChannelManager::OpenPanelet(int type, unsigned flags, const std::string& code,
                                        const std::optional<kit::PaneSize>& size) {
  if (!command_host_) return nullptr;
  PaneletContainer* container = command_host_->panelet_container();
  PaneletFactory* factory = command_host_->panel_factory();
  if (!container || !factory) return nullptr;
  PaneletPtr panelet = factory->create_panelet(type, flags, container->next_pane_id());
  if (!panelet) return nullptr;
  if (size) panelet->set_default_size(*size);
  container->add_panelet(panelet, kit::DockDirection::Left);
  // Panels that do not follow a code are opened all the same, just without one.
  if (auto* observer = dynamic_cast<qv2::AttachableObserver*>(panelet.get()))
    observer->attach_code(code);
  panelet->toggle_docking();
  return panelet;
}

PaneletPtr CChannelManager::OpenChartFrame(const std::string& code, int panel_type) {
  std::optional<kit::PaneSize> size;
  if (panel_type == kTradeSummaryPanel) {
    size = kit::PaneSize{720, 400};
  } else if (panel_type == kVolumeDistributionPanel) {
    // Equal to the wanted size, so that without a docking manager the limit below changes nothing.
    kit::PaneSize screen{950, 600};
    if (command_host_ && command_host_->panelet_container()) {
      if (auto* manager = command_host_->panelet_container()->get_docking_pane_manager())
        screen = manager->GetScreenSize();
    }
    // A screen 900 wide and 1080 high gives 900 x 600.
    size = kit::PaneSize{std::min(screen.cx, 950), std::min(screen.cy, 600)};
  }
  PaneletPtr panelet = OpenPanelet(kChartFramePanel, kChartFrameFlags, code, size);
  // If the panel is no chart frame it is returned as it opened.
  if (auto* frame = dynamic_cast<CChartFrame*>(nested_frame(panelet))) {
    frame->ShowPaneletsOfType(panel_type);
    show_in_caption(*frame, code);
  }
  return panelet;
}

PaneletPtr CChannelManager::OpenStockFrameFromTemplate(std::size_t index, const std::string& code) {
  TemplateList list(GeneralStockFrame::kKind);
  enumerate_frame_templates(list);
  // The templates are read again here, so one may have gone since the menu was built; an index
  // past the end opens nothing.
  if (index >= list.items.size()) return nullptr;
  const std::shared_ptr<CTemplateItem> item = list.items[index];
  PaneletPtr panelet = OpenPanelet(kGeneralStockFramePanel, floating_flags(), code, std::nullopt);
  auto* frame = dynamic_cast<GeneralStockFrame*>(nested_frame(panelet));
  if (!frame) return panelet;
  frame->ApplyTemplate(*item);
  show_in_caption(*frame, code);
  // With code "ABC.SI" and a template "Day" the caption is "ABC.SI--Day--Power Chart Frame". A
  // template without a name leaves the panel's caption as it is.
  if (!item->GetName().empty())
    panelet->set_caption(code + "--" + item->GetName() + "--" + "Power Chart Frame");
  return panelet;
}

PaneletPtr CChannelManager::OpenDynamicCharts(const std::string& code) {
  return OpenPanelet(kDynamicChartsPanel, floating_flags(), code, std::nullopt);
}

PaneletPtr CChannelManager::OpenFloatingPanel(int panel_type, const std::string& code) {
  // The quote movements float as wide as their eight columns, the sell side
  // included; the market depth as wide as its compact layout's five columns
  // with their captions whole (the price ladder needs less).
  std::optional<kit::PaneSize> size;
  if (panel_type == kQuoteMovementPanel) size = kit::PaneSize{680, 320};
  if (panel_type == kMarketDepthPanel) size = kit::PaneSize{470, 420};
  return OpenPanelet(panel_type, floating_flags(), code, size);
}

PaneletPtr CChannelManager::OpenFloatingStockFrame(int panel_type, const std::string& code) {
  PaneletPtr panelet = OpenPanelet(panel_type, floating_flags(), code, std::nullopt);
  if (auto* frame = dynamic_cast<GeneralStockFrame*>(nested_frame(panelet)))
    show_in_caption(*frame, code);
  return panelet;
}

std::vector<ChannelMenuEntry> CChannelManager::BuildChannelsMenu() const {
  // Recent codes first, then the opened ones. ShowChannelsMenu joins the lists in the same order
  // and indexes them by id, so both places must change together.
  std::vector<std::string> codes(recent_.begin(), recent_.end());
  codes.insert(codes.end(), opened_.begin(), opened_.end());
  std::vector<ChannelMenuEntry> entries;
  if (codes.empty()) return entries;
  const std::size_t recent_count = recent_.size();
  const ChannelRepository& repository = ChannelRepository::instance();
  // Ids follow the positions of the list, so a code whose channel went leaves
  // a gap rather than shifting the others.
  auto add_group = [&](std::size_t from, std::size_t to, int label_id, const char* heading,
                       bool checked) {
    entries.push_back({label_id, heading, {}, true, true, false});
    for (std::size_t i = from; i < to; ++i) {
      ChannelPtr channel = repository.find_channel(codes[i]);
      if (!channel) continue;
      // With two recent codes and one opened, the opened one has position 2: its id is
      // kFirstChannelCommand + 2 and its text starts with "&3".
      entries.push_back({kFirstChannelCommand + static_cast<int>(i),
                         "&" + std::to_string(i + 1) + "  " + channel->caption(),
                         channel->description(), false, false, checked});
    }
  };
  if (recent_count > 0)
    add_group(0, recent_count, kRecentLabelId, "Recently Accessed Channels", false);
  if (codes.size() > recent_count)
    add_group(recent_count, codes.size(), kOpenedLabelId, "Opened Channels", true);
  return entries;
}

void CChannelManager::ShowChannelsMenu() {
  // The list as shown: the menu's ids index it, whatever changes meanwhile.
  std::vector<std::string> codes(recent_.begin(), recent_.end());
  codes.insert(codes.end(), opened_.begin(), opened_.end());
  const std::vector<ChannelMenuEntry> entries = BuildChannelsMenu();
  if (entries.empty()) return;
  if (!tracker_) {
    LOG4CPLUS_WARN(logger(), "No menu tracker for the channels menu");
    return;
  }
  const int chosen = tracker_(entries);
  // Ids outside the copied list choose nothing. If the channel has gone meanwhile, OpenChannel
  // finds none and does nothing.
  if (chosen >= kFirstChannelCommand &&
      chosen < kFirstChannelCommand + static_cast<int>(codes.size()))
    OpenChannel(codes[static_cast<std::size_t>(chosen - kFirstChannelCommand)]);
}

void CChannelManager::OnChannelFramePreCreate(ChannelFrame* frame) {
  if (!frame) return;
  // Taking the window out before adding it keeps one entry even when it registers twice.
  erase_value(open_windows_, frame);
  open_windows_.push_back(frame);
  // Not activated yet: the bottom of the order.
  erase_value(activation_, frame);
  // It is therefore the first candidate for closing until it is activated, which OpenChannel does
  // right after showing it.
  activation_.insert(activation_.begin(), frame);
}

void CChannelManager::SetActiveChannelWindow(ChannelFrame* frame) {
  // SaveChannels stores this one as "LastActive". It may be null, which NoteActivated ignores.
  active_window_ = frame;
  NoteActivated(frame);
}

void CChannelManager::OnChannelWindowDestroyed(ChannelFrame* frame) {
  if (!frame) return;
  // The frame is still asked for its code, so this must be called while it can answer.
  Forget(frame, frame->code());
}

// Uses the frame only as a value to compare, so it also works after the window was destroyed; that
// is why the code is passed in separately.
void CChannelManager::Forget(ChannelFrame* frame, const std::string& code) {
  erase_value(open_windows_, frame);
  erase_value(activation_, frame);
  // A window that never showed a channel leaves nothing to reopen.
  if (code.empty()) return;
  erase_value(opened_, code);
  // A code closed before moves to the front instead of appearing twice.
  erase_value(recent_, code);
  recent_.push_front(code);
  // One code is added per call, so dropping the oldest one keeps the list at kMaxRecent.
  if (recent_.size() > kMaxRecent) recent_.pop_back();
}

}  // namespace qv::channels
