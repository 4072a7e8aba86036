/*
 * Ties one tab window to a channel, to the tab host and to the channel manager. The constructor
 * reports the frame to the manager, CreateFrame builds its panes, and attach binds the channel,
 * whose news then sets the title or closes the window. Commands come from the tab menu through
 * OnSystemCommand or as menu events through OnCommand, and both end in the same toggle and close
 * code. Outside the constructor the manager is asked for with existing(), as it may already be
 * gone.
 */
#include "qv_orbisk/listviews/channel_frame.h"

#include <wx/accel.h>
#include <wx/menu.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/listviews/listviews_log.h"

namespace qv2 {
CChannelFrame::CChannelFrame(kit::MdiTabHost& host)
    : CWndPaneletContainerBase<kit::MdiChildFrame>(host, std::string()) {
  // The manager's list of channel windows holds a frame from before its
  // panes exist until it is destroyed.
  qv::channels::CChannelManager::instance().OnChannelFramePreCreate(this);
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    if (!OnCommand(event.GetId())) event.Skip();
  });
  // Focus on a control inside the window also makes it the manager's active one, not just a change
  // of tab.
  Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    if (auto* manager = qv::channels::CChannelManager::existing())
      manager->SetActiveChannelWindow(this);
    event.Skip();
  });
  // The host is handed a pointer to this frame, so the destructor has to unbind it.
  host.Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CChannelFrame::OnHostPageChanged, this);
  wxAcceleratorEntry close(wxACCEL_CTRL, WXK_F4, kClose);
  SetAcceleratorTable(wxAcceleratorTable(1, &close));
}

CChannelFrame::~CChannelFrame() {
  if (kit::MdiTabHost* host = GetHost())
    host->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CChannelFrame::OnHostPageChanged, this);
  // After shutdown there is no manager to tell.
  if (auto* manager = qv::channels::CChannelManager::existing())
    manager->OnChannelWindowDestroyed(this);
  // A channel still bound stops telling this window.
  if (channel_) channel_->detach(this);
  channel_.reset();
}

bool CChannelFrame::CreateFrame() { return create_container(); }

int CChannelFrame::pre_install_panes() {
  if (PaneletContainer::pre_install_panes() != 1) return 0;
  if (auto bundle = kit::ResourceBundle::Current())
    keep_icon_ = kit::CommandIcons::Load(kKeepActiveIcon, *bundle);
  // Taken before a toggle can replace it: this is the icon that ToggleKeepActive puts back.
  normal_icon_ = GetIcon();
  bars_ = std::make_unique<kit::CommandBars>(pane_manager().GetAuiManager());
  return 1;
}

void CChannelFrame::BuildSystemMenu(wxMenu& menu) {
  menu.AppendCheckItem(kKeepActiveCommand, "&Keep Active")->Check(keep_active_);
  menu.AppendSeparator();
  kit::MdiChildFrame::BuildSystemMenu(menu);
  // The base call above adds the close entry, so it can be relabelled only now.
  if (wxMenuItem* close = menu.FindItem(kClose)) close->SetItemLabel(kCloseText);
}

void CChannelFrame::OnSystemCommand(int command) {
  if (command == kKeepActiveCommand) {
    ToggleKeepActive();
    return;
  }
  kit::MdiChildFrame::OnSystemCommand(command);
}

bool CChannelFrame::OnCommand(int id) {
  switch (id) {
    // Goes through the virtual on_channel_removed, so that a derived view drops its rows before
    // the window closes.
    case kCloseChannelCommand:
      on_channel_removed();
      return true;
    case kKeepActiveCommand:
    case kClose:
      OnSystemCommand(id);
      return true;
    default:
      return false;
  }
}

void CChannelFrame::SetKeepActive(bool keep) {
  if (keep != keep_active_) ToggleKeepActive();
}

void CChannelFrame::ToggleKeepActive() {
  // Flipped first, because GetTabIcon picks the icon by this flag.
  keep_active_ = !keep_active_;
  SetIcon(GetTabIcon());
}

void CChannelFrame::attach(const std::string& code) {
  std::shared_ptr<qv::channels::SubscribableChannel> found =
      std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(
          qv::channels::ChannelRepository::instance().find_channel(code));
  // Null both for an unknown code and for a channel that takes no listeners.
  channel_ = found;
  if (!channel_) {
    log_listviews_warning("No channel \"" + code + "\" to show");
    return;
  }
  SetTitle(channel_->caption());
  // The channel tells its current codes at once: the view's first rows.
  channel_->attach(this);
}

void CChannelFrame::detach() {
  if (channel_) channel_->detach(this);
}

void CChannelFrame::OnHostPageChanged(wxAuiNotebookEvent& event) {
  event.Skip();
  kit::MdiTabHost* host = GetHost();
  // The host tells each frame bound to it; only the one now in front reports itself.
  if (!host || host->GetActiveChild() != this) return;
  if (auto* manager = qv::channels::CChannelManager::existing())
    manager->SetActiveChannelWindow(this);
}

void CChannelFrame::JoinHost(bool activate) {
  kit::MdiTabHost* host = GetHost();
  if (!host) return;
  if (host->GetPageIndex(this) == wxNOT_FOUND)
    host->AddChild(this, activate);
  else if (activate)
    Activate();
}

void CChannelFrame::activate() { JoinHost(true); }

void CChannelFrame::show(bool /*maximised*/) {
  JoinHost(false);
  Show(true);
}

void CChannelFrame::close() {
  // Synchronous: the manager finds the window gone when this returns.
  if (kit::MdiTabHost* host = GetHost(); host && host->GetPageIndex(this) != wxNOT_FOUND)
    host->CloseChild(this);
  else
    Destroy();
}

void CChannelFrame::on_caption_changed(const std::string& caption) { SetTitle(caption); }

void CChannelFrame::on_channel_removed() {
  // The kept codes are dropped first, while the window still exists; the closing itself is put
  // off.
  qv::channels::ChannelContentListener::on_channel_removed();
  if (channel_) channel_->detach(this);
  CloseLater();
}

void CChannelFrame::CloseLater() {
  // A second removal or close command must not queue a second closing.
  if (closing_) return;
  closing_ = true;
  // Pending calls of a destroyed window are dropped with it.
  CallAfter([this] {
    if (kit::MdiTabHost* host = GetHost())
      host->CloseChild(this);
    else
      Destroy();
  });
}

}  // namespace qv2
