/*
 * Checks the stored tool defaults through real template files: StoreTemplate writes the entries,
 * NewLine makes a figure to receive them, and each test runs its own DefaultDrawObjSetting instead
 * of the process-wide instance, so no loaded state passes between tests. The cases cover a
 * template that appears late, which entries take effect on load, and a save that must keep both
 * the copy and the other tools.
 */
#include "qv_orbisk/chart/drawing/default_object_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"
#include "qv_orbisk/session/template_store_fixture.h"

namespace {

constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kRed = 0xFFFF0000;

// A stored "DrawObj" entry: the name and the keys of a figure of a tool.
struct StoredEntry {
  // Written as the entry's "Name" and separate from the tool, so that an entry can carry a name no
  // tool has and still hold valid figure keys.
  std::string name;
  std::string tool;  // whose figure gives the keys
  std::uint32_t color;
  float width;
};

class DefaultObjectSettingsTest : public qv::testing::TemplateHomeTest {
 protected:
  // Writes the template "FormulaSetting" of the kind with these entries.
  static void StoreTemplate(const std::vector<StoredEntry>& stored) {
    // The layout must match what DefaultDrawObjSetting::DoPropExchange reads: items under
    // "DrawObj", each with "Name" first and then the figure's own keys.
    SerializableUIAdapter writer([&](kit::PropExchange& px) {
      kit::PropEnumerator entries = px.GetEnumerator("DrawObj");
      entries.Begin(stored.size());
      for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto entry = entries.Item(i);
        std::string name = stored[i].name;
        entry->Exchange("Name", name);
        // The tool must be a registered one, because the figure is used without a null check.
        const DrawingObjectPtr figure = create_drawing_object(stored[i].tool);
        figure->SetProperty(kLineColorProperty, stored[i].color);
        figure->SetProperty(kLineWidthProperty, stored[i].width);
        figure->DoPropExchange(*entry, 0);
      }
    });
    // A failed assertion here leaves only this helper; the calling test still runs on.
    ASSERT_TRUE(exchange_kind_template(DefaultDrawObjSetting::kTemplateKind,
                                       DefaultDrawObjSetting::kTemplateName, writer, false));
  }

  static DrawingObjectPtr NewLine(const std::string& key = "Line") {
    DrawingObjectPtr line = create_drawing_object(key);
    // The point and the name are set to values that a test can recognise after ApplyTo.
    line->SetValuePoint(0, {3, 40});
    line->SetInstanceName("My line");
    return line;
  }
};

TEST_F(DefaultObjectSettingsTest, WithoutTheTemplateFiguresKeepTheirDefaultsUntilItAppears) {
  DefaultDrawObjSetting setting;
  const DrawingObjectPtr first = NewLine();
  setting.ApplyTo(first);
  // An empty pointer returns before any load is tried.
  setting.ApplyTo(nullptr);
  EXPECT_FALSE(setting.IsLoaded());
  EXPECT_EQ(first->GetLineColor(), DrawingObjectBase::kDefaultLineColor);
  EXPECT_TRUE(first->IsColorUnset());

  // The same setting is used before and after the file appears, which shows that the first miss
  // was not remembered.
  StoreTemplate({{"Line", "Line", kBlue, 3}});
  EXPECT_TRUE(std::filesystem::exists(KindFolder("DefaultDrawObjSetting") / "FormulaSetting.xml"));
  const DrawingObjectPtr second = NewLine();
  setting.ApplyTo(second);
  EXPECT_TRUE(setting.IsLoaded()) << "a later start of a drawing looks again";
  EXPECT_EQ(second->GetLineColor(), kBlue);
}

TEST_F(DefaultObjectSettingsTest, AStoredPrototypeGivesItsPropertiesToNewFiguresOfItsTool) {
  // Traced in order: Line becomes red with width 2, NoSuchTool makes no figure and is skipped, the
  // second Line replaces the first with blue and width 3, and ArrowLine gets its own prototype.
  StoreTemplate({{"Line", "Line", kRed, 2},
                 {"NoSuchTool", "Line", kGreen, 5},
                 {"", "Line", kGreen, 5},
                 {"Line", "Line", kBlue, 3},
                 {"ArrowLine", "ArrowLine", kGreen, 4}});
  DefaultDrawObjSetting setting;
  const DrawingObjectPtr line = NewLine();
  setting.ApplyTo(line);
  EXPECT_EQ(line->GetLineColor(), kBlue) << "the later entry of a tool wins";
  EXPECT_EQ(line->GetLineWidth(), 3);
  EXPECT_FALSE(line->IsColorUnset()) << "the toolbar's colour must not replace the default";
  // Only properties: the points, the key and the name stay.
  EXPECT_EQ(line->GetValuePoints()[0], (ValuePoint{3, 40}));
  EXPECT_EQ(line->GetInstanceName(), "My line");
  EXPECT_EQ(line->GetTypeKey(), "Line");

  const DrawingObjectPtr segment = NewLine("LineSegment");
  setting.ApplyTo(segment);
  EXPECT_EQ(segment->GetLineColor(), DrawingObjectBase::kDefaultLineColor) << "another tool";
  const DrawingObjectPtr arrow = NewLine("ArrowLine");
  setting.ApplyTo(arrow);
  EXPECT_EQ(arrow->GetLineColor(), kGreen);
  EXPECT_EQ(setting.GetPrototype("NoSuchTool"), nullptr);
}

TEST_F(DefaultObjectSettingsTest, SavingKeepsACopySoLaterEditsLeaveTheDefaultAlone) {
  StoreTemplate({{"ArrowLine", "ArrowLine", kGreen, 4}});
  DefaultDrawObjSetting setting;
  const DrawingObjectPtr onChart = NewLine();
  const auto pane = std::make_shared<qv::testing::LinearTranslator>();
  onChart->SetScreenTranslator(pane);
  onChart->SetProperty(kLineColorProperty, kBlue);
  // The setting has loaded nothing yet, so this call must read the ArrowLine entry before it
  // writes the file.
  setting.SaveFrom(onChart);
  // The two owners are the local pointer and the figure on the chart; a prototype still holding
  // its translator would make it three.
  EXPECT_EQ(pane.use_count(), 2) << "the default keeps no chart pane alive";
  onChart->SetProperty(kLineColorProperty, kRed);  // edited on the chart afterwards

  const DrawingObjectPtr fresh = NewLine();
  setting.ApplyTo(fresh);
  EXPECT_EQ(fresh->GetLineColor(), kBlue);

  // The file holds the saved state and the tool stored before, read by a
  // setting of another run.
  DefaultDrawObjSetting nextRun;
  const DrawingObjectPtr line = NewLine();
  const DrawingObjectPtr arrow = NewLine("ArrowLine");
  // The new setting starts with an empty map, so this first call reads the file and the next one
  // uses what was loaded.
  nextRun.ApplyTo(line);
  nextRun.ApplyTo(arrow);
  EXPECT_EQ(line->GetLineColor(), kBlue);
  EXPECT_EQ(arrow->GetLineColor(), kGreen) << "saving before loading lost another tool";
}

}  // namespace
