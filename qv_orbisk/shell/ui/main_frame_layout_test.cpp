// The main frame's layout on the display: what a layout file brings back,
// which files are refused, the start-up restore with its question, the close
// with its backup, import, export, the fixed layout files and the templates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/edit_list_box.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/ui/template_config_dlg.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/shell/ui/layout_files.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/shell/ui/template_layout_button.h"
#include "testing/file_damage.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"
#include "testing/build_paths.h"

namespace {

namespace gui = qv::testing::gui;
namespace fs = std::filesystem;
using qv::channels::CChannelManager;

// A pane that passes instrument codes on to the panes linked to it and keeps
// its code in the layout; it shows its pane id.
class RelayPanelet : public Panelet, public qv2::AttachEventRelayer, public SerializableUI {
 public:
  RelayPanelet(int type, int pane_id) : Panelet(type, pane_id) {}
  ~RelayPanelet() override { destroy_window(); }
  // The label is made on the first call, as a child of the given parent, and later calls only show
  // or hide it. If the label is destroyed meanwhile, the weak reference reads null and the next
  // call makes a new one.
  void show_window(wxWindow* parent, bool show) override {
    if (!label_) label_ = new wxStaticText(parent, wxID_ANY, wxString::Format("pane %d", get_pane_id()));
    label_->Show(show);
  }
  // Can be called more than once: after the first call the weak reference is null, so the
  // destructor's own call finds nothing left to destroy.
  void destroy_window() override {
    if (label_) label_->Destroy();
  }
  wxWindow* get_wnd() override { return label_.get(); }
  void DoPropExchange(kit::PropExchange& px, int mode) override {
    serialize_attached_code(this, px, mode);
  }
  // The pane ids of the linked observers, in the order for_each visits them. Observers that are
  // not panelets are passed over by the cast.
  std::vector<int> linked_ids() {
    std::vector<int> ids;
    for_each([&](qv2::LinkableObserver* observer) {
      if (auto* panelet = dynamic_cast<Panelet*>(observer)) ids.push_back(panelet->get_pane_id());
    });
    return ids;
  }

 private:
  // Weak because the parent window owns its child label and may destroy it first; a plain pointer
  // would then dangle in destroy_window().
  wxWeakRef<wxWindow> label_;
};

// Makes a RelayPanelet for whatever type is asked for, so the tests can cast any pane of the frame
// to RelayPanelet and read its code and links.
class RelayFactory : public PaneletFactory {
 public:
  PaneletPtr create_panelet(int type, unsigned flags, int pane_id) override {
    auto panelet = std::make_shared<RelayPanelet>(type, pane_id);
    panelet->set_flags(flags);
    return panelet;
  }
};

// The frame without server connections; it counts its start-up restores.
class LayoutFrame : public COrbiskMainFrame {
 public:
  // Raised once for each finished restore. Start() waits for 1 and Restore() for one more than
  // before, so the count must go up exactly once per restore.
  int restores = 0;

