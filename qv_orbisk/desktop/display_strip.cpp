/*
 * Keeps a row of units on a circular tape and turns size, timer and mouse input into positions, a
 * selection and events for the owner. OnSize sets the width, height and gap from which TapeLength
 * follows; OnTimer moves the offset, and LayoutUnits turns that offset into each unit's rectangle
 * and visibility. Hit tests read those rectangles, so they are right only after a layout. Units
 * report to the tape through on_message, which passes events on and turns a resize into a layout
 * change. The channel and announcement strips add and remove units as their sources tell them.
 */
#include "qv_orbisk/desktop/display_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv2 {

// The left edge stays and the right edge moves. The rectangle is updated before the notice goes
// out, so an observer that sums the widths gets the new one.
void DisplayUnitBase::SetDrawnWidth(int width) {
  const int old = rect_.width();
  rect_.right = rect_.left + width;
  if (width != old) notify(kUnitResized, width, 0);
}

DisplayTape::DisplayTape(bool menu_items, UnitMaker maker)
    : maker_(std::move(maker)), menu_items_(menu_items) {}

// Units are shared and may outlive the tape, so each is detached before the tape lets go of it.
DisplayTape::~DisplayTape() {
  selected_.reset();
  for (const UnitPtr& unit : units_) unit->detach(this);
  units_.clear();
  unlink_all();
}

// Appends without looking for a unit of the same code; callers that want one per code check first.
// The unit starts 100 pixels wide, and a later SetDrawnWidth corrects that.
DisplayTape::UnitPtr DisplayTape::AddUnit(const DisplayUnitSpec& spec) {
  UnitPtr unit = maker_(spec.kind);
  const int height = height_;
  unit->SetRect({0, 0, 100, height});
  if (spec.kind == kUnitInstrument) {
    unit->AttachCode(spec.code);
    unit->SetDisplayMode(spec.mode);
  }
  unit->SetHeight(height);
  units_.push_back(unit);
  // Attached before the text is set, so that a width change caused by the text already reaches the
  // tape.
  unit->attach(this);
  unit->SetText(spec.text);
  Raise(kLayoutChanged);
  return unit;
}

DisplayTape::UnitPtr DisplayTape::FindUnit(const std::string& code) const {
  for (const UnitPtr& unit : units_)
    if (unit->GetCode() == code) return unit;
  return nullptr;
}

// A unit that is not on the tape is tolerated: the list stays as it is, but kLayoutChanged is
// still raised.
void DisplayTape::RemoveUnit(const UnitPtr& unit) {
  if (!unit) return;
  const auto found = std::find(units_.begin(), units_.end(), unit);
  if (found != units_.end()) {
    unit->detach(this);
    units_.erase(found);
  }
  if (selected_ == unit) selected_.reset();
  Raise(kLayoutChanged);
}

void DisplayTape::RemoveAllUnits() {
  for (const UnitPtr& unit : units_) unit->detach(this);
  units_.clear();
  selected_.reset();
  offset_ = 0;
  Raise(kLayoutChanged);
}

DisplayTape::UnitPtr DisplayTape::GetUnit(std::size_t index) const {
  return index < units_.size() ? units_[index] : nullptr;
}

// Right and bottom edges are exclusive and the gaps belong to no unit, so a click on a separator
// finds nothing and SelectUnitAt then clears the selection.
DisplayTape::UnitPtr DisplayTape::UnitFromPoint(int x, int y) const {
  for (const UnitPtr& unit : units_)
    if (unit->IsVisible() && unit->GetRect().contains(x, y)) return unit;
  return nullptr;
}

void DisplayTape::SetDisplayModeAll(int mode) {
  for (const UnitPtr& unit : units_) unit->SetDisplayMode(mode);
  Raise(kLayoutChanged);
}

// A running timer is stopped before it is started again at the current speed. The offset goes back
// to 0, so even setting the same direction restarts the tape.
void DisplayTape::SetScrollDirection(int direction) {
  if (direction_ != kScrollStopped && timer_) timer_(0);
  if (direction != kScrollStopped && timer_) timer_(speed_);
  direction_ = direction;
  offset_ = 0;
}

void DisplayTape::SetScrollSpeed(int interval_ms) {
  speed_ = interval_ms;
  if (direction_ != kScrollStopped && timer_) {
    timer_(0);
    timer_(speed_);
  }
}

int DisplayTape::GetPreferredWidth(double dpi_scale) const {
  if (direction_ == kScrollStopped) return GetTotalWidth();
  return units_.empty() ? 0 : static_cast<int>(std::lround(10 * dpi_scale));
}

// One gap leads and one follows each unit: widths 100 and 60 with a gap of 2 give 2 + 102 + 62 =
// 166.
int DisplayTape::GetTotalWidth() const {
  if (units_.empty()) return 0;
  int total = gap_;
  for (const UnitPtr& unit : units_) total += unit->GetWidth() + gap_;
  return total;
}

