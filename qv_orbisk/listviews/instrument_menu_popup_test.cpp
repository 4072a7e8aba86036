#include "qv_orbisk/listviews/instrument_menu_popup.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/instrument_command_fixture.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/session/user_privileges_fixture.h"
#include "testing/gui/gui_harness.h"

namespace qv2::testing {
namespace {

using qv::channels::InstrumentMenu;
using qv::channels::InstrumentMenuEntry;

// A menu in one line: "|" for a separator, "[...]" around a sub-menu, "-"
// after a disabled item, "*" after a checked one, "@" after one with a picture.
std::string Outline(const wxMenu& menu) {
  std::string text;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (!text.empty()) text += ' ';
    if (item->IsSeparator()) {
      text += '|';
      continue;
    }
    text += item->GetItemLabel().utf8_string();
    if (item->GetSubMenu()) text += "[" + Outline(*item->GetSubMenu()) + "]";
    if (!item->IsEnabled()) text += '-';
    if (item->IsCheckable() && item->IsChecked()) text += '*';
    if (item->GetBitmap().IsOk()) text += '@';
  }
  return text;
}

InstrumentMenuEntry Entry(int id, std::string caption, bool begin_group = false) {
  InstrumentMenuEntry entry;
  entry.id = id;
  entry.caption = std::move(caption);
  entry.begin_group = begin_group;
  return entry;
}

class InstrumentMenuPopupTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    UseFixedInstrumentHooks();
    InstallInstrumentMenuHooks();
    manager().SetInstrumentCommandHost(&host_);
    // The market's instruments may be viewed, in real time.
    rights_.emplace();
    previous_ = SetInstrumentMenuChooser([this](wxWindow&, wxMenu& menu) {
      shown_.push_back(Outline(menu));
      return choice_;
    });
  }
  void TearDown() override {
    SetInstrumentMenuChooser(std::move(previous_));
    rights_.reset();
    manager().SetInstrumentCommandHost(nullptr);
    GetInstrumentViewHooks() = {};
    ChannelWindowTest::TearDown();
  }

  // A right click on the row as the grid gets it from the pointer.
  static void RightClickRow(CChannelListView& view, int row) {
    kit::ReportControl* control = view.GetReport().GetControl();
    const wxRect cell = control->GetCellRect(row, control->GetColumn(1)->item);
    wxWindow* body = control->GetBody();
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    click.SetPosition(cell.GetPosition() + wxPoint(4, cell.height / 2));
    click.SetEventObject(body);
    body->GetEventHandler()->ProcessEvent(click);
  }

  qv::channels::testing::RecordingCommandHost host_;
  InstrumentMenuChooser previous_;
  std::optional<qv::testing::ScopedMarketViewRights> rights_;
  std::vector<std::string> shown_;
  int choice_ = 0;
};

TEST_F(InstrumentMenuPopupTest, PopupKeepsTheEntriesGroupsStatesAndPictures) {
  InstrumentMenuEntry portfolio = Entry(28000, "Add to Portfolio", true);
  portfolio.popup = true;
  portfolio.icon_id = 1240;  // a picture the bundle has
  portfolio.children = {Entry(28000, "S&&P 500", true), Entry(28001, "Full (Full)")};
  portfolio.children[1].enabled = false;
  InstrumentMenuEntry checked = Entry(4001, "Chec&ked");
  checked.checked = true;
  InstrumentMenuEntry missing_picture = Entry(4002, "No picture");
  missing_picture.icon_id = 999999;
  InstrumentMenuEntry panes = Entry(0, "Time && Sales", true);
  panes.popup = true;
  panes.children = {Entry(110001, "2 x 2")};
  const InstrumentMenu entries = {
      Entry(3043, "", true), portfolio, Entry(3056, "", true), checked, missing_picture,
      Entry(4003, "", true), panes};
  InstrumentMenuPopup popup(entries);
  wxMenu& menu = popup.GetMenu();
  // No separator opens a menu or a sub-menu; an empty caption is the
  // command's string, or its number when there is none.
  EXPECT_EQ(Outline(menu),
            "Fact Sheet | Add to Portfolio[S&&P 500 Full (Full)-]@ | &Time && Sales Chec&ked* "
            "No picture | 4003 | Time && Sales[2 x 2]");
  EXPECT_EQ(menu.FindItem(28000)->GetItemLabelText(), "S&P 500");
  // The popup's own id is no command: the first watchlist keeps 28000.
  EXPECT_EQ(menu.FindItem(28000)->GetSubMenu(), nullptr);
  EXPECT_EQ(popup.CommandOf(28000), 28000);
  // A command past the toolkit's ids is reached through its item.
  const wxMenuItem* grid =
      menu.GetMenuItems().GetLast()->GetData()->GetSubMenu()->FindItemByPosition(0);
  EXPECT_EQ(popup.CommandOf(grid->GetId()), 110001);
  EXPECT_EQ(popup.CommandOf(menu.GetMenuItems().GetLast()->GetData()->GetId()), 0);
  EXPECT_EQ(popup.CommandOf(0), 0);
  // And back: the item a command has, for a pick made by command.
  EXPECT_EQ(popup.ItemOf(110001), grid->GetId());
  EXPECT_EQ(popup.ItemOf(28001), 28001);
  EXPECT_EQ(popup.ItemOf(4999), 0);
  EXPECT_EQ(popup.ItemOf(120001), 0);
  EXPECT_TRUE(InstrumentMenuPopup({}).GetMenu().GetMenuItems().empty());
}

