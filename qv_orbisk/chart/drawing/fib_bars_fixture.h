// For tests of the Fibonacci figures: a provider of daily bars that can grow
// by a bar, figures made by their tool keys and placed by clicks, and their
// saved form carried over into a fresh object.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/formula/data_provider.h"

namespace qv::testing {

// `count` daily bars, closes 100, 101, ... and times one day apart.
class DailyBars : public DataProvider {
 public:
  explicit DailyBars(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) AddBar();
  }
  void AddBar() {
    closes.push_back(100.0 + static_cast<double>(closes.size()));
    times.push_back(46000.0 + static_cast<double>(times.size()));
  }
  std::vector<double> GetSeries(int field) override {
    const std::vector<double>* held = FindSeries(field);
    return held ? *held : std::vector<double>{};
  }
  const std::vector<double>* FindSeries(int field) override {
    if (field == kClose) return &closes;
    if (field == kBarTime) return &times;
    return nullptr;
  }
  std::string GetText(int) override { return {}; }

  std::vector<double> closes, times;
};

// A font handle for figures that only hand their font on: the recording
// painter never reads it.
inline ChartFontPtr StandInFont() {
  static const int token = 0;
  return ChartFontPtr(ChartFontPtr(), reinterpret_cast<const wxFont*>(&token));
}

// A new figure of the tool on the pane, with a font, its points placed one
// by one by clicks at the screen positions (each placing the later ones
// too, as while the user draws it).
template <typename Figure>
std::shared_ptr<Figure> PlaceFigure(const std::string& key, const std::vector<PointF>& clicks,
                                    std::shared_ptr<const ScreenTranslator> translator,
                                    const DataProviderPtr& provider = nullptr) {
  auto figure = std::dynamic_pointer_cast<Figure>(create_drawing_object(key));
  EXPECT_TRUE(figure) << key;
  if (!figure) return nullptr;
  figure->SetScreenTranslator(std::move(translator));
  figure->SetFont(StandInFont());
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    figure->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, true, provider);
  }
  return figure;
}

// A linear pane (LinearTranslator) of so many pixels per bar and per unit
// below the top value, to place figures on.
struct FigurePane {
  FigurePane(float pixelsPerBar, double topValue, float pixelsPerValue)
      : translator(
            std::make_shared<LinearTranslator>(0, pixelsPerBar, 0, topValue, pixelsPerValue)) {}
  PointF At(double bar, double value) const { return translator->DataToPoint(bar, value); }
  template <typename Figure>
  std::shared_ptr<Figure> Place(const std::string& key, const std::vector<PointF>& clicks,
                                const DataProviderPtr& provider = nullptr) const {
    return PlaceFigure<Figure>(key, clicks, translator, provider);
  }

  std::shared_ptr<LinearTranslator> translator;
};

// The figure saved and loaded into a fresh object of its tool.
inline DrawingObjectPtr SavedAndLoaded(DrawingObjectBase& figure) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(node, false);
  figure.DoPropExchange(store, 0);
  DrawingObjectPtr loaded = create_drawing_object(figure.GetTypeKey());
  EXPECT_TRUE(loaded) << figure.GetTypeKey();
  if (!loaded) return nullptr;
  loaded->SetScreenTranslator(figure.GetScreenTranslator());
  kit::MemoryPropExchange load(node, true);
  loaded->DoPropExchange(load, 0);
  return loaded;
}

// Every property of the two figures reads the same.
inline void ExpectSameProperties(const DrawingObjectBase& a, const DrawingObjectBase& b) {
  const std::vector<PropertyItem> items = a.GetProperties();
  ASSERT_EQ(items.size(), b.GetProperties().size());
  for (const PropertyItem& item : items) {
    EXPECT_EQ(item.Value, b.GetProperty(item.Name)) << item.Name;
  }
  ASSERT_EQ(a.GetPointCount(), b.GetPointCount());
  for (int i = 0; i < a.GetPointCount(); ++i) {
    const ValuePoint p = a.GetValuePoints()[static_cast<std::size_t>(i)];
    const ValuePoint q = b.GetValuePoints()[static_cast<std::size_t>(i)];
    EXPECT_NEAR(p.X, q.X, 1e-7) << "point " << i;
    EXPECT_NEAR(p.Y, q.Y, 1e-7) << "point " << i;
  }
}

}  // namespace qv::testing
