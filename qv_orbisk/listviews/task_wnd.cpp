/*
 * Paints a window of titled, numbered steps directly, with no child controls. A paint event
 * reaches OnPaint, which passes the client area to Render; Render asks the virtual GetSteps for
 * pairs of title and explanation, so a subclass supplies just the text. Create has to run before
 * the window can show anything, because it binds the paint and size handlers.
 */
#include "qv_orbisk/listviews/task_wnd.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/ui/theme_colors.h"

bool CTaskWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                      long style) {
  if (!wxWindow::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE)) return false;
  // wxAutoBufferedPaintDC in OnPaint requires this style. Nothing erases the background
  // beforehand, so Render must fill the whole rectangle itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CTaskWnd::OnPaint, this);
  // A new width wraps the explanations anew: the whole window is redrawn.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Refresh(false);
    // Skipped so that the window's default size handling still runs.
    event.Skip();
  });
  return true;
}

std::vector<int> CTaskWnd::Render(kit::Canvas& canvas, const wxRect& rect) const {
  canvas.FillRect(rect, colorref_to_colour(kBackground));
  std::vector<int> bottoms;
  const std::vector<Step> steps = GetSteps();
  if (steps.empty()) return bottoms;
  const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // The explanation's colour is read at every paint: it follows the system's.
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  canvas.SetFont(font, text);
  const int h = canvas.TextExtent(" ").GetHeight();
  const int right = rect.GetWidth() - kRightMargin;
  // A rectangle 300 wide leaves 300 - 10 - 37 = 253 pixels for text. At 47 or less the result
  // would be zero or negative, so it is held at 1.
  const int width = std::max(1, right - kLeft);
  int y = rect.GetTop() + kTop;
  for (const auto& [title, explanation] : steps) {
    canvas.SetFont(font, colorref_to_colour(kTitleColor));
    // Titles are not wrapped; a long one is cut at the width the explanation uses.
    canvas.Clip(wxRect(rect.GetLeft() + kLeft, y, width, h));
    canvas.Text(title, rect.GetLeft() + kLeft, y);
    canvas.ResetClip();
    canvas.SetFont(font, text);
    // With a text height of 16 the first title is at 20 and its explanation at 39; two lines end
    // at 71, and the next title starts at 84.
    int line_top = y + h + 3;
    for (const std::string& line : kit::WrapText(canvas, explanation, width)) {
      canvas.Text(line, rect.GetLeft() + kLeft, line_top);
      line_top += h;
    }
    bottoms.push_back(line_top);
    y = line_top + 13;
  }
  return bottoms;
}

void CTaskWnd::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  kit::Canvas canvas(dc);
  Render(canvas, wxRect(GetClientSize()));
}

std::vector<CTaskWnd::Step> WizardPane1::GetSteps() const {
  return {{"Step 1.",
           "Select the icon that represents the feature you wish to view. Placing your mouse "
           "over the icon will show what the icon represents. You can select only one for each "
           "icon except for intraday chart."},
          {"Step 2.",
           "Select the stock by either clicking on the magnifying glass or dragging the stock "
           "name from the main windows to the stock caption bar."}};
}

std::vector<CTaskWnd::Step> WizardPane2::GetSteps() const {
  return {{"Step 1.",
           "Select the icon that represents the feature you wish to view. Placing your mouse "
           "over the icon will show what the icon represents. You can select multiple icons."},
          {"Step 2.",
           "Drag the stock name from the main windows to target panelets. The content of that "
           "panelet will change accordingly."}};
}
