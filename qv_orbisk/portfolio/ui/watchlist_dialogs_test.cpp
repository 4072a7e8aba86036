// The create-portfolio and organise-watchlists dialogs against the
// data-server stand-in: alice's folders as her watchlists under
// "WATCHLISTS.ALL", changed on the server only by OK.
#include "qv_orbisk/portfolio/ui/watchlist_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/listviews/watchlist_control_button.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using qv::channels::ChannelRepository;
using qv::channels::WatchlistChannel;
using qv::channels::WatchlistContainerChannel;
using qv::channels::testing::kAlice;
using List = CWatchlistConfigList;

// Tests call Open first, then drive a dialog through Click, TypeCell or the GUI harness. What the
// grid shows is read with Names and what the server holds with ServerNames or the container;
// comparing the two tells a change still pending in the dialog from one already applied.
class WatchlistDialogsTest : public qv::channels::testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    // The dialogs build their windows from this bundle's layouts, so it must be current before a
    // test calls Create.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    // Queued window events run here while the channels and layouts still exist. Clearing the
    // repository first would let a late event find its channels gone.
    gui::Flush();
    ChannelRepository::instance().clear();
    kit::ResourceBundle::SetCurrent(nullptr);
    WatchlistLiveTest::TearDown();
  }
  // Alice's folders 1..n named W1..Wn, and the container once it has them.
  void Open(int n) {
    // One number gives each folder its id, its name and its last argument, so W4 can later be
    // looked up as "*9WL04" and W5 as "*9WL05".
    for (long long id = 1; id <= n; ++id) folder(id, kAlice, "W" + std::to_string(id), id);
    container = std::make_shared<WatchlistContainerChannel>(qv::channels::kWatchlistContainerCode,
                                                            "Portfolio");
    ChannelRepository::instance().add_root(container);
    // The folders reach the container only as the server is polled, hence the wait. ASSERT_TRUE
    // also requires Open to return void.
    ASSERT_TRUE(Until([&] { return container->size() == static_cast<std::size_t>(n); }));
  }
  // The step given to run_until lets the mediator work first and then flushes the window events,
  // so a channel change and the repaint it causes fall in the same round.
  bool Until(const std::function<bool()>& done) {
    return run_until(done, [this] {
      mediator_.on_timer();
      gui::Flush();
    });
  }
  // The shown rows' names, once the grid shows `count` rows.
  static std::vector<std::string> Names(CWatchlistConfig& dialog, std::size_t count) {
    kit::ReportControl* grid = dialog.list().GetControl();
    // The row count alone is not enough: a move leaves five rows as five, so the wait also needs
    // the grid's queue of changes to be empty. The result of the wait is not checked; if it runs
    // out, the rows are returned as they stand and the caller's comparison fails with both lists
    // printed.
    gui::RunUntil([&] {
      return grid->GetRowCount() == static_cast<int>(count) &&
             dialog.list().GetQueuedChangeCount() == 0;
    });
    std::vector<std::string> names;
    for (int row = 0; row < grid->GetRowCount(); ++row)
      names.push_back(grid->GetRowRecord(row)->GetCaption(List::kName));
    return names;
  }
  static void Click(CWatchlistConfig& dialog, int id) {
    wxCommandEvent click(wxEVT_TOOL, id);
    click.SetEventObject(dialog.toolbar());
    // The event starts at the toolbar and, being a command event, can pass up to the dialog as a
    // real click would.
    dialog.toolbar()->ProcessWindowEvent(click);
    gui::Flush();
  }
  // Types into a cell as the user does: its editor opened, the text, Enter.
  static void TypeCell(CWatchlistConfig& dialog, int row, int item, const std::string& text) {
    kit::ReportControl* grid = dialog.list().GetControl();
    ASSERT_TRUE(grid->EditCell(row, item));
    wxWindow* editor = grid->GetEditor();
    // The editor's type depends on the column: the name cell opens a text box and the e-mail cell
    // a choice. Just the matching cast succeeds, and the choice can select only a string it
    // already offers.
    if (auto* box = dynamic_cast<wxTextCtrl*>(editor)) box->SetValue(wxString::FromUTF8(text));
    if (auto* choice = dynamic_cast<wxChoice*>(editor))
      choice->SetStringSelection(wxString::FromUTF8(text));
    grid->CommitEdit();
    gui::Flush();
  }
  std::vector<std::string> ServerNames() { return folder_names(); }

  std::shared_ptr<WatchlistContainerChannel> container;
};

