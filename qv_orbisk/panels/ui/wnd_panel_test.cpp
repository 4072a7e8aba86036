/*
 * Exercises window panelets and the tooltip mixins against real wx windows, with small window
 * classes standing in for T so that the compile-time choices of CWndPanel<T> (link role, own
 * settings, nested container) can be checked one by one. The window classes record what the
 * panelet tells them, and the cases read that record, the caption and the stored property nodes.
 * Instrument names, active markets, user options and the current resource bundle live in
 * process-wide objects, so cases use their own code prefixes and put back what they change. Frames
 * are destroyed at the end of a case, and where a result depends on that deletion the event queue
 * is flushed first.
 */
#include "qv_orbisk/panels/ui/wnd_panel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/fake_docking_pane_manager.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/session/user_options.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace {

namespace gui = qv::testing::gui;

// A window that follows a code and keeps one setting of its own.
class CodeWnd : public wxPanel {
 public:
  // This constant alone turns the panel into a code observer: link_role_of<T>() finds it and
  // selects PanelLink over LinkableObserver as a base. Without it the panel would get the empty
  // NoLink base and have no attach_code.
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return wxPanel::Create(parent, id, pos, size, style);
  }
  // Its mere presence makes kOwnSettings true, so the value goes into the layout and is also
  // carried from a destroyed window to the next one by keep_settings and restore_settings.
  void DoPropExchange(kit::PropExchange& px, int) { px.Exchange("LineMode", line_mode); }
  // Appending rather than overwriting lets a case see repeated calls: a code shown twice would
  // leave two entries.
  void show_code(const std::string& code) { shown.push_back(code); }
  void clear_code() { shown.push_back("(cleared)"); }
  int line_mode = 0;
  std::vector<std::string> shown;
};
using CodePanel = CWndPanel<CodeWnd>;

// A window that is itself a panelet container, as the frame panels are.
class FrameWnd : public wxPanel, public PaneletContainer {
 public:
  // As a relayer the panel's attach first updates its own window and then hands the code on
  // through AttachEventRelayer.
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kRelayer;
  // The container gets a fake pane manager, so a nested container can be built and given panelets
  // without real docking.
  FrameWnd() : PaneletContainer(std::make_unique<kit::FakeDockingPaneManager>()) {}
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return wxPanel::Create(parent, id, pos, size, style);
  }
  wxWindow* get_wnd() override { return this; }

 protected:
  void post_notify(int, int) override {}
  int track_caption_menu(const CaptionMenu&) override { return 0; }
  bool has_edition() const override { return true; }
};
using FramePanel = CWndPanel<FrameWnd>;

class HostFrame : public PaneletFrame {
 public:
  HostFrame() : PaneletFrame(nullptr, wxID_ANY, "Panels", wxPoint(0, 0), wxSize(900, 600)) {
    // Makes the frame's container at construction, so a case can call add_panelet on a new frame
    // at once.
    create_container();
  }
  bool has_edition() const override { return true; }
};

data_module::InstrumentEngine& engine() { return CDataMediator::instance().instrument_engine(); }
// The cast names the same subject list that before_attach joins, so the count rises by one when a
// panel attaches its first code and falls when that panel is destroyed.
std::size_t listeners() {
  return static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(engine()).size();
}

// The instrument list of a market arrives with these codes and short names.
void names_arrive(const std::vector<std::pair<std::string, std::string>>& names) {
  // Builds the answer of a market query by hand, one record per pair, with the code in field 30
  // and the short name in field 32. Passing it to the engine fills the cache that get_instrument
  // reads and sets off on_instruments_loaded in the listening panels.
  auto records = std::make_shared<qv::Records>();
  for (const auto& [code, name] : names) {
    qv::Records::Record r;
    r.kind = 1;
    r.fields = {{qv::FieldID(30), code}, {qv::FieldID(32), name}};
    records->items.push_back(r);
  }
  engine().on_market_names(qv::AsyncQueryResult(true, true, true, records));
}

