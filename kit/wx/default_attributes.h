// A window that asks the theme for its default colours and font once.
//
// A paint device context takes its window's font and colours; for a window
// that set none of its own, the toolkit answers from the theme: for a
// control or a frame that means a style lookup through the theme's rules
// at every paint (on a terminal with two scrolling strips, a quarter of its
// processor time under live data). The answer changes only with the theme,
// so it is kept until the system's colours change.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include <optional>
#include <utility>

namespace kit {

template <class Base>
class CachedDefaultAttributes : public Base {
 public:
  template <class... Args>
  explicit CachedDefaultAttributes(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
      attributes_.reset();
      event.Skip();
    });
  }

  wxVisualAttributes GetDefaultAttributes() const override {
    if (!attributes_) attributes_ = Base::GetDefaultAttributes();
    return *attributes_;
  }

 private:
  mutable std::optional<wxVisualAttributes> attributes_;
};

}  // namespace kit
