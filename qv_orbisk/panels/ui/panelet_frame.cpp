/*
 * Hands the panels their screen resolution, rename prompt and factory at start-up, and adjusts the
 * frame style that containers are built with.
 */
#include "qv_orbisk/panels/ui/panelet_frame.h"

#include <wx/app.h>
#include <wx/gdicmn.h>

#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"

void install_panel_window_services() {
  Panelet::set_screen_dpi(wxGetDisplayPPI().x);
  Panelet::set_rename_prompt([](const std::string& current) -> std::optional<std::string> {
    CInputBox box(current, 1);
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // A result other than 1 gives no value, which callers can tell from an accepted but empty
    // name.
    if (box.ShowDialog("Edit", "Renaming to...", parent) != 1) return std::nullopt;
    return box.GetText();
  });
  install_panelet_factory();
}

long container_frame_style(long style) {
  // The border styles share one mask, so the whole field is compared and cleared; other borders
  // pass through.
  if ((style & wxBORDER_MASK) == wxBORDER_SUNKEN) style &= ~static_cast<long>(wxBORDER_MASK);
  return style;
}
