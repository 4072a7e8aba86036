#include "qv_orbisk/common/ui/child_dlg_base.h"

#include <wx/textctrl.h>

bool ChildDlgBase::KeepsKey(int key_code, const wxWindow* focus) {
  if (key_code == WXK_ESCAPE) return true;
  if (key_code != WXK_RETURN && key_code != WXK_NUMPAD_ENTER) return false;
  const auto* text = dynamic_cast<const wxTextCtrl*>(focus);
  return !(text && text->IsMultiLine());
}

void ChildDlgBase::BindKeys() {
  // The key comes here from the focused control on its way to the dialog,
  // before any control acts on it.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    wxWindow* focus = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!KeepsKey(event.GetKeyCode(), focus ? focus : FindFocus())) {
      event.Skip();
      return;
    }
    // Given to the focused control as a plain key, never to the dialog.
    event.DoAllowNextEvent();
  });
}
