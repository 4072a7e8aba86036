#include "qv_orbisk/shell/ui/splash_screen.h"

#include <wx/arrstr.h>
#include <wx/dcbuffer.h>
#include <wx/region.h>

#include "kit/wx/desktop_bar.h"
#include "kit/wx/resource_bundle.h"

CQvSplashScreen::CQvSplashScreen()
    : wxFrame(nullptr, wxID_ANY, "Quorvex Orbisk", wxDefaultPosition, wxDefaultSize,
              wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // No error when the picture is missing: the window then shows none.
  if (auto bundle = kit::ResourceBundle::Current()) picture_ = bundle->Picture(kPicture);
  const wxSize reference = FromDIP(wxSize(kReferenceWidth, kReferenceHeight));
  if (picture_.IsOk() && picture_.GetSize() != reference) {
    picture_.Rescale(reference.x, reference.y, wxIMAGE_QUALITY_HIGH);
  }
  SetClientSize(reference);
  Bind(wxEVT_PAINT, &CQvSplashScreen::OnPaint, this);
  CentreOnScreen();
}

bool CQvSplashScreen::Show(bool show) {
  const bool changed = wxFrame::Show(show);
  // The shape is given once the window exists on the display.
  if (show && !shaped_ && picture_.IsOk()) {
    shaped_ = true;
    const wxRegion shape =
        kit::ShapeRegion(kit::ShapeSpans(picture_, key_colour(), kSplashColourTolerance));
    if (!shape.IsEmpty()) SetShape(shape);
    SetClientSize(picture_.GetSize());
  }
  return changed;
}

wxColour CQvSplashScreen::key_colour() const {
  if (!picture_.IsOk()) return wxColour();
  return wxColour(picture_.GetRed(0, 0), picture_.GetGreen(0, 0), picture_.GetBlue(0, 0));
}

void CQvSplashScreen::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  if (picture_.IsOk()) dc.DrawBitmap(wxBitmap(picture_), 0, 0);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(FromDIP(22)).Bold());
  dc.DrawText("Quorvex Orbisk", FromDIP(24), FromDIP(56));
  // The progress text: three quarters down, at most half the width wide. A
  // longer one (what the connection does, a step the server did not answer)
  // takes the band's width in as many lines as it needs and the band holds.
  const wxSize reference = FromDIP(wxSize(kReferenceWidth, kReferenceHeight));
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(GetFont());
  const wxString text = wxString::FromUTF8(text_);
  const int left = FromDIP(24);
  const int top = reference.y / 4 * 3;
  if (dc.GetTextExtent(text).x <= reference.x / 2) {
    dc.SetClippingRegion(left, top, reference.x / 2, reference.y / 4);
    dc.DrawText(text, left, top + FromDIP(6));
    dc.DestroyClippingRegion();
    return;
  }
  const int width = reference.x - 2 * left;
  dc.SetClippingRegion(left, top, width, reference.y / 4);
  int y = top + FromDIP(4);
  wxString line;
  for (const wxString& word : wxSplit(text, ' ', '\0')) {
    const wxString longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && dc.GetTextExtent(longer).x > width) {
      dc.DrawText(line, left, y);
      y += dc.GetCharHeight();
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) dc.DrawText(line, left, y);
  dc.DestroyClippingRegion();
}

void CQvSplashScreen::SetProgressText(const std::string& text) {
  text_ = text;
  Refresh(true);
  Update();
}
