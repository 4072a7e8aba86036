#pragma once
// What the menu button tests share: the resource bundle, a target window that
// records the commands it receives, the channel tree cleared after each test,
// a menu as its user reads it, and the menu popped up on the display.

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_object.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace qv2::testing {

namespace gui = qv::testing::gui;
using qv::channels::ChannelObject;
using qv::channels::ChannelPtr;

inline ChannelPtr Folder(const std::string& code, const std::string& caption,
                         std::vector<ChannelPtr> children = {}) {
  auto folder = std::make_shared<ChannelObject>(code, caption);
  for (auto& child : children) folder->push_back(child);
  return folder;
}

// A menu as its user sees it: the entries' labels as the menu writes them
// ("&&" for a visible ampersand), sub-menus marked ">", separators "-" and
// disabled entries "!".
inline std::vector<std::string> Labels(const wxMenu& menu) {
  std::vector<std::string> labels;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) {
      labels.push_back("-");
      continue;
    }
    labels.push_back(std::string(item->IsSubMenu() ? ">" : "") + (item->IsEnabled() ? "" : "!") +
                     item->GetItemLabel().utf8_string());
  }
  return labels;
}

// What the toolkit sends when the menu is shown.
inline void Open(wxMenu& menu) {
  wxMenuEvent event(wxEVT_MENU_OPEN, 0, &menu);
  menu.ProcessEvent(event);
}

inline wxMenuItem* ItemAt(wxMenu& menu, std::size_t index) { return menu.GetMenuItems()[index]; }

// Two pictures the same size with the same pixels.
inline bool SamePixels(const wxImage& a, const wxImage& b) {
  return a.IsOk() && b.IsOk() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// Pops `menu` up over `frame` (shown) as the window's context menu would,
// saves the display into <name>.png once the menu is on it, runs `while_open`
// (keys for the menu, say) and closes the menu with Escape `closes` times.
// True when the menu was pictured.
inline bool PopupAndPicture(wxFrame& frame, wxMenu& menu, const std::string& name,
                            const std::function<void()>& while_open = {}, int closes = 1) {
  const wxImage before(gui::SaveScreenshot(frame, name).string());
  if (!before.IsOk()) return false;
  bool pictured = false;
  bool opened = false;
  auto on_open = [&](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() != &menu || opened) return;
    opened = true;
    frame.CallAfter([&] {
      pictured = gui::RunUntil([&] {
        return !SamePixels(wxImage(gui::SaveScreenshot(frame, name).string()), before);
      });
      if (while_open) while_open();
      // Once more, now that the keys have done their part.
      gui::SaveScreenshot(frame, name);
      wxUIActionSimulator keys;
      for (int i = 0; i < closes; ++i) keys.Char(WXK_ESCAPE);
    });
  };
  menu.Bind(wxEVT_MENU_OPEN, on_open);
  frame.PopupMenu(&menu, 8, 8);
  menu.Unbind(wxEVT_MENU_OPEN, on_open);
  return pictured;
}

class MenuButtonTest : public ::testing::Test {
 protected:
  struct Chosen {
    int id;
    std::string code;
    bool operator==(const Chosen&) const = default;
  };

  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    target = new wxFrame(nullptr, wxID_ANY, "target");
    target->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
      chosen.push_back({event.GetId(), event.GetString().utf8_string()});
    });
  }
  void TearDown() override {
    qv::channels::ChannelRepository::instance().clear();
    target->Destroy();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  // Sends the chosen item's id as the toolkit does: to the item's menu, with
  // the target as the window that showed the menu.
  void Choose(wxMenuItem& item) {
    wxMenu* shown = item.GetMenu();
    while (shown->GetParent()) shown = shown->GetParent();
    shown->SetInvokingWindow(target);
    item.GetMenu()->SendEvent(item.GetId());
    shown->SetInvokingWindow(nullptr);
  }

  wxFrame* target = nullptr;
  std::vector<Chosen> chosen;
};

}  // namespace qv2::testing