// Saves the factory and the market list before a case and puts them back after it, since both
// outlive the case.
class WndPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Panelet::set_screen_dpi(96);
    saved_factory_ = panelet_factory();
    saved_markets_ = MarketSettings::instance().get_markets();
    // Two active markets matter to the listener case: the engine lets its listeners go once both
    // lists have arrived, so one list alone must leave them in place.
    MarketSettings::instance().set_markets(
        {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
         MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1)});
  }
  void TearDown() override {
    MarketSettings::instance().set_markets(saved_markets_);
    // A case that installs the program's factory leaves none behind: a
    // container would otherwise make again the panelets the next case's
    // windows stored.
    set_panelet_factory(saved_factory_);
  }
  std::vector<MarketInfo> saved_markets_;
  PaneletFactory* saved_factory_ = nullptr;
};

// Runs the panel's DoPropExchange in the saving direction into a fresh node, so a key missing from
// the result was not written by this call.
std::shared_ptr<kit::PropNode> store(SerializableUI& panel, int mode = 0) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, false);
  panel.DoPropExchange(px, mode);
  return node;
}

// The loading direction, which takes the node over; the same node can be loaded again because
// callers keep their own shared pointer.
void load(SerializableUI& panel, std::shared_ptr<kit::PropNode> node, int mode = 0) {
  kit::MemoryPropExchange px(std::move(node), true);
  panel.DoPropExchange(px, mode);
}

TEST_F(WndPanelTest, LinkedCaptionsNeverStackAndFollowTheCache) {
  names_arrive({{"CAP1.SI", "Capital One"}});
  // Read at run time rather than spelled out, because the text comes from the resource bundle when
  // there is one and from a fixed string otherwise.
  const std::string none = wnd_panel_detail::no_instrument_text();
  struct Case {
    std::string title;
    unsigned flags;
    std::string code, text, caption;
  };
  // CAP1.SI is cached and CAP9.SI is not, so the second falls back to its code. In "Capital
  // One--Quote" the mark is at 11, so the title is cut to "Quote" before the new prefix is added.
  // In "--Quote" the mark is at 0, which does not count as a prefix, hence four dashes. An empty
  // code differs from the no-instrument text and has no name, which leaves just the mark before
  // the title.
  const Case cases[] = {
      {"Quote", 0, "CAP1.SI", "", "Capital One--Quote"},
      {"Capital One--Quote", 0, "CAP9.SI", "", "CAP9.SI--Quote"},  // old prefix goes
      {"CAP9.SI--Quote", 0, "CAP1.SI", " (B)", "Capital One (B)--Quote"},
      {"--Quote", 0, "CAP1.SI", "", "Capital One----Quote"},  // a leading mark is title
      {"Quote", Panelet::kPlainTitle, "CAP1.SI", "", "Quote"},
      {"CAP1.SI--Quote", Panelet::kPlainTitle, "CAP9.SI", "", "Quote"},
      {"Quote", 0, none, "", "Quote"},
      {"Quote", 0, "", "", "--Quote"},
  };
  for (const auto& c : cases) {
    CodePanel panel(3, -1);
    panel.set_flags(c.flags);
    panel.update_linked_caption(c.title, c.code, c.text);
    EXPECT_EQ(panel.get_caption(), c.caption) << c.title << " / " << c.code;
  }
  // Through the links: attaching builds the caption, a source's event adds its text.
  CodePanel panel(3, -1);
  panel.set_caption("Quote");
  panel.attach_code("CAP1.SI");
  EXPECT_EQ(panel.get_caption(), "Capital One--Quote");
  panel.on_link_event("CAP1.SI", " 5m");
  EXPECT_EQ(panel.get_caption(), "Capital One 5m--Quote");
  // Attaches CAP9, CAP1, CAP9 in turn. A caption that stacked its prefixes would grow with each
  // pass; the old prefix is cut first, so one remains.
  for (int i = 0; i < 3; ++i) panel.attach_code(i % 2 ? "CAP1.SI" : "CAP9.SI");
  EXPECT_EQ(panel.get_caption(), "CAP9.SI--Quote");
}

