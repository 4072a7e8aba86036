#include "qv_orbisk/panels/ui/panelet_frame.h"

#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <cstring>

#include "kit/wx/screen_picture.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// A panel whose window is a coloured board with its caption written on it.
class BoardPanelet : public Panelet, public qv2::AttachEventRelayer {
 public:
  explicit BoardPanelet(int pane_id = -1, wxColour colour = *wxLIGHT_GREY)
      : Panelet(1, pane_id), colour_(colour) {}
  // The panel takes its window with it. The weak reference empties itself when a parent has
  // already destroyed the window, so destroy_window then does nothing.
  ~BoardPanelet() override { destroy_window(); }
  void show_window(wxWindow* parent, bool show) override {
    // The window is made on the first call, under the parent given then; later calls only show or
    // hide it. After destruction the reference is empty and the next call makes a new one.
    if (!window_) {
      window_ = new wxPanel(parent, wxID_ANY);
      window_->SetBackgroundColour(colour_);
      new wxStaticText(window_, wxID_ANY, wxString::Format("panel %d", get_pane_id()), {8, 8});
    }
    window_->Show(show);
  }
  void destroy_window() override {
    if (window_) window_->Destroy();
  }
  wxWindow* window() const { return window_.get(); }
  wxWindow* get_wnd() override { return window_.get(); }

 private:
  wxColour colour_;
  wxWeakRef<wxWindow> window_;
};

// Is the current factory for as long as it lives, so it must exist before a layout is loaded and
// outlast the loading. Its destructor leaves no factory set rather than putting an earlier one
// back. Each panel it makes is a board whatever type is asked for, with the stored flags and pane
// id.
class BoardFactory : public PaneletFactory {
 public:
  BoardFactory() { set_panelet_factory(this); }
  ~BoardFactory() override { set_panelet_factory(nullptr); }
  PaneletPtr create_panelet(int, unsigned flags, int pane_id) override {
    auto p = std::make_shared<BoardPanelet>(pane_id);
    p->set_flags(flags);
    return p;
  }
};

// A container frame whose caption menus are answered by the test.
class TestFrame : public PaneletFrame {
 public:
  TestFrame() : PaneletFrame(nullptr, wxID_ANY, "Panes", wxPoint(0, 0), wxSize(900, 600)) {}
  std::vector<CaptionMenu> menus;
  int choice = 0;

 protected:
  // Keeps a copy of the menu for the test to inspect and returns the preset choice as the picked
  // entry's id; 0 stands for nothing picked, as in the base class.
  int track_caption_menu(const CaptionMenu& menu) override {
    menus.push_back(menu);
    return choice;
  }
  bool has_edition() const override { return true; }
};

// The show value the tests write into a placement record and expect to read back for a maximised
// window.
constexpr std::int32_t kShowMaximised = 3;

// The Base64 text of a 44-byte placement record.
std::string placement_text(std::int32_t show, wxRect r) {
  // The first field is the record's own size, 11 fields of 4 bytes. GetRight and GetBottom name
  // the last pixel inside the rectangle, so 1 is added to store exclusive edges: {150, 120, 450,
  // 320} gives 150, 120, 600, 440.
  const std::int32_t fields[11] = {
      44, 0, show, -1, -1, -1, -1, r.x, r.y, r.GetRight() + 1, r.GetBottom() + 1};
  CBase64Coding::Bytes bytes;
  // Bytes go out lowest first whatever the machine's own order, so 44 becomes 44, 0, 0, 0.
  for (std::int32_t f : fields)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>((f >> (8 * b)) & 0xFF));
  std::string text;
  EXPECT_TRUE(CBase64Coding().EncodeBytesToText(bytes, text));
  return text;
}

// Reads the third field of a placement record, bytes 8 to 11, lowest first. Text that does not
// decode, or decodes to another length than 44, gives -1, which matches no state the tests expect.
std::int32_t show_state(const std::string& text) {
  CBase64Coding::Bytes bytes;
  if (!CBase64Coding().DecodeText(text, bytes) || bytes.size() != 44) return -1;
  return bytes[8] | bytes[9] << 8 | bytes[10] << 16 | bytes[11] << 24;
}

