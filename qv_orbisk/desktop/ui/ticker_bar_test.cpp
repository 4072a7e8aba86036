/*
 * Drives the ticker bar as a live window and checks its place, its strips and the file it leaves
 * behind. Open() builds the bar and waits until it is on screen, and Close() destroys it, which
 * writes the settings that the next Open() reads from the same path. Menu choices are sent
 * straight to OnTickerCommand, and stocks are added through the real search dialog. The autohide
 * tests replace the clock, the pointer position and the active state with local values and call
 * the timer handlers themselves, so the order of those calls is the timeline.
 */
#include "qv_orbisk/desktop/ui/ticker_bar.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/file_replace.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/window_messages.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/desktop/ui/display_container.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "testing/build_paths.h"
#include "testing/file_damage.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using namespace std::chrono_literals;

// The codes come in tape order, so the comparisons below check the order of the units as well as
// their presence.
std::vector<std::string> Codes(CDisplayContainer* strip) {
  std::vector<std::string> codes;
  for (const auto& unit : strip->tape().units()) codes.push_back(unit->GetCode());
  return codes;
}

// The main window's stand-in: counts the 1280s it is posted.
struct Owner : wxFrame {
  // The message map is a member, so it is built before this constructor's body registers a handler
  // on it.
  Owner() : wxFrame(nullptr, wxID_ANY, "Owner") {
    messages.On(CTickerBar::kLeaveTickerMode, [this](std::uintptr_t, std::intptr_t) {
      ++leaves;
      return 1L;
    });
  }
  kit::WindowMessageMap messages{*this};
  int leaves = 0;
};

// Search markets come from the base fixture, so its SetUp runs first and its TearDown last. The
// bar is held by a weak reference because wx deletes the window itself.
class TickerBarTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    // The bundle must be current before a bar is built: the bar takes its shape from bitmap 1098.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    // The privileges live in a singleton shared by the whole test program, so the old data
    // privileges are kept for TearDown to put back.
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    UserPrivileges::instance().SetPrivileges("", "000010000000000000001", "");
    folder_ = qv::testing::MakeTempFolder("ticker_bar");
    path_ = (folder_ / kTickerFileName).string();
    owner_ = new Owner();
  }
  void TearDown() override {
    // The bar goes before the frame that is its parent. Its Destroy still writes into the folder,
    // so the folder is removed after the windows are gone. After Close() the reference is empty
    // and this step is skipped.
    if (bar_) bar_->Destroy();
    owner_->Destroy();
    gui::Flush();
    std::filesystem::remove_all(folder_);
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    kit::ResourceBundle::SetCurrent(nullptr);
    SearchMarketsTest::TearDown();
  }
  CTickerBar& Open() {
    bar_ = new CTickerBar(owner_, owner_->messages.Target());
    bar_->Initialize(path_);
    // ASSERT_TRUE returns from a void function, which Open() is not, hence the lambda. A failure
    // there ends just the lambda: the test is marked failed, but Open() still returns the bar.
    [&] { ASSERT_TRUE(gui::RunUntil([&] { return bar_->IsShownOnScreen(); })); }();
    gui::Flush();
    return *bar_;
  }
  void Close() {
    // The reference is cleared by hand, so nothing reaches the bar between Destroy and its
    // deletion. The flush then handles the events still pending.
    bar_->Destroy();
    bar_ = nullptr;
    gui::Flush();
  }
  // "Add": the dialog typed into, its best row added, then closed.
  void Add(const std::string& text) {
    // The command blocks while the dialog is modal, so the second callable does the typing and
    // closing in the meantime. Without its OnOK the command would not return.
    gui::RunModal(
        [&] {
          bar_->OnTickerCommand(DisplayTape::kAdd);
          return 0;
        },
        [&] {
          auto* dlg = gui::WaitForModal<CStockSearchDlg>();
          ASSERT_NE(dlg, nullptr);
          EXPECT_EQ(dlg->GetTitle(), CTickerBar::kSearchTitle);
          EXPECT_TRUE(dlg->IsStayOpen());
          dlg->GetSearchEdit()->SetValue(wxString::FromUTF8(text));
          // Exactly one row must match, which leaves no doubt about what OnAdd takes. A text that
          // matches several stocks fails here.
          ASSERT_EQ(dlg->GetList().GetModel().row_count(), 1u);
          dlg->OnAdd();
          dlg->OnOK();
        });
  }

  std::string saved_data_;
  std::filesystem::path folder_;
  std::string path_;
  Owner* owner_ = nullptr;
  wxWeakRef<CTickerBar> bar_;
};

