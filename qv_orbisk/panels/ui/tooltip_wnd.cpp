#include "qv_orbisk/panels/ui/tooltip_wnd.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/session/user_options.h"

SuperTooltipText super_tooltip_text(int feature) {
  static const SuperTooltipTextProvider provider(
      OptionManagerImpl::instance(), [](int id) { return kit::LoadResourceString(id); });
  return provider.GetText(feature);
}

void show_info_tooltip(kit::SuperTooltip& tooltip, wxWindow* window,
                       const SuperTooltipText& content) {
  if (!tooltip.HasWindow() && !tooltip.Create(window)) return;
  tooltip.SetContent({content.icon_id, content.title, content.body});
}

wxRect legend_button_rect(const wxRect& client) {
  const int s = Panelet::scale_to_screen({16, 16}).cx + 1;
  const int right = client.x + client.width;
  int left = client.x + static_cast<int>(0.95 * client.width);
  if (left >= right - s - 1) left = right - s - 1;
  const int top = client.y + static_cast<int>(0.05 * client.height);
  return {left, top, s, s};
}

bool create_legend_button(wxWindow& owner, TooltipWndBase<wxButton>& button, const wxRect& rect,
                          int icon_id, int feature) {
  if (!button.Create(&owner, wxID_ANY, wxString(), rect.GetPosition(), rect.GetSize(),
                     wxBU_EXACTFIT | wxBU_NOTEXT))
    return false;
  if (auto bundle = kit::ResourceBundle::Current()) {
    wxImage picture = bundle->Picture(icon_id);
    if (picture.IsOk()) {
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
