// The "Channel Navigator" panel (panel type 10): the whole channel tree from
// "CH_ROOT.ALL" down, as a tree control. A click or Enter on a channel opens
// its window through the channel manager (folders only select); the user's own
// watchlists are renamed in place; right clicks on the watchlist folder, the
// user's watchlists, the chart folder and saved charts give their commands.
// The tree follows the channels: a folder whose children change rebuilds the
// tree, a caption change renews the item texts. "WATCHLISTS.ALL" and
// "DYNAMIC_CHARTS.ALL" are filled afresh on every pass, so their order is the
// channels' order.
//
// Each channel with an item has exactly one listener, dropped with its item.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "kit/wx/scroll_bars.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/road_probe.h"

class wxImageList;
class wxMenu;

namespace qv::channels {
class ChannelObject;
}

namespace qv2 {

// Squeezed to a sliver (a pane dragged narrow, a layout saved with a dock a
// few pixels wide) it shows no scroll bars (kit::FitsItsScrollBars).
class CNavigatorTreeCtrl : public kit::FitsItsScrollBars<wxTreeCtrl>, public RefreshableUI {
 public:
  static constexpr const char* kTitle = "Channel Navigator";
  // The menu resource whose sub-menus 1 (the watchlist folder) and 2 (an own
  // watchlist) the right click shows.
  static constexpr int kMenuResource = 1180;
  static constexpr int kNewWatchlist = 3121;
  static constexpr int kClearWatchlist = 3124;
  static constexpr int kDeleteWatchlist = 3116;
  static constexpr int kRenameWatchlist = 3090;
  static constexpr int kOrganizeWatchlists = 3093;
  static constexpr int kNewChart = 3122;
  static constexpr int kDeleteChart = 3117;
  static constexpr int kOrganizeCharts = 3189;
  // Images 0 to 6 are the root, folders, leaves, (unused), alerts, scanners
  // and charts; 7 + p the watchlist at position p below 49, then 56.
  static constexpr int kImageCount = 57;
  static constexpr int kLastWatchlistImage = 56;

  CNavigatorTreeCtrl();
  ~CNavigatorTreeCtrl() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style);

  // Theme colours 4 (background) and 1 (text).
  void refresh() override;
  // (Re)builds the items from the repository; nothing without the root.
  void BuildTree();
  // Opens the item's channel unless it is a folder or gone; true when asked to.
  bool OpenItem(const wxTreeItemId& item);

  // The image of a channel at position `position` among its parent's children.
  static int ImageOf(const qv::channels::ChannelObject& channel, int position);

  std::string CodeOf(const wxTreeItemId& item) const;
  // The item of the code; invalid when none.
  wxTreeItemId FindItem(const std::string& code) const;
  // Selects the channel's item, opening its folders and scrolling it into
  // view, so that the user sees where a new channel went; false without one.
  bool SelectChannel(const std::string& code);
  std::size_t ListenerCount() const noexcept { return listeners_.size(); }

  // The menu a right click on the item shows; empty when it gets none.
  std::unique_ptr<wxMenu> MenuFor(const wxTreeItemId& item) const;
  // The item the commands act on, as a right click leaves it.
  void SetRightClickedItem(const wxTreeItemId& item) { right_clicked_ = item; }
  // The rename of an edited label: only watchlists, only a name the list can
  // store (a box otherwise); true when sent.
  bool RenameItem(const wxTreeItemId& item, const std::string& name);
  // Runs one of the commands above on the right-clicked item.
  void RunCommand(int id);

  bool Reparent(wxWindowBase* parent) override;

 private:
  class Listener;

  void FillChildren(const wxTreeItemId& parent, qv::channels::ChannelObject& channel,
                    bool expand);
  void DeleteChildItems(const wxTreeItemId& parent);
  void RenewTexts();
  void RenewTexts(const wxTreeItemId& item);
  void LoadImages();

  void OnLeftDown(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnRightClick(wxMouseEvent& event);
  void OnBeginLabelEdit(wxTreeEvent& event);
  void OnEndLabelEdit(wxTreeEvent& event);
  void OnMenu(wxCommandEvent& event);
  // The road run's probe, added each time the pane is shown or a channel
  // is shown selected in it.
  void OnShown(wxShowEvent& event);
  void WatchParent();
  void AddProbe();

  std::unique_ptr<wxImageList> images_;
  // One listener per channel code that has an item.
  std::map<std::string, std::unique_ptr<Listener>> listeners_;
  // The item of each code; one item per code.
  std::map<std::string, wxTreeItemId> items_;
  wxTreeItemId right_clicked_;
  RoadProbeRegistration probe_;
  wxWeakRef<wxWindow> watched_;
};

// Gives the panel factory the navigator as panel type 10.
void RegisterNavigatorPanel();

}  // namespace qv2