TEST_F(TickerBarTest, WithoutAFileTheHintScrollsUntilCountersAreAdded) {
  CTickerBar& bar = Open();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  // The default place is the full screen width, one third down, at Medium height. On a screen 1080
  // pixels high that starts at 0, the top is at 360.
  EXPECT_EQ(bar.GetScreenRect(),
            wxRect(screen.x, screen.y + screen.height / 3, screen.width, bar.FromDIP(20)));
  EXPECT_EQ(bar.GetEdge(), kEdgeFloating);
  EXPECT_TRUE(bar.GetAlwaysOnTop());
  EXPECT_TRUE(bar.hint_strip()->IsShown());
  EXPECT_FALSE(bar.scrolling_strip()->IsShown());
  EXPECT_EQ(bar.hint_strip()->tape().GetScrollDirection(), kScrollToLeft);
  EXPECT_EQ(bar.hint_strip()->tape().GetUnitCount(), 3u);
  EXPECT_EQ(bar.icon_strip()->tape().GetUnitCount(), 1u);
  EXPECT_TRUE(bar.shaped_picture().IsOk()) << "bitmap 1098 shapes the bar";
  EXPECT_FALSE(gui::SaveScreenshot(bar, "ticker_bar_hint").empty());

  Add("d05x");
  EXPECT_EQ(Codes(bar.scrolling_strip()), std::vector<std::string>{"D05X.SI"});
  EXPECT_TRUE(bar.scrolling_strip()->IsShown());
  EXPECT_FALSE(bar.hint_strip()->IsShown());
  // The hint and the scrolling strip occupy the same rectangle, and which of the two is shown
  // depends on whether there are units.
  EXPECT_EQ(bar.scrolling_strip()->GetRect(), bar.hint_strip()->GetRect());

  // The sizes: strips of 17, 20, 25 and 40 pixels at 96 dpi.
  const std::pair<int, int> sizes[] = {{TickerContents::kSmall, 17},
                                       {TickerContents::kLarge, 25},
                                       {TickerContents::kSuperLarge, 40},
                                       {TickerContents::kMediumSize, 20}};
  // Medium comes last because it is the starting size: tried first, it would pass even if the
  // command did nothing. The floating rectangle must follow each height too, since a docked bar
  // returns to it.
  for (auto [command, height] : sizes) {
    ASSERT_TRUE(bar.OnTickerCommand(command));
    EXPECT_EQ(bar.GetSize().y, bar.FromDIP(height)) << command;
    EXPECT_EQ(bar.scrolling_strip()->GetSize().y, bar.FromDIP(height)) << command;
    EXPECT_EQ(bar.GetFloatRect().height, bar.FromDIP(height)) << command;
  }

  // A double click on the bar asks the owner to leave ticker mode.
  wxMouseEvent click(wxEVT_LEFT_DCLICK);
  // The click is handled at once, but the request to the owner is posted, so the count rises only
  // after events have run.
  bar.ProcessWindowEvent(click);
  EXPECT_TRUE(gui::RunUntil([&] { return owner_->leaves == 1; }));
}

