#include "kit/wx/command_bars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace {

namespace gui = qv::testing::gui;

// A frame with its AUI manager and command bars over the built bundle.
class CommandBarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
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

// Buttons put on a bar after it was built, and taken off, as a bar of the
// user's choice of commands needs; a click sent as the user's reaches the frame.
TEST_F(CommandBarsTest, ButtonsAreAppendedAndTakenOffABuiltBar) {
  auto bundle = kit::ResourceBundle::Current();
  bars->Icons().Register({{1258, 901}}, *bundle);
  wxAuiToolBar* bar = bars->AddToolBar(20, 50, "Standard");
  ASSERT_NE(bar, nullptr);
  const std::size_t built = bar->GetToolCount();
  kit::ToolBarItem item;
  item.id = 901;
  item.label = "Added";
  EXPECT_TRUE(bars->AppendButton(20, item));
  EXPECT_FALSE(bars->AppendButton(20, item));  // once a bar
  EXPECT_FALSE(bars->AppendButton(21, item));  // no such bar
  ASSERT_EQ(bar->GetToolCount(), built + 1);
  EXPECT_EQ(bar->FindToolByIndex(static_cast<int>(built))->GetId(), 901);
  EXPECT_EQ(bar->FindTool(901)->GetShortHelp(), "Added");
  EXPECT_TRUE(bar->FindTool(901)->GetBitmapBundle().IsOk());

  std::vector<int> clicked;
  frame->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { clicked.push_back(event.GetId()); });
  EXPECT_TRUE(bars->ClickButton(901));
  EXPECT_FALSE(bars->ClickButton(902));
  bars->EnableButton(901, false);
  EXPECT_FALSE(bars->ClickButton(901));  // a disabled button takes no click
  EXPECT_EQ(clicked, std::vector<int>{901});

  EXPECT_TRUE(bars->RemoveButton(20, 901));
  EXPECT_FALSE(bars->RemoveButton(20, 901));
  EXPECT_EQ(bar->GetToolCount(), built);
  EXPECT_EQ(bars->FindButton(901), nullptr);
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

TEST_F(CommandBarsTest, RowsKeptInTheWidthWrapABarThatPassesTheEdgeOntoTheNextRowAndTakeItBack) {
  for (const auto& [id, resource] : {std::pair{20, 50}, {24, 209}, {23, 210}}) bars->AddToolBar(id, resource, "");
  bars->DockToolBars({{20, 24}, {23}});
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  const auto row_of = [&](int id) { return aui.GetPane(kit::CommandBars::PaneName(id)).dock_row; };
  const auto wide = [&](int id) { return bars->GetToolBar(id)->GetBestSize().x + 2; };
  const int both = wide(20) + wide(24);
  // The fit follows the size event that the display's answer brings.
  const auto resize = [&](int width) {
    frame->SetClientSize(width, 300);
    ASSERT_TRUE(gui::RunUntil([&] { return frame->GetClientSize().x == width; }));
    frame->SendSizeEvent();
    gui::Flush();
  };
  resize(both + 40);
  bars->KeepRowsInWidth();
  EXPECT_EQ(std::tuple(row_of(20), row_of(24), row_of(23)), std::tuple(0, 0, 1));

  // Narrower than the first row: its second bar goes down under it, and the
  // next row's bars go on after it where they fit (a chart at 800 pixels took
  // four rows of bars for two).
  ASSERT_LT(wide(23) + 4, wide(20)) << "the second row's bar fits beside the first row's second";
  resize(std::max(wide(20), wide(24) + wide(23)) + 4);
  EXPECT_EQ(std::tuple(row_of(20), row_of(24), row_of(23)), std::tuple(0, 1, 1));
  // With no room beside it, the next row moves down one.
  resize(wide(24) + wide(23) - 4);
  EXPECT_EQ(std::tuple(row_of(20), row_of(24), row_of(23)), std::tuple(0, 1, 2));
  // Wide again: back where it was wanted.
  resize(both + 40);
  EXPECT_EQ(std::tuple(row_of(20), row_of(24), row_of(23)), std::tuple(0, 0, 1));

  // Bars the user drags elsewhere are wanted there from then on.
  aui.GetPane(kit::CommandBars::PaneName(23)).Row(0).Position(9999);
  aui.GetPane(kit::CommandBars::PaneName(24)).Row(1).Position(0);
  aui.Update();
  bars->FitRows();
  resize(wide(20) + wide(23) + 10);
  EXPECT_EQ(std::tuple(row_of(20), row_of(23), row_of(24)), std::tuple(0, 0, 1));
}