 protected:
  void ResetConnections() override {}
  // Counts after the base call returns, so a test that waits on the count sees the panes as the
  // restore left them, not halfway through.
  void RestoreStartupLayout() override {
    COrbiskMainFrame::RestoreStartupLayout();
    ++restores;
  }
};

// The permission bits with set-id and sticky bits, without the file type: a regular file with
// st_mode 0100600 gives 0600. A path that cannot be read by stat gives 0, which fails a comparison
// with 0600.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Needs xmllint on the path of the shell. Where it is not installed the command ends with a
// non-zero status, and the result is false just as for a malformed file.
bool WellFormedToXmllint(const std::string& path) {
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// The layout text with its "CommandBars" section taken out.
std::string WithoutCommandBars(const std::string& text) {
  // EXPECT rather than ASSERT, as a fatal assertion returns without a value and so cannot stand in
  // a function that returns a string.
  XmlDocument doc;
  EXPECT_TRUE(doc.set_document(text));
  doc.reset_position();
  EXPECT_TRUE(doc.find_element());
  EXPECT_TRUE(doc.find_child_element("CommandBars"));
  EXPECT_TRUE(doc.remove_child_element());
  return doc.text();
}

// Changes the first occurrence only. Text that lacks the searched part fails the test and comes
// back unchanged, so a case cannot pass quietly with damage that was not done.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each test runs the real frame against its own home folder. The option manager, the channel
// repository, the channel manager and the panelet factory are shared by the process, so SetUp and
// TearDown put them into a known state around each test.
class MainFrameLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    set_panelet_factory(&factory);
    // Starts with the user's own data folder in use; a restore that cannot write there turns this
    // option off.
    OptionManagerImpl::instance().SetEnableAppDataFolder(1);
    // The channel that the layout test opens by its code, so that a stored channel window has
    // something to come back to.
    qv::channels::ChannelRepository::instance().add_root(
        std::make_shared<qv::channels::SubscribableChannel>("KL_MAIN", "Main Board"));
  }
  // The frame goes first and pending events are worked off, while the factory and the channels it
  // uses are still in place. Tests that closed the frame themselves leave a null reference here.
  void TearDown() override {
    if (frame) frame->Destroy();
    gui::Flush();
    // Puts another factory in place before the fixture's member is destroyed; otherwise the global
    // pointer would outlive the object it points to.
    install_panelet_factory();
    CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
    OptionManagerImpl::instance().SetEnableAppDataFolder(1);
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  // The frame as the program starts it: shown, its start-up layout restored.
  void Start() {
    // Can be called again once the previous frame is gone: every new frame counts its restores
    // from 0. A failed ASSERT in here leaves only this helper, and the calling test goes on.
    frame = new LayoutFrame();
    ASSERT_TRUE(frame->CreateFrame());
    frame->SetSize(wxRect(20, 20, 1100, 720));
    // Shown and sized before the wait, since the frame puts off its first restore until it has a
    // usable size.
    ASSERT_TRUE(gui::ShowAndWait(*frame));
    ASSERT_TRUE(gui::RunUntil([&] { return frame->restores == 1; }));
    gui::Flush();
  }
  // Runs the start-up restore again on the living frame, by the frame's own message, and pumps
  // events until it is done. Tests write the layout files first and then call this.
  void Restore() {
    const int before = frame->restores;
    frame->messages().PostMessage(COrbiskMainFrame::kRestoreLayout);
    ASSERT_TRUE(gui::RunUntil([&] { return frame->restores == before + 1; }));
  }
  // Handles the command at once, as if chosen from a menu; no menu needs to hold it, so ids
  // without an entry can be sent too.
  void Send(int command) {
    wxCommandEvent event(wxEVT_MENU, command);
    frame->ProcessWindowEvent(event);
  }
  // Whether the frame's update handler enables the command.
  bool Enabled(int command) {
    wxUpdateUIEvent event(command);
    event.SetEventObject(frame.get());
    frame->ProcessWindowEvent(event);
    // GetSetEnabled() is true only when a handler called Enable(). Without that part a command
    // nobody handles could pass as enabled, since the event alone does not tell the two apart.
    return event.GetSetEnabled() && event.GetEnabled();
  }
  wxAuiManager& aui() { return frame->pane_manager().GetAuiManager(); }
  // A reference to the manager's live entry, so changes made through it, such as Row(1), count at
  // once in the data but reach the screen with the next aui().Update().
  wxAuiPaneInfo& Bar(int id) { return aui().GetPane(kit::CommandBars::PaneName(id)); }
  // The ids in the frame's own order; the tests compare whole vectors, so a changed order fails
  // them as well as a missing pane.
  std::vector<int> PaneIds() {
    std::vector<int> ids;
    for (const PaneletPtr& p : *frame) ids.push_back(p->get_pane_id());
    return ids;
  }
  // Waits until the window has the rectangle (the display applies it later).
  bool HasRect(const wxRect& rect) {
    return gui::RunUntil([&] { return frame->GetRect() == rect; });
  }
  std::string HomeFile(const std::string& name) { return (home.Home() / name).string(); }

  // Declared first and so destroyed last, after the other members.
  qv::testing::ScopedTempHome home;
  // The restore question is answered "No" unless a test answers it itself.
  kit::ScopedMessageBoxCapture boxes{wxID_NO};
  // Handed to the program by address in SetUp; it must stay alive until TearDown has installed
  // another one.
  RelayFactory factory;
  // Turns null when the frame is really destroyed. Tests wait for that after Close(), as the
  // destruction comes later, from the event loop.
  wxWeakRef<LayoutFrame> frame;
};

// What a frame shows with no layout file. Added panes take the next ids, so the first AddPanelet()
// after this gives 109003 and the second 109004.
const std::vector<int> kDefaultPanes = {109000, 109001, 109002};
const std::vector<int> kFourPanes = {109000, 109001, 109002, 109003};

// A first start: the window manager gives the new frame its size only after
// it is mapped. The first layout waits for that size, so that the docked
// panes get their widths, not slivers of a few pixels.
TEST_F(MainFrameLayoutTest, TheFirstLayoutWaitsForTheFrameToHaveItsSize) {
  frame = new LayoutFrame();
  ASSERT_TRUE(frame->CreateFrame());
  // Big enough to exist but too small to lay out panes in, like a window that has not yet got its
  // real size.
  frame->SetSize(wxRect(20, 20, 40, 30));
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  // Works off whatever is pending, so that a restore posted too early would have run and be
  // counted by the check below.
  gui::Flush();
  EXPECT_EQ(frame->restores, 0);
  frame->SetSize(wxRect(20, 20, 1100, 720));
  ASSERT_TRUE(gui::RunUntil([&] { return frame->restores == 1; }));
  gui::Flush();
  EXPECT_EQ(PaneIds(), kDefaultPanes);
  for (const PaneletPtr& pane : *frame) {
    wxWindow* window = pane->get_wnd();
    ASSERT_NE(window, nullptr);
    // Docked at a side or at the bottom: its narrow side no sliver.
    const wxSize size = window->GetSize();
    // The smaller side is the one that counts: a pane 5 wide and 600 high would give 5 and fail,
    // whichever side it is docked at.
    EXPECT_GE(std::min(size.x, size.y), 60) << pane->get_pane_id() << ": " << size.x << " x " << size.y;
  }
}

TEST_F(MainFrameLayoutTest, AFileBringsBackPanesLinksToolbarsPlacementAndChannels) {
  Start();
  // Becomes pane 109003, the one id beyond the default three.
  PaneletPtr extra = frame->AddPanelet(16, 0, 0);
  ASSERT_NE(extra, nullptr);
  PaneletPtr navigator = frame->get_panelet(COrbiskMainFrame::kNavigatorPane);
  ASSERT_TRUE(link_panelets(navigator, extra));
  // Attached to the navigator only. The link made just before passes the code on to the extra
  // pane, which is where the test looks for it after the load.
  dynamic_cast<RelayPanelet&>(*navigator).attach_code("D05.SI");
  // Row 1 differs from the row 0 that DockToolBars() gives, so the loaded row can be told from the
  // default.
  Bar(COrbiskMainFrame::kClockBar).Row(1).Position(0);
  aui().Update();
  const wxRect placed(40, 30, 1000, 700);
  frame->SetSize(placed);
  // Waits for the display to apply the size before saving; an early save could store the old
  // rectangle.
  ASSERT_TRUE(HasRect(placed));
  ASSERT_NE(CChannelManager::instance().OpenChannel("KL_MAIN"), nullptr);
  const std::string path = HomeFile("screen.qvl");
  ASSERT_TRUE(frame->SaveLayoutFile(path));
  // Readable and writable by the user alone, also for a file saved to a place of the user's
  // choosing.
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_TRUE(WellFormedToXmllint(path)) << qv::testing::ReadWholeFile(path);

  // Everything changes, then the file brings it back.
  frame->ResetDefaultLayout();
  frame->DockToolBars();
  CChannelManager::instance().CloseAllChannelWindows();
  frame->SetSize(wxRect(120, 110, 800, 560));
  ASSERT_TRUE(HasRect(wxRect(120, 110, 800, 560)));
  // Makes sure the change took hold. Were the clock bar still in row 1 here, the check after the
  // load would prove nothing.
  ASSERT_EQ(Bar(COrbiskMainFrame::kClockBar).dock_row, 0);

  ASSERT_TRUE(frame->ReadLayoutFile(path));
  EXPECT_EQ(PaneIds(), kFourPanes);
  auto& source = dynamic_cast<RelayPanelet&>(*frame->get_panelet(COrbiskMainFrame::kNavigatorPane));
  // The link comes back as well as the pane, with the navigator as its source and the extra pane
  // as its target.
  EXPECT_EQ(source.linked_ids(), std::vector<int>{109003});
  EXPECT_EQ(dynamic_cast<RelayPanelet&>(*frame->get_panelet(109003)).code(), "D05.SI");
  // The added pane was not docked before the save, and the load must not dock it among the default
  // ones.
  EXPECT_TRUE(frame->pane_manager().IsFloating(109003));
  EXPECT_EQ(Bar(COrbiskMainFrame::kClockBar).dock_row, 1);
  // Only the clock bar was moved; the standard bar must stay where it was, not follow it.
  EXPECT_EQ(Bar(COrbiskMainFrame::kStandardBar).dock_row, 0);
  EXPECT_TRUE(HasRect(placed)) << frame->GetRect().x << "," << frame->GetRect().y;
  ASSERT_EQ(CChannelManager::instance().open_windows().size(), 1u);
  EXPECT_EQ(CChannelManager::instance().open_windows().front()->code(), "KL_MAIN");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame_layout_restored").empty());
}

TEST_F(MainFrameLayoutTest, AToolbarStoredNarrowerThanItsControlsComesBackWholeWide) {
  Start();
  // A layout saved when the search bar held smaller controls than it holds now.
  Bar(COrbiskMainFrame::kSearchBar).BestSize(wxSize(40, 20));
  aui().Update();
  const std::string path = HomeFile("narrow.qvl");
  // Stores 40 as the bar's width. Applied as it stands on loading, it would cut off the controls
  // that no longer fit.
  ASSERT_TRUE(frame->SaveLayoutFile(path));
  ASSERT_TRUE(frame->ReadLayoutFile(path));
  wxAuiToolBar* bar = frame->command_bars().GetToolBar(COrbiskMainFrame::kSearchBar);
  ASSERT_NE(bar, nullptr);
  // Measured against what the toolbar asks for now, since that width depends on fonts and controls
  // and cannot be a fixed number here.
  EXPECT_GE(Bar(COrbiskMainFrame::kSearchBar).best_size.x, bar->GetBestSize().x);
  EXPECT_GT(Bar(COrbiskMainFrame::kSearchBar).best_size.x, 40);
}

// First a round trip through memory, then single entries written by hand. Each entry starts from
// docked bars, so row 0 means the entry was refused and any other row that it was taken.
TEST_F(MainFrameLayoutTest, TheToolbarSectionAppliesOnlyWhatTheBarsCanTake) {
  Start();
  kit::CommandBars& bars = frame->command_bars();
  auto node = std::make_shared<kit::PropNode>();
  Bar(COrbiskMainFrame::kClockBar).Row(2).Position(0);
  aui().Update();
  // The last argument is the direction: false stores the bars into the node, true further down
  // reads the same node back.
  kit::MemoryPropExchange store(node, false);
  ExchangeCommandBars(store, bars);
  frame->DockToolBars();
  kit::MemoryPropExchange load(node, true);
  ExchangeCommandBars(load, bars);
  EXPECT_EQ(Bar(COrbiskMainFrame::kClockBar).dock_row, 2);

  // What each entry leaves: the clock bar's row and whether it shows.
  const struct {
    const char* name;
    const char* entry;
    // Most entries to be refused ask for row 3 or 1000, which no accepted entry here has. "centre"
    // asks for row 3 with direction 5, wxAUI_DOCK_CENTER, and must leave row 0.
    int row;
    bool shown;
  } cases[] = {
      {"row 1", R"(BarID="24" Direction="1" Layer="0" Row="1" Position="0")", 1, true},
      {"hidden", R"(BarID="24" Visible="0" Direction="1" Layer="0" Row="0" Position="0")", 0,
       false},
      {"centre", R"(BarID="24" Direction="5" Layer="0" Row="3" Position="0")", 0, true},
      {"a side it may not dock at", R"(BarID="24" Direction="4" Layer="0" Row="3" Position="0")",
       0, true},
      {"row far out", R"(BarID="24" Direction="1" Layer="0" Row="1000" Position="0")", 0, true},
      {"negative position", R"(BarID="24" Direction="1" Layer="0" Row="3" Position="-1")", 0,
       true},
      {"row no number", R"(BarID="24" Direction="1" Layer="0" Row="x" Position="0")", 0, true},
      {"no such bar", R"(BarID="99" Direction="1" Layer="0" Row="3" Position="0")", 0, true},
      {"floating off every display",
       R"(BarID="24" Floating="1" Direction="1" Layer="0" Row="1" Position="0" FloatX="-9000" FloatY="-9000")",
       1, true},
  };
  for (const auto& c : cases) {
    // Undoes the previous entry; a row or a hidden bar left over from it would otherwise be taken
    // for the result of this one.
    frame->DockToolBars();
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(std::string("<CommandBars><Bar ") + c.entry + "/></CommandBars>"));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    // The exchange starts at the document's current element, so the document must be moved to the
    // CommandBars element first.
    XmlPropExchange px(doc, doc.current(), true);
    ExchangeCommandBars(px, bars);
    const wxAuiPaneInfo& clock = Bar(COrbiskMainFrame::kClockBar);
    // Top holds for every case: the accepted entries ask for direction 1, wxAUI_DOCK_TOP, and the
    // refused ones leave the bar docked there.
    EXPECT_EQ(clock.dock_direction, wxAUI_DOCK_TOP) << c.name;
    EXPECT_EQ(clock.dock_row, c.row) << c.name;
    EXPECT_EQ(clock.IsShown(), c.shown) << c.name;
    // The bar stored at -9000, -9000 must not float out of reach. Its docking values still count,
    // so it ends docked at the top in row 1.
    EXPECT_FALSE(clock.IsFloating()) << c.name;
  }
  // A section written by a later version is left alone; version 2 is read.
  for (const char* version : {"3", "2"}) {
    frame->DockToolBars();
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(std::string("<CommandBars Version=\"") + version +
                                 R"("><Bar BarID="24" Direction="1" Layer="0" Row="1" Position="0"/></CommandBars>)"));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    ExchangeCommandBars(px, bars);
    // From row 0 after DockToolBars(), version 3 leaves 0 and version 2 moves the bar to the
    // stored row 1.
    EXPECT_EQ(Bar(COrbiskMainFrame::kClockBar).dock_row, version[0] == '3' ? 0 : 1) << version;
  }
}