TEST_F(TickerBarTest, TheFileWrittenAtTheEndBringsTheSameBarBack) {
  CTickerBar& bar = Open();
  Add("d05x");
  Add("sxp");
  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kLarge));
  ASSERT_TRUE(bar.OnTickerCommand(DisplayTape::kSpeedSlow));
  ASSERT_TRUE(bar.OnTickerCommand(DisplayTape::kToRight));
  // Pin the first, chart the rest.
  bar.contents().SetCurrentStrip(&bar.scrolling_strip()->tape());
  // The unit gets a rectangle by hand, so the point (5, 5) hits it whatever the layout or the
  // scrolling has done so far. Pin then acts on the unit selected in the current strip.
  bar.scrolling_strip()->tape().GetUnit(0)->SetRect({0, 0, 50, 20});
  bar.scrolling_strip()->tape().SelectUnitAt(5, 5);
  ASSERT_TRUE(bar.OnTickerCommand(DisplayTape::kPin));
  ASSERT_TRUE(bar.OnTickerCommand(DisplayTape::kModeChart));
  Close();

  ASSERT_TRUE(std::filesystem::is_regular_file(path_));
  // The whole permission set is compared: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(std::filesystem::status(path_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  CTickerBar& again = Open();
  EXPECT_EQ(Codes(again.pinned_strip()), std::vector<std::string>{"D05X.SI"});
  EXPECT_EQ(Codes(again.scrolling_strip()), std::vector<std::string>{"SXP.SI"});
  EXPECT_EQ(again.scrolling_strip()->tape().GetUnit(0)->GetDisplayMode(), kDisplayChart);
  // Index 2 is Large, the third entry of kStripHeights, hence the 25 pixels on the next line.
  EXPECT_EQ(again.GetTickerSize(), 2);
  EXPECT_EQ(again.GetSize().y, again.FromDIP(25));
  EXPECT_EQ(again.scrolling_strip()->tape().GetScrollSpeed(), DisplayTape::kSlow);
  EXPECT_EQ(again.scrolling_strip()->tape().GetScrollDirection(), kScrollToRight);
  EXPECT_FALSE(again.hint_strip()->IsShown());
  // The picture with prices as the live records give them.
  for (CDisplayContainer* strip : {again.pinned_strip(), again.scrolling_strip()})
    for (const auto& unit : strip->tape().units())
      static_cast<CDisplayUnit&>(*unit).SetQuote(unit->GetCode().substr(0, 3), 12.34, 0.05);
  // The file brought the scrolling strip back in chart mode. It is switched to prices so that the
  // quotes set above appear in the screenshot.
  ASSERT_TRUE(again.OnTickerCommand(DisplayTape::kModePrice));
  again.Refresh();
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(again, "ticker_bar_test").empty());
}

TEST_F(TickerBarTest, LoadFollowsAWatchlistLive) {
  auto container = std::make_shared<qv::channels::ChannelObject>(
      qv::channels::kWatchlistContainerCode, "Portfolio");
  auto watchlist = std::make_shared<qv::channels::SubscribableChannel>("*9WL1", "Banks");
  watchlist->set_contents({"D05.SI", "SXP.SI"});
  container->push_back(watchlist);
  // The watchlist has to be in the repository before the Load command below looks for it. As the
  // sole list there, it is the one that kFirstWatchlist picks.
  qv::channels::ChannelRepository::instance().add_root(container);
  CTickerBar& bar = Open();
  // The bar's own list is filled first, so that the return to it at the end can be told from an
  // empty strip.
  Add("d05x");
  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kFirstWatchlist));
  EXPECT_EQ(Codes(bar.scrolling_strip()), (std::vector<std::string>{"D05.SI", "SXP.SI"}));
  EXPECT_EQ(bar.GetTitle(), "Banks");
  // No events are run before the next check, so the change must reach the strip within this call.
  watchlist->set_contents({"SXP.SI"});
  EXPECT_EQ(Codes(bar.scrolling_strip()), std::vector<std::string>{"SXP.SI"});
  // "Add" is not offered, and not run, while a watchlist is followed.
  for (const StripMenuEntry& entry : bar.ContextMenu()) EXPECT_NE(entry.id, DisplayTape::kAdd);
  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kTickerList));
  // Following a watchlist replaced what was shown but kept the bar's own list.
  EXPECT_EQ(Codes(bar.scrolling_strip()), std::vector<std::string>{"D05X.SI"});
  // The repository is shared by the whole program, and a root left in it would show up in later
  // tests.
  qv::channels::ChannelRepository::instance().clear();
}