TEST_F(CommandBarsTest, AStretchedControlFillsWhatItsRowLeavesAsTheWindowIsResized) {
  bars->SetCreateControl([&](wxAuiToolBar& bar, const kit::ToolBarItem&) -> wxControl* {
    auto* control = new wxStaticText(&bar, wxID_ANY, "headlines", wxDefaultPosition, wxSize(150, 20),
                                     wxST_NO_AUTORESIZE);
    control->SetBackgroundColour(*wxRED);
    return control;
  });
  bars->AddToolBar(24, 209, "Clock");
  bars->SetCreateControl({});
  bars->AddToolBar(20, 50, "Standard");
  bars->DockToolBars({{20, 24}});
  bars->StretchControl(344, 60);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  wxAuiToolBar* clock = bars->GetToolBar(24);
  wxWindow* control = clock->FindControl(344);
  ASSERT_NE(control, nullptr);
  // The clock's bar ends where the window does, whatever its width (once
  // the window has taken the width: the display applies it later), beside
  // "Standard" while their row has the room.
  const auto fills = [&](int width) {
    return gui::RunUntil([&] {
      const int right = clock->GetPosition().x + clock->GetSize().x;
      return frame->GetClientSize().x == width && std::abs(width - right) <= 2;
    });
  };
  const auto row_of = [&](int id) { return aui.GetPane(kit::CommandBars::PaneName(id)).dock_row; };
  for (const int width : {1400, 1200}) {
    SCOPED_TRACE(width);
    frame->SetClientSize(width, 200);
    EXPECT_TRUE(fills(width)) << control->GetSize().x << " in " << clock->GetSize().x;
    EXPECT_GT(control->GetSize().x, 150);
    EXPECT_EQ(row_of(24), row_of(20));
  }
  const int at_1200 = control->GetSize().x;
  gui::SaveScreenshot(*frame, "command_bars_stretched");
  frame->SetClientSize(1400, 200);
  ASSERT_TRUE(fills(1400));
  EXPECT_NEAR(control->GetSize().x, at_1200 + 200, 2);
  // Too narrow for the row to leave the control its least width: the clock's
  // bar wraps to a row of its own below, where it runs across the window,
  // and goes back beside "Standard" once the row has the room again.
  const int rest = clock->GetSize().x - control->GetSize().x;
  const int standard = bars->GetToolBar(20)->GetSize().x;
  const int tight = standard + rest + 30;
  frame->SetClientSize(tight, 200);
  EXPECT_TRUE(gui::RunUntil([&] { return row_of(24) > row_of(20); }));
  EXPECT_TRUE(fills(tight)) << control->GetSize().x << " in " << clock->GetSize().x;
  EXPECT_GE(control->GetSize().x, 60);
  EXPECT_LT(clock->GetPosition().x, standard);
  gui::SaveScreenshot(*frame, "command_bars_stretched_wrapped");
  // A layout saved now keeps the bar where it was docked.
  int docked_row = -1, docked_position = -1;
  EXPECT_TRUE(bars->DockedPlace(24, &docked_row, &docked_position));
  EXPECT_EQ(docked_row, row_of(20));
  EXPECT_FALSE(bars->DockedPlace(20, &docked_row, &docked_position));
  frame->SetClientSize(1200, 200);
  EXPECT_TRUE(gui::RunUntil([&] { return row_of(24) == row_of(20); }));
  EXPECT_TRUE(fills(1200));
  EXPECT_NEAR(control->GetSize().x, at_1200, 2);
  EXPECT_FALSE(bars->DockedPlace(24, &docked_row, &docked_position));
  // Narrower than even its own row: the control asks for its least width
  // (the docking manager may squeeze the bar further).
  frame->SetClientSize(tight, 200);
  ASSERT_TRUE(gui::RunUntil([&] { return row_of(24) > row_of(20); }));
  frame->SetClientSize(40, 200);
  EXPECT_TRUE(gui::RunUntil([&] { return control->GetMinSize().x == 60; }))
      << control->GetMinSize().x;
}

