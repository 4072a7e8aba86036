// The channel manager turns a channel code into a window: it opens the window
// for a channel (or activates the one that shows it), keeps at most five of
// them, remembers the recently closed and the opened channels for the quick
// menu, writes the open windows into the screen layout and restores them, and
// relays the instrument chosen in any channel list to the windows linked to
// it. It is headless: the windows are behind `ChannelFrame`, made by view
// factories that the window code registers, and the quick menu is shown
// through a tracker the main frame sets. Everything runs on the user-interface
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/channels/instrument_command_host.h"
#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/panels/singleton.h"

namespace kit {
class MdiTabHost;
class PropExchange;
}  // namespace kit

namespace qv::channels {

// A channel window as the manager sees it. Its observer part's code is the
// channel code it shows: attach_code binds it to the channel. The window
// registers itself: OnChannelFramePreCreate when it is made (before it is
// shown), SetActiveChannelWindow when it becomes the active tab or takes the
// focus, OnChannelWindowDestroyed when it goes.
class ChannelFrame : public qv2::AttachableObserver {
 public:
  ~ChannelFrame() override = default;

  // Makes it the active window (the selected tab).
  virtual void activate() = 0;
  // Destroys the window; it unregisters itself on the way.
  virtual void close() = 0;
  virtual bool is_keep_active() const = 0;
  // Changes the flag (and what shows it) only when the value differs.
  virtual void set_keep_active(bool keep) = 0;
  // Tabs count as maximised.
  virtual bool is_maximised() const = 0;
  // Shows the window maximised or normally.
  virtual void show(bool maximised) = 0;
  // The window's placement in its stored text form; empty when it has none.
  virtual std::string placement() const = 0;
  // Applies a placement of placement(); false, with nothing changed, when the
  // text holds none.
  virtual bool restore_placement(const std::string& text) = 0;
  // The window's own settings inside its layout entry (mode as SerializableUI).
  virtual void exchange_settings(kit::PropExchange& px, int mode) = 0;
};

// The window classes of channel windows, one per kind of view.
enum class ChannelView : int {
  kPortfolioFolder,    // watchlists
  kAlertList,          // alerts
  kIndexList,          // indices
  kMarketScanner,      // scanner results
  kPeloriaList,        // partner scan results
  kChartChannel,       // saved dynamic charts
  kTopWarrantList,     // warrant top lists
  kTopInstrumentList,  // ranked lists
  kDerivativeFutureList,
  kDerivativeOptionList,
  kDerivativeForexList,
  kInstrumentList,  // every other list, the search results too
};

// The window class and the frame resource id (menu, icon and title) for a channel.
struct ChannelViewChoice {
  ChannelView view = ChannelView::kInstrumentList;
  int resource_id = 0;

  bool operator==(const ChannelViewChoice&) const = default;
};

// The window class table: by the channel's kind first, then by its code.
ChannelViewChoice choose_channel_view(const ChannelObject& channel);

// Makes a channel window of one class in the tab host (null in headless
// tests) with the frame resource id; null when it cannot be made. The new
// window has registered itself and is not yet shown.
using ChannelViewFactory = std::function<ChannelFrame*(kit::MdiTabHost* host, int resource_id)>;

// One entry of the quick menu of channels.
struct ChannelMenuEntry {
  int id = 0;
  std::string caption;
  std::string tooltip;
  bool label = false;        // a group heading, shown bold; not a command
  bool begin_group = false;  // a separator goes before it
  bool checked = false;

  bool operator==(const ChannelMenuEntry&) const = default;
};

class CChannelManager : public Singleton<CChannelManager>, public qv2::AttachEventRelayer {
 public:
  // Ids of the quick menu: the two headings, then one command per listed code.
  static constexpr int kRecentLabelId = 28265;
  static constexpr int kOpenedLabelId = 28266;
  static constexpr int kFirstChannelCommand = 28267;
  static constexpr std::size_t kMaxRecent = 6;
  // The restore of a layout tries this often again, this long apart, for the
  // stored channels that are not there yet: one round for all of them, on a
  // timer, so the program goes on meanwhile.
  static constexpr int kRestoreTries = 12;
  static constexpr std::chrono::milliseconds kRestorePeriod{501};