int DisplayTape::GetMaxUnitWidth() const {
  if (units_.empty()) return 0;
  int widest = 0;
  for (const UnitPtr& unit : units_) widest = std::max(widest, unit->GetWidth());
  return widest + gap_;
}

// The tape is the window plus a hidden band at least as wide as the widest unit and its gap, so a
// unit can leave fully before it comes in again. Two units of 100 with a gap of 1 total 203: in a
// window of 300 the band is 101 and the length 401. With a total of 1000 the band is 700 and the
// length 1000.
int DisplayTape::TapeLength() const {
  const int spare = GetTotalWidth() - width_;
  const int band = spare > GetMaxUnitWidth() ? spare : GetMaxUnitWidth();
  if (band <= 0 || width_ <= 0) return 0;
  return width_ + band;
}

bool DisplayTape::BuildContextMenu(std::vector<StripMenuEntry>& menu) const {
  if (!menu_items_) return false;
  if (selected_ && selected_->GetKind() == kUnitInstrument) {
    menu.push_back({kPin, "Pin", direction_ == kScrollStopped, {}});
    menu.push_back({kRemove, "Remove", false, {}});
    menu.push_back({});
  }
  menu.push_back({kAdd, "Add", false, {}});
  // A mode is checked only when every unit has it.
  int common = 0;
  // Stays 0 when the modes differ. The check for an empty tape is needed because all_of is true
  // for no units, which would mark Price.
  for (int mode = kDisplayPrice; mode <= kDisplayChart && !units_.empty(); ++mode) {
    if (std::all_of(units_.begin(), units_.end(),
                    [mode](const UnitPtr& unit) { return unit->GetDisplayMode() == mode; })) {
      common = mode;
      break;
    }
  }
  menu.push_back({0, "Display Mode", false,
                  {{kModePrice, "Price", common == kDisplayPrice, {}},
                   {kModeFundamental, "Fundamental", common == kDisplayFundamental, {}},
                   {kModeChart, "Chart", common == kDisplayChart, {}}}});
  if (direction_ != kScrollStopped) {
    menu.push_back({0, "Scroll Speed", false,
                    {{kSpeedSlow, "Slow", speed_ == kSlow, {}},
                     {kSpeedMedium, "Medium", speed_ == kMedium, {}},
                     {kSpeedFast, "Fast", speed_ == kFast, {}}}});
    menu.push_back({0, "Scroll Direction", false,
                    {{kToLeft, "to Left", direction_ == kScrollToLeft, {}},
                     {kToRight, "to Right", direction_ == kScrollToRight, {}}}});
  }
  menu.push_back({});
  return true;
}

void DisplayTape::OnSize(int width, int height) {
  width_ = width;
  height_ = height;
  // Without a height the units and the gap keep their last values, though the new size is already
  // stored.
  if (height <= 0) return;
  for (const UnitPtr& unit : units_) unit->SetHeight(height);
  // A twentieth of the height, at least one pixel: 60 gives 3, 15 gives 1.
  gap_ = std::max(height / 20, 1);
}

bool DisplayTape::OnTimer(bool cursor_on_strip) {
  if (paused_ || cursor_on_strip) return false;
  offset_ += direction_ == kScrollToLeft ? 1 : -1;
  // Only the offset's place on the tape shows; kept reduced, it never runs
  // out of range in a long session.
  if (const int length = TapeLength(); length > 0) {
    offset_ %= length;
    if (offset_ < 0) offset_ += length;
  }
  return true;
}

// Places each unit on the tape first, then looks at it through a window that starts at the offset.
// Nothing is touched while the tape has no length.
void DisplayTape::LayoutUnits() {
  const int length = TapeLength();
  if (length <= 0) return;
  int a = offset_;
  // The offset can be negative when ticks came while the tape had no length. With a length of 401,
  // -402 becomes -402 + 802 = 400.
  if (a < 0) a += length * (std::abs(a / length) + 1);
  a %= length;
  const int total = GetTotalWidth();
  // To the right, units are laid from the far end backwards, so the first one leads: two of 100
  // with a gap of 1 start at 103 and 2. Otherwise they run from the first gap forwards.
  int p = direction_ == kScrollToRight ? total : gap_;
  for (const UnitPtr& unit : units_) {
    const int w = unit->GetWidth();
    int x;
    if (direction_ == kScrollToRight) {
      x = p - w;
      p -= w + gap_;
    } else {
      x = p;
      p += w + gap_;
    }
    bool visible = false;
    int left = x;
    // The window may span the seam of the tape, so its start is also tried one length earlier and
    // later. With a length of 401 and an offset of 400, a unit at 1 is missed from 400 but seen
    // from -1, and lands at 2.
    for (const int start : {a, a - length, a + length}) {
      if (start - w <= x && x <= start + width_) {
        visible = true;
        left = x - start;
        break;
      }
    }
    unit->SetVisible(visible);
    unit->SetRect({left, 0, left + w, height_});
  }
}

