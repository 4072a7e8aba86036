/*
 * Runs one table of six figure kinds through the same checks: saving and loading, Clone and
 * CopyFrom, and setting properties back. Cases() supplies the tool key, edits, clicks and a reader
 * for the computed state, and Prepared() turns a row into a figure that has been placed, edited
 * and drawn. Describe(), Points() and the reader flatten a figure to strings, so two figures are
 * compared by text and a mismatch prints readably. Defaults of new figures and the splitting of
 * text blocks have their own small tables.
 */
#include "qv_orbisk/chart/drawing/bar_figure.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "qv_orbisk/chart/drawing/bar_figure_fixture.h"
#include "qv_orbisk/chart/drawing/cycle_object.h"
#include "qv_orbisk/chart/drawing/data_label_object.h"
#include "qv_orbisk/chart/drawing/midas_object.h"
#include "qv_orbisk/chart/drawing/price_zone_object.h"
#include "qv_orbisk/chart/drawing/statistics_object.h"

namespace {

using qv::testing::BarsFromCloses;
using qv::testing::LoadFigure;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;
using qv::testing::SaveFigure;

constexpr RectF kPane{0, 0, 1200, 1000};

// The value is a variant, so a generic visitor prints it. A type that is neither a level list, a
// number nor a string leaves nothing after the equals sign, and only its name and kind are then
// compared.
std::string Describe(const std::vector<PropertyItem>& items) {
  std::ostringstream out;
  for (const PropertyItem& item : items) {
    out << item.Name << "/" << item.Kind << "=";
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The constexpr branches keep the stream operator from being compiled for types that
          // have none, such as the level vector itself.
          if constexpr (std::is_same_v<T, std::vector<RatioLevel>>) {
            for (const auto& level : v) out << level.Color << ":" << level.Ratio << ",";
          } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
            out << v;
          }
        },
        item.Value);
    out << ";";
  }
  return out.str();
}

// Ten significant digits instead of the stream's default six, so that a small shift in a stored
// coordinate still changes the text.
std::string Points(const DrawingObjectBase& figure) {
  std::ostringstream out;
  out.precision(10);
  for (const ValuePoint& p : figure.GetValuePoints()) out << p.X << "," << p.Y << ";";
  return out.str();
}

// Adapts a reader for one class to the base class, so that one table can hold readers of different
// classes. F is named at the call, which lets a captureless lambda convert to the function
// pointer. A figure of the wrong class gives a fixed text instead of a null dereference.
template <class F>
std::function<std::string(const DrawingObjectBase&)> Computed(std::string (*read)(const F&)) {
  return [read](const DrawingObjectBase& figure) {
    const auto* f = dynamic_cast<const F*>(&figure);
    return f ? read(*f) : std::string("another class");
  };
}

std::string PointList(const std::vector<ValuePoint>& points) {
  std::ostringstream out;
  for (const ValuePoint& p : points) out << p.X << "," << p.Y << ";";
  return out.str();
}

struct FigureCase {
  const char* key;
  const char* displayName;
  // Property names as SetProperty takes them, such as "Start Arrow"; the saved key of the same
  // setting is spelled "StartArrow" in ownKeys.
  std::vector<std::pair<std::string, PropertyValue>> edits;
  // The keys this class saves in addition to the base keys listed in the save test.
  std::set<std::string> ownKeys;
  std::vector<PointF> clicks;
  // Reads what Draw worked out, which the property list does not show in full.
  std::function<std::string(const DrawingObjectBase&)> computed;
};

