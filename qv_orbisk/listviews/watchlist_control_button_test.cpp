/*
 * Tests the generated portfolio menu, the "Add to Portfolio" filler and the channel pictures
 * against a real repository. The fixture places a placeholder between two items of the owner and
 * keeps the watchlist container at hand, so a test can change the children and open the menu
 * again. Expected menus are written as label lists in which "-" is a separator and a leading "!" a
 * disabled item. Two tests also pop the menus up on the display and take pictures of them.
 */
#include "qv_orbisk/listviews/watchlist_control_button.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <set>

#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/listviews/menu_button_fixture.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/build_paths.h"

namespace qv2 {
namespace {

using namespace testing;
using qv::channels::CodeList;

constexpr int kChannel = CGeneratedMenuButton::kChannelCommand;

// The picture's pixels, for comparing two pictures.
std::vector<unsigned char> Pixels(const wxBitmap& bitmap) {
  // A missing picture gives an empty vector, which would equal another missing one; tests that
  // compare pictures need a further check that they are really there.
  if (!bitmap.IsOk()) return {};
  const wxImage image = bitmap.ConvertToImage();
  // wxImage stores three bytes per pixel, so a 16 by 16 picture gives 768 bytes. Transparency is
  // held separately and is not compared.
  return {image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3};
}

// "WATCHLISTS.ALL" in the repository; its children are the watchlists.
class WatchlistButtonTest : public MenuButtonTest {
 protected:
  // The owner's items on both sides show whether generated entries stay in the placeholder's place
  // and leave their neighbours alone.
  void SetUp() override {
    MenuButtonTest::SetUp();
    container = Folder(qv::channels::kWatchlistContainerCode, "Portfolio");
    qv::channels::ChannelRepository::instance().add_root(container);
    menu.Append(wxID_ANY, "Before");
    placeholder = menu.Append(3004, "Portfolio");
    menu.Append(wxID_ANY, "After");
  }
  void TearDown() override {
    // The privileges belong to a shared instance, so a restriction left on would reach the tests
    // that follow.
    Restrict(false);
    MenuButtonTest::TearDown();
  }

  ChannelPtr AddWatchlist(const std::string& caption, std::size_t codes = 0) {
    // The code comes from the current child count: the first watchlist is "*9WL10", the second
    // "*9WL11". A code can come up again after an erase, so erase the last child if codes must
    // stay unique.
    auto watchlist = std::make_shared<ChannelObject>(
        "*9WL" + std::to_string(10 + container->size()), caption);
    CodeList list;
    for (std::size_t i = 0; i < codes; ++i) list.push_back("C" + std::to_string(i) + ".SI");
    watchlist->set_contents(list);
    container->push_back(watchlist);
    return watchlist;
  }
  void AddWatchlists(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) AddWatchlist("List " + std::to_string(i));
  }
  // A restricted account (feature 5) may keep one watchlist of 50 entries.
  static void Restrict(bool restricted) {
    UserPrivileges& rights = UserPrivileges::instance();
    // The data privileges are read and passed back, so just the restriction changes.
    rights.SetPrivileges(restricted ? "000001" : "", rights.GetDataPrivileges(), "");
  }