class AuiPanes : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new TestFrame();
    ASSERT_TRUE(frame->create_container());
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    // Panels leave while the frame and its manager still exist. Destroy puts off deleting a
    // top-level window until the event loop runs, hence the flush before the next test.
    frame->remove_all_panelets();
    frame->Destroy();
    gui::Flush();
  }
  std::shared_ptr<BoardPanelet> add(const std::string& caption, wxColour colour,
                                    unsigned flags = Panelet::kCaptionMenu) {
    auto p = std::make_shared<BoardPanelet>(-1, colour);
    p->set_caption(caption);
    p->set_flags(flags);
    frame->add_panelet(p);
    return p;
  }
  // Every panel has its window in its pane.
  bool all_shown() {
    for (auto& p : *frame)
      if (!frame->pane_manager().IsValid(p->get_pane_id())) return false;
    return true;
  }
  std::string store() {
    XmlDocument doc;
    // The ASSERT macros return without a value and so cannot stand in a function that returns
    // text; EXPECT is used here, while load can use ASSERT.
    EXPECT_TRUE(doc.set_document("<Settings/>"));
    doc.reset_position();
    EXPECT_TRUE(doc.find_element());
    // The last argument chooses the direction: false writes the frame's layout into the document,
    // true in load reads it back through the same DoPropExchange.
    XmlPropExchange px(doc, doc.current(), false);
    frame->DoPropExchange(px, 0);
    return doc.text();
  }
  void load(const std::string& text) {
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(text));
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    frame->DoPropExchange(px, 0);
  }
  TestFrame* frame = nullptr;
};

TEST_F(AuiPanes, PanesAreCreatedTabbedDockedFloatedAndClosed) {
  auto quotes = add("Quotes", wxColour(220, 235, 250));
  auto depth = add("Market depth", wxColour(250, 230, 210));
  auto trades = add("Time and sales", wxColour(225, 245, 220));
  auto news = add("News", wxColour(245, 240, 200));
  // A pane may get its window only after add has returned, so the loop runs until each panel's
  // pane is valid.
  ASSERT_TRUE(gui::RunUntil([&] { return all_shown(); }));
  auto& manager = frame->pane_manager();
  // The board's parent is the pane's holder window, and the holder is a child of the frame while
  // docked.
  EXPECT_EQ(quotes->window()->GetParent()->GetParent(), frame);

  frame->attach_panelet(trades, quotes);
  frame->dock_panelet(depth, quotes, kit::DockDirection::Right);
  // Tabbed panes share a group number of 0 or more; a pane docked on its own, like depth, reports
  // -1.
  EXPECT_GE(manager.GetTabGroup(quotes->get_pane_id()), 0);
  EXPECT_EQ(manager.GetTabGroup(trades->get_pane_id()), manager.GetTabGroup(quotes->get_pane_id()));
  EXPECT_EQ(manager.GetTabGroup(depth->get_pane_id()), -1);
  gui::Flush();
  gui::SaveScreenshot(*frame, "panelet_frame_docked_and_tabbed");

  auto* floating = news->float_pane({300, 200, 600, 400});
  ASSERT_NE(floating, nullptr);
  EXPECT_NE(dynamic_cast<CQvDockingPaneMiniWnd*>(floating), nullptr);
  EXPECT_TRUE(manager.IsFloating(news->get_pane_id()));
  news->toggle_docking();
  EXPECT_FALSE(manager.IsFloating(news->get_pane_id()));

  // The user closes a pane with its caption button: it goes one message later.
  wxAuiPaneInfo& info =
      manager.GetAuiManager().GetPane(wxString::Format("pane%d", depth->get_pane_id()));
  ASSERT_TRUE(info.IsOk());
  // The manager's own close event is built by hand and processed directly, which takes the same
  // path as the caption button without needing its position on screen.
  wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
  close.SetManager(&manager.GetAuiManager());
  close.SetPane(&info);
  manager.GetAuiManager().ProcessEvent(close);
  // Straight after the event the panel is still counted; the loop has to deliver the posted
  // notification before the size falls from 4 to 3.
  EXPECT_EQ(frame->size(), 4u);
  ASSERT_TRUE(gui::RunUntil([&] { return frame->size() == 3u; }));
  EXPECT_EQ(frame->get_panelet(depth->get_pane_id()), nullptr);
  EXPECT_FALSE(manager.HasPane(depth->get_pane_id()));
}