TEST_F(WndPanelTest, PersistenceKeepsOwnSettingsCodeAndOnlyPlainTitles) {
  names_arrive({{"PER1.SI", "Persist"}});
  wxFrame* host = new wxFrame(nullptr, wxID_ANY, "host");
  CodePanel panel(3, 109001);
  // Asking for a hidden window still creates it; the flag decides just whether it is visible. The
  // lines below need window() to be non-null.
  panel.show_window(host, false);
  panel.window()->line_mode = 2;
  panel.set_caption("Quote");
  panel.attach_code("PER1.SI");  // caption "Persist--Quote"
  struct Stored {
    int mode;
    bool has_code;
    bool has_title;
  };
  // The caption is "Persist--Quote" here, so its marker keeps Title out in both modes, while the
  // window's own LineMode is written in both. Just the code depends on the mode.
  for (const Stored& s : {Stored{0, true, false}, Stored{1, false, false}}) {
    auto node = store(panel, s.mode);
    EXPECT_EQ(node->values.count("AttCode") != 0, s.has_code) << s.mode;
    EXPECT_EQ(node->values.count("Title") != 0, s.has_title) << s.mode;  // generated
    EXPECT_EQ(node->values.at("LineMode"), kit::PropValue(2LL)) << s.mode;
  }
  panel.set_caption("My Quotes");
  auto node = store(panel);
  EXPECT_EQ(node->values.at("Title"), kit::PropValue(std::string("My Quotes")));
  EXPECT_EQ(node->values.at("AttCode"), kit::PropValue(std::string("PER1.SI")));
  // An empty caption has no marker, so it is stored as an empty string; on loading, an empty title
  // is skipped and the caption stays.
  panel.set_caption("");
  EXPECT_EQ(store(panel)->values.at("Title"), kit::PropValue(std::string()));

  // Loading: the code first (linked caption), then a plain title replaces it.
  CodePanel restored(3, 109002);
  restored.show_window(host, false);
  // Gives the panel a title of its own, so the check below shows the stored title winning.
  // Attaching the loaded code first makes "Persist--Time & Sales", then "My Quotes" replaces the
  // whole caption.
  restored.set_caption("Time & Sales");
  load(restored, node);
  EXPECT_EQ(restored.code(), "PER1.SI");
  EXPECT_EQ(restored.get_caption(), "My Quotes");
  EXPECT_EQ(restored.window()->line_mode, 2);
  // A single entry shows that loading attached the code to the window once.
  EXPECT_EQ(restored.window()->shown, std::vector<std::string>{"PER1.SI"});
  struct Loaded {
    std::string title, caption;
  };
  for (const Loaded& l :
       {Loaded{"Persist--Other", "My Quotes"}, Loaded{"", "My Quotes"}, Loaded{"Plain", "Plain"}}) {
    auto in = std::make_shared<kit::PropNode>();
    // These nodes hold nothing but a title. "Persist--Other" carries the marker and counts as
    // generated, so it is ignored like the empty one, and "My Quotes" survives both.
    in->values["Title"] = l.title;
    load(restored, in);
    EXPECT_EQ(restored.get_caption(), l.caption) << l.title;
  }
  // Mode 1 neither reads the code nor writes it; the own settings still go.
  CodePanel templ(3, 109003);
  templ.show_window(host, false);
  auto with_code = std::make_shared<kit::PropNode>();
  with_code->values["AttCode"] = std::string("PER1.SI");
  with_code->values["LineMode"] = 7LL;
  load(templ, with_code, SerializableUI::kTemplateMode);
  EXPECT_EQ(templ.code(), "");
  EXPECT_EQ(templ.window()->line_mode, 7);
  // A panelet without a window still keeps its title and code.
  CodePanel windowless(3, -1);
  windowless.set_caption("Depth");
  windowless.attach_code("PER1.SI");
  // Attaching has turned the caption into "Persist--Depth", which would not be stored; setting the
  // plain title again is what makes Title appear in the node.
  windowless.set_caption("Depth");
  auto bare = store(windowless);
  EXPECT_EQ(bare->values.at("Title"), kit::PropValue(std::string("Depth")));
  EXPECT_EQ(bare->values.at("AttCode"), kit::PropValue(std::string("PER1.SI")));
  EXPECT_EQ(windowless.get_wnd(), nullptr);
  // The panels hold their windows by weak reference, so it does not matter whether the host or the
  // panels on the stack go first.
  host->Destroy();
}

