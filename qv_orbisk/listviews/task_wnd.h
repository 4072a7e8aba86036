// The "Wizard" panes: numbered steps telling a new user how to fill a stock
// frame with panels, each a blue title line with a word-wrapped
// explanation under it. WizardPane1 is panel type 24, WizardPane2 type 25.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/window.h>

namespace kit {
class Canvas;
}
class wxPaintEvent;

class CTaskWnd : public wxWindow {
 public:
  // 0x00BBGGRR: red 221, green 236, blue 254.
  static constexpr std::uint32_t kBackground = 0xFEECDD;
  static constexpr std::uint32_t kTitleColor = 0xFF0000;  // blue
  static constexpr int kLeft = 37;
  static constexpr int kRightMargin = 10;
  static constexpr int kTop = 20;

  using Step = std::pair<const char*, const char*>;  // title, explanation

  CTaskWnd() = default;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style);

  virtual std::vector<Step> GetSteps() const { return {}; }

  // The steps drawn over the rectangle; returns the bottom of each
  // explanation, in order.
  std::vector<int> Render(kit::Canvas& canvas, const wxRect& rect) const;

 private:
  void OnPaint(wxPaintEvent& event);
};

class WizardPane1 : public CTaskWnd {
 public:
  std::vector<Step> GetSteps() const override;
};

class WizardPane2 : public CTaskWnd {
 public:
  std::vector<Step> GetSteps() const override;
};
