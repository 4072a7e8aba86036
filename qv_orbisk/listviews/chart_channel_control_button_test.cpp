/*
 * Runs the chart menu against a repository folder whose children stand for the saved charts. The
 * tests change that folder, open the menu and compare its labels, where "-" is a separator and a
 * leading ">" a sub-menu. Chosen entries are recorded with their command and channel code. The
 * button takes the place of the placeholder item, so a new button needs a placeholder that is
 * still in the menu.
 */
#include "qv_orbisk/listviews/chart_channel_control_button.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/listviews/menu_button_fixture.h"

namespace qv2 {
namespace {

using namespace testing;
using Button = CChartChannelControlButton;

// "DYNAMIC_CHARTS.ALL" in the repository; its children are the saved charts.
class ChartButtonTest : public MenuButtonTest {
 protected:
  void SetUp() override {
    MenuButtonTest::SetUp();
    container = Folder(qv::channels::kChartContainerCode, "Charts");
    qv::channels::ChannelRepository::instance().add_root(container);
    menu.Append(wxID_ANY, "Before");
    placeholder = menu.Append(3126, "Charts");
  }
  // Numbers go on from the charts already there: after one chart, `AddCharts(1)` makes
  // DYNAMIC_CHART2.ALL, "Chart - 2".
  void AddCharts(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(container->size() + 1);
      container->push_back(Folder("DYNAMIC_CHART" + n + ".ALL", "Chart - " + n));
    }
  }

  ChannelPtr container;
  wxMenu menu;
  wxMenuItem* placeholder = nullptr;
};

TEST_F(ChartButtonTest, TemplatesAndTheFixedEntriesComeFirstThenTheChartsAsTheyAreNow) {
  container->push_back(Folder("DYNAMIC_CHART1.ALL", "Chart - S&P 500"));
  AddCharts(1);
  Button button(menu, placeholder, target);
  Open(menu);
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "-", ">Export/Import Templates", "-",
                                                    "Create new ...", "-", "Organize ...", "-",
                                                    "Chart - S&P 500", "Chart - 2"}));
  wxMenuItem* templates = ItemAt(menu, 2);
  EXPECT_EQ(templates->GetId(), Button::kTemplatesMenu);
  ASSERT_TRUE(templates->GetSubMenu());
  EXPECT_EQ(Labels(*templates->GetSubMenu()),
            (std::vector<std::string>{"Export...", "Import..."}));
  EXPECT_EQ(ItemAt(*templates->GetSubMenu(), 0)->GetId(), Button::kExportCommand);
  EXPECT_EQ(ItemAt(*templates->GetSubMenu(), 1)->GetId(), Button::kImportCommand);
  EXPECT_EQ(ItemAt(menu, 4)->GetId(), Button::kCreateCommand);
  EXPECT_EQ(ItemAt(menu, 6)->GetId(), Button::kOrganizeCommand);
  // Chart entries carry the chart picture; the fixed entry checked next has none.
  EXPECT_TRUE(ItemAt(menu, 8)->GetBitmap().IsOk());
  EXPECT_FALSE(ItemAt(menu, 4)->GetBitmap().IsOk());

  // Charts go to the target as the channel command; the fixed entries, those
  // of the sub-menu too, reach the window as its commands.
  for (wxMenuItem* item : {ItemAt(menu, 9), ItemAt(menu, 8), ItemAt(*templates->GetSubMenu(), 0),
                           ItemAt(menu, 6)})
    Choose(*item);
  // A chart's entry carries its channel code; the fixed entries come with an empty one.
  EXPECT_EQ(chosen, (std::vector<Chosen>{{Button::kChannelCommand, "DYNAMIC_CHART2.ALL"},
                                         {Button::kChannelCommand, "DYNAMIC_CHART1.ALL"},
                                         {Button::kExportCommand, ""},
                                         {Button::kOrganizeCommand, ""}}));

  // A chart deleted since: gone at the next opening.
  container->pop_front();
  Open(menu);
  EXPECT_EQ(Labels(menu).back(), "Chart - 2");
  // Ten items before, less the deleted chart.
  EXPECT_EQ(menu.GetMenuItemCount(), 9u);
}

TEST_F(ChartButtonTest, AtTheChartLimitNeitherCreateNorOrganizeIsOffered) {
  struct Case {
    std::size_t charts;
    bool offered;
  };
  // The limit is 100 charts here: 99 still leave room for another, 100 do not.
  for (const Case c : {Case{0, true}, Case{99, true}, Case{100, false}}) {
    SCOPED_TRACE(c.charts);
    container->clear();
    AddCharts(c.charts);
    Button button(menu, placeholder, target);
    Open(menu);
    std::vector<std::string> head = {"Before", "-", ">Export/Import Templates"};
    if (c.offered) head.insert(head.end(), {"-", "Create new ...", "-", "Organize ..."});
    const std::vector<std::string> labels = Labels(menu);
    // The charts add one separator and an item each. 99 charts give 7 + 1 + 99 = 107 labels, 100
    // give 3 + 1 + 100 = 104, and with none there is no trailing separator.
    ASSERT_EQ(labels.size(), head.size() + (c.charts ? 1 + c.charts : 0));
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + head.size()), head);
    if (c.charts) {
      EXPECT_EQ(labels.back(), "Chart - " + std::to_string(c.charts));
    }
    while (menu.GetMenuItemCount() > 1) menu.Destroy(ItemAt(menu, 1));
    // Opening the menu used up the placeholder, so the next button gets a new one after "Before",
    // the one item kept by the loop above.
    placeholder = menu.Append(3126, "Charts");
  }
}

TEST_F(ChartButtonTest, WithoutTheContainerThePlaceholderGoesAndNothingComes) {
  qv::channels::ChannelRepository::instance().clear();
  Button button(menu, placeholder, target);
  Open(menu);
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before"}));
}

TEST_F(ChartButtonTest, TheMenuOnTheDisplay) {
  container->push_back(Folder("DYNAMIC_CHART1.ALL", "Chart - S&P 500"));
  AddCharts(2);
  wxFrame frame(nullptr, wxID_ANY, "Charts", wxDefaultPosition, wxSize(300, 300));
  ASSERT_TRUE(gui::ShowAndWait(frame));
  gui::KeyboardFocus focus(frame);
  Button button(menu, placeholder, &frame);
  ASSERT_TRUE(PopupAndPicture(frame, menu, "chart_channel_menu"));
  // Eight items up to the separator before the charts, "Before" included, and three charts.
  EXPECT_EQ(menu.GetMenuItemCount(), 11u);
}

}  // namespace
}  // namespace qv2