TEST_F(CommandBarsTest, PopupButtonsGetTheOwnersMenuOrOneOfTheBundle) {
  std::vector<int> asked;
  bars->SetCreatePopup([&](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    asked.push_back(item.id);
    popup.menu().Append(20000 + item.id, "Entry");
  });
  // The owner may leave items out and append its own before the bar is built.
  wxAuiToolBar* channels = bars->AddToolBar(23, 210, "Channels", [](kit::ToolBarLayout& layout) {
    std::erase_if(layout.items, [](const kit::ToolBarItem& item) { return item.id == 3126; });
    kit::ToolBarItem separator, upload;
    separator.kind = kit::ToolBarItem::Kind::Separator;
    upload.kind = kit::ToolBarItem::Kind::Popup;
    upload.id = 354;
    upload.label = "Upload";
    upload.text = true;
    layout.items.push_back(separator);
    layout.items.push_back(upload);
  });
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(asked, (std::vector<int>{3140, 3004, 311, 354}));  // once each, none for 3126
  EXPECT_EQ(channels->FindTool(3126), nullptr);
  EXPECT_EQ(bars->GetPopup(3126), nullptr);
  ASSERT_NE(channels->FindTool(354), nullptr);
  EXPECT_EQ(channels->FindToolByIndex(channels->GetToolIndex(354) - 1)->GetKind(), wxITEM_SEPARATOR);
  ASSERT_NE(bars->GetPopup(3140), nullptr);
  EXPECT_NE(bars->GetPopup(3140)->menu().FindItem(23140), nullptr);
  EXPECT_TRUE(channels->GetToolDropDown(3140));

  // Popups that name a menu of the menu bar drop that menu, without the owner.
  wxAuiToolBar* standard = bars->AddToolBar(20, 50, "Standard");
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(asked.size(), 4u);
  ASSERT_NE(bars->GetPopup(1167), nullptr);
  EXPECT_NE(bars->GetPopup(1167)->menu().FindItem(305), nullptr);  // the Help menu
  ASSERT_NE(bars->GetPopup(1118), nullptr);
  EXPECT_GT(bars->GetPopup(1118)->menu().GetMenuItemCount(), 0u);

  // Only the items marked so show their label, on bars that draw labels.
  EXPECT_EQ(bars->GetButtonText(1167), "Help");
  EXPECT_EQ(bars->GetButtonText(3188), "Screener");
  EXPECT_EQ(bars->GetButtonText(307), "");
  EXPECT_EQ(bars->GetButtonText(3140), "");
  EXPECT_TRUE(standard->HasFlag(wxAUI_TB_TEXT));
  EXPECT_FALSE(bars->AddToolBar(24, 209, "Clock")->HasFlag(wxAUI_TB_TEXT));
  const int narrow = standard->GetBestSize().x;
  bars->SetButtonText(1167, "Help and Support");
  EXPECT_EQ(bars->GetButtonText(1167), "Help and Support");
  EXPECT_GT(standard->GetBestSize().x, narrow);  // laid out for the longer label

  // The frame's update handlers do not reach popup buttons: they stay usable.
  frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); });
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  channels->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_TRUE(channels->GetToolEnabled(3140));
  EXPECT_FALSE(channels->GetToolEnabled(341));
}

// As the program runs them, the idle rounds' update-interface events reach
// flagged windows only: the buttons of both kinds of bar still grey by their
// commands' handlers, a menu greys as it opens, and a plain window is left out.
TEST_F(CommandBarsTest, UpdatingFlaggedWindowsOnlyStillGreysBarsAndMenus) {
  struct RestoreMode {
    ~RestoreMode() { wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_ALL); }
  } restore;
  kit::UpdateFlaggedWindowsOnly();
  wxAuiToolBar* standard = bars->AddToolBar(20, 50, "Standard");
  ASSERT_NE(standard, nullptr);
  wxToolBar* plain = kit::CommandBars::MakePlainToolBar(*frame, 50, bars->Icons());
  ASSERT_NE(plain, nullptr);
  aui.AddPane(plain, wxAuiPaneInfo().Name("plain").Bottom());
  aui.Update();
  auto* file = new wxMenu;
  file->Append(307, "New");
  auto* menu_bar = new wxMenuBar;
  menu_bar->Append(file, "File");
  frame->SetMenuBar(menu_bar);
  auto* other = new wxWindow(frame, 9001);
  aui.AddPane(other, wxAuiPaneInfo().Name("other").CenterPane());
  aui.Update();
  bool enable = true;
  int other_updates = 0;
  frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) {
    if (event.GetId() == 307) event.Enable(enable);
    if (event.GetId() == 9001) ++other_updates;
  });
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  const auto open_menu = [&] {
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, file);
    open.SetEventObject(frame);
    frame->ProcessWindowEvent(open);
  };
  for (const bool state : {false, true}) {
    enable = state;
    wxTheApp->ProcessIdle();
    EXPECT_EQ(standard->GetToolEnabled(307), state);
    EXPECT_EQ(plain->GetToolEnabled(307), state);
    open_menu();
    EXPECT_EQ(file->IsEnabled(307), state);
  }
  EXPECT_EQ(other_updates, 0);
}

