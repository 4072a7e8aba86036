// The display strips' tape, headless: a row of units (an instrument's price,
// a headline, a picture, an icon) on a circular tape that scrolls one pixel a
// tick and wraps round, the events the strip passes to its owner, and the
// items it adds to its owner's context menu. The strip's window
// (desktop/ui/display_container.h) feeds it its size, timer ticks and mouse
// input, and draws what the layout leaves visible. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/message_subject.h"
#include "qv_orbisk/desktop/announcement_manager.h"

namespace qv2 {

enum ScrollDirection : int { kScrollStopped = 1, kScrollToRight = 2, kScrollToLeft = 3 };
enum DisplayMode : int { kDisplayPrice = 1, kDisplayFundamental = 2, kDisplayChart = 3 };
enum DisplayUnitKind : int { kUnitInstrument = 0, kUnitText = 1, kUnitIcon = 2, kUnitPicture = 3 };
// The codes of the events that strips and units raise (x, y as noted).
enum DisplayEvent : int {
  kContextMenuEvent = 0,  // screen coordinates
  kUnitResized = 1,       // the new width, 0 (unit to strip only)
  kLayoutChanged = 2,     // 0, 0
  kLButtonDown = 3,       // client coordinates, as the rest
  kLButtonUp = 4,
  kLButtonDblClk = 5,
  kMouseMove = 6,
  kMouseDrag = 7,
};

// What AddUnit makes a unit from.
struct DisplayUnitSpec {
  int mode = kDisplayPrice;  // instruments only
  std::string code;          // instruments only
  int kind = kUnitInstrument;
  std::string text;  // a headline, a picture address, a hint
  bool operator==(const DisplayUnitSpec&) const = default;
};

struct UnitRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const UnitRect&) const = default;
};

// A unit as the tape places it; the window's unit adds the drawing.
class DisplayUnitBase : public CMessageSubject {
 public:
  explicit DisplayUnitBase(int kind) : kind_(kind) {}
  ~DisplayUnitBase() override = default;
  DisplayUnitBase(const DisplayUnitBase&) = delete;
  DisplayUnitBase& operator=(const DisplayUnitBase&) = delete;

  int GetKind() const { return kind_; }
  std::string GetCode() const { return code_; }
  int GetDisplayMode() const { return mode_; }
  const std::string& GetText() const { return text_; }
  const UnitRect& GetRect() const { return rect_; }
  int GetWidth() const { return rect_.width(); }
  bool IsVisible() const { return visible_; }

  // An instrument unit follows the code from now on.
  virtual void AttachCode(const std::string& code) { code_ = code; }
  // Nothing when unchanged.
  virtual void SetDisplayMode(int mode) { mode_ = mode; }
  virtual void SetText(const std::string& text) { text_ = text; }
  virtual void SetHeight(int height) { height_ = height; }
  int height() const { return height_; }
  void SetRect(const UnitRect& rect) { rect_ = rect; }
  virtual void SetVisible(bool visible) { visible_ = visible; }

 protected:
  // After a draw: the width it used; a change is told as kUnitResized.
  void SetDrawnWidth(int width);

 private:
  int kind_;
  int mode_ = kDisplayPrice;
  int height_ = 20;
  std::string code_;
  std::string text_;
  UnitRect rect_{0, 0, 100, 20};
  bool visible_ = true;
};

// One item of the owner's context menu: a command (id above 0), a separator
// (id 0, no items) or a popup (its items).
struct StripMenuEntry {
  int id = 0;
  std::string label;
  bool checked = false;
  std::vector<StripMenuEntry> items;
  bool enabled = true;  // false: shown greyed
  bool operator==(const StripMenuEntry&) const = default;
};

class DisplayTape : public CMessageObserver, public CMessageSubject {
 public:
  using UnitPtr = std::shared_ptr<DisplayUnitBase>;
  // Makes a unit of a kind (the window's units draw; tests' only measure).
  using UnitMaker = std::function<UnitPtr(int kind)>;
  // The scroll timer: started with an interval, or stopped (0).
  using TimerControl = std::function<void(int interval_ms)>;

  static constexpr int kSlow = 50, kMedium = 20, kFast = 10;
  enum Command : int {
    kSpeedSlow = 3023, kSpeedMedium = 3024, kSpeedFast = 3025, kToRight = 3026, kToLeft = 3027,
    kRemove = 3028, kModePrice = 3033, kModeFundamental = 3034, kModeChart = 3035, kPin = 3036,
    kAdd = 3039,
  };

  DisplayTape(bool menu_items, UnitMaker maker);
  ~DisplayTape() override;
  DisplayTape(const DisplayTape&) = delete;
  DisplayTape& operator=(const DisplayTape&) = delete;

  void SetTimerControl(TimerControl control) { timer_ = std::move(control); }

