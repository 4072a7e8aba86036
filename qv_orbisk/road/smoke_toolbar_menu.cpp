#include "qv_orbisk/road/smoke_toolbar_menu.h"

#include <utility>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/road/road_run.h"
#include "qv_orbisk/shell/ui/main_frame.h"

namespace {

// The entries as the menu shows them: a sub-menu with its own in brackets;
// `offered` counts those that can be chosen.
std::string Entries(const wxMenu& menu, int& offered) {
  std::string line;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    std::string entry = item->GetItemLabelText().utf8_string();
    if (const wxMenu* sub = item->GetSubMenu())
      entry += " (" + Entries(*sub, offered) + ")";
    else if (item->IsEnabled())
      ++offered;
    line += (line.empty() ? "" : " | ") + entry;
  }
  return line;
}

}  // namespace

SmokeToolbarMenu::SmokeToolbarMenu(COrbiskMainFrame& frame, int command, std::string road_dir,
                                   std::chrono::seconds limit)
    : frame_(frame), command_(command), road_dir_(std::move(road_dir)),
      deadline_(std::chrono::steady_clock::now() + limit) {}

SmokeToolbarMenu::State SmokeToolbarMenu::Fail(std::string problem) {
  problem_ = std::move(problem);
  if (kit::PopupButton* shown = kit::PopupButton::Showing()) shown->CloseMenu();
  step_ = Step::kDone;
  return State::kFailed;
}

std::string SmokeToolbarMenu::Picture() const {
  return "toolbar-menu-" + std::to_string(command_) + ".png";
}

SmokeToolbarMenu::State SmokeToolbarMenu::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kShown : State::kFailed;
  const bool late = std::chrono::steady_clock::now() > deadline_;
  switch (step_) {
    case Step::kDrop: {
      if (!frame_.command_bars().GetPopup(command_))
        return Fail("the main toolbar has no drop-down button " + std::to_string(command_));
      // The menu stays down in a loop of the toolkit's own: dropped from the
      // loop after this tick, so that the ticks go on meanwhile.
      wxWeakRef<wxWindow> frame(&frame_);
      const int command = command_;
      wxTheApp->CallAfter([frame, command] {
        if (auto* main = dynamic_cast<COrbiskMainFrame*>(frame.get()))
          main->command_bars().DropPopup(command);
      });
      step_ = Step::kShow;
      return State::kWaiting;
    }
    case Step::kShow: {
      kit::PopupButton* shown = kit::PopupButton::Showing();
      const wxRect area = shown ? shown->MenuScreenRect() : wxRect();
      // A few ticks for the menu to be mapped and painted.
      if (area.IsEmpty() || ticks_++ < 3) {
        if (!late) return State::kWaiting;
        return Fail("the drop-down of button " + std::to_string(command_) + " did not show");
      }
      int offered = 0;
      report_ = "toolbar menu " + std::to_string(command_) + ": " + Entries(shown->menu(), offered);
      if (offered == 0) {
        save_road_picture_in(road_dir_, frame_.GetScreenRect().Union(area), Picture());
        return Fail("the menu offers nothing to choose: " + report_);
      }
      // A first entry that is a sub-menu is opened from the keyboard, as a
      // user opens it, so that the picture shows its entries too.
      const wxMenuItemList& items = shown->menu().GetMenuItems();
      sub_ = !items.empty() ? items.front()->GetSubMenu() : nullptr;
      if (sub_) {
        wxUIActionSimulator keys;
        keys.Char(WXK_DOWN);
        keys.Char(WXK_RIGHT);
      }
      ticks_ = 0;
      step_ = Step::kPicture;
      return State::kWaiting;
    }
    case Step::kPicture: {
      kit::PopupButton* shown = kit::PopupButton::Showing();
      if (!shown) return Fail("the menu closed before its picture");
      wxRect area = shown->MenuScreenRect();
      const wxRect sub = sub_ ? kit::ShownMenuScreenRect(*sub_) : wxRect();
      // The sub-menu a few ticks after it is mapped; a menu that opened none
      // is pictured alone after a while.
      if (sub_ && (sub.IsEmpty() ? ticks_++ < 20 : ticks_++ < 3)) return State::kWaiting;
      if (!sub.IsEmpty()) area.Union(sub);
      save_road_picture_in(road_dir_, frame_.GetScreenRect().Union(area), Picture());
      shown->CloseMenu();
      step_ = Step::kClose;
      return State::kWaiting;
    }
    case Step::kClose:
      if (kit::PopupButton::Showing()) return late ? Fail("the menu did not close") : State::kWaiting;
      step_ = Step::kDone;
      return State::kShown;
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
