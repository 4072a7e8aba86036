// The docking-pane manager over wxAUI. Panes are AUI panes named by their id;
// each holds a holder window into which the owner's window is attached. Tab
// groups are AUI notebooks docked as panes of their own; floating panes live in
// our floating frame (FloatingPaneFrame), which a derived manager may replace.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <wx/aui/aui.h>
#include <wx/bitmap.h>

#include "kit/wx/docking_pane_manager.h"

namespace kit {

class AuiDockingPaneManager;

// The least room across its dock (a width at the left or right, a height at
// the top or bottom) in which a docked pane is of use: its caption and
// borders, and a strip of its content as wide as the caption is high (a row
// of a list, a tree's item). Narrower, it shows a sliver of its frame.
int LeastDockedExtent(const wxAuiManager& aui, const wxAuiPaneInfo& pane);

// The window of floating panes: an ordinary top-level frame with minimise and
// maximise boxes, its pane's icon, its full title as tooltip, and the pane's
// caption menu on a right click (a context-menu request) inside it.
class FloatingPaneFrame : public wxAuiFloatingFrame {
 public:
  FloatingPaneFrame(wxWindow* parent, AuiDockingPaneManager& manager, const wxAuiPaneInfo& pane);
  ~FloatingPaneFrame() override;

  // The pane it holds (each floating frame holds one).
  int GetPaneId() const { return pane_id_; }
  AuiDockingPaneManager& GetManager() const { return manager_; }
  // Takes the pane's title (as tooltip too) and icon.
  void RefreshFromPane();

  // Its own state in the docking layout, beside the manager's.
  virtual void SaveState(PropExchange& /*px*/) {}
  virtual void LoadState(PropExchange& /*px*/) {}

 private:
  void OnContextMenu(wxContextMenuEvent& event);

  AuiDockingPaneManager& manager_;
  std::weak_ptr<bool> manager_alive_;  // the toolkit may delete the frame after the manager
  int pane_id_;
};

class AuiDockingPaneManager : public DockingPaneManager {
  friend class FloatingPaneFrame;

 public:
  AuiDockingPaneManager();
  ~AuiDockingPaneManager() override;

  // Takes the host window the panes dock in (once, before any pane).
  void Install(wxWindow* host);
  void Uninstall();
  wxWindow* GetHost() const { return host_; }
  wxAuiManager& GetAuiManager();
  // Pane icons by the owner's icon id.
  void SetIconSource(std::function<wxBitmap(int icon)> source) { icons_ = std::move(source); }
  wxBitmap GetIconBitmap(int icon) const;

  bool CreatePane(int id, const PaneRect& floating, DockDirection direction,
                  int neighbour = -1) override;
  void DestroyPane(int id) override;
  bool HasPane(int id) const override { return panes_.count(id) != 0; }
  std::vector<int> GetPaneList() const override { return order_; }
  PaneSize GetScreenSize() const override;

  void ShowPane(int id, bool focus = true) override;
  void ClosePane(int id) override;
  void HidePane(int id) override;
  bool IsClosed(int id) const override;
  wxWindow* FloatPane(int id, const PaneRect& rect) override;
  bool IsFloating(int id) const override;
  void ToggleDocking(int id) override;
  void AttachPane(int id, int neighbour) override;
  void DockPane(int id, DockDirection direction, int neighbour) override;

  std::string GetTitle(int id) const override;
  void SetTitle(int id, const std::string& title) override;
  void SetIcon(int id, int icon) override;
  int GetIcon(int id) const;
  unsigned GetOptions(int id) const override;
  void SetOptions(int id, unsigned options) override;
  void SetMinTrackSize(int id, PaneSize size) override;
  // Pane `id` sits in a left or right dock: every pane of that dock starts
  // `width` screen pixels wide and the dock measures itself anew at that
  // width, past the third of the host a dock otherwise keeps to (a grid
  // beside a chart shows its columns whole). The user's sash still moves it.
  void SetDockWidth(int id, int width);
  void SetMaxTrackSize(int id, PaneSize size) override;

  bool IsValid(int id) const override;
  void Attach(int id, wxWindow* window) override;
  wxWindow* GetChild(int id) const override;

  void Redraw() override;
  void RedrawPane(int id) override;
  void SetStandardDisplay() override;
  void SetAdvancedDocking(bool on) override;
  void HideClient(bool hide, int fill = -1) override;
  bool IsClientHidden() const { return client_hidden_; }
  // Docked and shown, not a toolbar: a pane that may fill the middle.
  static bool MayFill(const wxAuiPaneInfo& pane);
  // The AUI name of the pane that fills the middle now, or empty.
  const wxString& FilledPane() const { return filled_; }