TEST_F(WndPanelTest, TheCaptionTurnsToTheShortNameWhenItsMarketsListArrives) {
  // Counts below are relative to this, so listeners left from elsewhere do not disturb them.
  const std::size_t before = listeners();
  CodePanel panel(3, -1);
  panel.set_caption("Quote");
  panel.attach_code("LATE1.SI");
  panel.attach_code("LATE2.SI");
  panel.attach_code("LATE1.SI");
  EXPECT_EQ(listeners(), before + 1);  // attached once
  CodePanel missing(3, -1);
  missing.set_caption("Depth");
  missing.attach_code("LATE3.SI");
  CodePanel plain(3, -1);  // never shown a code: not listening
  // This caption would match LATE1.SI and be rewritten if the panel were told of the list. It
  // stays because a panel joins the listeners when it attaches a code, not when its caption is
  // set.
  plain.set_caption("LATE1.SI news");
  EXPECT_EQ(panel.get_caption(), "LATE1.SI--Quote");

  // The suffix decides the market: the caption holds SI and this list is for MY, so the panel
  // returns before it looks up a name.
  names_arrive({{"LATE1.MY", "Other Market"}});  // market 1
  EXPECT_EQ(panel.get_caption(), "LATE1.SI--Quote");
  panel.on_instruments_loaded(2046);
  EXPECT_EQ(panel.get_caption(), "LATE1.SI--Quote");

  {
    CodePanel brief(3, -1);
    brief.attach_code("LATE4.SI");
    // The three are panel, missing and brief; plain has not joined.
    EXPECT_EQ(listeners(), before + 3);
  }
  EXPECT_EQ(listeners(), before + 2);  // a panel that goes leaves the list

  names_arrive({{"LATE1.SI", "Late One"}});  // market 0, the last of the active ones
  EXPECT_EQ(panel.get_caption(), "Late One--Quote");
  // Its market matches, but the list had no entry for LATE3.SI, so the short name is empty and the
  // caption keeps the code.
  EXPECT_EQ(missing.get_caption(), "LATE3.SI--Depth");
  EXPECT_EQ(plain.get_caption(), "LATE1.SI news");
  EXPECT_EQ(listeners(), 0u);  // every market loaded: the engine lets its listeners go
  // A longer suffix never matches.
  CodePanel longer(3, -1);
  longer.set_caption("LATE1.SIX--Quote");
  // Called directly, as this panel is not a listener. The two letters after the dot read "SI" and
  // match market 0, giving the code "LATE1.SI", which is cached by now. The alphanumeric "X"
  // behind it stops the replacement; otherwise the caption would become "Late OneX--Quote".
  longer.on_instruments_loaded(0);
  EXPECT_EQ(longer.get_caption(), "LATE1.SIX--Quote");
}

// A summary view that reports its content height.
class SummaryWnd : public wxPanel {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return wxPanel::Create(parent, id, pos, size, style);
  }
  // CHeightAdjustablePane installs its handler through this from on_window_created, so the handler
  // is there as soon as the panelet has made its window.
  void set_labels_changed_handler(std::function<void(int)> handler) {
    labels_changed = std::move(handler);
  }
  std::function<void(int)> labels_changed;
};

TEST_F(WndPanelTest, AQuickViewPaneTakesTheHeightOfItsContent) {
  auto* frame = new HostFrame();
  auto pane = std::make_shared<CHeightAdjustablePane<SummaryWnd>>(1, -1);
  frame->add_panelet(pane, kit::DockDirection::Top);
  auto* view = dynamic_cast<SummaryWnd*>(pane->get_wnd());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->labels_changed);
  // Equal minimum and maximum heights pin the pane, while the width stays free from 1 to 2048.
  // Both sizes are set during the call itself; just the new layout is put off with CallAfter, so
  // nothing has to be waited for here.
  for (int height : {18, 54, 5}) {  // one line, three lines, the least
    view->labels_changed(height);
    EXPECT_EQ(pane->get_min_track_size(), (kit::PaneSize{1, height}));
    EXPECT_EQ(pane->get_max_track_size(), (kit::PaneSize{2048, height}));
  }
  frame->Destroy();
}