  // Shows the menu at the cursor and answers the chosen id (0: none).
  using MenuTracker = std::function<int(const std::vector<ChannelMenuEntry>& entries)>;

  CChannelManager();
  ~CChannelManager() override;
  CChannelManager(const CChannelManager&) = delete;
  CChannelManager& operator=(const CChannelManager&) = delete;

  static CChannelManager& instance();
  // The manager when it exists, else null; never creates it (windows that go
  // during shutdown use it).
  static CChannelManager* existing();
  // Destroys the process-wide manager (shutdown).
  static void destroy_instance();

  // The factory of one window class; an empty one removes it. Classes
  // without a factory of their own open as the instrument list view, apart
  // from alerts and saved charts, which then open nothing.
  void RegisterViewFactory(ChannelView view, ChannelViewFactory factory);
  // Where the windows go (the main frame's tabs); null when there is none.
  void SetTabHost(kit::MdiTabHost* host) { host_ = host; }
  kit::MdiTabHost* tab_host() const { return host_; }
  void SetMenuTracker(MenuTracker tracker) { tracker_ = std::move(tracker); }
  // How often, and how long, a restore waits for stored channels (tests shorten them).
  void SetRestoreTries(int tries, std::chrono::milliseconds period);

  // Opens or activates the window of the channel; null when the repository
  // has no such channel or no window could be made for it.
  ChannelFrame* OpenChannel(const std::string& code);
  // Replaces the open windows by those stored in the layout's "ChannelSetting".
  // The channels there now open at once; those still on their way (lists the
  // server sends after the layout is read) are tried again on a timer, all
  // together, and skipped after the last try.
  void LoadChannels(kit::PropExchange& root);
  // The stored channels a restore is still trying again.
  std::vector<std::string> pending_restore_codes() const;
  // Writes the open windows into the layout's "ChannelSetting".
  void SaveChannels(kit::PropExchange& root);
  void CloseAllChannelWindows();

  // The quick menu as it would be shown now (empty when there is nothing).
  std::vector<ChannelMenuEntry> BuildChannelsMenu() const;
  // Shows the quick menu through the tracker and opens the chosen channel.
  void ShowChannelsMenu();

  // The context menu of an instrument list for its selection; `channel` is
  // the channel the list shows, empty for a list that is none.
  InstrumentMenu BuildInstrumentMenu(const ChannelPtr& channel, const CodeList& selection) const;
  // The same for one code; empty for an empty code.
  InstrumentMenu BuildInstrumentMenuForCode(const ChannelPtr& channel,
                                            const std::string& code) const;
  // Carries out a command of that menu on the same selection. An id of
  // 28000 + n adds the codes in order to the n-th of the user's watchlists
  // and stops at the first one it refuses. One code: the browser pages, the
  // system-browser pages, the calculator, the floating panels and frames,
  // the alert dialog, or the no-access dialog where a right is missing.
  // Several codes: the alert dialog for the list, and from 110000 to 159999
  // the multiple-pane grids: per ten thousand one panel type, the base id
  // asking for the size, base + 1 + n the n-th stored size. Unknown ids,
  // and every command while no host is set, do nothing.
  // `from` is the channel whose rows the selection comes from (empty when
  // none): a watchlist's counter note goes with a new alert on its code.
  void ExecuteInstrumentCommand(int id, const CodeList& selection, const ChannelPtr& from = {});
  // Where the commands open their windows (the main frame); null: none.
  void SetInstrumentCommandHost(InstrumentCommandHost* host) { command_host_ = host; }
  InstrumentCommandHost* instrument_command_host() const { return command_host_; }

