// The portfolio page against the data-server stand-in, as a user works it:
// alice's transaction groups under their watchlist's caption, a group added,
// one renamed, one removed, Apply then OK writing each change once; a blank
// name refused with nothing sent; a server that refuses the read
// leaving the page shut with its note; the options at OK.
#include "qv_orbisk/options/portfolio_options_page.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <set>
#include <string>

#include "kit/wx/profile_store.h"
#include "kit/wx/resource_bundle.h"
#include "peers/data_server/account_domains.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/session/user_options.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using qv::channels::ChannelRepository;
using qv::channels::WatchlistContainerChannel;
using qv::channels::testing::kAlice;

class PortfolioPageTest : public qv::channels::testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    // A fatal failure in the base's SetUp only leaves that function, so without this check the
    // lines below would use a server that may not be there.
    if (HasFatalFailure()) return;
    kit::SetApplicationSettings(&store_);
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    folder(12, kAlice, "Core", 1);
    folder(13, kAlice, "Trading", 2);
    group(5, "Dividends", 12);
    group(6, "Swing", 13);
    group(7, "Income", 12);
    container_ = std::make_shared<WatchlistContainerChannel>(qv::channels::kWatchlistContainerCode,
                                                             "Portfolio");
    // Both watchlists are in before the container is registered, so a page opened now goes
    // straight to reading groups.
    ASSERT_TRUE(settle([&] { return container_->size() == 2; }));
    ChannelRepository::instance().add_root(container_);
    owner_ = new wxFrame(nullptr, wxID_ANY, "Owner");
  }
  void TearDown() override {
    // Still null when SetUp stopped early. Destroy only schedules a top-level window for deletion;
    // the flush lets it happen before the things it uses are cleared.
    if (owner_) owner_->Destroy();
    gui::Flush();
    ChannelRepository::instance().clear();
    container_.reset();
    kit::ResourceBundle::SetCurrent(nullptr);
    // The settings point at store_, a member of this fixture, so the pointer is cleared before the
    // member goes.
    kit::SetApplicationSettings(nullptr);
    WatchlistLiveTest::TearDown();
  }
  void group(long long id, const std::string& name, long long folder) {
    // Fields 20, 104 and 247 take the id, the name and the folder; StoredGroups looks up the last
    // two by the same numbers.
    server_->upsert_record(peers::kTransactionGroupDomain, {{20, id}, {104, name}, {247, folder}});
  }
  // The stand-in's groups as "name@folder", once all that was sent arrived.
  std::multiset<std::string> StoredGroups() {
    round_trip();
    // A multiset, since a set would hide a group written twice: a second "Long term@12" has to
    // show up as an extra entry.
    std::multiset<std::string> groups;
    for (const auto& row : server_->records(peers::kTransactionGroupDomain)) {
      const qv::FieldValue* name = peers::find_field(row, 104);
      const qv::FieldValue* folder = peers::find_field(row, 247);
      groups.insert((name ? qv::field_value_to_string(*name) : "") + "@" +
                    (folder ? qv::field_value_to_string(*folder) : ""));
    }
    return groups;
  }
  // Runs the sheet with the portfolio page; `drive` works it and ends it.
  int RunPage(const std::function<void(COptionsPropShts&, CPortfolioOptions&)>& drive) {
    // The first function blocks in ShowModal while the second drives the sheet, so `drive` has to
    // press a button that closes it. The result is that button's id, such as wxID_OK.
    return gui::RunModal(
        [&] {
          COptionsPropShts sheet("Options", owner_);
          sheet.AddPage(new CPortfolioOptions(sheet), "Portfolio");
          return sheet.ShowModal();
        },
        [&] {
          auto* sheet = gui::WaitForModal<COptionsPropShts>();
          // A failed assertion here or in `drive` leaves only the function it stands in, not the
          // whole test.
          ASSERT_NE(sheet, nullptr);
          auto* page = dynamic_cast<CPortfolioOptions*>(sheet->GetPages().front());
          ASSERT_NE(page, nullptr);
          drive(*sheet, *page);
        });
  }
  static void Press(wxWindow& window, int id) {
    wxWindow* button = window.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    // The click is handed to the button's handler directly, which a disabled button would not
    // prevent, so the state a real user depends on is checked first.
    ASSERT_TRUE(button->IsEnabled()) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  // The grid's rows as the user reads them: a group's caption row as "[]",
  // a group as its name and its watchlist's caption.
  static std::vector<std::string> Shown(kit::ReportControl& grid) {
    std::vector<std::string> rows;
    for (int row = 0; row < grid.GetRowCount(); ++row) {
      const kit::ReportRecord* record = grid.GetRowRecord(row);
      if (grid.IsGroupByRow(row)) {
        rows.push_back("[]");
      } else if (record) {
        rows.push_back(record->GetCaption(PortfolioGroupsModel::kName) + " (" +
                       record->GetCaption(PortfolioGroupsModel::kPortfolio) + ")");
      }
    }
    return rows;
  }
  // A note as written, before the page wrapped it into its width.
  static std::string Unwrapped(std::string note) {
    // Works because each line break stands where a space was, so the swap gives back the text to
    // compare with the model's constant.
    std::replace(note.begin(), note.end(), '\n', ' ');
    return note;
  }
  // The index counts the caption rows too, so it is a grid row and not a position in the model.
  // Look it up again after rows are added or removed; -1 means not shown.
  static int RowNamed(kit::ReportControl& grid, const std::string& name) {
    for (int row = 0; row < grid.GetRowCount(); ++row) {
      const kit::ReportRecord* record = grid.GetRowRecord(row);
      if (!grid.IsGroupByRow(row) && record && record->GetCaption(PortfolioGroupsModel::kName) == name)
        return row;
    }
    return -1;
  }

  qv::testing::ScopedTempHome home_;
  // Declared after home_ because its path comes from there; it is also destroyed first, while the
  // folder still exists.
  kit::ProfileStore store_{home_.Home() / "settings.ini"};
  std::shared_ptr<WatchlistContainerChannel> container_;
  wxFrame* owner_ = nullptr;
};