// A relayer panel hands its code on to the panels linked to it; a plain
// window panel takes no part in linking.
TEST_F(WndPanelTest, LinkRolesFollowTheWindowClass) {
  auto frame_panel = std::make_shared<FramePanel>(14, -1);
  auto follower = std::make_shared<CodePanel>(3, -1);
  auto plain = std::make_shared<CWndPanel<wxPanel>>(10, -1);
  static_assert(!CWndPanel<wxPanel>::kCodeLinked);
  // Linking needs a source on the left and an observer on the right. The relayer is both, the
  // follower is an observer alone, and the wxPanel panel has neither part.
  ASSERT_TRUE(link_panelets(frame_panel, follower));
  EXPECT_FALSE(link_panelets(frame_panel, plain));
  EXPECT_FALSE(link_panelets(follower, frame_panel));  // an observer is no source
  frame_panel->attach_code("RELAY1.SI");
  EXPECT_EQ(follower->code(), "RELAY1.SI");
  // No window exists on either side, so the code travels through the panelets alone. The follower
  // has no title and RELAY1.SI no cached name, which leaves the code and a bare mark.
  EXPECT_EQ(follower->get_caption(), "RELAY1.SI--");
}

TEST_F(WndPanelTest, APaneletIsCreatedHiddenShownDestroyedAndMadeAgainWithItsId) {
  install_panelet_factory();
  auto* frame = new HostFrame();
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  PaneletPtr p = PaneletFactoryImpl::instance().create_panelet(99, 0, 109050);
  auto* panel = dynamic_cast<CNoAccessPanel*>(p.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(p->get_wnd(), nullptr);  // nothing made before it is added
  frame->add_panelet(p, kit::DockDirection::Left);
  ASSERT_NE(p->get_wnd(), nullptr);
  EXPECT_FALSE(p->get_wnd()->IsShown());  // made hidden
  EXPECT_EQ(p->get_wnd()->GetLabel(), "No Access");
  p->show(true);
  // The pane shows its window while events are handled, so the loop runs until it is on screen.
  ASSERT_TRUE(gui::RunUntil([&] { return p->get_wnd() && p->get_wnd()->IsShownOnScreen(); }));
  // The window has an id of its own, not 109050; the pane manager reaches it by the pane id
  // through the panelet.
  EXPECT_EQ(frame->pane_manager().GetChild(109050), p->get_wnd());
  gui::SaveScreenshot(*frame, "no_access_panel");

  // A weak reference turns null when its window is deleted, which tells a real deletion from a
  // panelet that merely forgot its window.
  wxWeakRef<wxWindow> first = p->get_wnd();
  frame->remove_panelet(p);
  EXPECT_FALSE(first);  // the window went, the panelet stays
  EXPECT_EQ(p->get_wnd(), nullptr);
  p->destroy_window();  // without a window: nothing
  frame->add_panelet(p, kit::DockDirection::Right);
  ASSERT_NE(p->get_wnd(), nullptr);
  EXPECT_EQ(p->get_pane_id(), 109050);
  // Adding the panelet again makes the window but does not yet put it into the pane; that takes
  // show(true).
  EXPECT_EQ(frame->pane_manager().GetChild(109050), nullptr);  // not shown yet
  p->show(true);
  ASSERT_TRUE(gui::RunUntil([&] { return p->get_wnd()->IsShownOnScreen(); }));
  EXPECT_EQ(frame->pane_manager().GetChild(109050), p->get_wnd());
  EXPECT_EQ(p->get_caption(), "UnknownPane");
  // The stand-in keeps a code it is given, and shows nothing of it.
  panel->attach_code("Z74.SI");
  EXPECT_EQ(panel->code(), "Z74.SI");
  EXPECT_EQ(p->get_caption(), "Z74.SI--UnknownPane");
  frame->Destroy();
  // A top-level window is deleted later, when pending events are handled. Flushing lets that
  // happen, and the panelet still held here must then see its window gone.
  gui::Flush();
  EXPECT_EQ(p->get_wnd(), nullptr);
}

// A frame panel is never deleted by its window's end: destroying the window,
// or its host going away while the panelet is still held, leaves the object,
// which makes its window again when it is next shown.
TEST_F(WndPanelTest, AFramePanelOutlivesItsWindowAndPassesContainerCommandsOn) {
  auto* host = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(0, 0), wxSize(400, 300));
  auto panel = std::make_shared<FramePanel>(14, 109060);
  panel->set_caption("Frame");
  panel->show_window(host, true);
  ASSERT_NE(panel->window(), nullptr);
  // Puts something into the nested container, so that the later size of 0 proves a new window
  // rather than the old one shown again.
  panel->window()->add_panelet(std::make_shared<CodePanel>(3, -1));
  // The panelet is asked first and does not take the lock command, so it goes on to the window,
  // whose style bit then shows that it arrived. Without a window, as further down, the same
  // command returns false.
  EXPECT_TRUE(panel->on_caption_menu_command(PaneletContainer::kLock));  // the window's
  EXPECT_EQ(panel->window()->get_style() & PaneletContainer::kLockedStyle,
            PaneletContainer::kLockedStyle);
  EXPECT_TRUE(panel->on_caption_menu_command(Panelet::kHideCaption));  // the panelet's
  EXPECT_FALSE(panel->on_caption_menu_command(12345));

  panel->destroy_window();
  EXPECT_EQ(panel->window(), nullptr);
  EXPECT_FALSE(panel->on_caption_menu_command(PaneletContainer::kLock));
  panel->show_window(host, true);
  ASSERT_NE(panel->window(), nullptr);
  EXPECT_EQ(panel->window()->size(), 0u);  // a fresh window

  host->Destroy();  // the host deletes its children
  gui::Flush();
  // Here the host deleted the window and the panelet had no part in it; the weak reference clears
  // itself, so a later show_window creates a window under the new parent.
  EXPECT_EQ(panel->window(), nullptr);
  EXPECT_EQ(panel->get_caption(), "Frame");
  auto* other = new wxFrame(nullptr, wxID_ANY, "other");
  panel->show_window(other, false);
  EXPECT_NE(panel->window(), nullptr);
  // The destructor destroys the window without keeping its settings, since no later window could
  // take them.
  panel.reset();  // the panelet takes its window with it
  EXPECT_EQ(other->GetChildren().GetCount(), 0u);
  other->Destroy();
}

