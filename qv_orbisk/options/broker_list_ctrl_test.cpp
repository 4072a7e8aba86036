// The broker list and the broker pages live against the data-server
// stand-in: the user's broker settings pushed (domain 54), the directory's
// featured brokers merged (53), and every tick, removal and Cancel written
// through the broker manager and read back from the server's rows.
#include "qv_orbisk/options/broker_list_ctrl.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/options/options_pages.h"
#include "qv_orbisk/portfolio/broker_test_fixture.h"
#include "qv_orbisk/widgets/ui/report_header_handler.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

namespace gui = qv::testing::gui;
using portfolio_testing::kAlice;

class BrokerListTest : public portfolio_testing::BrokerSettingsTest {
 protected:
  void SetUp() override {
    BrokerSettingsTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    // Two Singapore brokers (the first the default), a Malaysian default,
    // one of another country, and a featured one of the directory with a
    // trade page, merged into the Singapore schedule by its name.
    add_setting(10, kAlice, "Lion City Securities", "SG", 1);
    add_setting(11, kAlice, "Merlion Brokers", "SG", 0);
    add_setting(20, kAlice, "Klang Valley Stocks", "MY", 1);
    add_setting(30, kAlice, "Harbour Overseas", "OTHERS", 0);
    add_directory("Merlion Brokers", "https://merlion.example/trade", 0x8);
    go_live({});
    if (HasFatalFailure()) return;
    manager_ = std::make_unique<BrokerManager>(&mediator_);
    ASSERT_TRUE(Settle([&] {
      return manager_->GetBrokerMap().size() == 4 && !manager_->IsMergePending() &&
             manager_->CountFeaturedBrokers() == 1;
    })) << manager_->GetBrokerMap().size() << " " << manager_->IsMergePending() << " "
        << manager_->CountFeaturedBrokers();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Brokers", wxDefaultPosition, wxSize(640, 360));
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    gui::Flush();
    lists_.clear();
    manager_.reset();
    kit::ResourceBundle::SetCurrent(nullptr);
    BrokerSettingsTest::TearDown();
  }

  // Runs the mediator and the window events until `done` holds.
  bool Settle(const std::function<bool()>& done) {
    return run_until(done, [this] {
      mediator_.on_timer();
      gui::Flush();
    });
  }
  CBrokerListCtrl& Open(int mode) {
    lists_.push_back(std::make_unique<CBrokerListCtrl>(mode, manager_.get()));
    CBrokerListCtrl& list = *lists_.back();
    EXPECT_TRUE(list.Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 300)));
    EXPECT_TRUE(gui::ShowAndWait(*frame_));
    EXPECT_TRUE(Settle([&] { return list.GetControl()->GetDataRecords().size() == Rows(list); }));
    return list;
  }
  static std::size_t Rows(const CBrokerListCtrl& list) { return list.GetModel().row_count(); }
  // The grid's row showing the broker, -1 for none.
  static int RowOf(const CBrokerListCtrl& list, const std::string& name) {
    const kit::ReportControl& c = *list.GetControl();
    for (int r = 0; r < c.GetRowCount(); ++r) {
      const kit::ReportRecord* record = c.GetRowRecord(r);
      if (record && !c.IsGroupRow(r) && record->GetCaption(CBrokerListCtrl::kName) == name)
        return r;
    }
    return -1;
  }
  static void ClickDefault(CBrokerListCtrl& list, const std::string& name) {
    kit::ReportControl& c = *list.GetControl();
    const wxRect cell = c.GetCellRect(RowOf(list, name), CBrokerListCtrl::kDefault);
    ASSERT_FALSE(cell.IsEmpty()) << name;
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(cell.GetRight() - 2, cell.y + cell.height / 2));
    down.SetEventObject(c.GetBody());
    c.GetBody()->ProcessWindowEvent(down);
  }
  // Focuses the broker's row as a click on its name would.
  static void Focus(CBrokerListCtrl& list, const std::string& name) {
    list.GetControl()->SetFocusedRow(RowOf(list, name));
  }
  // The server's default mark (field 135) of each of alice's brokers.
  std::map<std::string, std::string> ServerDefaults() const {
    std::map<std::string, std::string> marks;
    for (const auto& row : rows_of(peers::kBrokerSettingDomain, kAlice)) {
      marks[qv::field_value_to_string(*peers::find_field(row, 250))] =
          qv::field_value_to_string(*peers::find_field(row, 135));
    }
    return marks;
  }
  bool IsDefault(const std::string& name) const {
    const auto broker = manager_->FindBrokerByName(name);
    return broker && broker->IsDefault();
  }

  std::unique_ptr<BrokerManager> manager_;
  std::vector<std::unique_ptr<CBrokerListCtrl>> lists_;
  wxFrame* frame_ = nullptr;
};

