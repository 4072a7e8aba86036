// Small mixins that add tooltip behaviour to a window class T by deriving
// from it:
// - TooltipWndBase<T>: the window has its own super tooltip, which appears
//   when the pointer enters it (the window still sees the pointer);
// - CTooltipWnd<T, feature>: on creation it takes the explanatory text of one
//   feature of the program;
// - LegendTooltipWndBase<T>: a small legend button near the top right corner
//   (95 % across, 5 % down, never closer than a pixel to the right edge),
//   kept there whenever the window is resized;
// - CLegendTooltipWnd<T, icon_id, feature>: makes that button on creation,
//   with the icon and the feature's tooltip;
// - COrbiskFontWnd<T>: the plain window, for the news frame.
// T is a window class with the two-step creation
//   bool Create(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&, long style).
#pragma once

#include <utility>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "kit/wx/super_tooltip.h"
#include "qv_orbisk/panels/panelet.h"
#include "qv_orbisk/session/user_privileges.h"

// The explanatory super-tooltip text of a feature (0 to 14): empty while the
// user has switched super tooltips off.
SuperTooltipText super_tooltip_text(int feature);

// Hands a text to the tooltip of `window` (created there when it has no
// window yet) in the program's balloon style; it shows when the pointer comes
// over the window, or over `bounds` of it. A text with an icon or a title
// takes the titled balloon, one with neither the plain balloon on the
// system's tooltip colour.
void show_info_tooltip(kit::SuperTooltip& tooltip, wxWindow* window,
                       const SuperTooltipText& content, const wxRect* bounds = nullptr);
// The program's balloon style applied to a tooltip: half its vertical margin,
// the grey border, the shadow, a minute on screen.
void apply_tooltip_style(kit::SuperTooltip& tooltip);

// The legend button's place in a client area: side s = 16 pixels at 96 dpi
// scaled to the screen, plus one.
wxRect legend_button_rect(const wxRect& client);

template <class T>
class TooltipWndBase : public T {
 public:
  using T::T;
  kit::SuperTooltip tooltip;
};

template <class T, int feature>
class CTooltipWnd : public TooltipWndBase<T> {
 public:
  using TooltipWndBase<T>::TooltipWndBase;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!T::Create(parent, id, pos, size, style)) return false;
    const SuperTooltipText content = super_tooltip_text(feature);
    if (this->tooltip.HasWindow() || this->tooltip.Create(this))
      show_info_tooltip(this->tooltip, this, content);
    return true;
  }
};

// The legend button's face: its icon centred on a flat square, framed while
// the pointer is over it. It sends no command; it is there for its tooltip.
// A drawn window rather than the toolkit's button, whose theme padding leaves
// no room for a 16-pixel icon in a 17-pixel square.
class LegendIconButton : public wxWindow {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  void SetBitmap(const wxBitmap& bitmap);
  const wxBitmap& GetBitmap() const { return bitmap_; }
  bool hot() const { return hot_; }

 private:
  void OnPaint(wxPaintEvent& event);

  wxBitmap bitmap_;
  bool hot_ = false;
};

template <class T>
class LegendTooltipWndBase : public T {
 public:
  template <class... Args>
  explicit LegendTooltipWndBase(Args&&... args) : T(std::forward<Args>(args)...) {
    T::Bind(wxEVT_SIZE, &LegendTooltipWndBase::OnSizeLegend, this);
  }

  wxRect legend_button_rect() const { return ::legend_button_rect(T::GetClientRect()); }

  TooltipWndBase<LegendIconButton> legend_button;

 private:
  void OnSizeLegend(wxSizeEvent& event) {
    event.Skip();
    if (legend_button.GetHandle()) {
      legend_button.SetSize(legend_button_rect());
      legend_button.Refresh();
    }
  }
};

// Makes the legend button: no text, the icon at 16 x 16 (96 dpi), the
// feature's tooltip.
bool create_legend_button(wxWindow& owner, TooltipWndBase<LegendIconButton>& button, const wxRect& rect,
                          int icon_id, int feature);

template <class T, int icon_id, int feature>
class CLegendTooltipWnd : public LegendTooltipWndBase<T> {
 public:
  using LegendTooltipWndBase<T>::LegendTooltipWndBase;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!T::Create(parent, id, pos, size, style)) return false;
    create_legend_button(*this, this->legend_button, this->legend_button_rect(), icon_id, feature);
    return true;
  }
};

template <class T>
class COrbiskFontWnd : public T {
 public:
  using T::T;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return T::Create(parent, id, pos, size, style);
  }
};