  // The window openers: a new panelet of the main frame's container, showing
  // the code, floated. Null (and nothing opened) without a host, a container
  // or a panelet of that type.
  // A chart frame (panel type 17) for the panes of `panel_type`: 720 x 400
  // for type 4, the screen's size up to 950 x 600 for type 5.
  PaneletPtr OpenChartFrame(const std::string& code, int panel_type);
  // A general stock frame (panel type 15) laid out by stock-frame template
  // `index` (in list order); null when there is no such template.
  PaneletPtr OpenStockFrameFromTemplate(std::size_t index, const std::string& code);
  // The dynamic charts (panel type 30).
  PaneletPtr OpenDynamicCharts(const std::string& code);
  PaneletPtr OpenFloatingPanel(int panel_type, const std::string& code);
  PaneletPtr OpenFloatingStockFrame(int panel_type, const std::string& code);
  // The multiple-pane grid of `panel_type` for the codes (cell i shows the
  // i-th code), floated; null, with nothing opened, for a negative size (no
  // size chosen), a size past the grid's cap (after a "Warning" box), or
  // without a host, a container or the grid's panel.
  PaneletPtr OpenMultiplePane(const CodeList& selection, int panel_type, int rows, int columns);
  // The grid-size dialog: the size typed there, or -1 for each part none
  // was given for (OK, Cancel, no dialog).
  std::pair<int, int> AskMultiplePaneLayout();
  // The browser window a command keeps open; null when it has none.
  const InstrumentWindow* browser_window(int command) const;

  // Registration by the windows.
  void OnChannelFramePreCreate(ChannelFrame* frame);
  void SetActiveChannelWindow(ChannelFrame* frame);
  void OnChannelWindowDestroyed(ChannelFrame* frame);

  // Windows in the order they were made.
  const std::vector<ChannelFrame*>& open_windows() const { return open_windows_; }
  ChannelFrame* active_window() const { return active_window_; }
  // Newest first.
  const std::deque<std::string>& recent_codes() const { return recent_; }
  const std::deque<std::string>& opened_codes() const { return opened_; }

 private:
  // The open windows from the least recently activated to the most recent:
  // the bottom-up walk of the tabs.
  std::vector<ChannelFrame*> BottomUp() const;
  ChannelFrame* MakeWindow(const ChannelObject& channel);
  void Forget(ChannelFrame* frame, const std::string& code);
  void NoteActivated(ChannelFrame* frame);
  // One stored channel window of a layout.
  struct StoredWindow {
    std::string code;
    std::string placement;
    bool keep_active = false;
    bool last_active = false;
    // The entry's own settings, kept for a window that opens late (null: none kept).
    std::unique_ptr<kit::PropExchange> settings;
  };
  // Opens the stored window and gives it its settings; null when its
  // channel is not there (yet). Errors of the window's settings propagate.
  ChannelFrame* RestoreWindow(const StoredWindow& stored, kit::PropExchange* settings);
  // One more try for the stored windows still missing; scheduled by the timer.
  void RetryRestore();
  void ScheduleRestoreRetry();
  void CancelRestore();
  void ExecuteSingleCodeCommand(int id, const std::string& code, const std::string& note);
  // The command's browser window, replacing the one it kept.
  void OpenBrowserWindow(int command, int type, const std::string& code, const std::string& title);
  PaneletPtr OpenPanelet(int type, unsigned flags, const std::string& code,
                         const std::optional<kit::PaneSize>& size);

  std::vector<ChannelFrame*> open_windows_;
  ChannelFrame* active_window_ = nullptr;  // compared, never dereferenced
  // Every open window once, the most recently activated last.
  std::vector<ChannelFrame*> activation_;
  std::deque<std::string> recent_;
  std::deque<std::string> opened_;
  std::vector<ChannelViewFactory> factories_;
  kit::MdiTabHost* host_ = nullptr;
  MenuTracker tracker_;
  InstrumentCommandHost* command_host_ = nullptr;
  // One browser window per browser command, kept until the manager goes.
  std::map<int, std::unique_ptr<InstrumentWindow>> browser_windows_;
  int restore_tries_ = kRestoreTries;
  std::chrono::milliseconds restore_period_ = kRestorePeriod;
  // The restore under way: windows still missing, tries left, whether a
  // restored window was maximised, the window to activate.
  std::vector<StoredWindow> pending_restore_;
  int restore_tries_left_ = 0;
  bool restore_maximised_ = false;
  std::uint64_t restore_timer_ = 0;
  // Expires with the manager or a newer restore; a retry that finds it gone does nothing.
  std::shared_ptr<int> restore_token_;
};

}  // namespace qv::channels
