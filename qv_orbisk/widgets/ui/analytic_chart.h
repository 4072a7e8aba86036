// The small analytic charts on the kit's canvas: the base chart (background,
// title, value axis along the bottom, band captions along the left, copying
// the picture and choosing the background), the volume distribution chart
// with its insights and legend panes, and the time-sales matrix chart. Each
// draws the same picture on screen and into an off-screen image.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/window.h>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/time_sales_group.h"
#include "qv_orbisk/session/color_picker_listener.h"
#include "qv_orbisk/widgets/analytic_charts.h"
#include "qv_orbisk/widgets/report_header_menu.h"

namespace kit {
class Canvas;
}

namespace widget {

class MarketInsights;
class LegendButton;
class LegendOverlay;

class CQVBasicChart : public wxWindow, public RefreshableUI {
 public:
  // The background's appearance colour ("bk_color_chart") and the text's.
  static constexpr int kBackgroundColorEntry = 19;

  CQVBasicChart();
  ~CQVBasicChart() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

  bool SetXIntervals(int n);
  int GetXIntervals() const { return x_intervals_; }
  bool SetYIntervals(int n);
  int GetYIntervals() const { return y_intervals_; }
  // Counts below 2 are kept as 1.
  bool SetAuxCount(int n);
  int GetAuxCount() const { return aux_count_; }
  bool SetRowCount(int n);
  int GetRowCount() const { return row_count_; }
  bool SetXAxisTitle(const std::string& text);
  const std::string& GetXAxisTitle() const { return x_title_; }
  bool SetYAxisTitle(const std::string& text);
  const std::string& GetYAxisTitle() const { return y_title_; }
  bool SetTitle(const std::string& text);
  const std::string& GetTitle() const { return title_; }
  bool SetBackgroundColor(std::uint32_t color);
  std::uint32_t GetBackgroundColor() const { return background_; }
  // The colour dialog; Cancel keeps the background (false).
  bool ChooseBackgroundColor();
  // True once the user chose the background; until then (and again after an
  // appearance change) it follows appearance colour 19.
  bool background_chosen() const { return background_chosen_; }
  // The chosen background under "BackgroundColor" of a chart's settings
  // section (-1: none chosen), so that it comes back after a restart.
  void ExchangeBackground(kit::PropExchange& section);
  using ColourChooser = std::function<std::optional<std::uint32_t>(std::uint32_t initial)>;
  // For tests: answers in place of the dialog.
  void SetColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }

  bool SetXLabel(int i, const std::string& text);
  bool SetYLabel(int i, const std::string& text);
  bool GetXLabel(int i, std::string& out) const;
  bool GetYLabel(int i, std::string& out) const;

  // The layout is worked out again on the next paint.
  void Redraw();
  // The window's picture onto the clipboard as a bitmap.
  bool CopyToClipboard();
  // The window's picture at its client size.
  wxImage RenderImage();
  void ResetDefaults();
  void refresh() override;

  // The whole picture: layout when stale, then background, title, axes,
  // labels and the data.
  void Draw(kit::Canvas& canvas);
  const BasicChartLayout& layout() const { return layout_; }
  bool layout_stale() const { return stale_; }

  bool DrawXLabels(kit::Canvas& canvas);
  bool DrawYLabels(kit::Canvas& canvas);

 protected:
  // The rectangles, the label counts and texts; the charts replace it.
  virtual bool LayoutChart(kit::Canvas& canvas);
  virtual bool DrawData(kit::Canvas& canvas) = 0;
  virtual int GetYLabelWidth(kit::Canvas& canvas);
  int GetXLabelHeight() const { return 15; }
  void DrawBackground(kit::Canvas& canvas);
  void DrawTitle(kit::Canvas& canvas);
  void DrawAxes(kit::Canvas& canvas);
  // Picks the value axis for the maximum and sets the interval count; the
  // axis maximum is returned.
  double ComputeValueAxis(kit::Canvas& canvas, double maximum);
  // The base rectangles with the inner right edge given (negative: the
  // default).
  void LayoutRects(kit::Canvas& canvas, int inner_right);
  // Sized band-caption and bar-label fonts for the band height, as both
  // charts size them; returns the bar-label font's "BU" width.
  int SizeBandFonts(kit::Canvas& canvas, int bands);
  // A bar's thickness: the bar labels' height.
  int BarThickness() const;
  // "SD" in red and "BU" in blue left of the axis at the bars' heights.
  void DrawBarLabels(kit::Canvas& canvas, int axis_x, int sd_top, int sd_bottom, int bu_top,
                     int bu_bottom);
  void MarkStale() { stale_ = true; }