// The edits should differ from the defaults, or a field forgotten by save or copy would go
// unnoticed: the label's arrows start off and are set to 1, and the cycle counts start at 0 and
// become 2 and 1.
std::vector<FigureCase> Cases() {
  // The ratios 0.25 and 0.5 are exact in binary, so they survive a round trip without rounding.
  const std::vector<RatioLevel> levels{{0xFF112233, 0.25f}, {0x00FFFFFF, 0.5f}};
  return {
      {"AreaStats", "Area Statistic", {{"Show Value", 0}}, {"ShowValue"}, {{100, 300}, {150, 400}},
       Computed<AreaStatisticObject>([](const AreaStatisticObject& f) {
         return f.GetText() + PointList({f.GetTopLeft(), f.GetBottomRight()});
       })},
      {"LineStats", "Line Statistic", {{"Show Value", 0}}, {"ShowValue"}, {{100, 300}, {150, 400}},
       Computed<LineStatisticObject>(
           [](const LineStatisticObject& f) { return f.GetRangeText() + f.GetCountText(); })},
      {"DataLabel", "Data Label", {{"Start Arrow", 1}, {"End Arrow", 1}},
       {"ShowValue", "StartArrow", "EndArrow"}, {{100, 300}, {150, 200}},
       Computed<DataLabelObject>([](const DataLabelObject& f) { return f.GetText(); })},
      {"Midas", "Midas", {{"Price", 5}, {"Ratios (%)", levels}}, {"PriceType", "Ratio"},
       {{100, 300}},
       Computed<MidasObject>([](const MidasObject& f) {
         std::ostringstream out;
         for (const double v : f.GetCumulativePriceVolume()) out << v << ",";
         return out.str() + std::to_string(f.GetLinePoints().size());
       })},
      {"PriceZone", "Price Zone",
       {{"Show Ratio", 0}, {"Show Value", 0}, {"Reverse Ratio", 1}, {"Ratios", levels}},
       {"ShowValue", "ShowRatio", "ReverseRatio", "Ratio"}, {},
       Computed<PriceZoneObject>(
           [](const PriceZoneObject& f) { return PointList(f.GetLevelPoints()); })},
      {"CycleBrackets", "Cycle Brackets", {{"Right Cycle Count", 2}, {"Left Cycle Count", 1}},
       {"Period", "RCycleCount", "LCycleCount"}, {{100, 300}, {150, 300}},
       Computed<CycleBracketObject>(
           [](const CycleBracketObject& f) { return PointList(f.GetBracketPoints()); })},
  };
}

// Placed, edited and drawn once, so that its computed fields are filled.
DrawingObjectPtr Prepared(const FigureCase& c, const DataProviderPtr& bars) {
  auto figure = PlaceFigure<DrawingObjectBase>(c.key, c.clicks, bars);
  for (const auto& [name, value] : c.edits) figure->SetProperty(name, value);
  // Setting the colour also ends the "colour unset" state, which the clone test relies on.
  figure->SetProperty("Line Color", 0xFF445566u);
  RecordingPainter painter;
  // The label's text and the brackets' feet are filled in during Draw. For the brackets it also
  // measures Period from the two points, so properties read after this show the measured value.
  figure->Draw(painter, kPane, false, bars, 0, 100);
  return figure;
}

TEST(BarFiguresTest, SaveAndLoadKeepEverySetting) {
  const auto bars = BarsFromCloses(std::vector<double>(100, 70));
  const std::set<std::string> baseKeys{"LineWidth", "LineColor", "PenStyle", "InstanceName",
                                       "Visibility", "ValuePoint"};
  for (const FigureCase& c : Cases()) {
    SCOPED_TRACE(c.key);
    const DrawingObjectPtr figure = Prepared(c, bars);
    EXPECT_EQ(figure->GetInstanceName(), c.displayName);
    const auto node = SaveFigure(*figure);
    // A key counts whether it was saved as a plain value or as a section. The sets must be equal,
    // so a surplus key fails as well as a missing one; a new saved setting has to be added to
    // ownKeys.
    std::set<std::string> keys;
    for (const auto& [key, value] : node->values) keys.insert(key);
    for (const auto& [key, section] : node->sections) keys.insert(key);
    std::set<std::string> expected = baseKeys;
    expected.insert(c.ownKeys.begin(), c.ownKeys.end());
    EXPECT_EQ(keys, expected);

    // The loaded figure is not drawn before the comparison, so its settings must come from the
    // saved node and not from a rebuild.
    const DrawingObjectPtr loaded = create_drawing_object(c.key);
    LoadFigure(*loaded, node);
    EXPECT_EQ(Describe(loaded->GetProperties()), Describe(figure->GetProperties()));
    EXPECT_EQ(Points(*loaded), Points(*figure));
    // The colour itself comes back, as the property comparison shows, but the mark that it was
    // chosen does not. Clone and CopyFrom do carry that mark.
    EXPECT_TRUE(loaded->IsColorUnset());
  }
}

