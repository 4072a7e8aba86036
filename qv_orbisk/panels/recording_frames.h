// Frames for tests and benchmarks (not part of the program), over the fake docking-pane manager,
// with recording panels: a caption that relays codes and takes the toggle and listing links, panels
// that count the codes they are given, and linked charts that record their crosshair moves and
// owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/prop_exchange.h"
#include "kit/wx/fake_docking_pane_manager.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/session/user_privileges.h"

namespace frames_test {

// A panel that counts the codes it is given and keeps its code in layouts.
class RecordingPanel : public Panelet, public qv2::LinkableObserver, public SerializableUI {
 public:
  explicit RecordingPanel(int type, int pane_id = -1) : Panelet(type, pane_id) {}
  void show_window(wxWindow*, bool) override {}
  void destroy_window() override {}
  void DoPropExchange(kit::PropExchange& px, int mode) override {
    serialize_attached_code(this, px, mode);
  }
  int attaches = 0;

 protected:
  void attach(const std::string&) override { ++attaches; }
  void detach() override {}
};

// The Caption: a relayer with the toggle button and the listing link.
class RecordingCaption : public Panelet,
                         public qv2::AttachEventRelayer,
                         public FrameCaption,
                         public SerializableUI {
 public:
  explicit RecordingCaption(int type, int pane_id = -1) : Panelet(type, pane_id) {}
  void show_window(wxWindow*, bool) override {}
  void destroy_window() override {}
  void DoPropExchange(kit::PropExchange& px, int mode) override {
    serialize_attached_code(this, px, mode);
  }
  void set_toggle_handler(std::function<void()> handler) override { toggle = std::move(handler); }
  bool follow_listing(Panelet& listing) override {
    followed.push_back(&listing);
    return true;
  }
  void press_toggle() {
    if (toggle) toggle();
  }
  std::function<void()> toggle;
  std::vector<Panelet*> followed;
  int attaches = 0;

 protected:
  void attach(const std::string& code) override {
    ++attaches;
    qv2::AttachEventRelayer::attach(code);
  }
};

// A "Dynamic Charts (Linked)" panel.
class RecordingChart : public RecordingPanel, public CrosshairTarget {
 public:
  using RecordingPanel::RecordingPanel;
  void MoveCrosshairTo(double time, double value) override {
    moves.emplace_back(time, value);
  }
  void SetCrosshairOwner(CrosshairOwner* o) override { owner = o; }
  std::vector<std::pair<double, double>> moves;
  CrosshairOwner* owner = nullptr;
};

// A frame of class F without a window: the bar is a flag, the caption menu
// answers a scripted choice, notifications are dropped.
template <class F>
class TestFrame : public F {
 public:
  TestFrame() : F(std::make_unique<kit::FakeDockingPaneManager>()) {}
  kit::FakeDockingPaneManager& fake() {
    return static_cast<kit::FakeDockingPaneManager&>(*this->get_docking_pane_manager());
  }
  wxWindow* get_wnd() override { return nullptr; }
  // The window's creation: the bar, then the preset layout.
  bool create() { return this->install_docking_panes(); }
  int menu_choice = 0;
  std::vector<CaptionMenu> menus_shown;
  bool bar_made = false;
  bool bar_shown = false;
  bool bar_closeable = true;

 protected:
  void post_notify(int, int) override {}
  int track_caption_menu(const CaptionMenu& menu) override {
    menus_shown.push_back(menu);
    return menu_choice;
  }
  bool create_panelets_bar() override {
    bar_made = true;
    return true;
  }
  bool has_panelets_bar() const override { return bar_made; }
  void show_panelets_bar(bool show) override { bar_shown = show; }
  bool panelets_bar_visible() const override { return bar_shown; }
  void set_panelets_bar_closeable(bool closeable) override { bar_closeable = closeable; }
};

// A frame that is itself a panel of another container, as a window panel
// holds a frame window.
template <class F>
class FramePanelet : public Panelet, public TestFrame<F> {
 public:
  FramePanelet(int type, int pane_id) : Panelet(type, pane_id) {}
  void show_window(wxWindow*, bool) override {}
  void destroy_window() override {}
  void append_caption_menu(CaptionMenu& menu) override { TestFrame<F>::append_caption_menu(menu); }
  bool on_caption_menu_command(int id) override {
    return TestFrame<F>::on_caption_menu_command(id);
  }
};

// A multiple-pane grid whose cells are frame panels; each cell is built as
// its window would be, right when it is made, and remembers whether that
// succeeded.
class TestGrid : public TestFrame<CMultipleContainerFrame> {
 public:
  using Cell = FramePanelet<CSingleInteractiveFrame>;
  std::vector<std::shared_ptr<Cell>> cells;
  std::vector<bool> built;