  // The fixture holds its own reference, so the container outlives a cleared repository and can be
  // added again.
  ChannelPtr container;
  wxMenu menu;
  // The button replaces this item when it generates its entries. A second button on the same menu
  // needs a new placeholder.
  wxMenuItem* placeholder = nullptr;
};

TEST_F(WatchlistButtonTest, EveryOpeningListsTheCurrentWatchlistsWithCaptionsUnchanged) {
  AddWatchlist("Tech");
  AddWatchlist("S&P 500");
  CWatchlistControlButton button(menu, placeholder, target);
  // Constructing the button leaves the menu as it was; the entries appear at the first opening.
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "Portfolio", "After"}));

  Open(menu);
  EXPECT_EQ(Labels(menu),
            (std::vector<std::string>{"Before", "Tech", "S&P 500", "-", "Create new ...", "-",
                                      "Organize ...", "After"}));
  // The menu reads the "&" as it reads it in any caption: unchanged.
  EXPECT_EQ(ItemAt(menu, 2)->GetItemLabelText(), "SP 500");
  // Positions count separators too: "Tech" is item 1, "Create new ..." item 4 and "Organize ..."
  // item 6.
  EXPECT_EQ(ItemAt(menu, 1)->GetId(), CWatchlistControlButton::kFirstEntryId);
  EXPECT_EQ(ItemAt(menu, 4)->GetId(), CWatchlistControlButton::kCreateCommand);
  EXPECT_EQ(ItemAt(menu, 6)->GetId(), CWatchlistControlButton::kOrganizeCommand);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(Pixels(ItemAt(menu, 1 + i)->GetBitmap()), Pixels(load_channel_icon(int(i)))) << i;
  // Two different pictures here show that the equalities above were not met by two empty vectors.
  EXPECT_NE(Pixels(ItemAt(menu, 1)->GetBitmap()), Pixels(ItemAt(menu, 2)->GetBitmap()));

  // A watchlist made, one renamed and one gone since: the next opening shows
  // them as they are now, in the same place, with the same ids.
  container->front()->set_caption("Tech Stocks");
  // This removes "S&P 500", so the order becomes "Tech Stocks", "Banks", "REITs".
  container->erase(container->begin() + 1);
  AddWatchlist("Banks");
  AddWatchlist("REITs");
  // An item put in front shifts the generated block by one, so the button cannot rely on a fixed
  // position in the menu.
  menu.Insert(0, wxID_ANY, "Owner's first");
  Open(menu);
  EXPECT_EQ(Labels(menu),
            (std::vector<std::string>{"Owner's first", "Before", "Tech Stocks", "Banks", "REITs",
                                      "-", "Create new ...", "-", "Organize ...", "After"}));
  // "REITs" is the third watchlist and gets id 32000 + 2, although the inserted item moved it to
  // menu position 4.
  EXPECT_EQ(ItemAt(menu, 4)->GetId(), CWatchlistControlButton::kFirstEntryId + 2);

  // No watchlists: the fixed entries only.
  container->clear();
  Open(menu);
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Owner's first", "Before", "-",
                                                    "Create new ...", "-", "Organize ...",
                                                    "After"}));
}

TEST_F(WatchlistButtonTest, AChosenWatchlistSendsTheChannelCommandAndTheFixedEntriesReachTheWindow) {
  AddWatchlist("Tech");
  AddWatchlist("Banks");
  CWatchlistControlButton button(menu, placeholder, target);
  Open(menu);
  // The second watchlist is chosen before the first, so the codes must follow the item and not the
  // order of choosing. Item 7 is the owner's "After".
  for (std::size_t i : {2u, 1u, 4u, 6u, 7u}) Choose(*ItemAt(menu, i));
  EXPECT_EQ(chosen, (std::vector<Chosen>{{kChannel, "*9WL11"},
                                         {kChannel, "*9WL10"},
                                         {CWatchlistControlButton::kCreateCommand, ""},
                                         {CWatchlistControlButton::kOrganizeCommand, ""},
                                         {ItemAt(menu, 7)->GetId(), ""}}));
  // The id leads back to the watchlist's code; a fixed command has none and gives an empty string.
  EXPECT_EQ(button.CodeOf(ItemAt(menu, 2)->GetId()), "*9WL11");
  EXPECT_EQ(button.CodeOf(CWatchlistControlButton::kCreateCommand), "");
}

