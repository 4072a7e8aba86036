// A frame window that is a panelet container: its panes are docked in it by
// the program's docking-pane manager, the manager's notifications come back
// through the frame's numbered message 10925, and the caption menus are shown
// as popup menus.
#pragma once

#include <memory>
#include <utility>

#include <wx/frame.h>
#include <wx/menu.h>

#include "kit/wx/default_attributes.h"
#include "kit/wx/window_messages.h"
#include "qv_orbisk/panels/panelet_container.h"
#include "qv_orbisk/panels/ui/docking_pane_manager.h"

// Sets what the panels need of the window layer: the screen's resolution for
// their sizes, the input box of the caption menu's "Rename", and the panelet
// factory with its no-access panel.
void install_panel_window_services();

// The frame style of a container: no sunken client edge, the rest as asked.
long container_frame_style(long style);

// The background of a container frame: the theme's, without an erase event,
// which nothing here handles. The toolkit asks a frame to paint under every
// pane that repaints, and each erase makes a drawing context that asks the
// theme's styles for the window's font and colours (for a frame the dearest
// part of a grid's paint under live data); the docks' own paints ask the
// theme once (CachedDefaultAttributes).
constexpr wxBackgroundStyle kContainerFrameBackground = wxBG_STYLE_SYSTEM;

// TContainer is the container's logic: PaneletContainer or one of the frames
// built on it (panelet_frames.h); TManager the docking manager, the
// program's or one derived from it.
template <class TFrame, class TContainer = PaneletContainer, class TManager = CDockingPaneManager>
class CWndPaneletContainerBase : public kit::CachedDefaultAttributes<TFrame>, public TContainer {
 public:
  template <class... Args>
  explicit CWndPaneletContainerBase(Args&&... args)
      : kit::CachedDefaultAttributes<TFrame>(std::forward<Args>(args)...),
        TContainer(std::make_unique<TManager>()),
        messages_(*this) {
    TFrame::SetWindowStyleFlag(container_frame_style(TFrame::GetWindowStyleFlag()));
    TFrame::SetBackgroundStyle(kContainerFrameBackground);
    messages_.On(PaneletContainer::kNotifyMessage, [this](std::uintptr_t code, std::intptr_t pane) {
      kit::PaneNotify data;
      data.pane = static_cast<int>(pane);
      return this->on_docking_pane_notify(static_cast<int>(code), data);
    });
  }
  ~CWndPaneletContainerBase() override { messages_.On(PaneletContainer::kNotifyMessage, {}); }

  // The container's creation: the docking panes are installed in the frame;
  // false when pre_install_panes or post_install_panes refuses.
  bool create_container() {
    pane_manager().Install(this);
    return this->install_docking_panes();
  }
  CDockingPaneManager& pane_manager() {
    return static_cast<CDockingPaneManager&>(*this->get_docking_pane_manager());
  }
  wxWindow* get_wnd() override { return this; }
  kit::WindowMessageMap& messages() { return messages_; }

 protected:
  void post_notify(int code, int pane) override {
    messages_.PostMessage(PaneletContainer::kNotifyMessage, static_cast<std::uintptr_t>(code),
                          pane);
  }
  int track_caption_menu(const CaptionMenu& menu) override {
    wxMenu popup;
    for (const auto& entry : menu.entries) {
      if (entry.id == 0)
        popup.AppendSeparator();
      else if (entry.checked)
        popup.AppendCheckItem(entry.id, wxString::FromUTF8(entry.text))->Check(true);
      else
        popup.Append(entry.id, wxString::FromUTF8(entry.text));
    }
    const int chosen = TFrame::GetPopupMenuSelectionFromUser(popup);
    return chosen == wxID_NONE ? 0 : chosen;
  }

 private:
  kit::WindowMessageMap messages_;
};

using PaneletFrame = CWndPaneletContainerBase<wxFrame>;