TEST_F(TickerBarTest, AnEmptyOrLostFloatingPlaceKeepsTheBarInView) {
  CTickerBar& bar = Open();
  const wxRect start = bar.GetScreenRect();
  struct Case {
    const char* what;
    AppbarSection section;
  } cases[] = {
      {"no \"FloatPos\"", {}},
      {"no width", {100, 100, 0, 20, {}, {}, {}}},
      {"on no screen", {-50000, -50000, 800, 20, {}, {}, {}}},
  };
  // Each unusable place must leave both the window and the remembered floating rectangle at the
  // default start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar.ApplySettings(c.section);
    EXPECT_EQ(bar.GetScreenRect(), start);
    EXPECT_EQ(bar.GetFloatRect(), start);
  }
  // A usable place is taken as given. Without this check the cases above would also pass if the
  // settings were ignored altogether.
  bar.ApplySettings({40, 50, 700, 20, kEdgeFloating, false, true});
  EXPECT_EQ(bar.GetScreenRect(), wxRect(40, 50, 700, 20));
}

TEST_F(TickerBarTest, AFailedWriteIsToldAsAWarning) {
  CTickerBar& bar = Open();
  // The capture answers each box with OK, so the warning does not block the test, and keeps its
  // caption and text.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  // The folder "missing" is never created, so the file cannot be written there.
  EXPECT_NE(bar.WriteSettingsFile((folder_ / "missing" / kTickerFileName).string()), "");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, kit::kWarningCaption);
  EXPECT_EQ(bar.WriteSettingsFile(path_), "");
  // The count is still one: a successful write shows no box.
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

// Each way "ticker.xml" is found damaged: the user is told once, the bar
// starts on defaults, and the close loses neither the file's bytes nor its
// last good copy.
TEST_F(TickerBarTest, ADamagedFileIsToldOnceAndNeitherItNorItsBackupIsLost) {
  using qv::testing::FileDamage;
  for (const FileDamage damage : qv::testing::AllFileDamages()) {
    SCOPED_TRACE(qv::testing::FileDamageName(damage));
    // Each kind of damage starts from an empty folder, so files kept aside in an earlier round are
    // not counted again.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    Open();
    Add("d05x");
    Close();
    Open();
    Add("sxp");
    Close();
    // Two sessions were needed for this: the first wrote a file with D05X, and the second replaced
    // it, which turned the first into the backup.
    const std::string backup = qv::testing::ReadWholeFile(kit::BackupPathOf(path_));
    ASSERT_NE(backup.find("D05X.SI"), std::string::npos);
    qv::testing::DamageFile(path_, damage);
    // The damaged bytes are read before the bar opens, because opening it moves such a file aside.
    const std::string damaged =
        qv::testing::LeavesBytes(damage) ? qv::testing::ReadWholeFile(path_) : "";
    {
      kit::ScopedMessageBoxCapture boxes(wxID_OK);
      // The capture covers both opening and closing, so the single box counted below also proves
      // that the close adds no second warning.
      CTickerBar& bar = Open();
      EXPECT_TRUE(Codes(bar.scrolling_strip()).empty());
      Close();
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].caption, kit::kWarningCaption);
      EXPECT_NE(boxes.Shown()[0].text.find(path_), std::string::npos);
    }
    // Closing after a failed read must not push the damaged or default content into the backup.
    EXPECT_EQ(qv::testing::ReadWholeFile(kit::BackupPathOf(path_)), backup);
    if (qv::testing::LeavesBytes(damage)) {
      int aside = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        if (!entry.path().filename().string().starts_with("ticker.xml.bad-")) continue;
        ++aside;
        EXPECT_EQ(qv::testing::ReadWholeFile(entry.path()), damaged);
      }
      EXPECT_EQ(aside, 1);
    } else if (damage == FileDamage::kFolder) {
      EXPECT_TRUE(std::filesystem::is_directory(path_));
    } else {
      // The file is made readable again to look inside. SXP.SI is still there, so the close did
      // not write the empty defaults over it.
      std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
      EXPECT_NE(qv::testing::ReadWholeFile(path_).find("SXP.SI"), std::string::npos);
    }
  }
}

