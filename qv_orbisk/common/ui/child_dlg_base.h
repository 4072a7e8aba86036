// A dialog's child panel: a page that lives inside another window (an
// editor's sub-panel, a dialog's page). Enter and Escape typed in it never
// reach the dialog around it, so they never press its default button or
// close it; a multi-line text box still takes its Enter.
#pragma once

#include <wx/panel.h>

class ChildDlgBase : public wxPanel {
 public:
  ChildDlgBase() { BindKeys(); }
  ChildDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL)
      : wxPanel(parent, id, pos, size, style) {
    BindKeys();
  }

  // Whether a key typed in the panel stops there: Enter (outside a
  // multi-line text box) and Escape.
  static bool KeepsKey(int key_code, const wxWindow* focus);

 private:
  void BindKeys();
};