TEST_F(BrokerListTest, RowsAreGroupedByTypeAndTheFeaturedModeListsOnlyFeaturedBrokers) {
  CBrokerListCtrl& all = Open(CBrokerListCtrl::kAllBrokers);
  ASSERT_FALSE(HasFatalFailure());
  const kit::ReportControl& c = *all.GetControl();
  int groups = 0;
  for (int r = 0; r < c.GetRowCount(); ++r) groups += c.IsGroupByRow(r);
  // Three groups; within one, featured before default before the others.
  EXPECT_EQ(groups, 3);
  EXPECT_LT(RowOf(all, "Merlion Brokers"), RowOf(all, "Lion City Securities"));
  const std::map<std::string, std::string> types = {
      {"Lion City Securities", "Singapore Brokerage"},
      {"Klang Valley Stocks", "Malaysia Brokerage"},
      {"Harbour Overseas", "Overseas Brokerage"}};
  for (const auto& [name, type] : types) {
    const int row = RowOf(all, name);
    ASSERT_GE(row, 0) << name;
    EXPECT_EQ(c.GetRowRecord(row)->GetCaption(CBrokerListCtrl::kType), type) << name;
  }
  // The mark of the broker with a trade page only, and each box as the
  // manager has it.
  EXPECT_EQ(c.GetRowRecord(RowOf(all, "Merlion Brokers"))->GetIcon(CBrokerListCtrl::kFeatured), 0);
  EXPECT_EQ(c.GetRowRecord(RowOf(all, "Harbour Overseas"))->GetIcon(CBrokerListCtrl::kFeatured), -1);
  EXPECT_TRUE(c.GetRowRecord(RowOf(all, "Klang Valley Stocks"))->IsChecked(CBrokerListCtrl::kDefault));
  EXPECT_FALSE(c.GetRowRecord(RowOf(all, "Harbour Overseas"))->IsChecked(CBrokerListCtrl::kDefault));

  CBrokerListCtrl& featured = Open(CBrokerListCtrl::kFeaturedBrokers);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Rows(featured), 1u);
  EXPECT_GE(RowOf(featured, "Merlion Brokers"), 0);
  // Every broker of the manager's map is still the list's.
  EXPECT_EQ(featured.GetBrokers().size(), 4u);
  for (long long id : {10, 11, 20, 30}) EXPECT_TRUE(featured.FindBroker(id)) << id;
  EXPECT_FALSE(featured.FindBroker(99));
}