TEST_F(CommandBarsTest, ASplitButtonRunsItsCommandAndOnlyItsArrowDropsTheMenu) {
  bars->SetCreatePopup([&](wxAuiToolBar&, const kit::ToolBarItem&, kit::PopupButton& popup) {
    popup.menu().Append(6001, "Cancel selected");
  });
  wxAuiToolBar* bar = bars->AddToolBar(23, 210, "Channels", [](kit::ToolBarLayout& layout) {
    kit::ToolBarItem cancel;
    cancel.kind = kit::ToolBarItem::Kind::Popup;
    cancel.id = 2992;
    cancel.label = "Cancel";
    cancel.text = true;
    cancel.split = true;
    layout.items.push_back(cancel);
  });
  ASSERT_NE(bar, nullptr);
  kit::PopupButton* popup = bars->GetPopup(2992);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->split());
  EXPECT_TRUE(bar->GetToolDropDown(2992));
  std::vector<int> commands;
  frame->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { commands.push_back(event.GetId()); });
  bool enable = false;
  frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) { event.Enable(enable); });
  ASSERT_TRUE(gui::ShowAndWait(*frame));

  // A press on the button part: no menu, and the click is the frame's command.
  wxAuiToolBarEvent press(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, 2992);
  press.SetEventObject(bar);
  press.SetToolId(2992);
  press.SetDropDownClicked(false);
  bar->ProcessWindowEvent(press);
  wxCommandEvent click(wxEVT_TOOL, 2992);
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  EXPECT_EQ(popup->drops(), 0);
  EXPECT_EQ(commands, (std::vector<int>{2992}));

  // Its state is its command's: the frame's update handlers reach it.
  bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_FALSE(bar->GetToolEnabled(2992));
  enable = true;
  bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_TRUE(bar->GetToolEnabled(2992));
}

TEST_F(CommandBarsTest, AClickDropsThePopupWhoseMenuOpensAndSendsItsEntries) {
  wxMenu* more = nullptr;
  bars->SetCreatePopup([&](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    if (item.id != 3140) return;
    more = new wxMenu;
    more->Append(6002, "Deep");
    popup.menu().AppendSubMenu(more, "More");
    popup.menu().Append(6001, "First");
  });
  wxAuiToolBar* bar = bars->AddToolBar(23, 210, "Channels");
  ASSERT_NE(bar, nullptr);
  bars->DockToolBars({{23}});
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  gui::KeyboardFocus focus(*frame);
  kit::PopupButton& popup = *bars->GetPopup(3140);
  wxMenu& menu = popup.menu();

  int before_show = 0;
  popup.SetBeforeShow([&](wxMenu& shown) {
    EXPECT_EQ(&shown, &menu);
    ++before_show;
  });
  std::vector<int> chosen;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { chosen.push_back(event.GetId()); });
  bool opened = false;
  bool sub_opened = false;
  more->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    sub_opened = sub_opened || event.GetMenu() == more;
  });
  menu.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() != &menu || opened) return;
    opened = true;
    frame->CallAfter([&] {
      gui::SaveScreenshot(*frame, "command_bars_popup");
      // An entry chosen in the dropped menu reaches the frame as a command.
      menu.SendEvent(6001);
      // The sub-menu opens from the keyboard and sends its own opening.
      wxUIActionSimulator keys;
      keys.Char(WXK_DOWN);
      keys.Char(WXK_RIGHT);
      gui::RunUntil([&] { return sub_opened; }, std::chrono::seconds(3));
      gui::SaveScreenshot(*frame, "command_bars_popup_sub");
      keys.Char(WXK_ESCAPE);
      keys.Char(WXK_ESCAPE);
    });
  });
  // The click as the bar sends it.
  wxCommandEvent click(wxEVT_TOOL, 3140);
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(sub_opened);
  EXPECT_EQ(before_show, 1);
  EXPECT_EQ(popup.drops(), 1);
  EXPECT_EQ(chosen, std::vector<int>{6001});  // the click itself is not a command

  // A plain button's click goes on to the frame; a command without a popup drops nothing.
  wxCommandEvent plain(wxEVT_TOOL, 341);
  plain.SetEventObject(bar);
  bar->ProcessWindowEvent(plain);
  EXPECT_EQ(chosen, (std::vector<int>{6001, 341}));
  EXPECT_FALSE(bars->DropPopup(341));
  // A popup whose menu is empty shows nothing.
  EXPECT_FALSE(bars->DropPopup(3004));
  EXPECT_EQ(bars->GetPopup(3004)->drops(), 0);
}