TEST_F(AuiPanes, RightClickOnACaptionShowsThePanelsMenu) {
  auto quotes = add("Quotes", wxColour(220, 235, 250));
  ASSERT_TRUE(gui::RunUntil([&] { return all_shown(); }));
  // Set before the click, because the menu is answered while the event is being processed.
  frame->choice = Panelet::kHideCaption;
  // The caption bar is just above the panel's window.
  wxWindow* holder = quotes->window()->GetParent();
  // The position is in the frame's client coordinates: 20 to the right of the holder's left edge
  // and 6 above its top. A holder at (0, 30) gives (20, 24), inside the caption bar.
  const wxPoint at = holder->GetPosition() + wxPoint(20, -6);
  wxMouseEvent click(wxEVT_RIGHT_DOWN);
  click.SetPosition(at);
  click.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(click);
  ASSERT_EQ(frame->menus.size(), 1u);
  EXPECT_EQ(frame->menus[0].entries,
            (std::vector<CaptionMenu::Entry>{{4406, "Hide Caption"}, {4408, "Rename"}}));
  // The choice must reach both places that know about the caption: the panel's flags and the
  // docking manager's pane record.
  EXPECT_NE(quotes->get_flags() & Panelet::kNoCaption, 0u);
  auto& info = frame->pane_manager().GetAuiManager().GetPane(holder);
  EXPECT_FALSE(info.HasCaption());

  // Clicking the panel itself is no caption click.
  wxMouseEvent inside(wxEVT_RIGHT_DOWN);
  // 40 below the holder's top lies within the panel, so the menu count has to stay at 1.
  inside.SetPosition(holder->GetPosition() + wxPoint(20, 40));
  frame->GetEventHandler()->ProcessEvent(inside);
  EXPECT_EQ(frame->menus.size(), 1u);

  // Floating, the right click inside the window offers the same menu.
  frame->choice = 0;
  auto* floating = quotes->float_pane({300, 200, 600, 400});
  ASSERT_NE(floating, nullptr);
  wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, floating->GetId());
  menu.SetEventObject(floating);
  floating->GetEventHandler()->ProcessEvent(menu);
  ASSERT_EQ(frame->menus.size(), 2u);
  EXPECT_EQ(frame->menus[1].entries[0].id, Panelet::kShowCaption);
}

TEST_F(AuiPanes, FloatingPanesComeBackWhereTheyWereAfterSaveAndLoad) {
  // Declared before the layout is loaded, since loading asks the current factory for its panels.
  BoardFactory factory;
  auto quotes = add("Quotes", wxColour(220, 235, 250));
  auto depth = add("Market depth", wxColour(250, 230, 210));
  auto trades = add("Time and sales", wxColour(225, 245, 220));
  ASSERT_TRUE(gui::RunUntil([&] { return all_shown(); }));
  frame->attach_panelet(trades, depth);
  auto* floating = dynamic_cast<CQvDockingPaneMiniWnd*>(quotes->float_pane({150, 120, 450, 320}));
  ASSERT_NE(floating, nullptr);
  gui::Flush();
  gui::SaveScreenshot(*floating, "panelet_frame_floating_pane");
  floating->Maximize();
  gui::Flush();
  std::string text = store();
  // The stored placement of the floating window. A display without a window
  // manager never maximises a window, so there the test stores the record of
  // a maximised window itself.
  const std::string key = "FramePos=\"";
  const auto start = text.find(key);
  ASSERT_NE(start, std::string::npos) << text;
  const auto end = text.find('"', start + key.size());
  const std::string maximised = placement_text(kShowMaximised, {150, 120, 450, 320});
  const bool window_manager_maximises = floating->IsMaximized();
  if (!window_manager_maximises) {
    // The key's length includes the opening quote, so the replaced span is just the value: with
    // start 100, a 10-character key and end 150, 40 characters from 110 are swapped.
    text.replace(start + key.size(), end - start - key.size(), maximised);
  } else {
    EXPECT_EQ(show_state(text.substr(start + key.size(), end - start - key.size())),
              kShowMaximised);
  }

  load(text);
  // Loading replaces the panels already in the frame; had it added to them, the size would be 6.
  ASSERT_EQ(frame->size(), 3u);
  ASSERT_TRUE(gui::RunUntil([&] { return all_shown(); }));
  auto& manager = frame->pane_manager();
  // The expected ids follow the order in which the panels were added: 109000 is the floating one,
  // 109001 and 109002 the tabbed pair.
  EXPECT_TRUE(manager.IsFloating(109000));
  EXPECT_GE(manager.GetTabGroup(109001), 0);
  EXPECT_EQ(manager.GetTabGroup(109001), manager.GetTabGroup(109002));
  auto* again = dynamic_cast<CQvDockingPaneMiniWnd*>(manager.GetFloatingFrame(109000));
  ASSERT_NE(again, nullptr);
  // The window took the placement: maximised where a window manager is
  // there to do it, and kept as its placement until it is shown otherwise.
  EXPECT_EQ(show_state(again->frame_pos()), kShowMaximised);
  if (window_manager_maximises) {
    EXPECT_TRUE(again->IsMaximized());
  }
}

}  // namespace

