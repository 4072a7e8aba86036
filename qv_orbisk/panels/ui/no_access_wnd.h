// The no-access panel: what a panel the user may not use, or one whose window
// is not built yet, shows in its place. It keeps the code it is given (so it
// can stand in a linked layout), shows no data, and its layout holds only
// what every window panel keeps.
#pragma once

#include <string>

#include <wx/window.h>

#include "qv_orbisk/panels/panelet.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"

// A window that paints one line of text: centred across, its top at the
// middle, on the button-face colour.
class CTextWnd : public wxWindow {
 public:
  CTextWnd(std::string caption, std::string text);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  const std::string& text() const { return text_; }
  // Where the text's top left corner goes in a client area of `client`.
  static wxPoint TextOrigin(const wxSize& client, const wxSize& text);

 private:
  void OnPaint(wxPaintEvent& event);
  std::string caption_;
  std::string text_;
};

class CNoAccessWnd : public CTextWnd {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  CNoAccessWnd() : CTextWnd("No Access", "No Access To This Feature.") {}
};

using CNoAccessPanel = CWndPanel<CNoAccessWnd>;

// Switches the program's factory on: the no-access panel, and the factory as
// the one layouts are loaded with.
void install_panelet_factory();