TEST_F(BrokerListTest, ATickInTheDefaultColumnMakesTheDefaultAlsoOnATickedBox) {
  CBrokerListCtrl& list = Open(CBrokerListCtrl::kAllBrokers);
  ASSERT_FALSE(HasFatalFailure());
  ClickDefault(list, "Merlion Brokers");
  // The manager's brokers and the boxes at once, the server's rows after.
  EXPECT_TRUE(IsDefault("Merlion Brokers"));
  EXPECT_FALSE(IsDefault("Lion City Securities"));
  EXPECT_TRUE(IsDefault("Klang Valley Stocks"));  // another market's stays
  ASSERT_TRUE(Settle([&] { return ServerDefaults()["Merlion Brokers"] == "1"; }));
  EXPECT_EQ(ServerDefaults()["Lion City Securities"], "0");
  ASSERT_TRUE(Settle([&] {
    const kit::ReportControl& c = *list.GetControl();
    const int row = RowOf(list, "Merlion Brokers");
    return row >= 0 && c.GetRowRecord(row)->IsChecked(CBrokerListCtrl::kDefault) &&
           !c.GetRowRecord(RowOf(list, "Lion City Securities"))->IsChecked(CBrokerListCtrl::kDefault);
  }));
  // The box already ticked: still the default, not unticked.
  ClickDefault(list, "Merlion Brokers");
  round_trip();
  EXPECT_TRUE(IsDefault("Merlion Brokers"));
  EXPECT_EQ(ServerDefaults()["Merlion Brokers"], "1");
  // Space on the focused row ticks too.
  Focus(list, "Lion City Securities");
  wxKeyEvent space(wxEVT_KEY_DOWN);
  space.m_keyCode = WXK_SPACE;
  space.SetEventObject(list.GetControl()->GetBody());
  list.GetControl()->GetBody()->ProcessWindowEvent(space);
  EXPECT_TRUE(IsDefault("Lion City Securities"));
  ASSERT_TRUE(Settle([&] { return ServerDefaults()["Lion City Securities"] == "1"; }));
}

TEST_F(BrokerListTest, TheDefaultIsNeverRemovedAndAFeaturedBrokersButtonIsOff) {
  CBrokerListCtrl& list = Open(CBrokerListCtrl::kAllBrokers);
  ASSERT_FALSE(HasFatalFailure());
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // No focused row: nothing happens, removal allowed.
  list.GetControl()->ClearSelection();
  EXPECT_TRUE(list.CanRemoveSelectedBroker());
  list.RemoveSelectedBroker();
  EXPECT_TRUE(boxes.Shown().empty());

  Focus(list, "Lion City Securities");
  list.RemoveSelectedBroker();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Default broker cannot be removed.");
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  round_trip();
  EXPECT_EQ(rows_of(peers::kBrokerSettingDomain, kAlice).size(), 4u);

  // A broker with a trade page: the page's button is off, the call still
  // removes it.
  Focus(list, "Merlion Brokers");
  EXPECT_FALSE(list.CanRemoveSelectedBroker());
  list.RemoveSelectedBroker();
  ASSERT_TRUE(Settle([&] { return rows_of(peers::kBrokerSettingDomain, kAlice).size() == 3; }));
  ASSERT_TRUE(Settle([&] { return !list.FindBroker(11) && Rows(list) == 3; }));
  EXPECT_LT(RowOf(list, "Merlion Brokers"), 0);
  Focus(list, "Harbour Overseas");
  EXPECT_TRUE(list.CanRemoveSelectedBroker());
}

TEST_F(BrokerListTest, TheHeaderHasNoMenu) {
  CBrokerListCtrl& list = Open(CBrokerListCtrl::kAllBrokers);
  ASSERT_FALSE(HasFatalFailure());
  int menus = 0;
  list.GetHeaderHandler().SetMenuTracker([&](wxMenu&) {
    ++menus;
    return 0;
  });
  list.GetControl()->on_header_right_click(CBrokerListCtrl::kName);
  EXPECT_EQ(menus, 0);
}