// Where the window goes when full screen mode ends is the mode's own (the
// main frame's tests); here: what the file keeps and brings back.
TEST_F(MainFrameLayoutTest, FullScreenComesBackWithThePlaceToGoBackTo) {
  Start();
  const wxRect normal(30, 40, 900, 600);
  frame->SetSize(normal);
  ASSERT_TRUE(HasRect(normal));
  frame->ToggleFullScreen();
  // Taken while the mode is on, so the text holds both the mode and the rectangle from before it.
  const std::string text = StoreLayoutText(*frame);
  const std::string key = "WinPos=\"";
  const auto at = text.find(key);
  ASSERT_NE(at, std::string::npos) << text;
  // Cuts out the attribute's value: it starts right after the opening quote that ends the key and
  // runs up to the next quote.
  const auto stored = window_placement_from_base64(
      text.substr(at + key.size(), text.find('"', at + key.size()) - at - key.size()));
  ASSERT_TRUE(stored);
  // The stored rectangle must be 900 x 600 at 30, 40, not the full screen's. Otherwise a later
  // start would have no normal size to go back to.
  EXPECT_EQ(stored->normal, normal);
  EXPECT_NE(text.find("FullScreen=\"1\""), std::string::npos) << text;
  // Leaves the mode before loading, so that the file and not the earlier toggle turns it on again.
  frame->ToggleFullScreen();

  const std::string path = HomeFile("full.qvl");
  qv::testing::WriteWholeFile(path, text);
  ASSERT_TRUE(frame->ReadLayoutFile(path));
  EXPECT_TRUE(frame->IsFullScreenMode());
  // Loaded again while in full screen mode: the mode stays on.
  ASSERT_TRUE(frame->ReadLayoutFile(path));
  // A load that merely toggled the mode would pass the first check and fail this one.
  EXPECT_TRUE(frame->IsFullScreenMode());
  // A file saved out of it ends the mode.
  qv::testing::WriteWholeFile(path, Replaced(text, "FullScreen=\"1\"", "FullScreen=\"0\""));
  ASSERT_TRUE(frame->ReadLayoutFile(path));
  EXPECT_FALSE(frame->IsFullScreenMode());
}