// Selects before raising, so that the owner's handler finds the clicked unit through
// GetSelectedUnit.
void DisplayTape::OnLButtonDown(int x, int y) {
  SelectUnitAt(x, y);
  Raise(kLButtonDown, x, y);
}

void DisplayTape::OnLButtonUp(int x, int y) { Raise(kLButtonUp, x, y); }

void DisplayTape::OnLButtonDblClk(int x, int y) {
  SelectUnitAt(x, y);
  Raise(kLButtonDblClk, x, y);
}

void DisplayTape::OnMouseMove(int x, int y, bool none, bool left_only) {
  if (none)
    Raise(kMouseMove, x, y);
  else if (left_only)
    Raise(kMouseDrag, x, y);
}

// The client point picks the unit, while the owner gets the screen point. Any pause still set
// after the event is lifted here, so the tape scrolls on.
void DisplayTape::OnContextMenu(int screen_x, int screen_y, int client_x, int client_y) {
  SelectUnitAt(client_x, client_y);
  Raise(kContextMenuEvent, screen_x, screen_y);
  paused_ = 0;
}

void DisplayTape::on_message(CMessageSubject* subject, int code, int x, int y) {
  switch (code) {
    case kContextMenuEvent:
    case kLButtonDown:
    case kLButtonUp:
    case kLButtonDblClk:
    case kMouseMove:
      if (auto* unit = dynamic_cast<DisplayUnitBase*>(subject)) selected_ = FindUnit(unit->GetCode());
      Raise(code, x, y);
      break;
    case kUnitResized:
      Raise(kLayoutChanged);
      break;
    // Other codes, a drag among them, pass through and leave the selection alone.
    default:
      Raise(code, x, y);
      break;
  }
}

// ---- The channel strip ------------------------------------------------------

void ChannelUnits::on_code_added(const std::string& code) {
  // A code that is added twice keeps its one unit.
  if (!FindUnit(code)) AddUnit({kDisplayPrice, code, kUnitInstrument, {}});
}

void ChannelUnits::on_code_removed(const std::string& code) {
  if (UnitPtr unit = FindUnit(code)) RemoveUnit(unit);
}

// ---- The announcement strip -------------------------------------------------

AnnouncementUnits::~AnnouncementUnits() {
  // Asks first whether the manager exists, so that tearing down a strip does not create one.
  if (subscribed_ && announcement_manager_created()) get_announcement_manager().detach(this);
}

void AnnouncementUnits::Subscribe() {
  get_announcement_manager().attach(this);
  subscribed_ = true;
}

// Below 2, from 2 to 9, and from 10 up. The bytes run blue, green, red, so 0x0000A5FF is red 255,
// green 165, blue 0.
std::uint32_t AnnouncementUnits::HeadlineColour(int privilege) {
  if (privilege < 2) return 0x00C8C8A0;   // RGB(160, 200, 200)
  if (privilege < 10) return 0x0000A5FF;  // RGB(255, 165, 0)
  return 0x000000FF;                      // RGB(255, 0, 0)
}

// A record with content becomes a picture unit with the content as its text; otherwise the
// headline is shown. A second delivery under the same id adds another unit, and the map then
// points to the newer one.
void AnnouncementUnits::on_announcement(const AnnouncementRecord& record) {
  const bool picture = !record.content.empty();
  UnitPtr unit = AddUnit({0, {}, picture ? kUnitPicture : kUnitText,
                          picture ? record.content : record.headline});
  by_id_[record.id] = unit;
  if (!picture && set_text_colour) set_text_colour(*unit, HeadlineColour(record.privilege));
}

void AnnouncementUnits::on_announcement_removed(const AnnouncementRecord& record) {
  const auto found = by_id_.find(record.id);
  if (found != by_id_.end()) RemoveUnit(found->second);
}

DisplayTape::UnitPtr AnnouncementUnits::UnitOf(std::int64_t id) const {
  const auto found = by_id_.find(id);
  return found == by_id_.end() ? nullptr : found->second;
}

void AnnouncementUnits::OnLButtonUp(int x, int y) {
  DisplayTape::OnLButtonUp(x, y);
  const UnitPtr unit = UnitFromPoint(x, y);
  if (!unit) return;
  // The ids are gathered before anything is opened, because opening may add announcements and
  // change the map during the walk.
  std::vector<std::int64_t> ids;
  for (const auto& [id, kept] : by_id_)
    if (kept == unit) ids.push_back(id);
  for (const std::int64_t id : ids) {
    if (show)
      show(id);
    else
      get_announcement_manager().ShowAnnouncement(id);
  }
}

}  // namespace qv2