TEST_F(WndPanelTest, ADroppedInstrumentCodeAttachesItWhenTheFlagWasSetAtCreation) {
  auto* host = new wxFrame(nullptr, wxID_ANY, "host");
  CodePanel dropping(3, -1);
  dropping.set_caption("Quote");
  // Set before show_window because create_window looks at the flag once, while it makes the
  // window.
  dropping.set_flags(Panelet::kDropTarget);
  dropping.show_window(host, false);
  auto* target = dynamic_cast<wxTextDropTarget*>(dropping.get_wnd()->GetDropTarget());
  ASSERT_NE(target, nullptr);
  // The "INSTCODE:" prefix marks a dropped text as an instrument. The part after it goes to
  // attach_code; a bare "DROP2.SI" further down is refused and leaves the code alone.
  EXPECT_TRUE(target->OnDropText(5, 5, "INSTCODE:DROP1.SI"));
  EXPECT_EQ(dropping.code(), "DROP1.SI");
  EXPECT_EQ(dropping.get_caption(), "DROP1.SI--Quote");
  EXPECT_EQ(dropping.window()->shown, std::vector<std::string>{"DROP1.SI"});
  EXPECT_FALSE(target->OnDropText(5, 5, "DROP2.SI"));
  EXPECT_EQ(dropping.code(), "DROP1.SI");
  // The window made again gets the code it showed, and a target again.
  dropping.window()->line_mode = 4;
  // Keeps the window's settings in a memory node before it goes. The next window gets line_mode
  // back from there and the code from the panelet, so its fresh record holds exactly one entry.
  dropping.destroy_window();
  dropping.show_window(host, false);
  EXPECT_EQ(dropping.window()->shown, std::vector<std::string>{"DROP1.SI"});
  EXPECT_EQ(dropping.window()->line_mode, 4);
  EXPECT_NE(dropping.get_wnd()->GetDropTarget(), nullptr);

  CodePanel late(3, -1);
  late.show_window(host, false);
  late.set_flags(Panelet::kDropTarget);  // too late: not looked at again
  EXPECT_EQ(late.get_wnd()->GetDropTarget(), nullptr);
  host->Destroy();
}