TEST_F(MainFrameLayoutTest, APlacementOffEveryDisplayComesOntoTheFirst) {
  Start();
  const std::string path = HomeFile("far.qvl");
  // Far to the left of and above the screen, as after a display was unplugged.
  frame->SetSize(wxRect(-6000, -5000, 800, 600));
  ASSERT_TRUE(frame->SaveLayoutFile(path));
  frame->SetSize(wxRect(50, 50, 700, 500));
  ASSERT_TRUE(frame->ReadLayoutFile(path));
  const wxRect area = wxDisplay(0u).GetClientArea();
  // Only the top left corner has to be inside the display's client area; a window larger than a
  // small display may still reach beyond it.
  EXPECT_TRUE(gui::RunUntil([&] { return area.Contains(frame->GetRect().GetTopLeft()); }))
      << frame->GetRect().x << "," << frame->GetRect().y;
  // The window is moved, not shrunk: the stored 800 x 600 stays.
  EXPECT_EQ(frame->GetRect().GetSize(), wxSize(800, 600));
}

TEST_F(MainFrameLayoutTest, Version5KeepsTheToolbarsAndOtherVersionsAreRefusedWhole) {
  Start();
  frame->AddPanelet(16, 0, 0);
  Bar(COrbiskMainFrame::kClockBar).Row(1).Position(0);
  aui().Update();
  const wxRect placed(40, 30, 1000, 700);
  frame->SetSize(placed);
  ASSERT_TRUE(HasRect(placed));
  const std::string text = StoreLayoutText(*frame);
  // The later replacements all start from this version attribute, so its exact form is checked
  // once here.
  ASSERT_NE(text.find("Ver=\"6\""), std::string::npos) << text;

  // Version 5: panes and placement, the toolbars as they are.
  frame->ResetDefaultLayout();
  frame->DockToolBars();
  frame->SetSize(wxRect(120, 110, 800, 560));
  const std::string old = HomeFile("old.qvl");
  // The section is taken out first and the version changed afterwards, which gives a file that
  // says 5 and has no toolbars in it.
  qv::testing::WriteWholeFile(old, Replaced(WithoutCommandBars(text), "Ver=\"6\"", "Ver=\"5\""));
  ASSERT_TRUE(frame->ReadLayoutFile(old));
  EXPECT_EQ(PaneIds(), kFourPanes);
  EXPECT_TRUE(HasRect(placed));
  // The saved row was 1, but the file no longer says so; the row 0 set by DockToolBars() must
  // survive the load.
  EXPECT_EQ(Bar(COrbiskMainFrame::kClockBar).dock_row, 0);

  // Another version, or none: nothing of the file is applied.
  const struct {
    // The content is whole and well formed but for its version, so a refusal can come from nothing
    // else.
    const char* name;
    std::string content;
  } refused[] = {
      {"version 7", Replaced(text, "Ver=\"6\"", "Ver=\"7\"")},
      {"no version", Replaced(text, "Ver=\"6\"", "")},
      {"version text", Replaced(text, "Ver=\"6\"", "Ver=\"six\"")},
  };
  frame->ResetDefaultLayout();
  const wxRect now(120, 110, 800, 560);
  frame->SetSize(now);
  ASSERT_TRUE(HasRect(now));
  // Holding the pointer keeps the old pane alive, so its address cannot be used again. A pane torn
  // down and rebuilt has the same id but another pointer, which is how a half-applied file would
  // show.
  const PaneletPtr navigator = frame->get_panelet(COrbiskMainFrame::kNavigatorPane);
  for (const auto& c : refused) {
    const std::string path = HomeFile("refused.qvl");
    qv::testing::WriteWholeFile(path, c.content);
    EXPECT_FALSE(frame->ReadLayoutFile(path)) << c.name;
    EXPECT_EQ(PaneIds(), kDefaultPanes) << c.name;
    EXPECT_EQ(frame->get_panelet(COrbiskMainFrame::kNavigatorPane), navigator) << c.name;
    // The texts carry the other rectangle, 1000 x 700, so a placement applied before the version
    // check would show here.
    EXPECT_EQ(frame->GetRect(), now) << c.name;
    EXPECT_EQ(Bar(COrbiskMainFrame::kClockBar).dock_row, 0) << c.name;
  }
}

