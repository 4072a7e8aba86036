#include "qv_orbisk/shell/ui/splash_screen.h"

#include <wx/dcbuffer.h>
#include <wx/region.h>
#include <wx/stattext.h>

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

  if (picture_.IsOk()) {
    wxRegion shape;
    for (const SplashSpan& span : splash_spans(picture_)) {
      shape.Union(span.left, span.row, span.right - span.left + 1, 1);
    }
    if (!shape.IsEmpty()) SetShape(shape);
  }
  // The label: three quarters down, half the width wide.
  label_ = new wxStaticText(this, wxID_ANY, "", wxPoint(FromDIP(24), reference.y / 4 * 3),
                            wxSize(reference.x / 2, -1), wxST_NO_AUTORESIZE);
  label_->SetForegroundColour(*wxBLACK);
  label_->SetBackgroundColour(picture_.IsOk()
                                  ? wxColour(picture_.GetRed(reference.x / 8, reference.y / 4 * 3),
                                             picture_.GetGreen(reference.x / 8, reference.y / 4 * 3),
                                             picture_.GetBlue(reference.x / 8, reference.y / 4 * 3))
                                  : GetBackgroundColour());
  Bind(wxEVT_PAINT, &CQvSplashScreen::OnPaint, this);
  CentreOnScreen();
}

void CQvSplashScreen::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  if (picture_.IsOk()) dc.DrawBitmap(wxBitmap(picture_), 0, 0);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(FromDIP(22)).Bold());
  dc.DrawText("Quorvex Orbisk", FromDIP(24), FromDIP(56));
}

void CQvSplashScreen::SetProgressText(const std::string& text) {
  label_->SetLabel(wxString::FromUTF8(text));
  label_->Refresh(true);
  label_->Update();
}

std::string CQvSplashScreen::GetProgressText() const {
  return label_->GetLabel().utf8_string();
}