TEST_F(WatchlistDialogsTest, TheCreateDialogRefusesABlankNameAndTheLimit) {
  Open(1);
  // Takes the warnings that would otherwise wait for the user, answers each with OK and keeps them
  // in order for the comparison at the end.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // Both passes run against the same single watchlist, because the dialog only asks and creates
  // nothing itself. "Second" is therefore still a new name in the restricted pass, where the limit
  // alone refuses it.
  for (const bool restricted : {false, true}) {
    restrict_account(restricted);
    CreatePortfolioDlg dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    auto* currencies = dynamic_cast<wxChoice*>(dialog.FindWindow(CreatePortfolioDlg::kCurrencyBox));
    ASSERT_NE(currencies, nullptr);
    EXPECT_EQ(currencies->GetStringSelection(), "SGD");
    auto* name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CreatePortfolioDlg::kNameEdit));
    ASSERT_NE(name, nullptr);
    name->SetValue("   ");
    ASSERT_TRUE(gui::PressButton(dialog, wxID_OK));
    // The name of a portfolio there is, in other letters and with blanks.
    name->SetValue(" w1 ");
    ASSERT_TRUE(gui::PressButton(dialog, wxID_OK));
    // A refusal must leave the dialog open, so two presses of OK have not yet set the OK result.
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
    name->SetValue("Second");
    ASSERT_TRUE(gui::PressButton(dialog, wxID_OK));
    EXPECT_EQ(dialog.GetReturnCode() == wxID_OK, !restricted);
    if (!restricted) {
      EXPECT_EQ(dialog.GetPortfolioName(), "Second");
      EXPECT_EQ(dialog.GetCurrency(), "S");
    }
  }
  std::vector<std::string> shown;
  for (const auto& box : boxes.Shown()) shown.push_back(box.caption + ": " + box.text);
  // Two name warnings per pass and one for the limit make five. The restricted pass still
  // complains about the name first, so the limit is checked after the name. The duplicate is
  // quoted as typed, with its blanks trimmed but its small letter kept.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Warning: Portfolio name cannot be empty.",
                                      "Warning: A portfolio named \"w1\" already exists.",
                                      "Warning: Portfolio name cannot be empty.",
                                      "Warning: A portfolio named \"w1\" already exists.",
                                      "Warning: Reach maximum number of available watchlist."}));
}

// The new-portfolio command of the main frame's menus: the watchlist comes
// from the server after the others, with e-mail "no" and the letter "S".
TEST_F(WatchlistDialogsTest, TheNewPortfolioCommandCreatesItAfterTheOthers) {
  Open(2);
  // The command blocks until its dialog closes, so the second function works the dialog while the
  // first is still waiting inside it.
  gui::RunModal(
      [&] {
        CreateNewPortfolio(nullptr);
        return 0;
      },
      [&] {
        auto* dialog = gui::WaitForModal<CreatePortfolioDlg>();
        ASSERT_NE(dialog, nullptr);
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CreatePortfolioDlg::kNameEdit))
            ->SetValue("Fresh");
        ASSERT_TRUE(gui::PressButton(*dialog, wxID_OK));
      });
  // The new watchlist is not put in the container by the command's return; it appears once the
  // server's answer has been pumped through.
  ASSERT_TRUE(Until([&] { return container->size() == 3; }));
  const auto fresh = std::dynamic_pointer_cast<WatchlistChannel>(container->back());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->caption(), "Fresh");
  EXPECT_EQ(fresh->get_currency(), "S");
  EXPECT_EQ(fresh->get_email_format(), "no");
  // Positions count from 1: W1 and W2 hold 1 and 2, so the new one gets 3.
  EXPECT_EQ(fresh->get_position(), 3);
  // The watchlist button's menu lists it, and it opens as a portfolio.
  wxMenu menu;
  EXPECT_EQ(fill_watchlist_menu(menu, 32000, nullptr, false), 3);
  std::vector<std::string> entries;
  for (const wxMenuItem* item : menu.GetMenuItems())
    entries.push_back(item->GetItemLabelText().utf8_string());
  EXPECT_EQ(entries.back(), "Fresh");
  EXPECT_EQ(qv::channels::choose_channel_view(*fresh).view,
            qv::channels::ChannelView::kPortfolioFolder);
}

