#include "qv_orbisk/shell/ui/splash_screen.h"

#include <wx/dcbuffer.h>
#include <wx/region.h>

#include <cstdlib>

#include "kit/wx/resource_bundle.h"

namespace {

bool transparent(const unsigned char* pixel, const unsigned char* key) {
  return std::abs(pixel[0] - key[0]) + std::abs(pixel[1] - key[1]) + std::abs(pixel[2] - key[2]) <=
         kSplashColourTolerance;
}

}  // namespace

std::vector<SplashSpan> splash_spans(const wxImage& picture) {
  std::vector<SplashSpan> spans;
  if (!picture.IsOk()) return spans;
  const int width = picture.GetWidth();
  const int height = picture.GetHeight();
  const unsigned char* data = picture.GetData();
  const unsigned char* key = data;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::size_t>(y) * width * 3;
    int left = 0;
    while (left < width && transparent(row + left * 3, key)) ++left;
    if (left == width) continue;
    int right = width - 1;
    while (right > left && transparent(row + right * 3, key)) --right;
    spans.push_back({y, left, right});
  }
  return spans;
}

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
    wxRegion shape;
    for (const SplashSpan& span : splash_spans(picture_)) {
      shape.Union(span.left, span.row, span.right - span.left + 1, 1);
    }
    if (!shape.IsEmpty()) SetShape(shape);
    SetClientSize(picture_.GetSize());
  }
  return changed;
}

void CQvSplashScreen::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  if (picture_.IsOk()) dc.DrawBitmap(wxBitmap(picture_), 0, 0);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(FromDIP(22)).Bold());
  dc.DrawText("Quorvex Orbisk", FromDIP(24), FromDIP(56));
  // The progress text: three quarters down, at most half the width wide.
  const wxSize reference = FromDIP(wxSize(kReferenceWidth, kReferenceHeight));
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(GetFont());
  dc.SetClippingRegion(FromDIP(24), reference.y / 4 * 3, reference.x / 2, reference.y / 4);
  dc.DrawText(wxString::FromUTF8(text_), FromDIP(24), reference.y / 4 * 3 + FromDIP(6));
  dc.DestroyClippingRegion();
}

void CQvSplashScreen::SetProgressText(const std::string& text) {
  text_ = text;
  Refresh(true);
  Update();
}
