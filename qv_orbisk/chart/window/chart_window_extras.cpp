/*
 * Supplies the disabled forms of a chart window's extras and the process-wide table of factories
 * that makes them. Setters write plain members that the getters hand back, while calculating,
 * drawing, hit-testing and window calls do nothing or return an empty result. The pattern and
 * marker forms also pass settings through a PropExchange, with one Serialize serving both storing
 * and loading. The table is handed out by reference, so assigning to one of its fields changes
 * what later calls make across the whole process.
 */
#include "qv_orbisk/chart/window/chart_window_extras.h"

#include <utility>

#include "kit/prop_exchange.h"

namespace {

// Keeps the switch, the patterns and the colours it is given and finds no
// marks; stores nothing (the pattern marks of chart/marks own the stored
// form).
class NullPatternManager : public CCandleStickPatternManager {
 public:
  bool IsEnabled() const override { return enabled_; }
  void SetEnabled(bool on) override { enabled_ = on; }
  void Calculate(const std::shared_ptr<DataProvider>&) override {}
  void DrawMarks(PanePainter&, const ChartTheme&, const FormulaPanel&) override {}
  void DrawHighlight(PanePainter&, const ChartTheme&, const FormulaPanel&) override {}
  CandlePatterns GetPatterns() const override { return patterns_; }
  void SetPatterns(const CandlePatterns& patterns) override { patterns_ = patterns; }
  CandlePatternColors GetColors() const override { return colors_; }
  void SetColors(const CandlePatternColors& colors) override { colors_ = colors; }
  std::shared_ptr<Formula> HitTest(PointF) override { return nullptr; }
  // Only the switch goes through px; patterns and colours last no longer than this object.
  void Serialize(kit::PropExchange& px, int /*mode*/) override {
    px.GetSection("CandleStickPattern")->Exchange("Enable", enabled_, false);
  }

 private:
  bool enabled_ = false;
  CandlePatterns patterns_;
  CandlePatternColors colors_;
};

// Keeps the markers' settings and shows no marker.
class NullEventMarkers : public ChartEventMarkers {
 public:
  explicit NullEventMarkers(std::string section) : section_(std::move(section)) {}
  bool IsShown() const override { return settings_.Shown; }
  void Show(bool on) override { settings_.Shown = on; }
  void SetSources(const std::vector<std::string>& sources) override { settings_.Sources = sources; }
  void SetTypes(const std::vector<int>& types) override { settings_.Types = types; }
  ChartMarkerSettings GetSettings() const override { return settings_; }
  void Refresh(const std::shared_ptr<DataProvider>&, const ChartTheme&) override {}
  ChartMarkerHits HitTest(PointF) const override { return {}; }
  void ShowPopOut(const ChartMarkerHits&, PointF, const ChartTheme&) override {}
  void DrawMarkers(const FormulaPanel&, PanePainter&, const ChartTheme&) override {}

  // Runs in both directions with the same keys. With Types {1, 4}, storing begins two items and
  // writes 1 and 4; loading takes the count 2 from Begin and appends 1, then 4, so the order
  // survives. Visibility and OrderActivity have no setter here and change only through this call.
  void Serialize(kit::PropExchange& px, int /*mode*/) override {
    const auto section = px.GetSection(section_);
    section->Exchange("Enable", settings_.Shown, false);
    section->Exchange("Visibility", settings_.Visibility, 0);
    // Only the transaction markers have this key; under any other section name the field keeps its
    // 0.
    if (section_ == "OrderActivity") section->Exchange("OrderActivity", settings_.OrderActivity, 0);
    kit::PropEnumerator sources = section->GetEnumerator("Source");
    kit::PropEnumerator types = section->GetEnumerator("Type");
    if (px.IsStoring()) {
      sources.Begin(settings_.Sources.size());
      for (std::size_t i = 0; i < settings_.Sources.size(); ++i)
        sources.Item(i)->Exchange("Name", settings_.Sources[i]);
      types.Begin(settings_.Types.size());
      for (std::size_t i = 0; i < settings_.Types.size(); ++i)
        types.Item(i)->Exchange("Value", settings_.Types[i]);
      return;
    }
    // Loading replaces the lists; without the clearing, a second load would append to the entries
    // of the first.
    settings_.Sources.clear();
    settings_.Types.clear();
    const std::size_t sourceCount = sources.Begin();
    for (std::size_t i = 0; i < sourceCount; ++i) {
      std::string name;
      sources.Item(i)->Exchange("Name", name);
      settings_.Sources.push_back(std::move(name));
    }
    const std::size_t typeCount = types.Begin();
    for (std::size_t i = 0; i < typeCount; ++i) {
      // A fresh value for each item, so nothing carries over from the item before.
      int value = 0;
      types.Item(i)->Exchange("Value", value);
      settings_.Types.push_back(value);
    }
  }

 private:
  // Fixed at construction; picks the section read and written, and whether the OrderActivity key
  // takes part.
  std::string section_;
  ChartMarkerSettings settings_;
};

// Never has a window; remembers the mode asked for.
class NullStatisticWnd : public CStatisticWnd {
 public:
  // Stays false whatever the mode: after Show(2), GetMode() gives 2 and there is still no window.
  bool IsWindow() const override { return false; }
  void Show(int mode) override { mode_ = mode; }
  int GetMode() const override { return mode_; }
  void Close() override { mode_ = 0; }
  void SetTheme(const std::shared_ptr<ChartTheme>&) override {}
  void OnTimer(const std::vector<std::shared_ptr<FormulaPanel>>&, PointF, const RectF&) override {}

 private:
  int mode_ = 0;
};

// Holds no state, so IsWindow() stays false even after Create().
class NullNewsFrame : public CNewsFrame {
 public:
  bool IsWindow() const override { return false; }
  void Create() override {}
  void SetCaption(const std::string&) override {}
  void ShowNews(const Items&, const std::shared_ptr<const ChartNewsItem>&) override {}
};

}  // namespace

std::unique_ptr<CCandleStickPatternManager> make_null_pattern_manager() {
  return std::make_unique<NullPatternManager>();
}

std::unique_ptr<ChartEventMarkers> make_null_event_markers(std::string section) {
  return std::make_unique<NullEventMarkers>(std::move(section));
}

std::unique_ptr<CStatisticWnd> make_null_statistic_wnd() {
  return std::make_unique<NullStatisticWnd>();
}

std::unique_ptr<CNewsFrame> make_null_news_frame() { return std::make_unique<NullNewsFrame>(); }

ChartWindowExtraFactories& chart_window_extra_factories() {
  // Filled in the order the struct declares its fields. News and transactions have the same type,
  // so swapping them would still compile and cross their sections. The last entry, the pattern
  // page, is an empty function; calling it would throw std::bad_function_call, so test it first.
  static ChartWindowExtraFactories factories{
      make_null_pattern_manager,
      [](ChartWindow&) { return make_null_event_markers("News"); },
      [](ChartWindow&) { return make_null_event_markers("OrderActivity"); },
      [](ChartWindow&) { return make_null_statistic_wnd(); },
      [](ChartWindow&) { return make_null_news_frame(); },
      nullptr,
  };
  return factories;
}
