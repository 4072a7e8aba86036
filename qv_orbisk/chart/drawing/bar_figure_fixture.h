// For tests of the figures that read bars: a provider over fixed series, a
// stand-in chart font, placing a figure by clicks, and saving and loading
// through memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/formula/bar_provider_fixture.h"

namespace qv::testing {

// Bars with the given closes, open 1 below, high 2 above, low 2 below,
// volume 100 times the bar's number, and bar times 0, 1, 2, ... so that a
// bar's time is its x on the linear pane.
inline std::shared_ptr<FixedBarProvider> BarsFromCloses(const std::vector<double>& closes) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(closes));
  auto& times = provider->fields[DataProvider::kBarTime];
  for (std::size_t i = 0; i < times.size(); ++i) times[i] = static_cast<double>(i);
  return provider;
}

inline std::shared_ptr<FixedBarProvider> FlatBars(std::size_t count, double close = 50) {
  return BarsFromCloses(std::vector<double>(count, close));
}

// The figures only hand their font on, and the recording painter never
// looks at it: any pointer that is not null serves as one.
inline ChartFontPtr StandInFont() {
  static const int token = 0;
  return ChartFontPtr(ChartFontPtr(), reinterpret_cast<const wxFont*>(&token));
}

// A figure of the tool on the pane with the stand-in font, its points placed
// by clicks at the screen positions as the chart places a new figure.
template <class Figure>
std::shared_ptr<Figure> PlaceFigure(const std::string& key, const std::vector<PointF>& clicks,
                                    const DataProviderPtr& provider,
                                    std::shared_ptr<const ScreenTranslator> translator = nullptr) {
  auto figure = std::dynamic_pointer_cast<Figure>(create_drawing_object(key));
  if (!figure) return nullptr;
  figure->SetScreenTranslator(translator ? std::move(translator)
                                         : std::make_shared<LinearTranslator>());
  figure->SetFont(StandInFont());
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    figure->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, true, provider);
  }
  return figure;
}

inline std::shared_ptr<kit::PropNode> SaveFigure(DrawingObjectBase& figure) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, false);
  figure.DoPropExchange(px, 0);
  return node;
}

inline void LoadFigure(DrawingObjectBase& figure, const std::shared_ptr<kit::PropNode>& node) {
  kit::MemoryPropExchange px(node, true);
  figure.DoPropExchange(px, 0);
}

}  // namespace qv::testing
