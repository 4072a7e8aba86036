// A pie chart window: the owner adds slices (fill colour, text colour, sweep
// in degrees, label) and the control draws them from its rotation angle with
// a colour legend in the top-right corner and the percentage of each large
// enough slice on it; dragging with the mouse turns the pie. Dialog layouts
// place it as the class "PIE_CHART_CTRL" (see RegisterPieChartXmlHandler).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/window.h>

#include "qv_orbisk/widgets/analytic_charts.h"

namespace kit {
class Canvas;
}

class CPieChartCtrl : public wxWindow {
 public:
  static constexpr const char* kClassName = "PIE_CHART_CTRL";

  struct PieSlice {
    std::uint32_t fill = 0;  // 0x00BBGGRR
    std::uint32_t text = 0;
    double sweep = 0;
    std::string label;
  };

  CPieChartCtrl();
  ~CPieChartCtrl() override;
  bool Create(long style, const wxRect& rect, wxWindow* parent, wxWindowID id);

  bool AddSlice(std::uint32_t fill, std::uint32_t text, double sweep, const std::string& label);
  void Clear();
  void SetTitle(const std::string& text);
  const std::string& title() const { return title_; }
  const std::vector<PieSlice>& slices() const { return slices_; }
  double rotation() const { return rotation_; }
  bool rotating() const { return rotating_; }
  const widget::ChartRect& pie() const { return pie_; }

  // The pie's square for the client size.
  void LayoutPie();
  void Render(kit::Canvas& canvas);
  wxImage RenderImage();

  // Mouse input, also called by tests.
  void PressAt(wxPoint p);
  void DragTo(wxPoint p);
  void Release();

 private:
  void OnPaint(wxPaintEvent& event);

  std::string title_;
  wxFont title_font_;
  wxFont label_font_;
  wxPoint last_;
  bool rotating_ = false;
  widget::ChartRect pie_;
  double rotation_ = 0;
  std::vector<PieSlice> slices_;
};

// Lets dialog layouts name the class "PIE_CHART_CTRL"; called once.
void RegisterPieChartXmlHandler();
