/*
 * Paints one line of text in a plain window and makes the panel built on it available to layout
 * loading; the constructor only stores the strings, and Create makes the window and binds its
 * painting.
 */
#include "qv_orbisk/panels/ui/no_access_wnd.h"

#include <algorithm>
#include <memory>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "qv_orbisk/panels/panelet_factory.h"

CTextWnd::CTextWnd(std::string caption, std::string text)
    : caption_(std::move(caption)), text_(std::move(text)) {}

bool CTextWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                      long style) {
  if (!wxWindow::Create(parent, id, pos, size, style | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE,
                        wxString::FromUTF8(caption_)))
    return false;
  SetLabel(wxString::FromUTF8(caption_));
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  Bind(wxEVT_PAINT, &CTextWnd::OnPaint, this);
  return true;
}

wxPoint CTextWnd::TextOrigin(const wxSize& client, const wxSize& text) {
  // Client width 200 and text width 80 give x 60. Text wider than the client starts at 0, so its
  // beginning stays visible and only its end is cut.
  return {std::max(0, client.x / 2 - text.x / 2), client.y / 2};
}

void CTextWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  const wxString line = wxString::FromUTF8(text_);
  dc.DrawText(line, TextOrigin(GetClientSize(), dc.GetTextExtent(line)));
}

void install_panelet_factory() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  // The maker goes in before the factory becomes the current one.
  factory.set_no_access_maker(
      [](int type, int pane_id) { return std::make_shared<CNoAccessPanel>(type, pane_id); });
  set_panelet_factory(&factory);
}