TEST_F(WatchlistDialogsTest, TheOrganiserChangesNothingUntilOkAndThenAll) {
  Open(5);
  {
    // Moves, a delete and a rename, then Cancel: the server keeps its five.
    CWatchlistConfig dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.Show();
    EXPECT_EQ(Names(dialog, 5), (std::vector<std::string>{"W1", "W2", "W3", "W4", "W5"}));
    EXPECT_FALSE(dialog.list().GetControl()->GetColumn(List::kCode)->visible);
    // Row 2 is W3, as rows count from 0. After the move it is row 0 and the focus has followed it,
    // which is why the next move up has nowhere to go.
    dialog.list().GetControl()->SetFocusedRow(2);
    Click(dialog, CWatchlistConfig::kMoveToTop);
    EXPECT_EQ(Names(dialog, 5), (std::vector<std::string>{"W3", "W1", "W2", "W4", "W5"}));
    Click(dialog, CWatchlistConfig::kMoveUp);  // on the first row: nothing
    EXPECT_EQ(dialog.list().GetControl()->GetFocusedRow(), 0);
    dialog.list().GetControl()->SelectRows({4});
    Click(dialog, CWatchlistConfig::kDelete);
    EXPECT_EQ(Names(dialog, 4), (std::vector<std::string>{"W3", "W1", "W2", "W4"}));
    dialog.Destroy();
  }
  // The dialog was destroyed without OK, so neither the move nor the delete of W5 may have reached
  // the server.
  EXPECT_EQ(ServerNames(), (std::vector<std::string>{"W1", "W2", "W3", "W4", "W5"}));

  CWatchlistConfig dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  dialog.Show();
  // Called only for its wait: the grid must have its five rows before one can be focused.
  Names(dialog, 5);
  dialog.list().GetControl()->SetFocusedRow(2);
  Click(dialog, CWatchlistConfig::kMoveToTop);
  TypeCell(dialog, 1, List::kName, "  ");  // blank: W1 keeps its name
  // The move left W3, W1, W2, W4, W5, so row 2 renames W2 and row 3 sets the e-mail format of W4.
  TypeCell(dialog, 2, List::kName, "Banks");
  TypeCell(dialog, 3, List::kEmail, "plain");
  EXPECT_EQ(Names(dialog, 5), (std::vector<std::string>{"W3", "W1", "Banks", "W4", "W5"}));
  dialog.list().GetControl()->SelectRows({4});
  Click(dialog, CWatchlistConfig::kDelete);
  // "Create New" from the toolbar: the new row at the top.
  gui::RunModal(
      [&] {
        Click(dialog, CWatchlistConfig::kCreateNew);
        return 0;
      },
      [&] {
        auto* create = gui::WaitForModal<CreatePortfolioDlg>();
        ASSERT_NE(create, nullptr);
        dynamic_cast<wxTextCtrl*>(create->FindWindow(CreatePortfolioDlg::kNameEdit))
            ->SetValue("New");
        ASSERT_TRUE(gui::PressButton(*create, wxID_OK));
      });
  EXPECT_EQ(Names(dialog, 5), (std::vector<std::string>{"New", "W3", "W1", "Banks", "W4"}));
  // The grid shows the currency's code, whereas the create dialog hands over its letter.
  EXPECT_EQ(dialog.list().GetControl()->GetRowRecord(0)->GetCaption(List::kCurrency), "SGD");
  ASSERT_TRUE(gui::PressButton(dialog, wxID_OK));
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  // Waits for the complete final order, so that states in which only some of the changes have come
  // back are passed over.
  ASSERT_TRUE(Until([&] {
    std::vector<std::string> order;
    for (const auto& child : *container) order.push_back(child->caption());
    return order == std::vector<std::string>{"New", "W3", "W1", "Banks", "W4"};
  }));
  const auto w4 = std::dynamic_pointer_cast<WatchlistChannel>(container->find_channel("*9WL04"));
  ASSERT_TRUE(w4);
  EXPECT_EQ(w4->get_email_format(), "plain");
  // W4 started fourth; the new row above it pushes it to fifth, and deleting W5 below it changes
  // nothing.
  EXPECT_EQ(w4->get_position(), 5);
  EXPECT_FALSE(container->find_channel("*9WL05"));
  dialog.Destroy();
}

}  // namespace
}  // namespace qv2