// The cases lie around both limits, 30 watchlists for an ordinary account and 1 for a restricted
// one. The case of 31 covers a container already over the limit.
TEST_F(WatchlistButtonTest, CreateNewIsOfferedOnlyBelowTheUsersWatchlistLimit) {
  struct Case {
    bool restricted;
    std::size_t watchlists;
    bool create;
  };
  for (const Case c : {Case{false, 29, true}, Case{false, 30, false}, Case{false, 31, false},
                       Case{true, 0, true}, Case{true, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.watchlists) + (c.restricted ? " restricted" : ""));
    Restrict(c.restricted);
    container->clear();
    AddWatchlists(c.watchlists);
    CWatchlistControlButton button(menu, placeholder, target);
    Open(menu);
    std::vector<std::string> tail = {"Organize ...", "After"};
    // When the entry is withheld its separator goes too, leaving a single one before "Organize
    // ...".
    if (c.create) tail.insert(tail.begin(), {"-", "Create new ...", "-"});
    else tail.insert(tail.begin(), "-");
    const std::vector<std::string> labels = Labels(menu);
    // The leading 1 is "Before". With 29 watchlists and the five-label tail this makes 35. The
    // size must hold before the next line steps back from the end by the tail's length.
    ASSERT_EQ(labels.size(), 1 + c.watchlists + tail.size());
    EXPECT_EQ(std::vector<std::string>(labels.end() - tail.size(), labels.end()), tail);
    // The next case's button stands where this one's entries are.
    while (menu.GetMenuItemCount() > 2) menu.Destroy(ItemAt(menu, 1));
    // The loop above leaves "Before" and "After"; position 1 puts the new placeholder between them
    // again.
    placeholder = menu.Insert(1, 3004, "Portfolio");
  }
}

TEST_F(WatchlistButtonTest, WithoutTheContainerNothingIsGeneratedUntilItExists) {
  qv::channels::ChannelRepository::instance().clear();
  CWatchlistControlButton button(menu, placeholder, target);
  Open(menu);
  // The placeholder disappears even when there is nothing to put in its place.
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "After"}));
  qv::channels::ChannelRepository::instance().add_root(container);
  AddWatchlist("Tech");
  // Regenerate renews the entries without the menu being opened. They land between "Before" and
  // "After" although the earlier run had left nothing there.
  button.Regenerate();
  EXPECT_EQ(Labels(menu), (std::vector<std::string>{"Before", "Tech", "-", "Create new ...", "-",
                                                    "Organize ...", "After"}));
}