  // The smallest band-caption and bar-label heights in pixels drawn.
  static constexpr int kSmallestCaption = 9;
  static constexpr int kSmallestBarLabel = 6;

  std::vector<std::string> x_labels_;
  std::vector<std::string> y_labels_;
  wxFont caption_font_;
  wxFont bar_font_;
  int caption_height_ = 0;
  int bar_font_height_ = 0;
  wxSize sd_extent_, bu_extent_;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  bool stale_ = true;
  int aux_count_ = 1;
  int row_count_ = 1;
  int x_intervals_ = 1;
  int y_intervals_ = 1;
  std::string title_, x_title_, y_title_;
  BasicChartLayout layout_;
  std::uint32_t background_ = 0;
  bool background_chosen_ = false;
  ColourChooser chooser_;
};

// A font of the face at a height in pixels.
wxFont ChartFont(int pixel_height, const char* face = "Arial");

class CVolDistChart : public CQVBasicChart,
                      public CodeObserverAdapter<TimeSalesMonitor>,
                      public CColorPickerListener,
                      public SerializableUI {
 public:
  enum Command { kCopyImage = 3900 };
  static constexpr const char* kSection = "VolDistChart";
  enum ChildId { kInsightsId = 1001, kLegendButtonId = 1002, kLegendOverlayId = 1003 };

  CVolDistChart();
  ~CVolDistChart() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

  void on_records(const_iterator first, const_iterator last, int kind) override;
  int OnColorPickerChanged(int code) override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  const VolumeDistribution& distribution() const { return dist_; }
  // The eight colours: buy-up for day half h at 2h, sell-down at 2h + 1.
  const std::array<std::uint32_t, 8>& colors() const { return colors_; }
  MarketInsights* insights() const { return insights_; }
  LegendButton* legend_button() const { return button_; }
  LegendOverlay* legend_overlay() const { return overlay_; }
  double axis_maximum() const { return axis_max_; }
  // The context menu's entries and what they do.
  std::vector<MenuEntry> ContextMenu() const;
  void OnCommand(int id);
  // Places the panes for the client size.
  void PlaceChildren();
  int GetBatchCount() const { return batches_; }

 protected:
  void attach(const std::string& code) override;
  void detach() override;
  bool LayoutChart(kit::Canvas& canvas) override;
  bool DrawData(kit::Canvas& canvas) override;
  int GetYLabelWidth(kit::Canvas& canvas) override;

 private:
  void LoadThresholds();
  void LoadColors();
  void UpdateTitle();
  void OnContextMenu(wxContextMenuEvent& event);

  MarketInsights* insights_ = nullptr;
  LegendButton* button_ = nullptr;
  LegendOverlay* overlay_ = nullptr;
  VolumeDistribution dist_;
  double axis_max_ = 1.0;
  std::string code_;
  std::array<std::uint32_t, 8> colors_{};
  int batches_ = 0;
  qv2::RoadProbeRegistration probe_;
};

class CTSMChart : public CQVBasicChart,
                  public CodeObserverAdapter<TimeSalesMonitor>,
                  public CColorPickerListener,
                  public SerializableUI {
 public:
  enum Command { kToggleBreakdown = 3912, kToggleOrder = 3913, kCopyImage = 3914 };
  static constexpr const char* kSection = "TSMChart";

  CTSMChart();
  ~CTSMChart() override;

  void on_records(const_iterator first, const_iterator last, int kind) override;
  int OnColorPickerChanged(int code) override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  const TsmRows& rows() const { return rows_; }
  bool breakdown() const { return breakdown_; }
  void SetBreakdown(bool on);
  void SetAscending(bool ascending);
  // Buy-up colour of band b at 2b, sell-down at 2b + 1.
  const std::array<std::uint32_t, 8>& colors() const { return colors_; }
  std::vector<MenuEntry> ContextMenu() const;
  void OnCommand(int id);
  void SetPriceScale(double scale) { rows_.SetScale(scale); }

 protected:
  void attach(const std::string& code) override;
  void detach() override;
  bool LayoutChart(kit::Canvas& canvas) override;
  bool DrawData(kit::Canvas& canvas) override;
  int GetYLabelWidth(kit::Canvas& canvas) override;

 private:
  void LoadThresholds();
  void LoadColors();
  void OnContextMenu(wxContextMenuEvent& event);
  void DrawBar(kit::Canvas& canvas, const wxRect& bar, const std::array<double, 4>& bands,
               bool sell_down);

  TsmRows rows_;
  bool breakdown_ = false;
  double axis_max_ = 0;
  std::string code_;
  std::array<std::uint32_t, 8> colors_{};
  int batches_ = 0;
  qv2::RoadProbeRegistration probe_;
};

}  // namespace widget