// Default panes can be reopened by their fixed ids, so a closed one stays in the file as closed; a
// closed added pane leaves no entry.
TEST_F(MainFrameLayoutTest, AClosedExtraPaneIsDroppedAndAClosedDefaultOneKeptClosed) {
  Start();
  frame->AddPanelet(16, 0, 0);  // 109003, closed below
  frame->AddPanelet(21, 0, 0);  // 109004, left open
  kit::DockingPaneManager& manager = *frame->get_docking_pane_manager();
  manager.ClosePane(109003);
  manager.ClosePane(COrbiskMainFrame::kNewsPane);
  // Lets the closing of the panes run to its end before the layout is stored.
  gui::Flush();
  const std::string text = StoreLayoutText(*frame);
  EXPECT_EQ(text.find("PaneID=\"109003\""), std::string::npos) << text;
  EXPECT_NE(text.find("PaneID=\"109001\""), std::string::npos) << text;

  const std::string path = HomeFile("closed.qvl");
  qv::testing::WriteWholeFile(path, text);
  frame->ResetDefaultLayout();
  ASSERT_TRUE(frame->ReadLayoutFile(path));
  // 109004 keeps its id although 109003 is gone; the ids are not closed up on loading.
  EXPECT_EQ(PaneIds(), (std::vector<int>{109000, 109001, 109002, 109004}));
  EXPECT_FALSE(frame->get_panelet(COrbiskMainFrame::kNewsPane)->is_open());
  EXPECT_TRUE(frame->get_panelet(109004)->is_open());
}

TEST_F(MainFrameLayoutTest, TheFirstStartMakesAnEmptyDefaultAndShowsTheDefaultsWithoutAQuestion) {
  Start();
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  EXPECT_EQ(current, get_user_state_folder() + "Default.qvl");
  EXPECT_TRUE(fs::exists(current));
  // An empty file stands for "no layout yet": it is there, so the folder is known to be writable,
  // and it leads to the default panes.
  EXPECT_EQ(LayoutFileSize(current), 0u);
  EXPECT_EQ(ModeOf(current), 0600u);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(PaneIds(), kDefaultPanes);
  // Making the file worked, so the program stays with the user's folder and does not switch to the
  // shared one.
  EXPECT_TRUE(OptionManagerImpl::instance().IsEnableAppDataFolder());
}

TEST_F(MainFrameLayoutTest, TheStartUpAsksWhenTheBackupDiffersAndLoadsTheChosenFile) {
  Start();
  frame->AddPanelet(16, 0, 0);
  // Both texts are taken from the same frame, one pane apart, so they are valid layouts of
  // different sizes.
  const std::string four = StoreLayoutText(*frame);
  frame->AddPanelet(16, 0, 0);
  const std::string five = StoreLayoutText(*frame);
  const std::vector<int> kFivePanes = {109000, 109001, 109002, 109003, 109004};
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);

  // Each case writes both files, restores and looks at the panes. The same-size damages show that
  // size alone does not decide: "<Setting!" is as long as "<Settings", so the sizes match and yet
  // the question must come because the content is refused.
  const struct {
    const char* name;
    std::string current, backup;
    int answer;
    bool asked;
    std::vector<int> panes;
  } cases[] = {
      {"yes: the previous one", five, four, wxID_YES, true, kFourPanes},
      {"no: the last one", five, four, wxID_NO, true, kFivePanes},
      {"same size: no question", four, four, wxID_YES, false, kFourPanes},
      {"empty last one: the previous one offered", "", five, wxID_YES, true, kFivePanes},
      {"empty last one, no: the defaults", "", five, wxID_NO, true, kDefaultPanes},
      {"no backup: the last one", five, "", wxID_YES, false, kFivePanes},
      {"empty, no backup: the defaults", "", "", wxID_YES, false, kDefaultPanes},
      {"unreadable last one: the defaults", "<Settings Ver=\"6\"", four, wxID_NO, true,
       kDefaultPanes},
      {"damaged at the same size: the previous one offered",
       Replaced(four, "<Settings", "<Setting!"), four, wxID_YES, true, kFourPanes},
      {"another version at the same size", Replaced(four, "Ver=\"6\"", "Ver=\"7\""), four, wxID_YES,
       true, kFourPanes},
      {"cut short: the previous one offered", five.substr(0, five.size() / 2), four, wxID_YES, true,
       kFourPanes},
  };
  for (const auto& c : cases) {
    qv::testing::WriteWholeFile(current, c.current);
    qv::testing::WriteWholeFile(backup, c.backup);
    // Back to three panes, so that four or five afterwards can only come from a file.
    frame->ResetDefaultLayout();
    // Takes over from the fixture's capture for this round, with the case's own answer and an
    // empty list of shown boxes.
    kit::ScopedMessageBoxCapture answers(c.answer);
    Restore();
    EXPECT_EQ(PaneIds(), c.panes) << c.name;
    ASSERT_EQ(answers.Shown().size(), c.asked ? 1u : 0u) << c.name;
    if (!c.asked) continue;
    EXPECT_EQ(answers.Shown()[0].text, "Do you want to restore the previous display layout?");
    EXPECT_EQ(answers.Shown()[0].caption, "Warning");
    // Masked, as the style may also carry an icon or a default button.
    EXPECT_EQ(answers.Shown()[0].style & wxYES_NO, wxYES_NO);
  }
}

