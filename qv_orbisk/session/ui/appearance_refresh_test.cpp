/*
 * Proves on real screen pixels that a colour changed in the theme table reaches a panel through
 * `RefreshAllWindows`. The panel copies its colour from the table in `refresh()` and paints from
 * that copy, so a table change alone cannot alter what it draws. The test compares the pixel with
 * the default colour, writes a new colour, asks for the refresh and waits for the new pixel. The
 * table and the installed refresher outlive the test body, so both are reset at its end.
 */
#include "qv_orbisk/session/ui/appearance_refresh.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::gui::RunUntil;

constexpr int kChartBackground = 19;  // "bk_color_chart"

// Red sits in the lowest byte: 0x0000C0FF gives red 0xFF = 255, green 0xC0 = 192 and blue 0.
wxColour FromThemeColor(ThemeColor c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A panel that takes its colour from the table only when it is refreshed, as
// the program's views do.
class ThemePanel : public wxPanel, public RefreshableUI {
 public:
  explicit ThemePanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    // With this style the system does not erase the background, so the paint handler has to fill
    // the whole panel.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    refresh();
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(colour_));
      dc.Clear();
      ++paints_;
    });
  }
  void refresh() override {
    colour_ = FromThemeColor(get_theme_color(kChartBackground));
    ++refreshes_;
  }
  int paints_ = 0;
  int refreshes_ = 0;

 private:
  wxColour colour_;
};

// A screenshot that cannot be saved or loaded gives the invalid `wxNullColour`, so the comparison
// fails instead of reading an empty image.
wxColour PixelOnDisplay(wxWindow& frame, const std::string& name, wxPoint at) {
  const auto path = qv::testing::gui::SaveScreenshot(frame, name);
  wxImage image;
  if (path.empty() || !image.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG))
    return wxNullColour;
  return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

TEST(AppearanceRefresh, PanelShowsTheNewColourAfterRefreshAllWindows) {
  reset_theme_colors();
  InstallAppearanceRefresher();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "appearance", wxDefaultPosition, wxSize(200, 150));
  auto* panel = new ThemePanel(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel, 1, wxEXPAND);
  frame->SetSizer(sizer);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame));
  ASSERT_TRUE(RunUntil([&] { return panel->paints_ > 0; }));
  const wxPoint centre = panel->GetPosition() + wxPoint(panel->GetSize().x / 2, panel->GetSize().y / 2);
  EXPECT_EQ(PixelOnDisplay(*frame, "appearance_before_refresh", centre),
            FromThemeColor(get_default_theme_color(kChartBackground)));

  get_theme_color(kChartBackground) = 0x0000C0FF;  // orange: red 255, green 192, blue 0
  // The constructor has already refreshed once, so the check below counts from here and expects
  // exactly one more.
  const int refreshes = panel->refreshes_;
  CAppearanceManagerImpl::instance().RefreshAllWindows();
  EXPECT_EQ(panel->refreshes_, refreshes + 1);
  // The repaint comes later through the event loop, so the pixel is polled rather than read once.
  ASSERT_TRUE(RunUntil([&] {
    return PixelOnDisplay(*frame, "appearance_refresh", centre) == wxColour(255, 192, 0);
  }));
  CAppearanceManagerImpl::SetWindowRefresher({});
  reset_theme_colors();
  frame->Destroy();
  qv::testing::gui::Flush();
}

}  // namespace