// A list opened before the user's brokers came from the server (a sheet
// opened at once after the login) shows them when they come, and Cancel
// still puts back the defaults they came with.
TEST_F(BrokerListTest, AListOpenedBeforeTheBrokersCameShowsThemAndRestoresTheirDefaults) {
  manager_ = std::make_unique<BrokerManager>(&mediator_);
  ASSERT_TRUE(manager_->GetBrokerMap().empty());
  CBrokerListCtrl& list = *lists_.emplace_back(
      std::make_unique<CBrokerListCtrl>(CBrokerListCtrl::kAllBrokers, manager_.get()));
  ASSERT_TRUE(list.Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 300)));
  list.RememberDefaultBrokers();
  EXPECT_EQ(Rows(list), 0u);
  ASSERT_TRUE(Settle([&] { return Rows(list) == 4 && !manager_->IsMergePending(); }));
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  ASSERT_TRUE(Settle([&] { return list.GetControl()->GetDataRecords().size() == 4; }));
  ClickDefault(list, "Merlion Brokers");
  ASSERT_TRUE(Settle([&] { return ServerDefaults()["Merlion Brokers"] == "1"; }));
  list.RestoreDefaultBroker();
  EXPECT_TRUE(IsDefault("Lion City Securities"));
  ASSERT_TRUE(Settle([&] { return ServerDefaults()["Lion City Securities"] == "1"; }));
}

// Cancel of the options sheet puts back each market's default as the
// pages found it; OK keeps what the user ticked.
TEST_F(BrokerListTest, CancellingTheSheetRestoresEachMarketsDefaultBroker) {
  struct Case {
    const char* name;
    int button;
    const char* singapore_default;
  } cases[] = {{"cancel", wxID_CANCEL, "Lion City Securities"},
               {"ok", wxID_OK, "Merlion Brokers"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->SetDefaultBroker(manager_->FindBrokerByName("Lion City Securities")->GetId());
    ASSERT_TRUE(Settle([&] { return ServerDefaults()["Lion City Securities"] == "1"; }));
    const int result = gui::RunModal(
        [&] {
          return qv2::ShowOptionsDialog(qv2::options_page::kBroker, true, frame_, manager_.get())
                     ? wxID_OK
                     : wxID_CANCEL;
        },
        [&] {
          auto* sheet = gui::WaitForModal<COptionsPropShts>();
          ASSERT_NE(sheet, nullptr);
          auto* page = dynamic_cast<qv2::CBrokerOptions*>(sheet->GetBookCtrl()->GetPage(0));
          ASSERT_NE(page, nullptr);
          CBrokerListCtrl& list = page->List();
          ASSERT_TRUE(
              Settle([&] { return list.GetControl()->GetDataRecords().size() == 4; }));
          ClickDefault(list, "Merlion Brokers");
          ASSERT_TRUE(Settle([&] { return ServerDefaults()["Merlion Brokers"] == "1"; }));
          EXPECT_TRUE(sheet->FindWindow(wxID_APPLY)->IsEnabled());
          if (c.button == wxID_OK) {
            gui::Flush();
            EXPECT_FALSE(gui::SaveScreenshot(*sheet, "options_brokers").empty());
          }
          sheet->EndModal(c.button);
        });
    EXPECT_EQ(result, c.button);
    EXPECT_TRUE(IsDefault(c.singapore_default));
    ASSERT_TRUE(Settle([&] { return ServerDefaults()[c.singapore_default] == "1"; }));
    EXPECT_EQ(ServerDefaults()["Klang Valley Stocks"], "1");
  }
}

// Mask 0x440 as a list's "Trade" cell asks for it: featured brokers, then
// brokers. Each page edits the focused broker through 2235, a double click
// and Enter, each reaching the broker's settings dialog; a confirmed dialog
// is written back to the server. Remove is off for a broker with a trade page.
TEST_F(BrokerListTest, BothPagesEditThroughTheButtonADoubleClickAndEnter) {
  std::vector<std::string> edited;
  const BrokerSettingDialog previous = SetBrokerSettingDialog([&](CBrokerBase& broker) {
    edited.push_back(broker.GetName());
    return true;
  });
  const std::size_t writes_before = rows_of(peers::kBrokerSettingDomain, kAlice).size();
  const int result = gui::RunModal(
      [&] {
        return qv2::ShowOptionsDialog(qv2::options_page::kBroker | qv2::options_page::kFeaturedBroker,
                                      true, frame_, manager_.get())
                   ? wxID_OK
                   : wxID_CANCEL;
      },
      [&] {
        auto* sheet = gui::WaitForModal<COptionsPropShts>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->GetBookCtrl()->GetPageCount(), 2u);
        EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(0), "Featured Brokers");
        EXPECT_EQ(sheet->GetBookCtrl()->GetPageText(1), "Broker Settings");
        auto* featured = dynamic_cast<qv2::CFeaturedBrokerOptions*>(sheet->GetBookCtrl()->GetPage(0));
        auto* brokers = dynamic_cast<qv2::CBrokerOptions*>(sheet->GetBookCtrl()->GetPage(1));
        ASSERT_TRUE(featured && brokers);
        ASSERT_TRUE(Settle([&] { return featured->List().GetControl()->GetDataRecords().size() == 1; }));
        Focus(featured->List(), "Merlion Brokers");
        gui::Flush();
        EXPECT_FALSE(gui::SaveScreenshot(*sheet, "options_featured_brokers").empty());
        wxCommandEvent edit(wxEVT_BUTTON, qv2::CBrokerListPage::kEditButton);
        featured->FindWindow(qv2::CBrokerListPage::kEditButton)->ProcessWindowEvent(edit);
        EXPECT_EQ(edited, std::vector<std::string>{"Merlion Brokers"});

        sheet->GetBookCtrl()->SetSelection(1);
        CBrokerListCtrl& list = brokers->List();
        ASSERT_TRUE(Settle([&] { return list.GetControl()->GetDataRecords().size() == 4; }));
        kit::ReportControl& grid = *list.GetControl();
        gui::Flush();
        // A double click on a row's name.
        const wxRect cell = grid.GetCellRect(RowOf(list, "Harbour Overseas"), CBrokerListCtrl::kName);
        ASSERT_FALSE(cell.IsEmpty());
        for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK}) {
          wxMouseEvent mouse(type);
          mouse.SetPosition(wxPoint(cell.x + 4, cell.y + cell.height / 2));
          mouse.SetEventObject(grid.GetBody());
          grid.GetBody()->ProcessWindowEvent(mouse);
        }
        EXPECT_EQ(edited, (std::vector<std::string>{"Merlion Brokers", "Harbour Overseas"}));
        // Enter on the focused row.
        Focus(list, "Klang Valley Stocks");
        wxKeyEvent enter(wxEVT_KEY_DOWN);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(grid.GetBody());
        grid.GetBody()->ProcessWindowEvent(enter);
        EXPECT_EQ(edited, (std::vector<std::string>{"Merlion Brokers", "Harbour Overseas",
                                                    "Klang Valley Stocks"}));
        wxWindow* remove = brokers->FindWindow(qv2::CBrokerOptions::kRemoveButton);
        EXPECT_TRUE(remove->IsEnabled());
        Focus(list, "Merlion Brokers");
        EXPECT_FALSE(remove->IsEnabled());
        sheet->EndModal(wxID_OK);
      });
  SetBrokerSettingDialog(previous);
  EXPECT_EQ(result, wxID_OK);
  // The confirmed edits went to the server as updates: nothing added.
  EXPECT_EQ(rows_of(peers::kBrokerSettingDomain, kAlice).size(), writes_before);
}