TEST(BarFiguresTest, CloneAndCopyFromCarryTheComputedState) {
  const auto bars = BarsFromCloses(std::vector<double>(100, 70));
  for (const FigureCase& c : Cases()) {
    SCOPED_TRACE(c.key);
    const DrawingObjectPtr figure = Prepared(c, bars);
    // Read before any copy is made, so that both copies are held against the state the source had
    // at that time.
    const std::string computed = c.computed(*figure);
    const auto clone = figure->Clone();
    const DrawingObjectPtr copy = create_drawing_object(c.key);
    copy->CopyFrom(*figure);
    // Raw pointers let the unique_ptr and the shared_ptr go through one loop; both owners outlive
    // it.
    for (const DrawingObjectBase* same : {clone.get(), copy.get()}) {
      EXPECT_EQ(Describe(same->GetProperties()), Describe(figure->GetProperties()));
      EXPECT_EQ(Points(*same), Points(*figure));
      EXPECT_EQ(c.computed(*same), computed);
      EXPECT_FALSE(same->IsColorUnset());
      // The copies share the source's translator, which they need to turn their points into
      // pixels.
      EXPECT_EQ(same->GetScreenTranslator(), figure->GetScreenTranslator());
    }
    // From another class nothing is taken.
    const DrawingObjectPtr fresh = create_drawing_object(c.key);
    const std::string before = Describe(fresh->GetProperties()) + Points(*fresh);
    fresh->CopyFrom(*create_drawing_object("Line"));
    // The source must be of another class in each case, so Midas itself gets a PriceZone. The
    // std::string makes this a comparison of characters, not of pointers.
    fresh->CopyFrom(*create_drawing_object(c.key == std::string("Midas") ? "PriceZone" : "Midas"));
    EXPECT_EQ(Describe(fresh->GetProperties()) + Points(*fresh), before);
  }
}

TEST(BarFiguresTest, EveryOfferedPropertyGoesBackIn) {
  for (const FigureCase& c : Cases()) {
    SCOPED_TRACE(c.key);
    const DrawingObjectPtr figure = create_drawing_object(c.key);
    std::vector<std::string> names;
    // GetProperties returns a list by value, so changing the figure inside the loop does not
    // disturb the iteration.
    for (const PropertyItem& item : figure->GetProperties()) {
      names.push_back(item.Name);
      figure->SetProperty(item.Name, item.Value);
      // Variants are equal only if they hold the same type, so a setting offered as an int must
      // also be returned as an int.
      EXPECT_EQ(figure->GetProperty(item.Name), item.Value) << item.Name;
    }
    // Guards the begin() + 3 below. The three base settings come first because a class appends its
    // own to the base list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Line Color", "Line Width", "Line Style"}));
    for (const auto& [name, value] : c.edits) {
      figure->SetProperty(name, value);
      EXPECT_EQ(figure->GetProperty(name), value) << name;
    }
  }
}

TEST(BarFiguresTest, DefaultsOfANewFigure) {
  const struct {
    const char* key;
    std::uint32_t color;
    int points;
  } cases[] = {{"AreaStats", 0xFF0000FF, 2}, {"LineStats", 0xFF0000FF, 2},
               {"DataLabel", 0xFF87CEFA, 2}, {"Midas", 0xFF2E8B57, 1},
               {"PriceZone", 0xFF2E8B57, 1}, {"CycleBrackets", 0xFF2E8B57, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const DrawingObjectPtr figure = create_drawing_object(c.key);
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->GetLineColor(), c.color);
    EXPECT_EQ(figure->GetLineWidth(), 1.0f);
    EXPECT_EQ(figure->GetPointCount(), c.points);
  }
  const auto zone = std::dynamic_pointer_cast<PriceZoneObject>(create_drawing_object("PriceZone"));
  // Must stop the test on failure, since the next check reads index 4.
  ASSERT_EQ(zone->GetRatios().size(), 7u);
  EXPECT_EQ(zone->GetRatios()[4], (RatioLevel{0x00FFFFFF, 0.618f}));
  // With no points placed there is no distance to measure, so Period still holds its marker value.
  EXPECT_EQ(create_drawing_object("CycleBrackets")->GetProperty("Period"),
            PropertyValue{CycleBracketObject::kUnsetPeriod});
}

TEST(BarFiguresTest, TextBlocksDrawLineUnderLine) {
  RecordingPainter painter;
  const ChartFontPtr font = qv::testing::StandInFont();
  const struct {
    std::string text;
    std::vector<std::string> lines;
    SizeF size;
  } cases[] = {
      {"ab\r\ncdef\r\n", {"ab", "cdef"}, {28, 24}},
      {"ab\r\n\r\nc", {"ab", "", "c"}, {14, 36}},
      {"", {}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The painter is shared by the cases and would otherwise still hold the previous case's lines.
    painter.texts.clear();
    const SizeF size = measure_text_block(painter, c.text, font);
    EXPECT_EQ(size.Width, c.size.Width);
    EXPECT_EQ(size.Height, c.size.Height);
    draw_text_block(painter, c.text, {5, 10}, kOpaqueBlack, font);
    ASSERT_EQ(painter.texts.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(painter.texts[i].text, c.lines[i]);
      // Line i starts 12 below the one before: 10, 22, 34.
      EXPECT_EQ(painter.texts[i].topLeft.Y, 10 + 12 * static_cast<float>(i));
    }
  }
}

}  // namespace