TEST_F(PortfolioPageTest, ApplyThenOkWritesEachChangeOnceAndABlankNameNothing) {
  ASSERT_FALSE(HasFatalFailure());
  const int answer = RunPage([&](COptionsPropShts& sheet, CPortfolioOptions& page) {
    ASSERT_TRUE(settle([&] { return page.Model().CanEdit(); }));
    kit::ReportControl& grid = *page.List().GetControl();
    // Five rows: two captions and three groups. The result is left to the assertion below, which
    // prints the rows on failure.
    gui::RunUntil([&] { return grid.GetRowCount() == 5; });
    ASSERT_EQ(grid.GetRowCount(), 5) << ::testing::PrintToString(Shown(grid)) << page.Model().Rows().row_count();
    EXPECT_EQ(Shown(grid), (std::vector<std::string>{"[]", "Dividends (Core)", "Income (Core)", "[]",
                                                      "Swing (Trading)"}));
    EXPECT_TRUE(grid.IsGroupExpanded("Core"));
    EXPECT_TRUE(grid.IsGroupExpanded("Trading"));
    EXPECT_EQ(page.GetNote(), "");

    // A blank name: refused with a note, no row.
    page.track_menu = [](wxMenu& menu) {
      // One entry for each watchlist; the id returned is the first, so the new group goes under
      // "Core".
      EXPECT_EQ(menu.GetMenuItemCount(), 2u);
      return CPortfolioOptions::kFirstWatchlistItem;
    };
    page.ask_name = [] { return std::optional<std::string>("   "); };
    Press(sheet, CPortfolioOptions::kAddButton);
    EXPECT_EQ(page.GetNote(), PortfolioGroupsModel::kBlankNameNote);
    // Still the three groups read at the start. The model's rows do not include the captions that
    // the grid counts.
    EXPECT_EQ(page.Model().Rows().row_count(), 3u);

    // Added under "Core", "Income" renamed in place, "Swing" removed.
    page.ask_name = [] { return std::optional<std::string>(" Long term "); };
    // The name is given with spaces around it and is expected in the store as "Long term", without
    // them.
    Press(sheet, CPortfolioOptions::kAddButton);
    EXPECT_EQ(page.GetNote(), "");
    // Looked up only now, because the added group may have moved the rows.
    const int income = RowNamed(grid, "Income");
    ASSERT_GE(income, 0);
    grid.SetFocusedRow(income);
    ASSERT_TRUE(grid.EditCell(income, PortfolioGroupsModel::kName));
    auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditor());
    ASSERT_NE(editor, nullptr);
    // Only the case changes, which must still count as a rename and reach the server.
    editor->SetValue("income");
    grid.CommitEdit();
    grid.SetFocusedRow(RowNamed(grid, "Swing"));
    Press(sheet, CPortfolioOptions::kRemoveButton);
    ASSERT_TRUE(gui::RunUntil([&] { return RowNamed(grid, "Swing") < 0; }));
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_portfolio").empty());

    Press(sheet, wxID_APPLY);
    // Group 5 is untouched, 7 is renamed, 6 is gone with its "Swing@13", and the added group is in
    // folder 12.
    EXPECT_EQ(StoredGroups(), (std::multiset<std::string>{"Dividends@12", "income@12", "Long term@12"}));
    // The added group's id comes back with the server's push.
    ASSERT_TRUE(settle([&] {
      for (const auto& row : page.Model().Rows().rows())
        if (widget::cell_value_as_text(row[PortfolioGroupsModel::kName]) == "Long term")
          return widget::cell_value_as_int64(row[PortfolioGroupsModel::kId]) != 0;
      return false;
    }));
    // Pressed once the new row has its id and with nothing changed since Apply, so anything
    // written now would be a repeat.
    Press(sheet, wxID_OK);
  });
  EXPECT_EQ(answer, wxID_OK);
  // Nothing sent twice: no second "Long term", the rest as applied.
  EXPECT_EQ(StoredGroups(), (std::multiset<std::string>{"Dividends@12", "income@12", "Long term@12"}));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(PortfolioPageTest, OpenedBeforeTheWatchlistsArriveItFillsWhenTheyCome) {
  ASSERT_FALSE(HasFatalFailure());
  // The sheet opened just after the login: the watchlists not delivered yet.
  container_ = std::make_shared<WatchlistContainerChannel>(qv::channels::kWatchlistContainerCode,
                                                           "Portfolio");
  // Registered without waiting for its children, unlike in SetUp, so the page finds a container
  // that is still empty.
  ChannelRepository::instance().add_root(container_);
  ASSERT_TRUE(container_->empty());
  const int answer = RunPage([&](COptionsPropShts& sheet, CPortfolioOptions& page) {
    // The same note as for a read under way: waiting for the watchlists counts as loading.
    EXPECT_EQ(page.GetNote(), PortfolioGroupsModel::kLoadingNote);
    EXPECT_FALSE(sheet.FindWindow(CPortfolioOptions::kAddButton)->IsEnabled());
    kit::ReportControl& grid = *page.List().GetControl();
    // The replies are taken in by hand here: the timer and the dispatcher's jobs have to run for
    // the watchlists, and then their groups, to reach the page.
    ASSERT_TRUE(gui::RunUntil([&] {
      mediator_.on_timer();
      dispatcher_->RunJobs(8, std::chrono::milliseconds(20));
      return grid.GetRowCount() == 5;
    }));
    EXPECT_EQ(Shown(grid), (std::vector<std::string>{"[]", "Dividends (Core)", "Income (Core)",
                                                     "[]", "Swing (Trading)"}));
    EXPECT_EQ(page.GetNote(), "");
    EXPECT_TRUE(sheet.FindWindow(CPortfolioOptions::kAddButton)->IsEnabled());
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(answer, wxID_CANCEL);
  // The page's wait took nothing from the container: it still follows the
  // user's folders.
  EXPECT_EQ(container_->state(), WatchlistContainerChannel::ready);
  // A third folder added after the page has closed must still arrive, which shows that detaching
  // the page's listener left the container's own subscription alone.
  folder(14, kAlice, "Later", 3);
  EXPECT_TRUE(settle([&] { return container_->size() == 3; }));
  EXPECT_TRUE(reports_.empty());
}

// Nothing answers within the time limit (the replies are never taken in):
// neither the groups' read nor, for a sheet opened before them, the
// watchlists. The page says so and stays shut.
TEST_F(PortfolioPageTest, ASilentServerGivesTheTimeLimitTextAndNothingIsWritten) {
  ASSERT_FALSE(HasFatalFailure());
  {
    // The inner block closes the section before the page opens and reads the limit from it.
    auto px = store_.OpenSection(CPortfolioOptions::kSettingsSection, false);
    int one = 1;
    // One second, so that the page's limit runs out well within the 10 seconds the test waits
    // below.
    px->Exchange(CPortfolioOptions::kTimeoutKey, one);
  }
  const auto before = StoredGroups();
  // The first pass uses the filled container from SetUp and waits for groups; the second uses a
  // new, empty one and waits for watchlists. Both must end in the same state.
  for (const bool watchlists_in : {true, false}) {
    SCOPED_TRACE(watchlists_in ? "the groups unanswered" : "the watchlists unanswered");
    if (!watchlists_in) {
      container_ = std::make_shared<WatchlistContainerChannel>(
          qv::channels::kWatchlistContainerCode, "Portfolio");
      ChannelRepository::instance().add_root(container_);
    }
    const int answer = RunPage([&](COptionsPropShts& sheet, CPortfolioOptions& page) {
      EXPECT_EQ(page.GetNote(), PortfolioGroupsModel::kLoadingNote);
      // Unlike the other tests, this one runs no dispatcher jobs while it waits, so the timer is
      // what ends the loading.
      ASSERT_TRUE(gui::RunUntil(
          [&] { return page.Model().GetState() == PortfolioGroupsModel::State::kUnread; },
          std::chrono::seconds(10)));
      EXPECT_EQ(Unwrapped(page.GetNote()), PortfolioGroupsModel::kUnreadNote);
      EXPECT_FALSE(sheet.FindWindow(CPortfolioOptions::kAddButton)->IsEnabled());
      EXPECT_FALSE(sheet.FindWindow(CPortfolioOptions::kRemoveButton)->IsEnabled());
      EXPECT_EQ(page.List().GetControl()->GetRowCount(), 0);
      // OK rather than Cancel, so that the writing path runs and the comparison below proves it
      // sent nothing.
      Press(sheet, wxID_OK);
    });
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(StoredGroups(), before);
  }
}

TEST_F(PortfolioPageTest, AReadTheServerRefusesShutsThePageAndWritesNothing) {
  ASSERT_FALSE(HasFatalFailure());
  {
    auto px = store_.OpenSection(CPortfolioOptions::kSettingsSection, false);
    int one = 1;
    px->Exchange(CPortfolioOptions::kTimeoutKey, one);
  }
  server_->refuse_domain(peers::kTransactionGroupDomain, "Not now");
  const auto before = StoredGroups();
  OptionManagerImpl& options = OptionManagerImpl::instance();
  // Starts from first in first out, so that the switch made on the page can be told from the
  // starting value.
  options.SetCompareModeAsFIFO(1);
  const int answer = RunPage([&](COptionsPropShts& sheet, CPortfolioOptions& page) {
    EXPECT_EQ(page.GetNote(), PortfolioGroupsModel::kLoadingNote);
    ASSERT_TRUE(gui::RunUntil([&] {
      mediator_.on_timer();
      dispatcher_->RunJobs(8, std::chrono::milliseconds(20));
      return page.Model().GetState() == PortfolioGroupsModel::State::kUnread;
    }));
    EXPECT_EQ(Unwrapped(page.GetNote()), PortfolioGroupsModel::kUnreadNote);
    EXPECT_FALSE(sheet.FindWindow(CPortfolioOptions::kAddButton)->IsEnabled());
    EXPECT_FALSE(sheet.FindWindow(CPortfolioOptions::kRemoveButton)->IsEnabled());
    // Shut by the model's state: the name column would be editable if the groups had been read.
    EXPECT_FALSE(page.List().CanEditCell(0, PortfolioGroupsModel::kName));
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_portfolio_unread").empty());
    // The options are still the user's to change.
    auto* average = dynamic_cast<wxRadioButton*>(sheet.FindWindow(CPortfolioOptions::kFifo[1]));
    ASSERT_NE(average, nullptr);
    // Setting the value sends no event, so the page is not marked as modified; OnApply reads the
    // buttons themselves, finds index 1 and turns the option off.
    average->SetValue(true);
    Press(sheet, wxID_OK);
  });
  EXPECT_EQ(answer, wxID_OK);
  // The refused read blocks only the groups; the options on the same page are still saved.
  EXPECT_FALSE(options.IsCompareModeAsFIFO());
  server_->refuse_domain(peers::kTransactionGroupDomain, "");
  EXPECT_EQ(StoredGroups(), before);
  // The options object is shared by the whole process, so the value is put back for the tests that
  // follow.
  options.SetCompareModeAsFIFO(1);
}

}  // namespace
}  // namespace qv2