TEST_F(WatchlistButtonTest, FillingAMenuNumbersTheWatchlistsByPositionAndMarksFullOnes) {
  const ChannelPtr tech = AddWatchlist("Tech", 3);
  // 80 entries reach the ordinary limit and also exceed the restricted one of 50, so "Banks" is
  // full for both kinds of account. "Tech" with 3 is full for neither.
  const ChannelPtr banks = AddWatchlist("Banks", 80);  // at the entry limit
  AddWatchlist("S&P 500");
  struct Case {
    const char* what;
    const ChannelObject* left_out;
    bool disable_full;
    bool restricted;
    std::vector<std::string> labels;
    std::vector<int> ids;
  };
  constexpr int B = 28000;
  // The labels include the owner's item and separators, the ids just the watchlists. Leaving out
  // "Banks" gives 28000 and 28002: the gap keeps each id equal to base plus position, so a chosen
  // id can be turned back into its watchlist.
  const std::vector<Case> cases = {
      {"all, the full one disabled", nullptr, true, false,
       {"Own", "-", "Tech", "!Banks (Full)", "S&P 500"}, {B, B + 1, B + 2}},
      {"the second left out leaves its id unused", banks.get(), true, false,
       {"Own", "-", "Tech", "S&P 500"}, {B, B + 2}},
      {"the first left out: no separator", tech.get(), true, false,
       {"Own", "!Banks (Full)", "S&P 500"}, {B + 1, B + 2}},
      {"full, but not disabled", nullptr, false, false, {"Own", "-", "Tech", "Banks", "S&P 500"},
       {B, B + 1, B + 2}},
      {"a restricted account's limit is 50", nullptr, true, true,
       {"Own", "-", "Tech", "!Banks (Full)", "S&P 500"}, {B, B + 1, B + 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restrict(c.restricted);
    wxMenu add;
    add.Append(wxID_ANY, "Own");
    EXPECT_EQ(fill_watchlist_menu(add, B, c.left_out, c.disable_full), int(c.ids.size()));
    // Only the first watchlist begins a group.
    EXPECT_EQ(Labels(add), c.labels);
    std::vector<int> ids;
    for (const wxMenuItem* item : add.GetMenuItems())
      if (!item->IsSeparator() && item->GetItemLabel() != "Own") ids.push_back(item->GetId());
    EXPECT_EQ(ids, c.ids);
    // Each entry's picture is that of its watchlist's position.
    for (const wxMenuItem* item : add.GetMenuItems()) {
      // Separators and items made with wxID_ANY have negative ids, so this picks out the watchlist
      // entries.
      if (item->GetId() >= B) {
        EXPECT_EQ(Pixels(item->GetBitmap()), Pixels(load_channel_icon(item->GetId() - B)));
      }
    }
  }

  // Into an empty menu no separator leads; without the container nothing.
  wxMenu empty;
  fill_watchlist_menu(empty, B, nullptr, true);
  EXPECT_FALSE(ItemAt(empty, 0)->IsSeparator());
  qv::channels::ChannelRepository::instance().clear();
  wxMenu none;
  EXPECT_EQ(fill_watchlist_menu(none, B, nullptr, true), 0);
  EXPECT_EQ(none.GetMenuItemCount(), 0u);
}

TEST_F(WatchlistButtonTest, TheAddToPortfolioMenuOnTheDisplayShowsAFullWatchlistDisabled) {
  AddWatchlist("Tech", 3);
  AddWatchlist("Banks", 80);
  AddWatchlist("S&P 500");
  wxFrame frame(nullptr, wxID_ANY, "Add to Portfolio", wxDefaultPosition, wxSize(300, 200));
  ASSERT_TRUE(gui::ShowAndWait(frame));
  gui::KeyboardFocus focus(frame);
  wxMenu add;
  // The menu starts empty, so the three entries stand without a leading separator.
  ASSERT_EQ(fill_watchlist_menu(add, 28000, nullptr, true), 3);
  ASSERT_TRUE(PopupAndPicture(frame, add, "add_to_portfolio_menu"));
  EXPECT_EQ(Labels(add), (std::vector<std::string>{"Tech", "!Banks (Full)", "S&P 500"}));
}

TEST(ChannelIcon, PositionsOutsideTheThirtyGetTheCommonPicture) {
  // This test has no fixture, so it loads the pictures itself and resets the current bundle at the
  // end, since that is set for the whole process.
  kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
  // Positions 0 to 29 map to resource 1191 plus the position, so 29 gives 1220. Positions outside
  // that range, negative ones included, give 1190.
  const std::pair<int, int> cases[] = {{-1, 1190}, {0, 1191}, {29, 1220}, {30, 1190}, {1000, 1190}};
  for (const auto& [index, resource] : cases) {
    const std::vector<unsigned char> pixels = Pixels(load_channel_icon(index));
    // Without this check two pictures that failed to load would compare equal.
    EXPECT_FALSE(pixels.empty()) << index;
    EXPECT_EQ(pixels, Pixels(LoadMenuIcon(resource))) << index;
  }
  // Thirty pictures of their own, and the common one beside them.
  std::set<std::vector<unsigned char>> distinct;
  // Starting at -1 brings in the common picture: 30 + 1 = 31 distinct ones.
  for (int index = -1; index < 30; ++index) distinct.insert(Pixels(load_channel_icon(index)));
  EXPECT_EQ(distinct.size(), 31u);
  kit::ResourceBundle::SetCurrent(nullptr);
}

TEST_F(WatchlistButtonTest, TheMenuOnTheDisplayIsRegeneratedAtEachOpening) {
  AddWatchlist("Tech");
  AddWatchlist("S&P 500");
  wxFrame frame(nullptr, wxID_ANY, "Portfolio", wxDefaultPosition, wxSize(300, 260));
  ASSERT_TRUE(gui::ShowAndWait(frame));
  gui::KeyboardFocus focus(frame);
  CWatchlistControlButton button(menu, placeholder, &frame);
  ASSERT_TRUE(PopupAndPicture(frame, menu, "watchlist_menu"));
  // "Before", two watchlists, a separator, "Create new ...", a separator, "Organize ..." and
  // "After" make eight.
  EXPECT_EQ(menu.GetMenuItemCount(), 8u);

  // The button is not told of the new watchlist; the next popup alone has to bring it in.
  AddWatchlist("Banks");
  ASSERT_TRUE(PopupAndPicture(frame, menu, "watchlist_menu_again"));
  EXPECT_EQ(Labels(menu),
            (std::vector<std::string>{"Before", "Tech", "S&P 500", "Banks", "-", "Create new ...",
                                      "-", "Organize ...", "After"}));
}

}  // namespace
}  // namespace qv2
