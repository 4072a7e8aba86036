// A dockable panel: the record that a panelet container keeps for one docking
// pane. It holds the pane's id, panel type, caption, icon, option flags and
// size limits, and mirrors each of them onto its pane whenever the pane exists.
// The window it shows comes from the concrete class.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/wx/docking_pane_manager.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/panels/caption_menu.h"

class CrosshairTarget;
class PaneletContainer;

namespace kit {
class PropExchange;
}

class Panelet : public CaptionMenuOwner {
 public:
  // The flag word, which is also the pane's option word.
  enum Flag : unsigned {
    kNoHideable = 0x0002,
    kNoFloatable = 0x0004,
    kNoCaption = 0x0008,
    kKeepWhenClosed = 0x0200,
    kCaptionMenu = 0x0400,
    kCaptionLocked = 0x0800,
    kNoDrag = 0x1000,
    kDropTarget = 0x2000,
    kNoTabGroup = 0x4000,
    kPlainTitle = 0x8000,
  };
  // The flags a locked container gives its children.
  static constexpr unsigned kLockedFlags = kNoFloatable | kNoDrag;

  enum Command { kHideCaption = 4406, kShowCaption = 4407, kRename = 4408 };
  static constexpr int kNoIcon = -1;
  static constexpr kit::PaneSize kStartSize{210, 120};

  Panelet(int type, int pane_id);
  ~Panelet() override;
  Panelet(const Panelet&) = delete;
  Panelet& operator=(const Panelet&) = delete;

  int get_pane_id() const { return pane_id_; }
  int get_type() const { return type_; }
  unsigned get_flags() const { return flags_; }
  PaneletContainer* get_container() const { return container_; }
  kit::PaneSize get_default_size() const { return default_size_; }
  kit::PaneSize get_min_track_size() const { return min_track_size_; }
  kit::PaneSize get_max_track_size() const { return max_track_size_; }
  int get_icon() const { return icon_; }
  // Called by the container only.
  void set_container(PaneletContainer* container) { container_ = container; }

  // The pane's title while the pane exists, else the stored name.
  std::string get_caption() const;
  // The manager holding this panelet's pane, or null when there is no pane.
  kit::DockingPaneManager* find_pane() const;
  bool is_open() const;

  // Setters store, then update the pane when there is one.
  void set_flags(unsigned flags);
  void set_caption(const std::string& text);
  void set_icon(int icon);
  // Sizes are given in 96-dpi pixels and stored in the screen's.
  void set_min_track_size(kit::PaneSize size);
  void set_max_track_size(kit::PaneSize size);
  void set_default_size(kit::PaneSize size);
  // Takes over a pane that the container created or re-showed.
  void apply_to_pane(int pane_id);

  // Pane operations; nothing (or null) without a pane.
  void show(bool show);
  void hide();
  wxWindow* float_pane(const kit::PaneRect& rect);
  void toggle_docking();
  // Only the caption panel acts on it.
  virtual void update_caption_text(const std::string& /*text*/) {}

  // The window: the base answers the pane's child.
  virtual wxWindow* get_wnd();
  // The chart whose crosshair follows the others of its frame: the panelet
  // itself when it is one; a window panelet answers its window.
  virtual CrosshairTarget* crosshair_target();
  // The container this panel shows (a frame): the panelet itself when it is
  // one; a window panelet answers its window; null for other panels.
  virtual PaneletContainer* nested_container();
  // Creates the window as a child of `parent` on the first call; shows or hides it.
  virtual void show_window(wxWindow* parent, bool show) = 0;
  virtual void destroy_window() = 0;
  // The container's host is about to close: what needs the window standing
  // (a question to the user) happens now, not while the window is destroyed.
  virtual void on_container_closing() {}

  void append_caption_menu(CaptionMenu& menu) override;
  bool on_caption_menu_command(int id) override;

  // The screen's resolution for the size conversion (96 until the window layer
  // sets it).
  static void set_screen_dpi(int dpi);
  static int screen_dpi();
  static kit::PaneSize scale_to_screen(kit::PaneSize size);
  // The appearance option "AdvanceDocking", as the window layer reads it.
  static void set_advance_docking(bool on);
  static bool advance_docking();
  // Asks the user for a new name (the current one shown); nothing when
  // cancelled. The window layer installs the input box.
  using RenamePrompt = std::function<std::optional<std::string>(const std::string& current)>;
  static void set_rename_prompt(RenamePrompt prompt);

 private:
  int pane_id_;
  int type_;
  std::string name_;
  int icon_ = kNoIcon;
  unsigned flags_ = 0;
  kit::PaneSize min_track_size_;
  kit::PaneSize max_track_size_;
  PaneletContainer* container_ = nullptr;
  kit::PaneSize default_size_;
};

using PaneletPtr = std::shared_ptr<Panelet>;

// An observer that others are linked to but that hands the codes it is given
// to none of them (a stock frame's observer part): a search for link cycles
// ends at it, so that it and its caption may be linked both ways.
class CodeRecorder {
 public:
  virtual ~CodeRecorder() = default;
};

// Whether linking `target` to `source` would close a cycle: the target
// already relays, directly or through others, to the source, and the source
// relays what it is given.
bool would_close_link_cycle(qv2::AttachEventSource& source, qv2::LinkableObserver& target);

// Links `target` to `source` as its instrument-code observer: false (and
// nothing changed) when either is missing, they are the same, they are not a
// source and an observer, or the link would close a cycle (the target already
// relays, directly or through others, to the source).
bool link_panelets(const PaneletPtr& source, const PaneletPtr& target);
// Undoes a link; the target keeps showing its last code.
bool unlink_panelets(const PaneletPtr& source, const PaneletPtr& target);
// Keeps the code an observer shows under "AttCode" (nothing in the template
// store's mode).
void serialize_attached_code(qv2::AttachableObserver* observer, kit::PropExchange& px, int mode);
