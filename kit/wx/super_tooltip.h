// The super tooltip: a balloon with an icon, a title and a body that appears
// when the pointer enters its owner window and stays for up to a minute. It
// is drawn by wxRichToolTip; the icon is a picture of the resource bundle.
#pragma once

#include <chrono>
#include <string>

#include <wx/weakref.h>
#include <wx/window.h>

namespace kit {

struct SuperTooltipContent {
  int icon_id = 0;  // 0: no icon
  std::string title;
  std::string body;
  bool empty() const { return title.empty() && body.empty(); }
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

  // Shows the balloon beside the owner (or `rect` of it) now; false when
  // there is no owner or nothing to show.
  bool Show(const wxRect* rect = nullptr);
  // How many times the balloon was shown (for the owner's tests).
  int GetShowCount() const { return shows_; }

 private:
  void OnEnter(wxMouseEvent& event);

  wxWeakRef<wxWindow> owner_;
  SuperTooltipContent content_;
  int shows_ = 0;
};

}  // namespace kit