// Covers start and close together: what the user turned down at the start has to be there for the
// next start too.
TEST_F(MainFrameLayoutTest, ABackupNotUsedAtTheStartIsNotWrittenOverAtTheClose) {
  Start();
  frame->AddPanelet(16, 0, 0);
  const std::string four = StoreLayoutText(*frame);
  frame->Close(true);
  // The save happens during the close; once the frame is gone, both files can be read or
  // overwritten by the test.
  ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);

  // The last layout damaged, the previous one refused: the defaults, and the
  // close leaves the previous one as it was.
  for (const std::string& damaged :
       {std::string(), four.substr(0, four.size() / 2), Replaced(four, "<Settings", "<Setting!")}) {
    // Both files are written while no frame runs, so the next Start() meets them as a real start
    // would.
    qv::testing::WriteWholeFile(current, damaged);
    qv::testing::WriteWholeFile(backup, four);
    {
      kit::ScopedMessageBoxCapture no(wxID_NO);
      Start();
      EXPECT_EQ(no.Shown().size(), 1u);
    }
    EXPECT_EQ(PaneIds(), kDefaultPanes);
    frame->Close(true);
    ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));
    EXPECT_EQ(qv::testing::ReadWholeFile(backup), four);
    // The defaults on the screen are saved over the damaged file, so the last layout does change
    // while the backup does not.
    EXPECT_NE(qv::testing::ReadWholeFile(current), four);
  }

  // Taken, the previous layout is the screen's again and is saved as both.
  qv::testing::WriteWholeFile(current, "");
  {
    kit::ScopedMessageBoxCapture yes(wxID_YES);
    Start();
  }
  EXPECT_EQ(PaneIds(), kFourPanes);
  frame->Close(true);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));
  // With the backup accepted there is nothing left to protect, and the close writes the same text
  // to both.
  EXPECT_EQ(qv::testing::ReadWholeFile(backup), qv::testing::ReadWholeFile(current));
}

// Each way the last layout is found damaged, one bad byte inside the pane
// arrangement among them: it is refused as a whole, the backup is offered,
// and neither the damaged bytes nor the backup is lost to the close. (An
// unreadable file or a folder in its place switches to the shared folder.)
TEST_F(MainFrameLayoutTest, ARefusedLayoutOffersTheBackupAndLosesNeitherFile) {
  Start();
  frame->AddPanelet(16, 0, 0);
  const std::string four = StoreLayoutText(*frame);
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);
  const fs::path folder = fs::path(current).parent_path();
  using qv::testing::FileDamage;
  // Two of these act inside the pane arrangement: "pane109O03" has a letter O for a zero and keeps
  // the length, while "dir=x" makes the file one byte longer. Both leave the XML well formed.
  const struct {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"empty", [&] { qv::testing::DamageFile(current, FileDamage::kEmpty); }},
      {"cut in half", [&] { qv::testing::DamageFile(current, FileDamage::kCutInHalf); }},
      {"one bad byte", [&] { qv::testing::DamageFile(current, FileDamage::kOneBadByte); }},
      {"random bytes", [&] { qv::testing::DamageFile(current, FileDamage::kRandomBytes); }},
      {"a bad byte in a pane's name",
       [&] { qv::testing::WriteWholeFile(current, Replaced(four, "name=pane109003", "name=pane109O03")); }},
      {"a bad byte in a pane's place",
       [&] { qv::testing::WriteWholeFile(current, Replaced(four, ";dir=", ";dir=x")); }},
  };
  for (const int answer : {wxID_YES, wxID_NO}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (answer == wxID_YES ? ", backup taken" : ", refused"));
      // Removes the files set aside by the round before, so the count below belongs to this round
      // alone.
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("Default.qvl.bad-")) fs::remove(entry);
      qv::testing::WriteWholeFile(current, four);
      qv::testing::WriteWholeFile(backup, four);
      c.damage();
      // Read before the restore, because the restore may move the file away.
      const std::string damaged = qv::testing::ReadWholeFile(current);
      {
        kit::ScopedMessageBoxCapture answers(answer);
        Restore();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(answers.Shown()[0].text, "Do you want to restore the previous display layout?");
      }
      EXPECT_EQ(PaneIds(), answer == wxID_YES ? kFourPanes : kDefaultPanes);
      int aside = 0;
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.path().filename().string().starts_with("Default.qvl.bad-")) continue;
        ++aside;
        // The file set aside must hold the damaged bytes exactly; a cleaned-up or rewritten copy
        // would lose what might still be rescued.
        EXPECT_EQ(qv::testing::ReadWholeFile(entry.path()), damaged);
      }
      // Read (at the same size, or after the backup was refused), the
      // damaged file goes aside; an empty one has nothing to keep.
      const bool read = answer == wxID_NO || damaged.size() == four.size();
      // Example: cut in half with "yes", the sizes differ and the backup is loaded without reading
      // the damaged file, so 0 go aside. With "no" it is read and refused, so 1 does. An empty
      // file gives 0 either way.
      EXPECT_EQ(aside, read && !damaged.empty() ? 1 : 0);
      EXPECT_EQ(qv::testing::ReadWholeFile(backup), four);
    }
  }
  // The close keeps the backup not used, and the damaged bytes stay aside.
  frame->Close(true);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));
  EXPECT_EQ(qv::testing::ReadWholeFile(backup), four);
}

