// What the ticker bar shows, headless: the pinned and the scrolling strip's
// units, the saved arrangement of every list (the bar's own list 0, filled
// by hand, and one per watchlist by its position among the children of
// "WATCHLISTS.ALL"), the list shown, the watchlist followed live and the
// bar's context menu. The bar's window (desktop/ui/ticker_bar.h) owns the
// strips' windows and hands their tapes in. User-interface thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/desktop/display_strip.h"
#include "qv_orbisk/desktop/ticker_file.h"

namespace qv2 {

class TickerContents : public qv::channels::ChannelContentListener {
 public:
  // The bar's own commands (the strips' are DisplayTape::Command).
  enum Command : int {
    kSuperLarge = 3019,
    kSmall = 3020,
    kMediumSize = 3021,
    kLarge = 3022,
    kFloating = 3029,
    kExit = 3030,
    kDockTop = 3031,
    kDockBottom = 3032,
    kAutohide = 3037,
    kAlwaysOnTop = 3038,
    kRestore = 3089,
    // "Load": "TickerList", then watchlist n (from 0) at 28000 + n.
    kLoadMenu = 27998,
    kTickerList = 27999,
    kFirstWatchlist = 28000,
    kLastList = kTickerList + kTickerListLimit - 1,
  };

  TickerContents() = default;
  ~TickerContents() override;
  TickerContents(const TickerContents&) = delete;
  TickerContents& operator=(const TickerContents&) = delete;

  // The strips' tapes; either may be missing (its window could not be made),
  // and then nothing is shown in it.
  void SetStrips(DisplayTape* pinned, DisplayTape* scrolling);
  DisplayTape* pinned() const { return pinned_; }
  DisplayTape* scrolling() const { return scrolling_; }
  // The strip the strip commands act on: the one last right-clicked (the
  // scrolling strip at first).
  void SetCurrentStrip(DisplayTape* strip) { current_ = strip; }
  DisplayTape* current_strip() const { return current_ ? current_ : scrolling_; }

  // The list shown: 0 the bar's own, n the n-th watchlist.
  int last_viewed() const { return last_viewed_; }
  bool following() const { return last_viewed_ > 0; }
  // The watchlist followed (kept after going back to list 0).
  const std::shared_ptr<qv::channels::SubscribableChannel>& followed() const { return followed_; }

  // The saved lists, by index; asking for one enlarges the table to it.
  TickerList& ListOf(int index);
  const std::vector<TickerList>& lists() const { return lists_; }

  // The strips' units into the lists of `index`.
  void StoreCurrentList(int index);
  // The list `index` into the strips: list 0 from its saved arrangement, a
  // watchlist followed live (its codes arrive as added codes).
  void ShowList(int index);
  // The current list stored, then `index` shown.
  void ChooseList(int index);
  // The lists and the list shown as the file had them, then shown.
  void Load(const TickerSection& section);

  // The current strip's selected unit to the end of the other strip.
  void TogglePin();
  // Chosen codes as Price units on the current strip (again when shown).
  void AddCodes(const std::deque<std::string>& codes);
  // The current strip's selected unit removed.
  void RemoveSelected();
  // Both instrument strips are empty: the hint shows in their place.
  bool HintShown() const;

  // The bar's state that its menu shows.
  struct BarState {
    int size = 1;
    int edge = kEdgeFloating;
    bool autohide = false;
    bool always_on_top = true;
  };
  // The context menu: the current strip's entries ("Add" and "Remove" left
  // out while a watchlist is followed), "Load" with "TickerList" and the
  // watchlists, "Size", the docking, "Autohide" (greyed while floating),
  // "Always on Top" (greyed under autohide), "Restore to FullScreen", "Exit".
  std::vector<StripMenuEntry> BuildMenu(const BarState& bar) const;
  // The watchlists' captions, by position; empty without the container.
  static std::vector<std::string> WatchlistCaptions();

  // The followed watchlist's caption becomes the bar's title.
  std::function<void(const std::string& caption)> on_caption;

  void on_caption_changed(const std::string& caption) override;
  void on_code_added(const std::string& code) override;
  void on_code_removed(const std::string& code) override;

 private:
  void Detach();
  static void Fill(DisplayTape* strip, const std::vector<DisplayUnitSpec>& units);
  static std::vector<DisplayUnitSpec> Units(const DisplayTape* strip);

  DisplayTape* pinned_ = nullptr;
  DisplayTape* scrolling_ = nullptr;
  DisplayTape* current_ = nullptr;
  std::vector<TickerList> lists_;
  int last_viewed_ = 0;
  std::shared_ptr<qv::channels::SubscribableChannel> followed_;
};

}  // namespace qv2
