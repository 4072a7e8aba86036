// The window of one channel: a tab of the main frame's tab host that is a
// panelet container with command bars of its own. It binds itself to one
// channel of the channel tree, takes the channel's caption as its title and
// follows it, closes when the channel leaves the tree, and carries what every
// channel window has: the "Keep Active" entry of its tab menu (a kept window
// is not closed to make room for a new one) with its own tab icon. The views
// derive from it and add the content. The channel manager opens, activates
// and closes it as one of its channel windows; the frame tells the manager
// when it is made, when it becomes the active tab and when it goes.
#pragma once

#include <memory>
#include <string>

#include <wx/bitmap.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/mdi_tab_host.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"

namespace qv2 {

class CChannelFrame : public CWndPaneletContainerBase<kit::MdiChildFrame>,
                      public qv::channels::ChannelFrame,
                      public qv::channels::ChannelContentListener,
                      public RefreshableUI {
 public:
  // The tab menu's entry (in the tab host's system command range, where menu
  // ids fit the toolkit's limit), and the command that closes the window as
  // if its channel had been removed.
  static constexpr int kKeepActiveCommand = 0x7F10;
  static constexpr int kCloseChannelCommand = 3143;
  static constexpr int kKeepActiveIcon = 1234;
  static constexpr const char* kCloseText = "&Close\tCtrl+F4";

  explicit CChannelFrame(kit::MdiTabHost& host);
  ~CChannelFrame() override;

  // The window's panes and command bars; false (the window is unusable and
  // the caller destroys it) when they cannot be made.
  bool CreateFrame();

  // The channel shown; empty before the first attach or for a code that is
  // not a subscribable channel of the tree.
  std::shared_ptr<qv::channels::SubscribableChannel> GetChannel() const { return channel_; }

  bool IsKeepActive() const { return keep_active_; }
  // Toggles only when the value differs.
  void SetKeepActive(bool keep);
  void ToggleKeepActive();
  // The tab's icon: the keep-active one while kept, else the window's own.
  const wxBitmap& GetTabIcon() const { return keep_active_ ? keep_icon_ : normal_icon_; }

  kit::CommandBars* GetCommandBars() const { return bars_.get(); }

  // "&Keep Active" and a separator first, then the tab host's entries with
  // the close entry as "&Close\tCtrl+F4".
  void BuildSystemMenu(wxMenu& menu) override;
  void OnSystemCommand(int command) override;

  // The manager's view of the window. Tabs have no placement of their own and
  // count as maximised.
  void activate() override;
  void close() override;
  bool is_keep_active() const override { return IsKeepActive(); }
  void set_keep_active(bool keep) override { SetKeepActive(keep); }
  bool is_maximised() const override { return true; }
  void show(bool maximised) override;
  std::string placement() const override { return {}; }
  bool restore_placement(const std::string& /*text*/) override { return false; }
  void exchange_settings(kit::PropExchange& px, int mode) override { DoPropExchange(px, mode); }

  void on_caption_changed(const std::string& caption) override;
  // Every kept code is reported removed (a view drops its rows), then the
  // window closes.
  void on_channel_removed() override;
  void on_code_removed(const std::string& /*code*/) override {}
  void on_code_added(const std::string& /*code*/) override {}

  // The frame itself keeps nothing in a layout.
  void DoPropExchange(kit::PropExchange& /*px*/, int /*mode*/) override {}
  void refresh() override {}

 protected:
  int pre_install_panes() override;
  void attach(const std::string& code) override;
  void detach() override;
  // A command of the window's menus, toolbars or keys; true when handled.
  virtual bool OnCommand(int id);

 private:
  // The window goes once the current event is over: a channel's removal is
  // told from inside the channel's listener walk.
  void CloseLater();
  // Joins the host as a tab once; the active one when asked.
  void JoinHost(bool activate);
  void OnHostPageChanged(wxAuiNotebookEvent& event);

  std::shared_ptr<qv::channels::SubscribableChannel> channel_;
  bool keep_active_ = false;
  bool closing_ = false;
  wxBitmap keep_icon_;
  wxBitmap normal_icon_;
  std::unique_ptr<kit::CommandBars> bars_;
};

}  // namespace qv2