// A layout that cannot be saved at the close says so, and the files stay.
TEST_F(MainFrameLayoutTest, AFailedSaveAtTheCloseIsToldAndKeepsBothFiles) {
  Start();
  frame->AddPanelet(16, 0, 0);
  frame->Close(true);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);
  // The first close gives both files the same text; the failed close is measured against it.
  const std::string saved = qv::testing::ReadWholeFile(current);
  ASSERT_NE(saved, "");
  Start();
  // Makes the screen differ from the saved files, so that a save that did go through would be seen
  // in them.
  frame->AddPanelet(16, 0, 0);
  {
    kit::ScopedMessageBoxCapture told(wxID_OK);
    // Declared after the capture and so ended first; the frame must be gone before the block ends,
    // or the save would run with the disk in order again.
    qv::testing::ScopedFullDisk full;
    frame->Close(true);
    ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));
    ASSERT_FALSE(told.Shown().empty());
    EXPECT_EQ(told.Shown()[0].caption, kit::kErrorCaption);
    EXPECT_NE(told.Shown()[0].text.find("The screen layout could not be saved to " + current),
              std::string::npos);
  }
  // A save that emptied or cut the file before failing would be caught here, as the old text has
  // to be there in full.
  EXPECT_EQ(qv::testing::ReadWholeFile(current), saved);
  EXPECT_EQ(qv::testing::ReadWholeFile(backup), saved);
}

TEST_F(MainFrameLayoutTest, AnUnwritableUserFolderSwitchesToTheSharedOne) {
  Start();
  // A folder where the file should be: the file cannot be opened for writing.
  fs::remove(GetLayoutFilePath(kDefaultLayoutSlot));
  // Other ways of blocking the write, such as taking away permissions, would not stop a test run
  // as root; a folder in the file's place does.
  fs::create_directory(GetLayoutFilePath(kDefaultLayoutSlot));
  Restore();
  // The switch is kept in the option, so later layout paths also lead to the shared folder;
  // TearDown turns it back.
  EXPECT_FALSE(OptionManagerImpl::instance().IsEnableAppDataFolder());
  EXPECT_EQ(GetLayoutFolder(), get_common_data_folder());
  EXPECT_EQ(PaneIds(), kDefaultPanes);
}

// A full round over two frames: the first is changed and closed, the second is new and knows the
// layout only from the files.
TEST_F(MainFrameLayoutTest, ClosingSavesTheDefaultItsBackupAndTheTemplateAndTheNextStartRestoresThem) {
  Start();
  frame->AddPanelet(16, 0, 0);
  const wxRect placed(50, 40, 1050, 690);
  frame->SetSize(placed);
  ASSERT_TRUE(HasRect(placed));
  frame->Close(true);
  ASSERT_TRUE(gui::RunUntil([&] { return !frame; }));

  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);
  const std::string text = qv::testing::ReadWholeFile(current);
  EXPECT_NE(text.find("PaneID=\"109003\""), std::string::npos) << text;
  EXPECT_EQ(qv::testing::ReadWholeFile(backup), text);
  for (const std::string& path : {current, backup}) {
    EXPECT_EQ(ModeOf(path), 0600u) << path;
    EXPECT_TRUE(WellFormedToXmllint(path)) << path;
  }
  // The close also saves the layout as a template named "Default", beside the two files.
  const auto templates = LayoutTemplates();
  ASSERT_EQ(templates.size(), 1u);
  EXPECT_EQ(templates[0]->GetName(), "Default");

  Start();
  // Both files hold the same text, so there is nothing to ask.
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(PaneIds(), kFourPanes);
  EXPECT_TRUE(HasRect(placed));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "main_frame_layout_next_start").empty());
}

TEST_F(MainFrameLayoutTest, ImportExportAndTheFixedLayoutFiles) {
  Start();
  // What the chooser answers next; no value means the user cancelled. The chooser holds it by
  // reference, so each assignment below takes effect with the next command.
  std::optional<std::string> answer;
  std::vector<bool> asked;
  std::vector<COrbiskMainFrame::LayoutFileQuestion> questions;
  frame->SetLayoutFileChooser([&](const COrbiskMainFrame::LayoutFileQuestion& question) {
    asked.push_back(question.save);
    questions.push_back(question);
    return answer;
  });
  // The dialogs carry their commands' titles and open in the user's
  // documents until a file was chosen, then where it was.
  const fs::path documents = home.Home() / "documents";
  fs::create_directory(documents);
  // A remembered folder that does not exist must not be used; the dialogs fall back to the
  // documents folder.
  remember_import_export_folder((home.Home() / "gone" / "x.qvl").string());
  answer.reset();
  Send(COrbiskMainFrame::kImportLayout);
  Send(COrbiskMainFrame::kExportLayout);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].title, "Import Layout");
  EXPECT_EQ(questions[1].title, "Export Layout");
  for (const auto& question : questions) EXPECT_EQ(question.folder, documents.string());
  // The two cancelled questions are done with; the list checked further down covers the five after
  // them.
  asked.clear();
  // Export: a name without extension gets ".qvl".
  frame->AddPanelet(16, 0, 0);
  answer = HomeFile("mine");
  Send(COrbiskMainFrame::kExportLayout);
  const std::string mine = HomeFile("mine.qvl");
  ASSERT_TRUE(fs::exists(mine));
  EXPECT_EQ(ModeOf(mine), 0600u);
  EXPECT_TRUE(boxes.Shown().empty());
  // One that cannot be written is said.
  answer = HomeFile("no/such/folder/mine.qvl");
  Send(COrbiskMainFrame::kExportLayout);
  // The earlier export showed no box, so this one belongs to the failed write.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_NE(boxes.Shown()[0].text.find("no/such/folder/mine.qvl"), std::string::npos);

  // A file that is no layout gives the defaults; a cancelled choice nothing.
  answer = HomeFile("bad.qvl");
  qv::testing::WriteWholeFile(*answer, "not a layout");
  Send(COrbiskMainFrame::kImportLayout);
  EXPECT_EQ(PaneIds(), kDefaultPanes);
  frame->AddPanelet(16, 0, 0);
  answer.reset();
  Send(COrbiskMainFrame::kImportLayout);
  // Four panes are on the screen before the cancelled import; a cancel treated like a bad file
  // would leave three.
  EXPECT_EQ(PaneIds(), kFourPanes);
  frame->ResetDefaultLayout();
  answer = mine;
  Send(COrbiskMainFrame::kImportLayout);
  EXPECT_EQ(PaneIds(), kFourPanes);
  // Two exports, then three imports: the bad file, the cancelled one and the good one. The
  // cancelled choice is asked for as well.
  EXPECT_EQ(asked, (std::vector<bool>{true, true, false, false, false}));
  // The home folder, where the last chosen file was; the cancel in between does not change it.
  EXPECT_EQ(questions.back().folder, home.Home().string());

  // "1" loads; a missing "2" leaves the screen as it is.
  fs::copy_file(mine, GetLayoutFilePath(kFirstLayoutSlot));
  frame->ResetDefaultLayout();
  Send(COrbiskMainFrame::kLoadFirstLayout);
  EXPECT_EQ(PaneIds(), kFourPanes);
  // Kept to tell an untouched screen from one rebuilt with the same ids.
  const PaneletPtr navigator = frame->get_panelet(COrbiskMainFrame::kNavigatorPane);
  Send(COrbiskMainFrame::kLoadSecondLayout);
  EXPECT_EQ(frame->get_panelet(COrbiskMainFrame::kNavigatorPane), navigator);
  EXPECT_EQ(PaneIds(), kFourPanes);
  for (int command : {COrbiskMainFrame::kImportLayout, COrbiskMainFrame::kExportLayout,
                      COrbiskMainFrame::kLoadDefaultLayout, COrbiskMainFrame::kLoadFirstLayout,
                      COrbiskMainFrame::kLoadSecondLayout})
    EXPECT_TRUE(Enabled(command)) << command;
}