// A chart-like window with the legend button.
class ChartWnd : public wxPanel {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return wxPanel::Create(parent, id, pos, size, style);
  }
};
using LegendChart = CLegendTooltipWnd<ChartWnd, 1250, 1>;
using CaptionWnd = CTooltipWnd<ChartWnd, 2>;

// Sets the option by loading a node with a single value into the option manager. The option is
// process-wide, so a case that switches it off has to switch it on again.
void set_super_tooltips(bool on) {
  auto node = std::make_shared<kit::PropNode>();
  node->values["ShowSuperTooltip"] = on ? 1LL : 0LL;
  kit::MemoryPropExchange px(node, true);
  OptionManagerImpl::instance().Load(px);
}

TEST_F(WndPanelTest, TheLegendButtonStaysNearTheTopRightCornerAtEverySize) {
  kit::ResourceBundle::SetCurrent(
      std::shared_ptr<kit::ResourceBundle>(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle"))));
  auto* frame = new wxFrame(nullptr, wxID_ANY, "legend", wxPoint(0, 0), wxSize(500, 400));
  auto* chart = new LegendChart();
  ASSERT_TRUE(chart->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300), 0));
  chart->SetBackgroundColour(*wxWHITE);
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  ASSERT_TRUE(chart->legend_button.GetHandle());
  EXPECT_EQ(chart->legend_button.GetParent(), chart);
  const int s = 17;  // 16 at 96 dpi, plus one
  struct Case {
    int width, height;
    wxPoint origin;
  };
  // With s = 17 the left edge is 95 % of the width, but at most width - 18. For 400 that is 380
  // against a limit of 382; for 200 it is 190 against 182, so the limit wins. At 18 the limit is 0
  // and at 10 it is -8. The top is 5 % of the height rounded down, so 10 gives 0.
  const Case cases[] = {
      {400, 300, {380, 15}},  // 95 % and 5 %
      {200, 100, {182, 5}},   // 190 is too close to the right edge
      {18, 40, {0, 2}},
      {10, 10, {-8, 0}},  // narrower than s + 1: left of the client area
  };
  for (const auto& c : cases) {
    chart->SetSize(c.width, c.height);
    gui::Flush();
    const wxSize client = chart->GetClientSize();
    // The table is written in client sizes, so this must hold before the positions mean anything.
    ASSERT_EQ(client, wxSize(c.width, c.height));
    EXPECT_EQ(chart->legend_button_rect(), wxRect(c.origin, wxSize(s, s))) << c.width;
    // The check above covers the computed rectangle; this one covers the size handler that
    // actually moves the button.
    EXPECT_EQ(chart->legend_button.GetPosition(), c.origin) << c.width;
  }
  chart->SetSize(400, 300);
  gui::Flush();
  gui::SaveScreenshot(*frame, "legend_button");
  // The feature's tooltip, empty once the user switched super tooltips off.
  set_super_tooltips(true);
  EXPECT_EQ(chart->legend_button.tooltip.GetContent().icon_id, 5024);
  EXPECT_EQ(chart->legend_button.tooltip.GetOwner(), &chart->legend_button);
  set_super_tooltips(false);
  // A new window is needed because the text is fetched during Create. Its tooltip window is made
  // even though the text is empty.
  auto* caption = new CaptionWnd();
  ASSERT_TRUE(caption->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 26), 0));
  EXPECT_TRUE(caption->tooltip.HasWindow());
  EXPECT_TRUE(caption->tooltip.GetContent().empty());
  EXPECT_EQ(caption->tooltip.GetContent().icon_id, 0);
  auto* off_chart = new LegendChart();
  ASSERT_TRUE(off_chart->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), 0));
  // Switching tooltips off empties the text but does not remove the button.
  EXPECT_TRUE(off_chart->legend_button.GetHandle());
  EXPECT_EQ(off_chart->legend_button.tooltip.GetContent().icon_id, 0);
  set_super_tooltips(true);
  frame->Destroy();
  kit::ResourceBundle::SetCurrent(nullptr);
}