namespace {

TEST_F(AuiPanes, MinimisingTheMainWindowKeepsFloatingWindowsWhereTheyWere) {
  auto quotes = add("Quotes", wxColour(220, 235, 250));
  ASSERT_TRUE(gui::RunUntil([&] { return all_shown(); }));
  auto* floating = dynamic_cast<CQvDockingPaneMiniWnd*>(quotes->float_pane({200, 150, 500, 350}));
  ASSERT_NE(floating, nullptr);
  floating->SetSize(210, 160, 320, 220);
  gui::Flush();
  // Read back after the flush instead of assumed, because a window manager may adjust the
  // requested size or position.
  const wxRect before = floating->GetRect();

  // The event is sent to the frame directly, so the test does not depend on a window manager that
  // can minimise.
  wxIconizeEvent minimised(frame->GetId(), true);
  minimised.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(minimised);
  // Minimising must record the floating window's placement; the restore below relies on it.
  EXPECT_FALSE(floating->frame_pos().empty());
  // Whatever happens to the window meanwhile, restoring puts it back.
  floating->SetSize(20, 20, 200, 100);
  gui::Flush();
  wxIconizeEvent restored(frame->GetId(), false);
  restored.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(restored);
  // The move may take effect only later, so the rectangle is polled; on failure the position
  // reached is printed.
  ASSERT_TRUE(gui::RunUntil([&] { return floating->GetRect() == before; }))
      << floating->GetRect().x << "," << floating->GetRect().y;
}

TEST(ContainerFrameStyle, ASunkenClientEdgeIsDroppedAndTheRestKept) {
  struct Case {
    long asked;
    long made;
  };
  // Covers a sunken edge removed, a style without one unchanged, and another kind of border left
  // alone.
  const Case cases[] = {
      {wxDEFAULT_FRAME_STYLE | wxBORDER_SUNKEN, wxDEFAULT_FRAME_STYLE},
      {wxDEFAULT_FRAME_STYLE, wxDEFAULT_FRAME_STYLE},
      {wxCAPTION | wxBORDER_SIMPLE, wxCAPTION | wxBORDER_SIMPLE},
  };
  for (const auto& c : cases) EXPECT_EQ(container_frame_style(c.asked), c.made) << c.asked;
}

// A container paints the theme's background without an erase event: the
// toolkit asks it to paint under every pane that repaints, and each erase
// made a drawing context that asked the theme for the frame's font and
// colours. What it shows where no pane covers it stays as a plain frame's.
TEST(ContainerFrameBackground, PaintsAsAPlainFrameWithoutAnErase) {
  struct Shown {
    int paints = 0;
    int erases = 0;
    wxImage uncovered;
  };
  auto show = [](wxFrame* frame) {
    Shown shown;
    // A pane over the left half; the right half is the frame's own.
    auto* pane = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(150, 200));
    pane->SetBackgroundColour(*wxBLUE);
    frame->Bind(wxEVT_ERASE_BACKGROUND, [&shown](wxEraseEvent& event) {
      ++shown.erases;
      // Skipping passes the event on, so the counting handlers leave the frame's normal erasing
      // and painting in place.
      event.Skip();
    });
    frame->Bind(wxEVT_PAINT, [&shown](wxPaintEvent& event) {
      ++shown.paints;
      event.Skip();
    });
    EXPECT_TRUE(gui::ShowAndWait(*frame));
    // Showing the frame paints and erases too; counting restarts here so the numbers belong to the
    // Refresh alone.
    shown.paints = shown.erases = 0;
    frame->Refresh();
    EXPECT_TRUE(gui::RunUntil([&] { return shown.paints > 0; }));
    gui::Flush();
    // The sampled square covers client x 160 to 260, right of the pane's edge at 150 and inside
    // the frame's 300.
    const wxPoint origin = frame->ClientToScreen(wxPoint(160, 10));
    shown.uncovered = kit::ReadScreenArea(wxRect(origin, wxSize(100, 100)));
    // The bound handlers refer to the local counters, so the frame has to be gone before the
    // function returns. It also clears the screen for the next frame, which opens at the same
    // place and is read from the screen.
    frame->Destroy();
    gui::Flush();
    return shown;
  };
  const Shown plain =
      show(new wxFrame(nullptr, wxID_ANY, "Plain", wxPoint(0, 0), wxSize(300, 200)));
  const Shown container =
      show(new PaneletFrame(nullptr, wxID_ANY, "Panes", wxPoint(0, 0), wxSize(300, 200)));
  // The plain frame shows the test sees the erases it asks about.
  EXPECT_GT(plain.erases, 0);
  // Proves that the container did repaint, so zero erases cannot merely mean that nothing was
  // drawn.
  EXPECT_GT(container.paints, 0);
  EXPECT_EQ(container.erases, 0);
  ASSERT_TRUE(plain.uncovered.IsOk());
  ASSERT_TRUE(container.uncovered.IsOk());
  // The comparison below takes its length from the plain image, so the sizes must agree first. At
  // 3 bytes a pixel, 100 by 100 pixels make 30000 bytes.
  ASSERT_EQ(plain.uncovered.GetSize(), container.uncovered.GetSize());
  EXPECT_EQ(0, std::memcmp(plain.uncovered.GetData(), container.uncovered.GetData(),
                           static_cast<std::size_t>(plain.uncovered.GetWidth()) *
                               plain.uncovered.GetHeight() * 3));
}

}  // namespace
