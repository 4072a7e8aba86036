// For tests of the channel, regression, Gann and pitchfork figures: a figure
// placed by clicks on the linear pane, its saved form as XML text, and the
// round trips every figure class must keep (save and load, Clone, CopyFrom).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/line_object.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace qv::testing {

inline constexpr RectF kChannelPane{0, 0, 400, 300};

inline void ExpectNear(PointF actual, PointF expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.X, expected.X, tolerance) << "x";
  EXPECT_NEAR(actual.Y, expected.Y, tolerance) << "y";
}

// A figure of the tool on the linear pane (10 px per bar, 10 px per unit
// below 100), placed by clicks at the pixels with the follow flag set, as
// the chart places a figure it creates.
template <class Figure>
std::shared_ptr<Figure> PlacedFigure(const std::string& key, const std::vector<PointF>& clicks,
                                     const DataProviderPtr& provider = nullptr) {
  auto figure = std::dynamic_pointer_cast<Figure>(create_drawing_object(key));
  EXPECT_TRUE(figure) << key;
  if (!figure) return figure;
  figure->SetScreenTranslator(std::make_shared<LinearTranslator>());
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    figure->MovePoint(static_cast<int>(i), clicks[i].X, clicks[i].Y, true, provider);
  }
  return figure;
}

// The figure's saved form: an "Object" element.
inline std::string SavedXml(DrawingObjectBase& figure) {
  XmlDocument doc;
  EXPECT_TRUE(doc.set_document("<Object/>"));
  doc.reset_position();
  EXPECT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), false);
  figure.DoPropExchange(px, 0);
  return doc.text();
}

inline void LoadXml(DrawingObjectBase& figure, const std::string& markup) {
  XmlDocument doc;
  ASSERT_TRUE(doc.set_document(markup)) << markup;
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  figure.DoPropExchange(px, 0);
}

// What the figure draws on the pane, as text: one line per stroke and text.
inline std::string DrawnText(DrawingObjectBase& figure, bool selected = false,
                             const DataProviderPtr& provider = nullptr) {
  RecordingPainter painter;
  figure.Draw(painter, kChannelPane, selected, provider, 0, 40);
  std::string out;
  char line[160];
  for (const auto& s : painter.strokes) {
    std::snprintf(line, sizeof line, "%08X w%.1f s%d (%.2f,%.2f)-(%.2f,%.2f)\n", s.pen.Color,
                  s.pen.Width, s.pen.DashStyle, s.from.X, s.from.Y, s.to.X, s.to.Y);
    out += line;
  }
  for (const auto& t : painter.texts) {
    std::snprintf(line, sizeof line, "%s %08X (%.2f,%.2f)\n", t.text.c_str(), t.color,
                  t.topLeft.X, t.topLeft.Y);
    out += line;
  }
  return out;
}

// The figure saved and loaded into a new figure of its tool, its Clone and
// a fresh figure it was copied into all save and draw as it does (the
// drawing without a data provider shows the copied line caches); copying a
// figure of another class into it changes nothing.
inline void ExpectRoundTrips(DrawingObjectBase& figure) {
  const std::string saved = SavedXml(figure);
  const std::string drawn = DrawnText(figure);
  ASSERT_FALSE(drawn.empty());

  DrawingObjectPtr loaded = create_drawing_object(figure.GetTypeKey());
  ASSERT_TRUE(loaded);
  loaded->SetScreenTranslator(figure.GetScreenTranslator());
  LoadXml(*loaded, saved);
  EXPECT_EQ(SavedXml(*loaded), saved) << "loaded";

  std::unique_ptr<DrawingObjectBase> clone = figure.Clone();
  EXPECT_EQ(SavedXml(*clone), saved) << "clone";
  EXPECT_EQ(DrawnText(*clone), drawn) << "clone";

  DrawingObjectPtr copy = create_drawing_object(figure.GetTypeKey());
  copy->CopyFrom(figure);
  EXPECT_EQ(SavedXml(*copy), saved) << "copy";
  EXPECT_EQ(DrawnText(*copy), drawn) << "copy";

  LineObject stranger(LineObject::kFreeLine, true, true, false, false);
  stranger.SetProperty("Line Color", std::uint32_t{0xFF123456});
  figure.CopyFrom(stranger);
  EXPECT_EQ(SavedXml(figure), saved) << "copied from another class";
  EXPECT_EQ(DrawnText(figure), drawn) << "copied from another class";
}

}  // namespace qv::testing
