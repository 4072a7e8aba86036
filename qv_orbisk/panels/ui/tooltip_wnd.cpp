/*
 * Styles and fills the information tooltips and provides the small icon button for a chart's
 * legend. A feature number is turned into text, the text decides between the titled and the plain
 * form, and the tooltip is created on first use. create_legend_button joins these steps: it makes
 * the button, gives it a scaled picture and attaches the feature's tooltip.
 */
#include "qv_orbisk/panels/ui/tooltip_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/session/user_options.h"

SuperTooltipText super_tooltip_text(int feature) {
  // Built on the first call and kept for the program's life; each call still asks it for the text
  // anew.
  static const SuperTooltipTextProvider provider(
      OptionManagerImpl::instance(), [](int id) { return kit::LoadResourceString(id); });
  return provider.GetText(feature);
}

void apply_tooltip_style(kit::SuperTooltip& tooltip) {
  kit::SuperTooltipStyle& style = tooltip.Style();
  // The margin is halved from a fresh default, not from the current value, so restyling the same
  // tooltip does not shrink it: a default of 8 would stay at 4 on each call.
  const kit::SuperTooltipStyle defaults;
  style.vertical_margin = defaults.vertical_margin / 2;
  style.border = wxColour(105, 105, 107);
  style.border_size = {1, 1};
  style.shadow_offset = {6, 5};
  style.shadow_darken_percent = 50;
  style.shadow_gradient = true;
  style.shadow_depth = {7, 7};
  style.notify_parent = true;
  style.display_time = std::chrono::milliseconds(60000);
  style.anchor = {20, 20};
}

void show_info_tooltip(kit::SuperTooltip& tooltip, wxWindow* window,
                       const SuperTooltipText& content, const wxRect* bounds) {
  if (!tooltip.HasWindow() && !tooltip.Create(window)) return;
  apply_tooltip_style(tooltip);
  // Either an icon or a title is enough for the titled form; a body alone gets the plain one.
  const bool titled = content.icon_id != 0 || !content.title.empty();
  kit::SuperTooltipStyle& style = tooltip.Style();
  if (titled) {
    style.width = 300;
    style.gradient_top = wxColour(255, 255, 255);
    style.gradient_middle = wxColour(230, 230, 250);
    style.gradient_bottom = wxColour(176, 196, 222);
    style.text = *wxBLACK;
    style.display_mode = 0;
    tooltip.SetForm(kit::SuperTooltipForm::kTitled);
  } else {
    style.plain_background = wxColour();  // the system's tooltip colour
    tooltip.SetForm(kit::SuperTooltipForm::kPlain);
  }
  // Passing no bounds clears those left by an earlier call on the same tooltip.
  tooltip.SetBounds(bounds ? std::optional<wxRect>(*bounds) : std::nullopt);
  tooltip.SetContent({content.icon_id, content.title, content.body});
}

wxRect legend_button_rect(const wxRect& client) {
  const int s = Panelet::scale_to_screen({16, 16}).cx + 1;
  const int right = client.x + client.width;
  // With 16 units scaling to 16 pixels, s is 17. A client 1000 wide at x 0 puts the button at 950;
  // at width 200, 190 would run past the edge, so it is pulled back to 182, leaving one pixel
  // free.
  int left = client.x + static_cast<int>(0.95 * client.width);
  if (left >= right - s - 1) left = right - s - 1;
  const int top = client.y + static_cast<int>(0.05 * client.height);
  return {left, top, s, s};
}

bool LegendIconButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                              const wxSize& size) {
  if (!wxWindow::Create(parent, id, pos, size, wxBORDER_NONE)) return false;
  // wxAutoBufferedPaintDC requires this style: the paint handler draws the whole background
  // itself. That is also why the refreshes below ask for no erase.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LegendIconButton::OnPaint, this);
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    hot_ = true;
    Refresh(false);
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    hot_ = false;
    Refresh(false);
  });
  return true;
}

void LegendIconButton::SetBitmap(const wxBitmap& bitmap) {
  bitmap_ = bitmap;
  Refresh(false);
}

void LegendIconButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // The owner's background, so the flat face sits in the chart unseen.
  const wxWindow* parent = GetParent();
  const wxColour back = parent ? parent->GetBackgroundColour() : *wxWHITE;
  dc.SetBackground(wxBrush(back));
  dc.Clear();
  const wxSize size = GetClientSize();
  if (hot_) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), size);
  }
  // Until a valid bitmap is set, only the background and the hover outline are drawn.
  if (bitmap_.IsOk())
    dc.DrawBitmap(bitmap_, (size.x - bitmap_.GetWidth()) / 2, (size.y - bitmap_.GetHeight()) / 2,
                  true);
}

// Returns false only when the button's window cannot be made. An absent bundle or picture leaves
// the face empty, and a tooltip that cannot be created is skipped; the button is still usable.
bool create_legend_button(wxWindow& owner, TooltipWndBase<LegendIconButton>& button, const wxRect& rect,
                          int icon_id, int feature) {
  if (!button.Create(&owner, wxID_ANY, rect.GetPosition(), rect.GetSize())) return false;
  if (auto bundle = kit::ResourceBundle::Current()) {
    wxImage picture = bundle->Picture(icon_id);
    if (picture.IsOk()) {
      // Same scaling as in legend_button_rect but without its extra pixel, so a 16-pixel picture
      // goes into a 17-pixel button.
      const int side = Panelet::scale_to_screen({16, 16}).cx;
      picture.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
      button.SetBitmap(wxBitmap(picture));
    }
  }
  const SuperTooltipText content = super_tooltip_text(feature);
  if (button.tooltip.HasWindow() || button.tooltip.Create(&button))
    show_info_tooltip(button.tooltip, &button, content);
  return true;
}
