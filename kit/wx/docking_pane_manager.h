// Dockable panes by integer id: the interface the panel framework talks to,
// free of any toolkit type so that its logic runs against the fake manager in
// headless tests. The wxAUI adapter (aui_docking_pane_manager.h) is the real one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxWindow;

namespace kit {

class PropExchange;

struct PaneRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PaneRect&) const = default;
};

struct PaneSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const PaneSize&) const = default;
};

// The edge a pane docks at (of the host window, or of a neighbour pane).
enum class DockDirection { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// The pane option bits the manager itself acts on; the other bits of the
// option word are the owner's and are kept as they are.
enum PaneOption : unsigned {
  kPaneNoHideable = 0x0002,
  kPaneNoFloatable = 0x0004,
  kPaneNoCaption = 0x0008,
};

// What a notification carries. `pane` is the pane's id (-1: none).
struct PaneNotify {
  // Notification codes, as the site receives them.
  enum Code {
    kShowing = 1,        // a pane is being shown and may need its window
    kCaptionClick = 2,   // right click on a pane caption
    kClosing = 3,        // the user closes a pane
    kAction = 4,         // the user starts an action; set `cancel` to refuse it
    kFloatingShown = 5,  // a floating window was made (accepted without action)
  };
  // The clicked object of kCaptionClick.
  enum ObjectKind { kPane = 0, kTabGroup = 1, kOther = 2 };
  // Actions of kAction.
  enum Action { kAttachToTabGroup = 6, kDrag = 17 };

  int pane = -1;
  int object_kind = kPane;
  int action = 0;
  bool cancel = false;
};

// The owner of a manager: the container frame that answers notifications.
class DockingPaneSite {
 public:
  virtual ~DockingPaneSite() = default;
  // Returns the result the manager acts on (see PaneNotify::Code).
  virtual long OnDockingPaneNotify(int code, PaneNotify& data) = 0;
};

// Lists kept in layouts as text, each item followed by the mark
// ("109001,109002,"): the items, in order; a last piece without its mark is
// not an item (it was cut).
inline std::vector<std::string> SplitMarkedList(std::string_view text, char mark = ',') {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(mark, start)) != std::string_view::npos; start = end + 1)
    items.emplace_back(text.substr(start, end - start));
  return items;
}

class DockingPaneManager {
 public:
  virtual ~DockingPaneManager() = default;

  void SetSite(DockingPaneSite* site) { site_ = site; }
  DockingPaneSite* GetSite() const { return site_; }

  // Creates pane `id` docked at `direction` (of `neighbour` when it is a pane,
  // else of the host window); `floating` is where it goes when floated.
  virtual bool CreatePane(int id, const PaneRect& floating, DockDirection direction,
                          int neighbour = -1) = 0;
  virtual void DestroyPane(int id) = 0;
  virtual bool HasPane(int id) const = 0;
  // Every pane, in creation order.
  virtual std::vector<int> GetPaneList() const = 0;
  // The size of the screen the host is on (floating panes are placed on it).
  virtual PaneSize GetScreenSize() const = 0;

  // Shows the pane (and its window) where it was; with focus it becomes the
  // selected page of its tab group.
  virtual void ShowPane(int id, bool focus = true) = 0;
  // Closes it: gone from the screen, kept by the manager.
  virtual void ClosePane(int id) = 0;
  // Hides it to the edge of the host (auto-hide); where there is none, closes it.
  virtual void HidePane(int id) = 0;
  virtual bool IsClosed(int id) const = 0;
  // Floats the pane at the rectangle (screen coordinates); its floating window
  // or null.
  virtual wxWindow* FloatPane(int id, const PaneRect& rect) = 0;
  virtual bool IsFloating(int id) const = 0;
  // Docked to floating and back.
  virtual void ToggleDocking(int id) = 0;
  // Puts the pane into the tab group of `neighbour`.
  virtual void AttachPane(int id, int neighbour) = 0;
  // Docks the pane at the edge of `neighbour`.
  virtual void DockPane(int id, DockDirection direction, int neighbour) = 0;

  virtual std::string GetTitle(int id) const = 0;
  virtual void SetTitle(int id, const std::string& title) = 0;
  // Icons by the owner's icon id (-1: none).
  virtual void SetIcon(int id, int icon) = 0;
  virtual unsigned GetOptions(int id) const = 0;
  virtual void SetOptions(int id, unsigned options) = 0;
  virtual void SetMinTrackSize(int id, PaneSize size) = 0;
  virtual void SetMaxTrackSize(int id, PaneSize size) = 0;

  // The pane's window: true once one is attached.
  virtual bool IsValid(int id) const = 0;
  virtual void Attach(int id, wxWindow* window) = 0;
  virtual wxWindow* GetChild(int id) const = 0;

  // Redraws every pane; RedrawPane only the frame (caption) of one.
  virtual void Redraw() = 0;
  virtual void RedrawPane(int id) = 0;
  // The two display settings the program always switches on, and the two of
  // the advanced docking option.
  virtual void SetStandardDisplay() = 0;
  virtual void SetAdvancedDocking(bool on) = 0;
  // Hides the host's client area, so that the docked panes share the whole
  // host: one of them takes the middle, the one named by `fill` while it is
  // docked and shown, else the one docked last. Showing the client again
  // puts that pane back where it was.
  virtual void HideClient(bool hide, int fill = -1) = 0;

  // The docking layout (where each pane is, floating windows, tab groups).
  // Load returns false and changes nothing when the stored layout does not fit.
  virtual void SaveLayout(PropExchange& px) = 0;
  virtual bool LoadLayout(PropExchange& px) = 0;
  // Whether the section holds a stored layout at all (one that LoadLayout
  // refusing means a damaged or foreign arrangement).
  virtual bool HasLayout(PropExchange& px) = 0;

 protected:
  // Tells the site; 0 when there is none.
  long Notify(int code, PaneNotify& data) {
    return site_ ? site_->OnDockingPaneNotify(code, data) : 0;
  }

 private:
  DockingPaneSite* site_ = nullptr;
};

}  // namespace kit
