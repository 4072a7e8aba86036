/*
 * Fills a pinned and a scrolling strip either from the user's own list, index 0, or from a
 * watchlist it follows, index 1 upwards. ShowList makes the switch: it detaches from the old
 * watchlist, empties the strips, then refills them from the saved list or attaches to the new
 * watchlist, whose codes arrive through on_code_added. For a watchlist the saved list only decides
 * each code's strip and display mode. ChooseList saves the list being left first, and BuildMenu
 * offers the same indices as menu entries.
 */
#include "qv_orbisk/desktop/ticker_contents.h"

#include <algorithm>

#include "qv_orbisk/channels/watchlist_container.h"

namespace qv2 {
namespace {

using qv::channels::ChannelRepository;
using qv::channels::SubscribableChannel;

// The first saved unit of the code (exact case).
const DisplayUnitSpec* Find(const std::vector<DisplayUnitSpec>& units, const std::string& code) {
  auto it = std::find_if(units.begin(), units.end(),
                         [&code](const DisplayUnitSpec& unit) { return unit.code == code; });
  // The pointer reaches into the vector passed in, so it holds only until that vector changes.
  return it == units.end() ? nullptr : &*it;
}

DisplayUnitSpec Instrument(const std::string& code, int mode) {
  return {mode, code, kUnitInstrument, {}};
}

}  // namespace

// The followed channel was given this object as its listener and would otherwise go on calling it
// after its end.
TickerContents::~TickerContents() { Detach(); }

void TickerContents::SetStrips(DisplayTape* pinned, DisplayTape* scrolling) {
  pinned_ = pinned;
  scrolling_ = scrolling;
  current_ = scrolling;
}

// An index out of range is clamped, so -1 gives list 0. Asking for list 4 when two exist grows the
// vector to five, with empty lists in between; that growth can invalidate references returned
// earlier.
TickerList& TickerContents::ListOf(int index) {
  index = std::clamp(index, 0, kTickerListLimit - 1);
  if (lists_.size() <= static_cast<std::size_t>(index)) lists_.resize(index + 1);
  return lists_[index];
}

std::vector<DisplayUnitSpec> TickerContents::Units(const DisplayTape* strip) {
  std::vector<DisplayUnitSpec> units;
  if (!strip) return units;
  units.reserve(strip->GetUnitCount());
  for (const DisplayTape::UnitPtr& unit : strip->units()) {
    // Units of other kinds are left out, so they are not saved with a list.
    if (unit->GetKind() == kUnitInstrument)
      units.push_back(Instrument(unit->GetCode(), unit->GetDisplayMode()));
  }
  return units;
}

// Appends to what the strip already shows; ShowList empties the strips beforehand.
void TickerContents::Fill(DisplayTape* strip, const std::vector<DisplayUnitSpec>& units) {
  if (!strip) return;
  for (const DisplayUnitSpec& unit : units) strip->AddUnit(Instrument(unit.code, unit.mode));
}

void TickerContents::StoreCurrentList(int index) {
  TickerList& list = ListOf(index);
  list.scrolling = Units(scrolling_);
  list.pinned = Units(pinned_);
}

void TickerContents::Detach() {
  if (followed_) followed_->detach(this);
}

void TickerContents::ShowList(int index) {
  index = std::clamp(index, 0, kTickerListLimit - 1);
  // Set before attaching, because on_code_added looks up the saved places through last_viewed_
  // while the codes come in.
  last_viewed_ = index;
  // Called for its growth: the code below reads lists_[0] directly, which needs at least one list
  // to exist.
  ListOf(index);
  Detach();
  // Codes kept from a watchlist followed earlier leave first, so that
  // following one again reports all of its codes as new.
  if (index > 0) clear_contents();
  if (pinned_) pinned_->RemoveAllUnits();
  if (scrolling_) scrolling_->RemoveAllUnits();
  if (index == 0) {
    Fill(scrolling_, lists_[0].scrolling);
    Fill(pinned_, lists_[0].pinned);
    return;
  }
  const qv::channels::ChannelPtr container =
      ChannelRepository::instance().find_channel(qv::channels::kWatchlistContainerCode);
  // List 3 is the container's child 2, so it needs at least three children. With fewer, the strips
  // stay empty and nothing is followed.
  if (!container || container->size() < static_cast<std::size_t>(index)) {
    followed_.reset();
    return;
  }
  // A child that cannot be subscribed to gives null here, and the strips stay empty.
  followed_ = std::dynamic_pointer_cast<SubscribableChannel>((*container)[index - 1]);
  // Attaching hands over the watchlist's codes at once.
  if (followed_) followed_->attach(this);
}

void TickerContents::ChooseList(int index) {
  // Must come first: ShowList empties the strips and moves last_viewed_ on, after which the old
  // arrangement could not be saved.
  StoreCurrentList(last_viewed_);
  ShowList(index);
}

void TickerContents::Load(const TickerSection& section) {
  lists_ = section.lists;
  // Goes past ChooseList, which would overwrite a list just loaded with what the strips show at
  // the moment.
  ShowList(section.last_viewed);
}

void TickerContents::TogglePin() {
  DisplayTape* from = current_strip();
  if (!from) return;
  const DisplayTape::UnitPtr unit = from->GetSelectedUnit();
  if (!unit || unit->GetKind() != kUnitInstrument) return;
  DisplayTape* to = from == pinned_ ? scrolling_ : pinned_;
  // Tested before the removal, so that a unit with no other strip to go to stays where it is.
  if (!to) return;
  const DisplayUnitSpec moved = Instrument(unit->GetCode(), unit->GetDisplayMode());
  from->RemoveUnit(unit);
  to->AddUnit(moved);
}

void TickerContents::AddCodes(const std::deque<std::string>& codes) {
  DisplayTape* strip = current_strip();
  if (!strip) return;
  for (const std::string& code : codes) {
    if (!code.empty()) strip->AddUnit(Instrument(code, kDisplayPrice));
  }
}

void TickerContents::RemoveSelected() {
  DisplayTape* strip = current_strip();
  if (!strip) return;
  if (const DisplayTape::UnitPtr unit = strip->GetSelectedUnit()) strip->RemoveUnit(unit);
}

// A strip that is not set counts as empty, so the hint also shows when there are no strips.
bool TickerContents::HintShown() const {
  return (!pinned_ || pinned_->IsEmpty()) && (!scrolling_ || scrolling_->IsEmpty());
}

std::vector<std::string> TickerContents::WatchlistCaptions() {
  std::vector<std::string> captions;
  const qv::channels::ChannelPtr container =
      ChannelRepository::instance().find_channel(qv::channels::kWatchlistContainerCode);
  if (!container) return captions;
  for (const qv::channels::ChannelPtr& child : *container) {
    // The user's own list takes one of the kTickerListLimit places, which leaves one fewer for
    // watchlists.
    if (captions.size() + 1 >= static_cast<std::size_t>(kTickerListLimit)) break;
    // A null child still gets an empty caption, since a caption's position determines which list
    // its menu entry opens.
    captions.push_back(child ? child->caption() : std::string());
  }
  return captions;
}

std::vector<StripMenuEntry> TickerContents::BuildMenu(const BarState& bar) const {
  std::vector<StripMenuEntry> menu;
  if (const DisplayTape* strip = current_strip()) strip->BuildContextMenu(menu);
  // While a watchlist is followed, its channel determines the codes, so the strip's own entries
  // for adding and removing are taken out.
  if (following()) {
    std::erase_if(menu, [](const StripMenuEntry& entry) {
      return entry.id == DisplayTape::kAdd || entry.id == DisplayTape::kRemove;
    });
  }
  StripMenuEntry load{kLoadMenu, "Load", false, {}};
  load.items.push_back({kTickerList, "TickerList", last_viewed_ == 0, {}});
  const std::vector<std::string> captions = WatchlistCaptions();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    const int position = static_cast<int>(i);
    // Caption i stands for list i + 1: the third caption, i = 2, gets the id kFirstWatchlist + 2
    // and is ticked when last_viewed_ is 3.
    load.items.push_back(
        {kFirstWatchlist + position, captions[i], last_viewed_ == position + 1, {}});
  }
  menu.push_back(std::move(load));
  menu.push_back({0,
                  "Size",
                  false,
                  {{kSmall, "Small", bar.size == 0, {}},
                   {kMediumSize, "Medium", bar.size == 1, {}},
                   {kLarge, "Large", bar.size == 2, {}},
                   {kSuperLarge, "Super Large", bar.size == 3, {}}}});
  menu.push_back({kDockTop, "Dock to Top", bar.edge == kEdgeTop, {}});
  menu.push_back({kDockBottom, "Dock to Bottom", bar.edge == kEdgeBottom, {}});
  menu.push_back({kFloating, "Floating", bar.edge == kEdgeFloating, {}});
  menu.push_back({});
  StripMenuEntry autohide{kAutohide, "Autohide", bar.autohide, {}};
  autohide.enabled = bar.edge != kEdgeFloating;
  menu.push_back(std::move(autohide));
  StripMenuEntry on_top{kAlwaysOnTop, "Always on Top", bar.always_on_top, {}};
  on_top.enabled = !bar.autohide;
  menu.push_back(std::move(on_top));
  menu.push_back({});
  menu.push_back({kRestore, "Restore to FullScreen", false, {}});
  menu.push_back({kExit, "Exit", false, {}});
  return menu;
}

void TickerContents::on_caption_changed(const std::string& caption) {
  if (on_caption) on_caption(caption);
}

// The pinned list is searched first, so a code saved in both goes to the pinned strip. A code
// saved in neither joins the scrolling strip with the price display.
void TickerContents::on_code_added(const std::string& code) {
  const TickerList& list = ListOf(last_viewed_);
  if (const DisplayUnitSpec* saved = Find(list.pinned, code)) {
    if (pinned_) pinned_->AddUnit(Instrument(code, saved->mode));
  } else if (const DisplayUnitSpec* saved = Find(list.scrolling, code)) {
    if (scrolling_) scrolling_->AddUnit(Instrument(code, saved->mode));
  } else if (scrolling_) {
    scrolling_->AddUnit(Instrument(code, kDisplayPrice));
  }
}

void TickerContents::on_code_removed(const std::string& code) {
  // Both strips are searched, because TogglePin may have moved the code since it was added.
  for (DisplayTape* strip : {scrolling_, pinned_}) {
    if (!strip) continue;
    if (const DisplayTape::UnitPtr unit = strip->FindUnit(code)) strip->RemoveUnit(unit);
  }
}

}  // namespace qv2