 protected:
  PaneletPtr make_cell(int type, const std::string& code) override {
    auto cell = std::make_shared<Cell>(CMultipleContainerFrame::kCellPanelType, -1);
    cell->SetContents(type, code);
    built.push_back(cell->create());
    cells.push_back(cell);
    return cell;
  }
};

// The panel of a grid (code 19 as stored: 16), built when a container adds
// it, as its window would be.
class GridPanelet : public Panelet, public TestGrid, public MultiplePaneSetup {
 public:
  GridPanelet(int type, int pane_id) : Panelet(type, pane_id) {}
  void SetContents(int type, std::deque<std::string> codes, int rows, int columns) override {
    TestGrid::SetContents(type, std::move(codes), rows, columns);
  }
  void show_window(wxWindow*, bool) override {
    if (!made) made = create();
  }
  void destroy_window() override {}
  bool made = false;
};

// Makes the recording panels, the frames of codes 8, 15, 16, 17 and 32 as their stored types
// (15 or 16) with their own preset, and the grid of code 19 (as 16) built when it is added; the
// flags it was given stay on the panel. Types in `refused`
// make nothing, as do the calls in `refused_calls`.
class RecordingFactory : public PaneletFactory {
 public:
  RecordingFactory() { set_panelet_factory(this); }
  ~RecordingFactory() override { set_panelet_factory(nullptr); }
  RecordingFactory(const RecordingFactory&) = delete;
  RecordingFactory& operator=(const RecordingFactory&) = delete;

  PaneletPtr create_panelet(int type, unsigned flags, int pane_id) override {
    if (throwing.count(type)) throw std::runtime_error("no such panel");
    const std::size_t call = calls++;
    if (refused.count(type) || refused_calls.count(call)) return nullptr;
    requests.emplace_back(type, flags);
    PaneletPtr p = make(type, pane_id);
    p->set_flags(flags);
    made.push_back(p);
    return p;
  }
  std::set<int> refused;
  // Calls (counted from 0, all types) that make nothing.
  std::set<std::size_t> refused_calls;
  std::size_t calls = 0;
  std::set<int> throwing;
  std::vector<PaneletPtr> made;
  // What was asked for: panel code and flags.
  std::vector<std::pair<int, unsigned>> requests;

 private:
  template <class F>
  static PaneletPtr frame(int stored_type, int pane_id) {
    auto p = std::make_shared<FramePanelet<F>>(stored_type, pane_id);
    p->create();
    return p;
  }
  static PaneletPtr make(int type, int pane_id) {
    switch (type) {
      case 0:
        return std::make_shared<RecordingCaption>(type, pane_id);
      case 31:
        return std::make_shared<RecordingChart>(type, pane_id);
      case 8:
        return frame<CStockFrame>(15, pane_id);
      case 15:
        return frame<GeneralStockFrame>(15, pane_id);
      case 16:
        return frame<ConfigurableFrame>(16, pane_id);
      case 17:
        return frame<CChartFrame>(15, pane_id);
      case 32:
        return frame<CPowerChartFrame>(15, pane_id);
      case 19:
        return std::make_shared<GridPanelet>(16, pane_id);
      default:
        return std::make_shared<RecordingPanel>(type, pane_id);
    }
  }
};

// While it lives the user has the feature bits (and the edition) given.
class ScopedFeatures {
 public:
  ScopedFeatures(const std::vector<int>& bits, int edition)
      : data_(UserPrivileges::instance().GetDataPrivileges()) {
    std::string features;
    for (int bit : bits) {
      if (features.size() <= static_cast<std::size_t>(bit)) features.resize(bit + 1u, '0');
      features[static_cast<std::size_t>(bit)] = '1';
    }
    UserPrivileges::instance().SetPrivileges(features, data_, "");
    UserPrivileges::instance().SetEdition(edition);
  }
  ~ScopedFeatures() {
    UserPrivileges::instance().SetPrivileges("", data_, "");
    UserPrivileges::instance().SetEdition(0);
  }
  ScopedFeatures(const ScopedFeatures&) = delete;
  ScopedFeatures& operator=(const ScopedFeatures&) = delete;

 private:
  std::string data_;
};

}  // namespace frames_test
