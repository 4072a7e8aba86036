#include "kit/wx/command_bars.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// A frame with its AUI manager and command bars over the built bundle.
class CommandBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(QV_RESOURCE_BUNDLE));
    frame = new wxFrame(nullptr, wxID_ANY, "Bars", wxPoint(0, 0), wxSize(700, 300));
    aui.SetManagedWindow(frame);
    bars = std::make_unique<kit::CommandBars>(aui);
    frame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
      if (event.GetId() == 345) event.Enable(routed_enable);
    });
  }
  void TearDown() override {
    bars.reset();
    aui.UnInit();
    frame->Destroy();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  wxFrame* frame = nullptr;
  wxAuiManager aui;
  std::unique_ptr<kit::CommandBars> bars;
  bool routed_enable = false;
};

TEST_F(CommandBarsTest, ToolbarsComeFromTheBundleWithTheOwnersControlsAndIcons) {
  auto bundle = kit::ResourceBundle::Current();
  // A later pair replaces an earlier one; a picture the bundle lacks is skipped.
  bars->Icons().Register({{1258, 345}, {1260, 345}, {4, 306}, {1133, 3089}}, *bundle);
  EXPECT_EQ(bars->Icons().IconOf(345), 1260);
  EXPECT_EQ(bars->Icons().IconOf(306), -1);
  // Pictures of another size are brought to the icon size.
  EXPECT_EQ(bars->Icons().Get(3089).GetSize(), wxSize(16, 16));

  std::vector<int> asked;
  bars->SetCreateControl([&](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    asked.push_back(item.id);
    return new wxStaticText(&bar, wxID_ANY, "09:30:00");
  });
  wxAuiToolBar* clock = bars->AddToolBar(24, 209, "Clock");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(asked, std::vector<int>{344});
  ASSERT_NE(clock->FindControl(344), nullptr);
  EXPECT_EQ(clock->FindControl(344)->GetLabel(), "09:30:00");
  wxAuiToolBar* owner = nullptr;
  ASSERT_NE(bars->FindButton(345, &owner), nullptr);
  EXPECT_EQ(owner, clock);
  EXPECT_EQ(aui.GetPane(kit::CommandBars::PaneName(24)).caption, "Clock");

  // Without a control the placeholder is a plain button; a missing toolbar is none.
  bars->SetCreateControl({});
  wxAuiToolBar* standard = bars->AddToolBar(20, 50, "Standard");
  ASSERT_NE(standard, nullptr);
  for (int command : {307, 304, 303, 306, 302, 305})
    EXPECT_NE(standard->FindTool(command), nullptr) << command;
  EXPECT_EQ(bars->AddToolBar(25, 4242, "PaneLayout"), nullptr);
  EXPECT_EQ(bars->AddToolBar(20, 50, "Standard"), nullptr);  // a bar id once
  EXPECT_EQ(bars->GetBarIds(), (std::vector<int>{20, 24}));
}

TEST_F(CommandBarsTest, ManualButtonsKeepTheirStateAgainstCommandRouting) {
  bars->AddToolBar(24, 209, "Clock");
  wxAuiToolBar* bar = bars->GetToolBar(24);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  bars->EnableButton(345, true);
  bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_FALSE(bars->IsButtonEnabled(345));  // the frame's handler disabled it

  bars->SetManualUpdate(345, true);
  bars->EnableButton(345, true);
  bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_TRUE(bars->IsButtonEnabled(345));
  bars->SetManualUpdate(345, false);
  bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_FALSE(bars->IsButtonEnabled(345));
}

TEST_F(CommandBarsTest, DockingPutsTheBarsInRowsSkippingMissingOnes) {
  for (const auto& [id, resource] : {std::pair{20, 50}, {24, 209}}) bars->AddToolBar(id, resource, "");
  bars->DockToolBars({{20, 23, 24}, {22, 27}});
  const wxAuiPaneInfo& standard = aui.GetPane(kit::CommandBars::PaneName(20));
  const wxAuiPaneInfo& clock = aui.GetPane(kit::CommandBars::PaneName(24));
  EXPECT_EQ(standard.dock_direction, wxAUI_DOCK_TOP);
  EXPECT_EQ(clock.dock_direction, wxAUI_DOCK_TOP);
  EXPECT_EQ(std::tuple(standard.dock_row, clock.dock_row), std::tuple(0, 0));
  // Once laid out, a toolbar's position is its offset in the row.
  EXPECT_LT(standard.dock_pos, clock.dock_pos);

  bars->DockToolBars({{24}, {20}});
  EXPECT_EQ(aui.GetPane(kit::CommandBars::PaneName(20)).dock_row, 1);
  EXPECT_EQ(aui.GetPane(kit::CommandBars::PaneName(24)).dock_row, 0);
}

TEST(ToolBarLayoutTest, BundleToolbarsListButtonsSeparatorsAndPlaces) {
  auto bundle = kit::ResourceBundle::Load(QV_RESOURCE_BUNDLE);
  const kit::ToolBarLayout* clock = bundle->ToolBar(209);
  ASSERT_NE(clock, nullptr);
  ASSERT_EQ(clock->items.size(), 2u);
  EXPECT_EQ(clock->items[0].kind, kit::ToolBarItem::Kind::Button);
  EXPECT_EQ(clock->items[0].id, 345);
  EXPECT_EQ(clock->items[1].kind, kit::ToolBarItem::Kind::Control);
  EXPECT_EQ(clock->items[1].id, 344);
  ASSERT_NE(bundle->ToolBar(50), nullptr);
  EXPECT_EQ(bundle->ToolBar(50)->items[3].kind, kit::ToolBarItem::Kind::Separator);
  EXPECT_EQ(bundle->ToolBar(51), nullptr);
}

}  // namespace