// A default ticked on one page shows on the other as soon as it is shown,
// before the server's push comes back: each showing takes the marks from the
// broker manager.
TEST_F(BrokerListTest, EachShowingOfAPageTakesTheDefaultMarksFromTheManager) {
  const auto marks = [](CBrokerListCtrl& list) {
    std::map<std::string, bool> ticked;
    for (const auto& row : list.GetModel().rows())
      ticked[cell_value_as_text(row[CBrokerListCtrl::kName])] =
          cell_value_as_bool(row[CBrokerListCtrl::kDefault]);
    return ticked;
  };
  const int result = gui::RunModal(
      [&] {
        return qv2::ShowOptionsDialog(
                   qv2::options_page::kBroker | qv2::options_page::kFeaturedBroker, true, frame_,
                   manager_.get())
                   ? wxID_OK
                   : wxID_CANCEL;
      },
      [&] {
        auto* sheet = gui::WaitForModal<COptionsPropShts>();
        ASSERT_NE(sheet, nullptr);
        auto* featured =
            dynamic_cast<qv2::CFeaturedBrokerOptions*>(sheet->GetBookCtrl()->GetPage(0));
        auto* brokers = dynamic_cast<qv2::CBrokerOptions*>(sheet->GetBookCtrl()->GetPage(1));
        ASSERT_TRUE(featured && brokers);
        ASSERT_TRUE(Settle([&] {
          return featured->List().GetControl()->GetDataRecords().size() == 1 &&
                 brokers->List().GetControl()->GetDataRecords().size() == 4;
        }));
        EXPECT_TRUE(marks(brokers->List())["Lion City Securities"]);
        gui::Flush();
        ClickDefault(featured->List(), "Merlion Brokers");
        ASSERT_TRUE(IsDefault("Merlion Brokers"));
        // Shown without a tick of the mediator: the server's push is not in.
        sheet->GetBookCtrl()->SetSelection(1);
        auto shown = marks(brokers->List());
        EXPECT_TRUE(shown["Merlion Brokers"]);
        EXPECT_FALSE(shown["Lion City Securities"]);
        EXPECT_TRUE(shown["Klang Valley Stocks"]);
        sheet->EndModal(wxID_OK);
      });
  EXPECT_EQ(result, wxID_OK);
}