TEST_F(TickerBarTest, DockingRemembersTheFloatingPlaceAndAutohideRunsOnTheClock) {
  CTickerBar& bar = Open();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxRect floating = bar.GetScreenRect();
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  // The lambdas read the locals by reference: adding to now moves the bar's time, and assigning
  // pointer moves the mouse. Nothing happens until a handler is called.
  bar.SetClock([&] { return now; });
  wxPoint pointer(screen.x + screen.width / 2, screen.y + screen.height / 2);
  bar.SetPointerSource([&] { return pointer; });
  bar.SetActiveSource([] { return false; });

  auto menu = bar.ContextMenu();
  // The lookup searches menu as it stands, so menu has to be fetched again after a command. An id
  // that is not offered gives a default entry.
  auto entry = [&](int id) {
    for (const auto& e : menu)
      if (e.id == id) return e;
    return StripMenuEntry{};
  };
  EXPECT_FALSE(entry(TickerContents::kAutohide).enabled) << "greyed while floating";

  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kDockTop));
  EXPECT_EQ(bar.GetEdge(), kEdgeTop);
  EXPECT_EQ(bar.GetScreenRect(), wxRect(screen.x, screen.y, screen.width, floating.height));
  EXPECT_EQ(bar.GetFloatRect(), floating);
  menu = bar.ContextMenu();
  EXPECT_TRUE(entry(TickerContents::kDockTop).checked);
  EXPECT_TRUE(entry(TickerContents::kAutohide).enabled);
  // This part needs a reserved screen strip and the xprop tool, and is passed over without either.
  if (bar.ReservesScreenStrip() && std::system("command -v xprop >/dev/null") == 0) {
    // The window manager reads a dock window reserving the bar's height.
    const std::string out =
        qv::testing::CommandOutput("xprop -id " + std::to_string(bar.XWindowId()) +
                                   " _NET_WM_WINDOW_TYPE _NET_WM_STRUT_PARTIAL");
    EXPECT_NE(out.find("_NET_WM_WINDOW_TYPE_DOCK"), std::string::npos) << out;
    // The strut values run left, right, top, bottom, so a bar 20 pixels high docked at the top
    // reads "= 0, 0, 20, 0,".
    EXPECT_NE(out.find("= 0, 0, " + std::to_string(floating.height) + ", 0,"), std::string::npos)
        << out;
  }

  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kAutohide));
  EXPECT_TRUE(bar.GetAutohide());
  EXPECT_TRUE(bar.GetAlwaysOnTop());
  menu = bar.ContextMenu();
  EXPECT_FALSE(entry(TickerContents::kAlwaysOnTop).enabled) << "greyed under autohide";

  // The pointer left; 1000 ms later the bar slides out in 400 ms.
  bar.OnPointerMoved();
  // The two steps stand on either side of the limit: at 999 ms the bar must stay, at 1000 ms it
  // must start to slide.
  now += 999ms;
  bar.OnHideTimer();
  EXPECT_FALSE(bar.IsSliding());
  now += 1ms;
  bar.OnHideTimer();
  EXPECT_TRUE(bar.IsSliding());
  now += 200ms;
  bar.OnSlideTimer();
  EXPECT_TRUE(bar.IsSliding());
  EXPECT_LT(bar.GetScreenRect().y, screen.y);
  now += 200ms;
  bar.OnSlideTimer();
  EXPECT_TRUE(bar.IsHidden());
  // GetBottom is the last row inside the rectangle, hence the 1 added. A bar 20 pixels high at the
  // top of a screen starting at 0 ends at y = -18, which leaves rows 0 and 1 visible.
  EXPECT_EQ(bar.GetScreenRect().GetBottom() + 1, screen.y + CAppbar::kSliver) << "a 2-pixel sliver";

  // Touching the sliver brings it back within 200 ms.
  pointer = wxPoint(screen.x + 10, screen.y);
  bar.OnPointerMoved();
  EXPECT_TRUE(bar.IsSliding());
  now += 200ms;
  bar.OnSlideTimer();
  EXPECT_FALSE(bar.IsHidden());
  EXPECT_EQ(bar.GetScreenRect().y, screen.y);
  // While the pointer rests on it, or it is the active window, it stays.
  now += 5s;
  // Five seconds is well past the 1000 ms wait, so it is the pointer on the bar that holds it
  // here.
  bar.OnHideTimer();
  EXPECT_FALSE(bar.IsSliding());
  pointer = wxPoint(screen.x + 10, screen.y + screen.height / 2);
  bar.SetActiveSource([] { return true; });
  bar.OnHideTimer();
  EXPECT_FALSE(bar.IsSliding());

  // "Floating": back where it floated, autohide off.
  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kFloating));
  EXPECT_EQ(bar.GetEdge(), kEdgeFloating);
  EXPECT_FALSE(bar.GetAutohide());
  // The place is the one from before docking, untouched by the slides in between.
  EXPECT_EQ(bar.GetScreenRect(), floating);
}

