// What a chart window holds of the candlestick-pattern marking and the
// pop-out windows: the pattern marks, the news and transaction markers, the
// statistics pop-out, the news frame and the pattern page of the
// configuration sheet. The window reaches each through the interface here;
// until the pattern and pop-out windows are built, the factories make the
// disabled forms below, which keep their settings (so a saved chart loses
// nothing) but find, draw and show nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/formula/data_provider.h"

class FormulaPanel;
class PanePainter;
class ChartWindow;
struct ChartNewsItem;
namespace kit {
class PropExchange;
}

class Formula;

// The patterns the marking looks for: formulas of the library whose outputs
// mark the bar where a pattern ends (10 bullish, -10 bearish, 20
// indecision), shared, never copied.
using CandlePatterns = std::vector<std::shared_ptr<Formula>>;

// The three colours of the marks, 0xAARRGGBB.
struct CandlePatternColors {
  ArgbColor Bull = 0xFF008000;
  ArgbColor Bear = 0xFFFF0000;
  ArgbColor Indecision = 0xFFFFFF00;
  bool operator==(const CandlePatternColors&) const = default;
};

// Told by the pattern page of every change, at once.
class PatternDialogListener : public LinkableObject<0> {
 public:
  virtual ~PatternDialogListener() = default;
  virtual void OnPatternsChanged(const CandlePatterns& patterns) = 0;
  virtual void OnPatternColorsChanged(const CandlePatternColors& colors) = 0;
};

// Told of the news item the user chose in the news pop-out.
class NewsSelectionEventListener : public LinkableObject<0> {
 public:
  virtual ~NewsSelectionEventListener() = default;
  virtual void OnNewsSelected(const std::shared_ptr<const ChartNewsItem>& item) = 0;
};

class CCandleStickPatternManager {
 public:
  virtual ~CCandleStickPatternManager() = default;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool on) = 0;
  virtual void Calculate(const std::shared_ptr<DataProvider>& provider) = 0;
  // The marks and their labels on the price pane.
  virtual void DrawMarks(PanePainter& painter, const ChartTheme& theme,
                         const FormulaPanel& main) = 0;
  // The frame round the bars of the mark the last hit test found.
  virtual void DrawHighlight(PanePainter& painter, const ChartTheme& theme,
                             const FormulaPanel& main) = 0;
  virtual CandlePatterns GetPatterns() const = 0;
  virtual void SetPatterns(const CandlePatterns& patterns) = 0;
  virtual CandlePatternColors GetColors() const = 0;
  virtual void SetColors(const CandlePatternColors& colors) = 0;
  // The pattern whose label lies under a client point, which becomes the
  // mark the highlight frames; empty (and no mark) when none.
  virtual std::shared_ptr<Formula> HitTest(PointF point) = 0;
  // "CandleStickPattern" in the chart window's section.
  virtual void Serialize(kit::PropExchange& px, int mode) = 0;
};

// What the news or transaction markers show.
struct ChartMarkerSettings {
  bool Shown = false;
  std::vector<std::string> Sources;  // news sources
  std::vector<int> Types;            // transaction kinds
  int Visibility = 0;
  int OrderActivity = 0;
};

// Markers hit at a point; opaque to the window.
using ChartMarkerHits = std::vector<std::shared_ptr<const void>>;

// The news markers and the transaction markers of the price pane.
class ChartEventMarkers {
 public:
  virtual ~ChartEventMarkers() = default;
  virtual bool IsShown() const = 0;
  virtual void Show(bool on) = 0;
  // News sources (news markers) or transaction kinds (transaction markers).
  virtual void SetSources(const std::vector<std::string>& sources) = 0;
  virtual void SetTypes(const std::vector<int>& types) = 0;
  virtual ChartMarkerSettings GetSettings() const = 0;
  virtual void Refresh(const std::shared_ptr<DataProvider>& provider, const ChartTheme& theme) = 0;
  virtual ChartMarkerHits HitTest(PointF point) const = 0;
  // Shows the list pop-out of the markers (none hides it).
  virtual void ShowPopOut(const ChartMarkerHits& markers, PointF point,
                          const ChartTheme& theme) = 0;
  virtual void DrawMarkers(const FormulaPanel& main, PanePainter& painter,
                           const ChartTheme& theme) = 0;
  virtual void Serialize(kit::PropExchange& px, int mode) = 0;
};

class CStatisticWnd {
 public:
  virtual ~CStatisticWnd() = default;
  // Whether its window exists.
  virtual bool IsWindow() const = 0;
  // Creates the window on first use and shows it in the mode.
  virtual void Show(int mode) = 0;
  virtual int GetMode() const = 0;
  // Destroys the window.
  virtual void Close() = 0;
  virtual void SetTheme(const std::shared_ptr<ChartTheme>& theme) = 0;
  virtual void OnTimer(const std::vector<std::shared_ptr<FormulaPanel>>& panes, PointF cursor,
                       const RectF& client) = 0;
};

class CNewsFrame {
 public:
  using Items = std::vector<std::shared_ptr<const ChartNewsItem>>;
  virtual ~CNewsFrame() = default;
  virtual bool IsWindow() const = 0;
  virtual void Create() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Shows the items, the window raised and focused, the item selected.
  virtual void ShowNews(const Items& items,
                        const std::shared_ptr<const ChartNewsItem>& selected) = 0;
};

// How a chart window makes its extras. Each factory is called once per
// window (the news frame on first use); the pattern page runs modally.
struct ChartWindowExtraFactories {
  std::function<std::unique_ptr<CCandleStickPatternManager>()> patterns;
  std::function<std::unique_ptr<ChartEventMarkers>(ChartWindow& chart)> news;
  std::function<std::unique_ptr<ChartEventMarkers>(ChartWindow& chart)> transactions;
  std::function<std::unique_ptr<CStatisticWnd>(ChartWindow& chart)> statistics;
  std::function<std::unique_ptr<CNewsFrame>(ChartWindow& chart)> newsFrame;
  // The "Chart Configuration" sheet with the pattern page of that pattern;
  // the page reports each change to the listener while it runs.
  std::function<void(ChartWindow& chart, const std::string& pattern, const CandlePatterns&,
                     const CandlePatternColors&, PatternDialogListener& listener)>
      patternPage;
};

// The process-wide factories; the pattern and pop-out windows replace them.
ChartWindowExtraFactories& chart_window_extra_factories();

// The disabled forms.
std::unique_ptr<CCandleStickPatternManager> make_null_pattern_manager();
// The section name of the markers' settings: "News" or "OrderActivity".
std::unique_ptr<ChartEventMarkers> make_null_event_markers(std::string section);
std::unique_ptr<CStatisticWnd> make_null_statistic_wnd();
std::unique_ptr<CNewsFrame> make_null_news_frame();