  UnitPtr AddUnit(const DisplayUnitSpec& spec);
  UnitPtr FindUnit(const std::string& code) const;
  void RemoveUnit(const UnitPtr& unit);
  void RemoveAllUnits();
  UnitPtr GetUnit(std::size_t index) const;
  std::size_t GetUnitCount() const { return units_.size(); }
  bool IsEmpty() const { return units_.empty(); }
  UnitPtr GetSelectedUnit() const { return selected_; }
  UnitPtr UnitFromPoint(int x, int y) const;
  void SelectUnitAt(int x, int y) { selected_ = UnitFromPoint(x, y); }
  void SetDisplayModeAll(int mode);

  void SetScrollDirection(int direction);
  int GetScrollDirection() const { return direction_; }
  void SetScrollSpeed(int interval_ms);
  int GetScrollSpeed() const { return speed_; }
  void SetScrollPaused(int paused) { paused_ = paused; }
  int scroll_paused() const { return paused_; }

  // Stopped: the total width; scrolling: 0 when empty, else 10 pixels scaled.
  int GetPreferredWidth(double dpi_scale = 1.0) const;
  int GetTotalWidth() const;
  int GetMaxUnitWidth() const;
  int gap() const { return gap_; }
  int offset() const { return offset_; }
  // The tape's length at the current size, 0 while nothing can be laid out.
  int TapeLength() const;

  // Appends the strip's items; false (nothing appended) without menu items.
  bool BuildContextMenu(std::vector<StripMenuEntry>& menu) const;

  // The window's input.
  void OnSize(int width, int height);
  // A scroll tick: moves one pixel unless paused or the cursor rests on the
  // strip; true when it moved (the window repaints).
  bool OnTimer(bool cursor_on_strip);
  // Places the units for the paint: visible ones at their client place.
  void LayoutUnits();
  // Calls fn(x, width) for each separator bar of the visible units.
  template <class Fn>
  void ForEachSeparator(Fn&& fn) const {
    if (!units_.empty() && units_.front()->IsVisible())
      fn(units_.front()->GetRect().left - gap_, gap_);
    for (const UnitPtr& unit : units_)
      if (unit->IsVisible()) fn(unit->GetRect().right, gap_);
  }
  void OnLButtonDown(int x, int y);
  virtual void OnLButtonUp(int x, int y);
  void OnLButtonDblClk(int x, int y);
  // `left_only`: exactly the left button; `none`: no button or modifier.
  void OnMouseMove(int x, int y, bool none, bool left_only);
  void OnContextMenu(int screen_x, int screen_y, int client_x, int client_y);

  const std::vector<UnitPtr>& units() const { return units_; }

  // The units' events.
  void on_message(CMessageSubject* subject, int code, int x, int y) override;

 private:
  void Raise(int code, int x = 0, int y = 0) { notify(code, x, y); }

  UnitMaker maker_;
  TimerControl timer_;
  std::vector<UnitPtr> units_;
  UnitPtr selected_;
  int offset_ = 0;
  int paused_ = 0;
  bool menu_items_;
  int direction_ = kScrollStopped;
  int speed_ = kMedium;
  int gap_ = 1;
  int width_ = 0;
  int height_ = 0;
};

// A strip following one channel: one price unit per code.
class ChannelUnits : public DisplayTape, public qv::channels::ChannelContentListener {
 public:
  explicit ChannelUnits(UnitMaker maker) : DisplayTape(false, std::move(maker)) {}
  void on_code_added(const std::string& code) override;
  void on_code_removed(const std::string& code) override;
};

// A strip of the announcements that arrive once it subscribed: a headline or
// a picture each; a click opens the announcement.
class AnnouncementUnits : public DisplayTape, public AnnouncementListener {
 public:
  explicit AnnouncementUnits(UnitMaker maker) : DisplayTape(false, std::move(maker)) {}
  ~AnnouncementUnits() override;
  // Follows the program's announcement manager (made on first use).
  void Subscribe();
  void on_announcement(const AnnouncementRecord& record) override;
  void on_announcement_removed(const AnnouncementRecord& record) override;
  void OnLButtonUp(int x, int y) override;
  // The unit of the announcement (the latest delivered under its id); null
  // when the strip shows none.
  UnitPtr UnitOf(std::int64_t id) const;

  // The text colour of a headline by its privilege (0x00BBGGRR, as the
  // theme keeps colours).
  static std::uint32_t HeadlineColour(int privilege);
  // Set on a text unit by on_announcement (the window's unit draws with it).
  std::function<void(DisplayUnitBase&, std::uint32_t)> set_text_colour;
  // Opens an announcement (the manager's ShowAnnouncement unless replaced).
  std::function<void(std::int64_t id)> show;

 private:
  std::map<std::int64_t, UnitPtr> by_id_;
  bool subscribed_ = false;
};

}  // namespace qv2