// The entries take ids from 801 on in the order of the list: "Four" is 801 and "Three" 802.
TEST_F(MainFrameLayoutTest, TheLayoutButtonsEntriesLoadTheirTemplates) {
  Start();
  frame->AddPanelet(16, 0, 0);
  ASSERT_TRUE(SaveLayoutTemplate(*frame, "Four"));
  frame->ResetDefaultLayout();
  ASSERT_TRUE(SaveLayoutTemplate(*frame, "Three"));

  wxMenu menu;
  // The button is held for the whole test, while its menu entries are looked up.
  auto button = frame->CreateTemplateLayoutButton(menu, nullptr);
  ASSERT_NE(menu.FindItem(801), nullptr);
  EXPECT_EQ(menu.FindItem(801)->GetItemLabelText(), "Four");
  EXPECT_EQ(menu.FindItem(802)->GetItemLabelText(), "Three");
  EXPECT_EQ(menu.FindItem(803), nullptr);

  Send(801);
  EXPECT_EQ(PaneIds(), kFourPanes);
  Send(802);
  EXPECT_EQ(PaneIds(), kDefaultPanes);
  // Past the list, and the id past the listed ones: nothing.
  const PaneletPtr navigator = frame->get_panelet(COrbiskMainFrame::kNavigatorPane);
  for (int command : {803, 899, 900}) {
    // Every one of these is sent while "Three" is on the screen; the pointer check shows that no
    // layout was loaded, not even the same one again.
    Send(command);
    EXPECT_EQ(frame->get_panelet(COrbiskMainFrame::kNavigatorPane), navigator) << command;
  }
  // Enabling goes by the range of ids, not by the list: 899 is enabled with only two templates
  // saved, although sending it does nothing, while 900 is outside.
  const std::pair<int, bool> states[] = {{801, true},  {899, true},  {900, false},
                                         {316, false}, {322, false}, {330, true}};
  for (const auto& [command, enabled] : states) EXPECT_EQ(Enabled(command), enabled) << command;
}

// The layouts button's "Save as..." then "Organize..." through the template
// dialog, as the user answers it; the menu lists what they saved and renamed.
TEST_F(MainFrameLayoutTest, SaveAsThenOrganizeSaveAndRenameALayoutTemplate) {
  Start();
  InstallTemplateDialog();
  // Takes the dialog hooks out again when the test ends, also when an ASSERT leaves it early; they
  // would otherwise stay set for later tests.
  struct Uninstall {
    ~Uninstall() { SetTemplateDialogHooks({}); }
  } uninstall;
  EXPECT_TRUE(Enabled(COrbiskMainFrame::kSaveLayoutAs));
  EXPECT_TRUE(Enabled(COrbiskMainFrame::kOrganizeLayouts));
  // Builds a new menu at each call, so it shows the templates as stored now, and reads the ids
  // from 801 until one is missing.
  const auto listed = [&] {
    wxMenu menu;
    auto button = frame->CreateTemplateLayoutButton(menu, nullptr);
    std::vector<std::string> names;
    for (int id = 801; menu.FindItem(id); ++id)
      names.push_back(menu.FindItem(id)->GetItemLabelText().utf8_string());
    return names;
  };
  // The command opens a modal dialog and does not return until it is closed. The second function
  // therefore plays the user while the dialog is open, and must end by pressing OK.
  const auto answer = [&](int command, const std::function<void(CTemplateConfigDlg&)>& user) {
    gui::RunModal(
        [&] {
          Send(command);
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<CTemplateConfigDlg>();
          // Leaves only this function when no dialog came up, before the null pointer is used.
          ASSERT_NE(dialog, nullptr);
          user(*dialog);
          EXPECT_TRUE(gui::PressButton(*dialog, wxID_OK));
        });
  };
  answer(COrbiskMainFrame::kSaveLayoutAs, [](CTemplateConfigDlg& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Save Template As ...");
    dialog.GetNameBox()->SetValue("Trading desk");
  });
  EXPECT_EQ(listed(), (std::vector<std::string>{"Trading desk"}));
  answer(COrbiskMainFrame::kOrganizeLayouts, [](CTemplateConfigDlg& dialog) {
    EXPECT_EQ(dialog.GetTitle(), "Organize Templates ...");
    // One row, the template just saved; RenameRow(0, ...) relies on it.
    ASSERT_EQ(dialog.GetListBox()->GetCount(), 1);
    EXPECT_TRUE(dialog.GetListBox()->RenameRow(0, "Morning"));
  });
  // The old name must be gone too: a rename that saved a second template would list both.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Morning"}));
}

}  // namespace
