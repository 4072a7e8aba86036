// The News pane: the news grid under two toolbars that start hidden (the
// grid's right-click menu shows them). "Standard" holds one check button per
// news source (its tip is the source label the items carry; an unchecked
// source's items stay stored but are not shown), "Miscellaneous" the
// AutoScroll button (the newest items stay in view) and the keyword filter.
// The choices are kept in the layout's section "CNewsListCtrlFrame".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/widgets/ui/news_list_ctrl.h"

class wxMenu;
class wxTextCtrl;

namespace widget {

class CNewsListCtrlFrame : public wxPanel {
 public:
  static constexpr const char* kSection = "CNewsListCtrlFrame";
  // The toolbar resources and bar ids.
  static constexpr int kStandardBar = 3230;
  static constexpr int kMiscellaneousBar = 3238;
  static constexpr int kFirstSource = 3231;
  static constexpr int kAutoScroll = 3239;
  static constexpr int kFilter = 3240;
  static constexpr int kFilterWidth = 250;  // at 96 dpi
  // The toolbar menu's one entry.
  static constexpr int kShowToolbars = 1;

  CNewsListCtrlFrame();
  ~CNewsListCtrlFrame() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  // A docking pane holds the frame in a window of its own, which is what is
  // shown and hidden when the pane opens and closes: the frame watches it.
  bool Reparent(wxWindowBase* parent) override;

  CNewsListCtrl& GetList() { return *list_; }
  kit::CommandBars* GetCommandBars() const { return bars_.get(); }
  wxTextCtrl* GetFilterBox() const { return filter_box_; }
  // The source labels in button order (the tips of the "Standard" bar).
  const std::vector<std::string>& GetSourceLabels() const { return labels_; }
  // "CheckStatus" with its first `index` characters dropped.
  static std::string SourceKey(std::size_t index);

  bool IsSourceChecked(std::size_t index) const;
  bool IsAutoScroll() const { return auto_scroll_; }
  const std::string& GetFilterText() const { return filter_; }

  // The commands: a source button flips its source; AutoScroll flips the
  // follow-the-newest mode; the filter box's text becomes the filter.
  void OnSourceButton(int id);
  void OnAutoScroll();
  void OnFilter();

  bool AreToolbarsShown() const;
  void SetToolbarsShown(bool shown);
  // The grid's right-click menu: "Show ToolBars", checked while they show.
  std::unique_ptr<wxMenu> MakeToolbarMenu() const;
  void OnToolbarMenuCommand(int id);

  // Section "CNewsListCtrlFrame": the filter as "Mark", each source's check
  // under its key, AutoScroll as "AutoScrool"; loading then applies the
  // list's saved view "Default".
  void DoPropExchange(kit::PropExchange& px, int mode);

 private:
  void CreateToolbars();
  // The road run's probe, added each time the pane is shown.
  void AddProbe();
  void WatchParent();
  void OnShown(wxShowEvent& event);
  void ShowToolbarMenu();
  void SetSourceCheck(std::size_t index, bool checked);
  void SetAutoScroll(bool on);
  void FollowNewest();

  wxAuiManager aui_;
  std::unique_ptr<kit::CommandBars> bars_;
  CNewsListCtrl* list_ = nullptr;
  wxTextCtrl* filter_box_ = nullptr;
  std::vector<std::string> labels_;
  std::vector<bool> checked_;
  bool auto_scroll_ = true;
  std::string filter_;
  qv2::RoadProbeRegistration probe_;
  wxWeakRef<wxWindow> watched_;
};

}  // namespace widget