// The add menu's three entries (each a valid menu id), each a new broker of
// its market in the list once the server has pushed it back.
TEST_F(BrokerListTest, EachAddChoiceShowsItsNewBrokerAfterTheServersPush) {
  const int result = gui::RunModal(
      [&] {
        return qv2::ShowOptionsDialog(qv2::options_page::kBroker, true, frame_, manager_.get())
                   ? wxID_OK
                   : wxID_CANCEL;
      },
      [&] {
        auto* sheet = gui::WaitForModal<COptionsPropShts>();
        ASSERT_NE(sheet, nullptr);
        auto* page = dynamic_cast<qv2::CBrokerOptions*>(sheet->GetBookCtrl()->GetPage(0));
        ASSERT_NE(page, nullptr);
        CBrokerListCtrl& list = page->List();
        ASSERT_TRUE(Settle([&] { return list.GetControl()->GetDataRecords().size() == 4; }));
        const struct {
          const char* label;
          const char* country;
        } choices[] = {{"Singapore Brokerage", "SG"},
                       {"Malaysia Brokerage", "MY"},
                       {"Overseas Brokerage", "OTHERS"}};
        std::size_t rows = 4;
        for (const auto& choice : choices) {
          SCOPED_TRACE(choice.country);
          // The user's choice of the entry by its caption.
          page->track_menu = [&](wxMenu& menu) {
            EXPECT_EQ(menu.GetMenuItemCount(), 3u);
            return menu.FindItem(choice.label);
          };
          wxCommandEvent add(wxEVT_BUTTON, qv2::CBrokerOptions::kAddButton);
          page->FindWindow(qv2::CBrokerOptions::kAddButton)->ProcessWindowEvent(add);
          ++rows;
          ASSERT_TRUE(Settle([&] { return list.GetControl()->GetDataRecords().size() == rows; }));
          std::size_t of_country = 0;
          for (const auto& [id, broker] : manager_->GetBrokerMap())
            of_country += std::string(broker->GetCountry()) == choice.country;
          EXPECT_EQ(of_country, std::string(choice.country) == "SG" ? 3u : 2u);
        }
        EXPECT_TRUE(sheet->FindWindow(wxID_APPLY)->IsEnabled());
        sheet->EndModal(wxID_CANCEL);
      });
  EXPECT_EQ(result, wxID_CANCEL);
  // Cancel does not take the new brokers back.
  EXPECT_EQ(rows_of(peers::kBrokerSettingDomain, kAlice).size(), 7u);
}

}  // namespace
}  // namespace widget