// While its menu is down a popup button says so, tells where the menu lies
// on the screen, and closes it on request without choosing anything: what
// an unattended run needs to picture a menu, whose loop only timers reach.
TEST_F(CommandBarsTest, AMenuThatIsDownIsFoundOnTheScreenAndClosedOnRequest) {
  bars->SetCreatePopup([&](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    if (item.id != 3140) return;
    for (int id = 6001; id <= 6004; ++id) popup.menu().Append(id, "Entry " + std::to_string(id));
  });
  ASSERT_NE(bars->AddToolBar(23, 210, "Channels"), nullptr);
  bars->DockToolBars({{23}});
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  gui::KeyboardFocus focus(*frame);
  kit::PopupButton& popup = *bars->GetPopup(3140);
  EXPECT_EQ(kit::PopupButton::Showing(), nullptr);
  EXPECT_TRUE(popup.MenuScreenRect().IsEmpty());
  std::vector<int> chosen;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { chosen.push_back(event.GetId()); });

  kit::PopupButton* showing = nullptr;
  wxRect area;
  wxTimer watch;
  const auto started = std::chrono::steady_clock::now();
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    showing = kit::PopupButton::Showing();
    if (!showing) return;
    area = showing->MenuScreenRect();
    // A menu that never maps is closed too, so that the test ends.
    if (area.IsEmpty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
      return;
    watch.Stop();
    showing->CloseMenu();
  });
  watch.Start(50);
  ASSERT_TRUE(bars->DropPopup(3140));
  watch.Stop();

  EXPECT_EQ(showing, &popup);
  // Four entries under the button, on the screen.
  wxAuiToolBar* bar = bars->GetToolBar(23);
  const wxPoint below = bar->ClientToScreen(bar->GetToolRect(3140).GetBottomLeft());
  EXPECT_GT(area.height, 4 * 10);
  EXPECT_GT(area.width, 40);
  EXPECT_LE(std::abs(area.y - below.y), 30) << area.y << " " << below.y;
  EXPECT_EQ(kit::PopupButton::Showing(), nullptr);
  EXPECT_TRUE(popup.MenuScreenRect().IsEmpty());
  EXPECT_TRUE(chosen.empty());
}

// Pixels of a button's picture that are drawn (not see-through).
int DrawnPixels(const wxAuiToolBarItem& item) {
  const wxImage image = item.GetBitmapBundle().GetBitmap(wxDefaultSize).ConvertToImage();
  int drawn = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (!image.HasAlpha() || image.GetAlpha(x, y) > 128) ++drawn;
  return drawn;
}