TEST_F(WndPanelTest, ATooltipTakesThePlainFormWithoutIconAndTitleAndTheTitledOneOtherwise) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "tooltips", wxPoint(0, 0), wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  struct Case {
    const char* name;
    SuperTooltipText text;
    kit::SuperTooltipForm form;
  };
  // The fields of the text are icon, title and body. Either an icon or a title is enough for the
  // titled form.
  const Case cases[] = {
      {"body alone", {0, "", "Volume traded today"}, kit::SuperTooltipForm::kPlain},
      {"icon, empty title", {5024, "", "Volume traded today"}, kit::SuperTooltipForm::kTitled},
      {"title, no icon", {0, "Volume", "Traded today"}, kit::SuperTooltipForm::kTitled},
      {"icon and title", {5024, "Volume", "Traded today"}, kit::SuperTooltipForm::kTitled},
  };
  const wxRect bounds(10, 20, 30, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::SuperTooltip tooltip;
    // A tooltip used before: each call sets its whole form again.
    show_info_tooltip(tooltip, panel, {0, "", "old"}, &bounds);
    show_info_tooltip(tooltip, panel, c.text);
    EXPECT_EQ(tooltip.GetOwner(), panel);
    EXPECT_EQ(tooltip.GetForm(), c.form);
    EXPECT_EQ(tooltip.GetContent().body, c.text.body);
    EXPECT_EQ(tooltip.GetContent().icon_id, c.text.icon_id);
    EXPECT_FALSE(tooltip.GetBounds().has_value());
    const kit::SuperTooltipStyle& style = tooltip.Style();
    EXPECT_EQ(style.vertical_margin, kit::SuperTooltipStyle{}.vertical_margin / 2);
    EXPECT_EQ(style.border, wxColour(105, 105, 107));
    EXPECT_EQ(style.shadow_offset, wxSize(6, 5));
    EXPECT_EQ(style.shadow_depth, wxSize(7, 7));
    EXPECT_EQ(style.shadow_darken_percent, 50);
    EXPECT_EQ(style.display_time, std::chrono::milliseconds(60000));
    EXPECT_EQ(style.anchor, wxSize(20, 20));
    if (c.form == kit::SuperTooltipForm::kPlain) {
      EXPECT_EQ(tooltip.PlainBackground(), wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    } else {
      EXPECT_EQ(style.width, 300);
      EXPECT_EQ(style.gradient_top, wxColour(255, 255, 255));
      EXPECT_EQ(style.gradient_middle, wxColour(230, 230, 250));
      EXPECT_EQ(style.gradient_bottom, wxColour(176, 196, 222));
      EXPECT_EQ(style.text, *wxBLACK);
    }
    show_info_tooltip(tooltip, panel, c.text, &bounds);
    EXPECT_EQ(tooltip.GetBounds(), std::optional<wxRect>(bounds));
  }
  frame->Destroy();
  gui::Flush();
}

// Pure arithmetic, so no fixture is needed. Across, (200 - 80) / 2 = 60; text wider than the area
// would start at a negative position and is held at 0. Down, half the height is taken without
// regard to the text: 100 / 2 = 50, and 21 / 2 = 10 rounded down.
TEST(NoAccessWnd, TheTextIsCentredAcrossWithItsTopAtTheMiddle) {
  EXPECT_EQ(CTextWnd::TextOrigin({200, 100}, {80, 12}), wxPoint(60, 50));
  EXPECT_EQ(CTextWnd::TextOrigin({50, 21}, {80, 12}), wxPoint(0, 10));
}

}  // namespace
