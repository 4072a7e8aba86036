// The part of a frame window that holds panelets as docking panes of its own
// docking-pane manager: it hands out pane ids, creates, docks, groups and
// removes panes, offers the caption menus, locks its children, and keeps the
// whole pane layout, with the links between panelets, in a settings section.
// A container may itself be a panelet of another container.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "kit/wx/docking_pane_manager.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/panels/caption_menu.h"
#include "qv_orbisk/panels/panelet.h"

// Makes the panelets of a stored layout by their panel type.
class PaneletFactory {
 public:
  virtual ~PaneletFactory() = default;
  virtual PaneletPtr create_panelet(int type, unsigned flags, int pane_id) = 0;
};
// The factory layouts are loaded with (none until the program sets one).
void set_panelet_factory(PaneletFactory* factory);
PaneletFactory* panelet_factory();

class PaneletContainer : public SerializableUI,
                         public CaptionMenuOwner,
                         public kit::DockingPaneSite {
 public:
  using Sequence = std::deque<PaneletPtr>;

  static constexpr int kFirstPaneId = 109000;
  static constexpr int kLastStoredPaneId = 200000;
  static constexpr int kLockedStyle = 2;
  // The manager's notification message, and the deferred removal's code.
  static constexpr unsigned kNotifyMessage = 10925;
  static constexpr int kDeferredRemoval = 4202;
  enum Command {
    kHideChildCaptions = 8406,
    kShowChildCaptions = 8407,
    kLock = 8408,
    kUnlock = 8409
  };

  explicit PaneletContainer(std::unique_ptr<kit::DockingPaneManager> manager);
  // Releases the manager, then the panelets, without removing panes one by one.
  ~PaneletContainer() override;
  PaneletContainer(const PaneletContainer&) = delete;
  PaneletContainer& operator=(const PaneletContainer&) = delete;

  void add_panelet(const PaneletPtr& panelet,
                   kit::DockDirection direction = kit::DockDirection::Bottom);
  void remove_panelet(const PaneletPtr& panelet);
  void remove_all_panelets();
  // Before the host window closes: each panelet's closing step, in order.
  void prepare_close();
  void reset_pane_ids() { next_pane_id_ = kFirstPaneId; }
  void attach_panelet(const PaneletPtr& panelet, const PaneletPtr& neighbour);
  void dock_panelet(const PaneletPtr& panelet, const PaneletPtr& neighbour,
                    kit::DockDirection direction);

  // In this container only (not in nested ones).
  PaneletPtr get_panelet(int pane_id) const;
  Sequence::const_iterator find_panelet_index(int pane_id) const;
  // Paths: the pane ids from this container down, joined by ".".
  std::string get_panelet_path(const Panelet* panelet) const;
  PaneletPtr find_panelet_by_path(const std::string& path) const;
  // The outermost container (null when a nested container is held by none).
  PaneletContainer* get_root_container();

  int get_style() const { return style_; }
  void set_style(int style);
  int next_pane_id() const { return next_pane_id_; }
  kit::DockingPaneManager* get_docking_pane_manager() const { return manager_.get(); }

  const Sequence& panelets() const { return panelets_; }
  Sequence::const_iterator begin() const { return panelets_.begin(); }
  Sequence::const_iterator end() const { return panelets_.end(); }
  std::size_t size() const { return panelets_.size(); }

  // Loads the layout when px is loading, else stores it.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // The host window's creation steps around the manager's installation.
  virtual int pre_install_panes() { return 1; }
  virtual bool post_install_panes();
  // Installs the manager's display settings (after the manager took the host).
  bool install_docking_panes();
  // The host window: the panes dock in it and it parents the panelets' windows.
  virtual wxWindow* get_wnd() = 0;

  long on_docking_pane_notify(int code, kit::PaneNotify& data);
  long OnDockingPaneNotify(int code, kit::PaneNotify& data) override {
    return on_docking_pane_notify(code, data);
  }

  void append_caption_menu(CaptionMenu& menu) override;
  bool on_caption_menu_command(int id) override;

 protected:
  // Posts the notification to the host window's own queue, so that it comes
  // back through on_docking_pane_notify once the current one is finished.
  virtual void post_notify(int code, int pane) = 0;
  // Shows the menu at the pointer and answers the chosen command (0: none).
  virtual int track_caption_menu(const CaptionMenu& menu) = 0;
  // Whether the user may use the caption menus at all.
  virtual bool has_edition() const;

 private:
  void store_layout(kit::PropExchange& px, int mode);
  void load_layout(kit::PropExchange& px, int mode);
  void restore_links(kit::PropExchange& px, const std::string& prefix);

  Sequence panelets_;
  std::unique_ptr<kit::DockingPaneManager> manager_;
  int next_pane_id_ = kFirstPaneId;
  int style_ = 0;
  // Set while the parent loads this container as part of its own layout: the
  // parent's root then restores the links of the whole tree.
  bool loading_as_part_ = false;
};
