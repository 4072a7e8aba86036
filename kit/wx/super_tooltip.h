// The super tooltip: a balloon with an icon, a title and a body that appears
// when the pointer enters its owner window and stays while the pointer rests
// there, for up to a minute; it goes when the pointer leaves the owner or
// presses a button on it, or a menu opens (the menu takes the pointer). The
// icon is a picture of the resource bundle.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace kit {

struct SuperTooltipContent {
  int icon_id = 0;  // 0: no icon
  std::string title;
  std::string body;
  bool empty() const { return title.empty() && body.empty(); }
};

// The two balloons: the plain one holds the body alone on the system's
// tooltip colour; the titled one a header, an icon and the body on a gradient.
enum class SuperTooltipForm { kPlain, kTitled };

// How the balloon looks; the owner sets it before showing.
struct SuperTooltipStyle {
  int vertical_margin = 8;
  wxColour border{105, 105, 107};
  wxSize border_size{1, 1};
  wxSize shadow_offset{6, 5};
  int shadow_darken_percent = 50;
  bool shadow_gradient = true;
  wxSize shadow_depth{7, 7};
  bool notify_parent = true;
  std::chrono::milliseconds display_time{60000};
  wxSize anchor{20, 20};
  // The titled balloon's width and its background from top to bottom;
  // the plain one's background.
  int width = 300;
  wxColour gradient_top{255, 255, 255};
  wxColour gradient_middle{230, 230, 250};
  wxColour gradient_bottom{176, 196, 222};
  wxColour text{0, 0, 0};
  wxColour plain_background;  // unset: the system's tooltip colour
  int display_mode = 0;
};

class SuperTooltip {
 public:
  static constexpr std::chrono::milliseconds kDisplayTime{60000};

  SuperTooltip() = default;
  ~SuperTooltip();
  SuperTooltip(const SuperTooltip&) = delete;
  SuperTooltip& operator=(const SuperTooltip&) = delete;

  // Starts tracking the pointer over `owner` (the tooltip's window lives as
  // long as the owner does); false for a null owner or when already created.
  bool Create(wxWindow* owner);
  bool HasWindow() const { return owner_ != nullptr; }
  wxWindow* GetOwner() const { return owner_; }

  void SetContent(SuperTooltipContent content) { content_ = std::move(content); }
  const SuperTooltipContent& GetContent() const { return content_; }
  void SetForm(SuperTooltipForm form) { form_ = form; }
  SuperTooltipForm GetForm() const { return form_; }
  SuperTooltipStyle& Style() { return style_; }
  const SuperTooltipStyle& Style() const { return style_; }
  // The part of the owner the balloon belongs to (none: all of it).
  void SetBounds(std::optional<wxRect> bounds) { bounds_ = bounds; }
  const std::optional<wxRect>& GetBounds() const { return bounds_; }
  // The plain balloon's background as it is drawn.
  wxColour PlainBackground() const;

  // Shows the balloon beside the owner (or `rect` of it, else the bounds) now; false when
  // there is no owner or nothing to show.
  bool Show(const wxRect* rect = nullptr);
  // How many times the balloon was shown (for the owner's tests).
  int GetShowCount() const { return shows_; }
  void Hide();
  bool IsShown() const;
  // Where the balloon stands on the screen (empty while it does not show).
  wxRect GetBalloonRect() const;

 private:
  class Balloon;

  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnPress(wxMouseEvent& event);
  void OnOwnerShown(wxShowEvent& event);

  wxWeakRef<wxWindow> owner_;
  wxWeakRef<Balloon> balloon_;
  bool pressed_ = false;
  SuperTooltipContent content_;
  SuperTooltipForm form_ = SuperTooltipForm::kTitled;
  SuperTooltipStyle style_;
  std::optional<wxRect> bounds_;
  int shows_ = 0;
};

}  // namespace kit