TEST_F(InstrumentMenuPopupTest, RightClickOnARowShowsTheMenuAndRunsTheChoice) {
  AddChannel("TEST.CTX", "Picks", {"D05.SI", "O39.SI", "U11.SI"});
  auto* view = OpenView<CInstrumentListView>("TEST.CTX");
  ApplyGrid(*view);
  // The view subscribed the codes: the cache knows them as stocks.
  for (const char* code : {"D05.SI", "O39.SI", "U11.SI"}) {
    auto* group = CDataMediator::instance().instrument_engine().find_group(code);
    ASSERT_NE(group, nullptr) << code;
    group->record().type = "S";
    group->record().short_name = std::string("Name of ") + code;
  }
  kit::ReportControl* control = view->GetReport().GetControl();

  // One row: its code's menu; the choice runs on that code.
  choice_ = 3076;
  control->ClearSelection();
  RightClickRow(*view, 1);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("&Forum"), std::string::npos) << shown_[0];
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"system 301 O39.SI"}));

  // The selected rows: the menu of several codes.
  host_.calls.clear();
  choice_ = 3054;
  control->SelectRows({0, 2});
  RightClickRow(*view, 2);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].rfind("Time && Sales[", 0), 0u) << shown_[1];
  EXPECT_NE(shown_[1].find("| Set &Alert..."), std::string::npos) << shown_[1];
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"alert D05.SI U11.SI"}));

  // Nothing chosen runs nothing; a click below the rows shows no menu.
  host_.calls.clear();
  choice_ = 0;
  RightClickRow(*view, 0);
  EXPECT_TRUE(host_.calls.empty());
  const std::size_t menus = shown_.size();
  view->on_cell_right_click(7, 0);
  EXPECT_EQ(shown_.size(), menus);
}

// The toolkit's own popup over the list, photographed while it is open and
// then closed from here: the display has no keyboard or pointer to close it.
TEST_F(InstrumentMenuPopupTest, TheRealPopupOnTheDisplay) {
  using Popdown = void (*)(void*);
  const auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
  if (!popdown) GTEST_SKIP() << "not the GTK toolkit";
  // Tall enough for the whole menu in the picture.
  top->SetSize(wxSize(760, 760));
  AddChannel("TEST.SHOT", "Picks", {"D05.SI", "O39.SI"});
  auto* view = OpenView<CInstrumentListView>("TEST.SHOT");
  ApplyGrid(*view);
  if (auto* group = CDataMediator::instance().instrument_engine().find_group("D05.SI"))
    group->record().type = "S";
  bool photographed = false;
  SetInstrumentMenuChooser([&](wxWindow& window, wxMenu& menu) {
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!menu.m_popupShown || photographed) return;
      photographed = true;
      timer.Stop();
      EXPECT_FALSE(gui::SaveScreenshot(*top, "instrument_menu_popup").empty());
      popdown(menu.m_menu);
    });
    timer.Start(20);  // until the menu is on the display
    const int chosen = window.GetPopupMenuSelectionFromUser(menu, wxPoint(40, 60));
    return chosen == wxID_NONE ? 0 : chosen;
  });
  view->GetReport().GetControl()->ClearSelection();
  RightClickRow(*view, 0);
  EXPECT_TRUE(photographed);
  EXPECT_TRUE(host_.calls.empty());
}

}  // namespace
}  // namespace qv2::testing