TEST_F(CommandBarsTest, AButtonWithoutItsPictureShowsItsLabelUntilThePictureComes) {
  bars->Icons().Set(9001, 1, gui::SolidSquare(*wxRED));
  kit::ToolBarLayout layout;
  auto add = [&](int id, std::string label, std::string tip, bool text = false) {
    kit::ToolBarItem item;
    item.id = id;
    item.label = std::move(label);
    item.tip = std::move(tip);
    item.text = text;
    layout.items.push_back(item);
  };
  add(9001, "Quotes", "Create Quotes");
  add(9002, "Depth", "Create Depth");
  add(9003, "Depth and Trades", "Create Depth and Trades");
  add(9004, "", "Ticker tape");
  add(9005, "", "");
  add(9006, "Template", "", true);
  wxAuiToolBar* bar = bars->AddToolBar(40, layout, "Panels");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  gui::SaveScreenshot(*frame, "command_bar_labels");

  struct Shown {
    int command;
    bool wider;  // than an icon: a label stands in its place
  };
  for (const Shown& shown : {Shown{9001, false}, {9002, true}, {9003, true}, {9004, true},
                             {9005, false}, {9006, false}}) {
    const wxAuiToolBarItem* item = bar->FindTool(shown.command);
    ASSERT_NE(item, nullptr) << shown.command;
    const wxSize size = item->GetBitmapBundle().GetDefaultSize();
    EXPECT_EQ(size.y, kit::CommandIcons::kSize) << shown.command;  // the bar keeps its height
    EXPECT_EQ(size.x > kit::CommandIcons::kSize, shown.wider) << shown.command;
    if (shown.command != 9006) {  // its label beside the blank widens it anyway
      EXPECT_EQ(bar->GetToolRect(shown.command).width > bar->GetToolRect(9001).width, shown.wider)
          << shown.command;
    }
  }
  // The label is drawn, and a longer label takes more room; a button with no
  // text at all, and one whose label shows beside its picture, keep the blank.
  EXPECT_GT(DrawnPixels(*bar->FindTool(9002)), 10);
  EXPECT_GT(DrawnPixels(*bar->FindTool(9004)), 10);
  EXPECT_GT(bar->GetToolRect(9003).width, bar->GetToolRect(9002).width);
  EXPECT_EQ(DrawnPixels(*bar->FindTool(9005)), 0);
  EXPECT_EQ(DrawnPixels(*bar->FindTool(9006)), 0);
  EXPECT_EQ(bars->GetButtonText(9002), "");  // the label is the picture, not a text item

  // Once the picture comes the button shows it and the bar narrows.
  const int wide = bar->GetBestSize().x;
  bars->Icons().Set(9002, 2, gui::SolidSquare(*wxBLUE));
  bars->RefreshIcons();
  EXPECT_EQ(bar->FindTool(9002)->GetBitmapBundle().GetDefaultSize(),
            wxSize(kit::CommandIcons::kSize, kit::CommandIcons::kSize));
  EXPECT_EQ(DrawnPixels(*bar->FindTool(9002)), kit::CommandIcons::kSize * kit::CommandIcons::kSize);
  EXPECT_LT(bar->GetBestSize().x, wide);
}

TEST(ToolBarLayoutTest, BundleToolbarsListButtonsSeparatorsAndPlaces) {
  auto bundle = kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle"));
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

// A dialog's toolbar, where no AUI manager is: buttons and separators of the
// layout, the registered icon or the label in its place, the layout's tips.
TEST(PlainToolBarTest, ADialogsBarHoldsTheLayoutsButtonsAndSendsToItsParent) {
  kit::ResourceBundle::SetCurrent(
      kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  auto* dialog = new wxDialog(nullptr, wxID_ANY, "Dialog");
  kit::CommandIcons icons;
  ASSERT_TRUE(icons.Register(3135, 3145, *kit::ResourceBundle::Current()));
  EXPECT_EQ(kit::CommandBars::MakePlainToolBar(*dialog, 4242, icons), nullptr);
  wxToolBar* bar = kit::CommandBars::MakePlainToolBar(*dialog, 1229, icons, 77);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetParent(), dialog);
  EXPECT_EQ(bar->GetId(), 77);
  std::vector<int> tools;
  for (std::size_t i = 0; i < bar->GetToolsCount(); ++i)
    tools.push_back(bar->GetToolByPos(static_cast<int>(i))->GetId());
  // The popup 3042 is left out; its separators stay.
  EXPECT_EQ(tools, (std::vector<int>{3145, 3142, wxID_SEPARATOR, wxID_SEPARATOR, 3144,
                                     wxID_SEPARATOR, 3123}));
  EXPECT_EQ(bar->GetToolShortHelp(3142), "Delete the selected conditions");
  const wxBitmap icon = bar->FindById(3145)->GetNormalBitmap();
  EXPECT_TRUE(icon.IsSameAs(icons.Get(3145)));
  EXPECT_TRUE(bar->FindById(3142)->GetNormalBitmap().IsOk());  // its label drawn in place

  int heard = 0;
  dialog->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { heard = event.GetId(); });
  wxCommandEvent click(wxEVT_TOOL, 3144);
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  EXPECT_EQ(heard, 3144);
  dialog->Destroy();
  gui::Flush();
  kit::ResourceBundle::SetCurrent(nullptr);
}
