// Panelets and containers for tests, over the fake docking-pane manager.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/prop_exchange.h"
#include "kit/wx/fake_docking_pane_manager.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/panels/panelet_container.h"

namespace panels_test {

// A panel without a window that relays instrument codes (as the caption panel
// does) and keeps its code in the layout.
class CodePanelet : public Panelet, public qv2::AttachEventRelayer, public SerializableUI {
 public:
  explicit CodePanelet(int type = 1, int pane_id = -1) : Panelet(type, pane_id) {}
  void show_window(wxWindow*, bool show) override {
    ++shows;
    shown = show;
  }
  void destroy_window() override { ++destroys; }
  void DoPropExchange(kit::PropExchange& px, int mode) override {
    serialize_attached_code(this, px, mode);
  }
  int shows = 0;
  int destroys = 0;
  bool shown = false;
};

// A panel that is neither a source nor an observer.
class PlainPanelet : public Panelet {
 public:
  explicit PlainPanelet(int type = 2, int pane_id = -1) : Panelet(type, pane_id) {}
  void show_window(wxWindow*, bool) override {}
  void destroy_window() override {}
};

// A container that posts into a queue the test pumps, and answers caption
// menus with a scripted choice.
class TestContainer : public PaneletContainer {
 public:
  TestContainer() : PaneletContainer(std::make_unique<kit::FakeDockingPaneManager>()) {}
  kit::FakeDockingPaneManager& fake() {
    return static_cast<kit::FakeDockingPaneManager&>(*get_docking_pane_manager());
  }
  wxWindow* get_wnd() override { return nullptr; }
  // Handles the posted notifications, as the host window's queue would.
  void pump() {
    while (!posted.empty()) {
      auto [code, pane] = posted.front();
      posted.pop_front();
      kit::PaneNotify data;
      data.pane = pane;
      on_docking_pane_notify(code, data);
    }
  }
  std::deque<std::pair<int, int>> posted;
  std::vector<CaptionMenu> menus_shown;
  int menu_choice = 0;
  bool edition = true;

 protected:
  void post_notify(int code, int pane) override { posted.emplace_back(code, pane); }
  int track_caption_menu(const CaptionMenu& menu) override {
    menus_shown.push_back(menu);
    return menu_choice;
  }
  bool has_edition() const override { return edition; }
};

// A container that is itself a panel of another container.
class NestedContainer : public Panelet, public TestContainer {
 public:
  explicit NestedContainer(int pane_id = -1) : Panelet(kType, pane_id) {}
  static constexpr int kType = 90;
  wxWindow* get_wnd() override { return nullptr; }
  void show_window(wxWindow*, bool) override {}
  void destroy_window() override {}
  void append_caption_menu(CaptionMenu& menu) override { TestContainer::append_caption_menu(menu); }
  bool on_caption_menu_command(int id) override {
    return TestContainer::on_caption_menu_command(id);
  }
};

// Makes CodePanelets, NestedContainers for their type, and fails on type 66.
class TestFactory : public PaneletFactory {
 public:
  static constexpr int kThrowingType = 66;
  TestFactory() { set_panelet_factory(this); }
  ~TestFactory() override { set_panelet_factory(nullptr); }
  PaneletPtr create_panelet(int type, unsigned flags, int pane_id) override {
    if (type == kThrowingType) throw std::runtime_error("no such panel");
    PaneletPtr p;
    if (type == NestedContainer::kType)
      p = std::make_shared<NestedContainer>(pane_id);
    else
      p = std::make_shared<CodePanelet>(type, pane_id);
    p->set_flags(flags);
    return p;
  }
};

}  // namespace panels_test
