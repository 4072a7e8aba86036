// The chart's pop-outs on screen: the news and transaction markers' lists
// (owner-drawn child windows of the chart that follow the pointer) and the
// statistics pop-out ("Statistic Info", a small floating frame with a close
// box, or "Clip Statistic Info", a caption-less child that follows the
// pointer). Their rows come from chart/marks; these only draw and place them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

#include "qv_orbisk/chart/marks/chart_markers.h"
#include "qv_orbisk/chart/marks/statistic_rows.h"

class wxMiniFrame;

// A pop-out list: column 0 the date, column 1 the text, the row under the
// pointer reading "- " before its text; a hand cursor; a left click on a row
// tells the handler.
class CMarkerPopOutWnd : public wxWindow {
 public:
  static constexpr const char* kHoverPrefix = "- ";

  explicit CMarkerPopOutWnd(wxWindow* chart);

  void SetItems(const MarkerPopOutContent& content, PointF point, const ChartTheme& theme);
  void Place(PointF point);
  void SetClickHandler(std::function<void(std::size_t row)> handler) {
    click_ = std::move(handler);
  }

  const MarkerPopOutContent& Content() const { return content_; }
  int RowHeight() const { return rowHeight_; }
  int HoverRow() const { return hover_; }
  // What row i reads on screen (the hover prefix on the hovered row).
  std::string RowText(std::size_t i) const;

 private:
  void OnPaint();

  MarkerPopOutContent content_;
  ChartTheme theme_;
  wxFont font_;
  int rowHeight_ = 16;
  int widths_[2] = {100, 100};
  int hover_ = -1;
  std::function<void(std::size_t)> click_;
};

// The statistics pop-out of one chart.
class CStatisticWndImpl : public CStatisticWnd {
 public:
  explicit CStatisticWndImpl(ChartWindow& chart) : chart_(chart) {}
  ~CStatisticWndImpl() override;

  bool IsWindow() const override { return window_.get() != nullptr; }
  void Show(int mode) override;
  int GetMode() const override { return mode_; }
  void Close() override;
  void SetTheme(const std::shared_ptr<ChartTheme>& theme) override { theme_ = theme; }
  void OnTimer(const std::vector<std::shared_ptr<FormulaPanel>>& panes, PointF cursor,
               const RectF& client) override;

  // The window shown (the floating frame or the child), or null.
  wxWindow* Window() const { return window_.get(); }
  const std::vector<StatisticRow>& Rows() const { return rows_; }

 private:
  class Table;
  void Forget();

  ChartWindow& chart_;
  int mode_ = 0;
  std::shared_ptr<ChartTheme> theme_;
  std::vector<StatisticRow> rows_;
  // The top window of the pop-out (frame or child) and the table in it.
  wxWeakRef<wxWindow> window_;
  wxWeakRef<Table> table_;
};

// The pop-out list of a chart's markers, a child of the chart's window;
// null when the chart has no window.
std::unique_ptr<MarkerPopOutView> make_marker_pop_out(ChartWindow& chart);
// The pop-out list window of a view make_marker_pop_out made (tests look).
CMarkerPopOutWnd* marker_pop_out_window(MarkerPopOutView& view);

// Makes every chart window's pattern marks, markers, pop-outs, statistics
// pop-out, news frame and pattern page these; once is enough.
void install_chart_pop_outs();