// The pointer goes from the bar to its menu, away from the bar: an autohiding
// bar stays while the menu is open, and hides the usual wait after it closed.
TEST_F(TickerBarTest, AnAutohidingBarStaysWhileItsMenuIsOpen) {
  CTickerBar& bar = Open();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  bar.SetClock([&] { return now; });
  bar.SetPointerSource([&] { return wxPoint(screen.x + 10, screen.y + screen.height / 2); });
  bar.SetActiveSource([] { return false; });
  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kDockBottom));
  ASSERT_TRUE(bar.OnTickerCommand(TickerContents::kAutohide));
  ASSERT_TRUE(bar.GetAutohide());

  wxMenu* shown = nullptr;
  // Skip lets the event go on to its other handlers. Just the first menu is kept, so a submenu
  // opening later would not replace it.
  bar.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (!shown) shown = event.GetMenu();
  });
  bool looked = false;
  bool stayed = false;
  // TrackContextMenu does not return while the menu is open, so the look at the bar has to come
  // from a timer that fires meanwhile.
  wxTimer look;
  look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // The open event can come before GTK has put the menu on screen, so the timer tries again
    // every 20 ms until it is mapped.
    if (!shown || !gtk_widget_get_mapped(shown->m_menu)) return;
    look.Stop();
    // Ten seconds would be far more than enough to hide the bar if the menu did not hold it.
    now += 10s;
    bar.OnHideTimer();
    looked = true;
    stayed = !bar.IsSliding() && !bar.IsHidden();
    // Closing the menu ends the TrackContextMenu call below, and the test goes on from there.
    gtk_menu_popdown(GTK_MENU(shown->m_menu));
  });
  look.Start(20);
  bar.TrackContextMenu(bar.GetScreenPosition() + wxPoint(40, 5));
  ASSERT_TRUE(looked) << "the menu never showed";
  EXPECT_TRUE(stayed) << "the bar slid away under its open menu";

  // The wait counts from the closing of the menu. If the ten seconds spent in it counted, the bar
  // would slide at this first check.
  now += 999ms;
  bar.OnHideTimer();
  EXPECT_FALSE(bar.IsSliding());
  now += 1ms;
  bar.OnHideTimer();
  EXPECT_TRUE(bar.IsSliding()) << "closed, the menu no longer holds the bar";
}

}  // namespace
}  // namespace qv2