  void SaveLayout(PropExchange& px) override;
  bool LoadLayout(PropExchange& px) override;
  bool HasLayout(PropExchange& px) override;

  // The floating frame holding the pane, or null when it is not floating.
  FloatingPaneFrame* GetFloatingFrame(int id) const;
  // The id of the tab group the pane is in (its first member), or -1.
  int GetTabGroup(int id) const;
  // Reports a right click on the pane's caption to the site.
  long ReportCaptionClick(int id, int objectKind);
  // The pane named by an AUI pane name ("pane<id>"), or -1; and the name.
  static int PaneIdOf(const wxString& name);
  static wxString PaneName(int id);
  // The dock of the pane takes the height (or width) its panes ask for at
  // the next update.
  void RefitDock(int id);

 protected:
  // Makes the floating window of a pane; a derived manager gives its own.
  virtual FloatingPaneFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane);

  // With the client area hidden, one docked pane fills the middle. The pane
  // that takes it, other than the one named `except` (one just placed
  // elsewhere): the pane named to fill, else the one docked last; null for
  // none. A derived manager may choose by its own rule.
  virtual wxAuiPaneInfo* PaneToFill(const wxString& except);
  // Where the pane that filled the middle goes when it gives it up: by
  // default where it was docked before.
  virtual void PutBack(wxAuiPaneInfo& pane);
  // Every change of the layout gives the middle up first and fills it again
  // afterwards, so that panes are placed beside each other where they dock
  // (both without an update of the layout).
  void Unfill();
  void Fill(const wxString& except = wxString());
  // While one lives, Fill does nothing: a derived manager's change made of
  // several of the base's fills once at its end.
  class FillHold {
   public:
    explicit FillHold(AuiDockingPaneManager& manager) : manager_(manager) { ++manager_.holds_; }
    ~FillHold() { --manager_.holds_; }
    FillHold(const FillHold&) = delete;
    FillHold& operator=(const FillHold&) = delete;

   private:
    AuiDockingPaneManager& manager_;
  };

 private:
  class Aui;
  struct Pane {
    wxWindow* holder = nullptr;  // the AUI pane's window; the owner's goes in it
    wxWindow* child = nullptr;
    std::string title;
    int icon = -1;
    unsigned options = 0;
    int group = -1;  // tab group (its notebook's first member), -1: none
  };
  // Where a pane docked before it filled the middle.
  struct Home {
    int direction = wxAUI_DOCK_BOTTOM;
    int layer = 0;
    int row = 0;
    int position = 0;
  };
  struct Group {
    wxAuiNotebook* book = nullptr;
    std::vector<int> members;
  };

  wxAuiPaneInfo* Info(int id);
  const wxAuiPaneInfo* Info(int id) const;
  // Where the pane is shown in AUI: itself, or its group's notebook.
  wxAuiPaneInfo* ShownInfo(int id);
  void ApplyOptions(int id);
  void Leave(int id);
  void Join(int id, int group);
  void DeferShowing(int id);
  void OnClose(wxAuiManagerEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnHostPaint(wxPaintEvent& event);
  // A host that grew gives the docks measured while it was smaller their
  // panes' size.
  void OnHostSize(wxSizeEvent& event);
  // The toolkit's update, with a middle pane left without room given its
  // share of the height from the panes docked above and below it.
  void LayOut();
  // True when the rows round the middle gave up height for it.
  bool ShareMiddle();
  // Laid out by others (the toolkit on a resize, the owner), the same share
  // a round later.
  void OnRender(wxAuiManagerEvent& event);
  void OnTabRightDown(wxAuiNotebookEvent& event);
  void OnPageClose(wxAuiNotebookEvent& event);
  // After the toolkit's own update the middle is filled again, when the user
  // floated, docked or closed a pane.
  void RefillLater();

  std::unique_ptr<Aui> aui_;
  wxWindow* host_ = nullptr;
  std::map<int, Pane> panes_;
  std::vector<int> order_;
  std::map<int, Group> groups_;
  std::function<wxBitmap(int)> icons_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool client_hidden_ = false;
  int fill_ = -1;    // the pane named to fill the middle, -1: the one docked last
  wxString filled_;  // the AUI name of the pane that fills it now
  Home home_;        // where that pane goes back to
  int holds_ = 0;
  bool refill_pending_ = false;
  bool share_pending_ = false;
  bool laying_out_ = false;
  wxSize host_size_;  // the host's client size at its last size event
};

}  // namespace kit
