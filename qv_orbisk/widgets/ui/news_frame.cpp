/*
 * Turns toolbar clicks, typed filter text and saved settings into calls on the grid's news list,
 * inside a panel laid out by its own wxAUI manager. The constructor makes the list object; Create
 * then builds the bars and the grid's window, and must run before settings are loaded, since the
 * source labels are read there. Clicks and loading share SetSourceCheck and SetAutoScroll, which
 * keep flag, button and list in step, and the caller then rebuilds the rows. labels_ and checked_
 * run in parallel by button index. Show events of the panel and its parent add and drop the probe.
 */
#include "qv_orbisk/widgets/ui/news_frame.h"

#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/widgets/newest_row_time.h"

namespace widget {

CNewsListCtrlFrame::CNewsListCtrlFrame() : list_(new CNewsListCtrl()) {}

CNewsListCtrlFrame::~CNewsListCtrlFrame() {
  // The probe's callbacks read list_ through this, so it goes before the list does.
  probe_ = {};
  if (watched_) watched_->Unbind(wxEVT_SHOW, &CNewsListCtrlFrame::OnShown, this);
  // The grid's window goes with its object, before the bars' manager.
  delete list_;
  list_ = nullptr;
  bars_.reset();
  aui_.UnInit();
}

// The key depends on the button's position, not its label: index 2 gives "eckStatus". Reordering
// the buttons would hand saved checks to other sources. The clamp matters because substr throws
// when the start lies past the end.
std::string CNewsListCtrlFrame::SourceKey(std::size_t index) {
  const std::string key = "CheckStatus";
  return key.substr(std::min(index, key.size()));
}

bool CNewsListCtrlFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL, "News Frame")) return false;
  aui_.SetManagedWindow(this);
  bars_ = std::make_unique<kit::CommandBars>(aui_);
  // Setting the buttons' first state already calls into list_, which works because the constructor
  // made the object; its window comes only below.
  CreateToolbars();
  // The grid takes an id of its own: the first pane id lies beyond the
  // toolkit's range.
  if (!list_->Create(this, wxID_ANY, wxPoint(0, 0), FromDIP(wxSize(100, 200)),
                     wxWANTS_CHARS | wxTAB_TRAVERSAL)) {
    return false;
  }
  list_->SetToolbarMenuHandler([this] { ShowToolbarMenu(); });
  aui_.AddPane(list_->GetControl(), wxAuiPaneInfo().Name("list").CenterPane().PaneBorder(false));
  aui_.Update();
  // With seven labels the ids 3231 to 3237 are source buttons. Other commands are skipped so that
  // handlers further up still get them.
  Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
    const int command = event.GetId();
    if (command >= kFirstSource && command < kFirstSource + static_cast<int>(labels_.size()))
      OnSourceButton(command);
    else if (command == kAutoScroll)
      OnAutoScroll();
    else
      event.Skip();
  });
  // The pane opens when it is shown (it may be made hidden, with the layout).
  Bind(wxEVT_SHOW, &CNewsListCtrlFrame::OnShown, this);
  WatchParent();
  // A pane that is already visible gets no further show event, so its probe is added here.
  if (IsShown()) AddProbe();
  return true;
}

// The old parent is let go first and whichever parent results is watched. If the base class
// refuses the move, that is the old parent again, so the watch is restored.
bool CNewsListCtrlFrame::Reparent(wxWindowBase* parent) {
  if (watched_) watched_->Unbind(wxEVT_SHOW, &CNewsListCtrlFrame::OnShown, this);
  watched_ = nullptr;
  const bool moved = wxPanel::Reparent(parent);
  WatchParent();
  return moved;
}

// Expects no watch to be in place: a second Bind on the same parent would run OnShown twice for
// each event.
void CNewsListCtrlFrame::WatchParent() {
  watched_ = GetParent();
  if (watched_) watched_->Bind(wxEVT_SHOW, &CNewsListCtrlFrame::OnShown, this);
}

void CNewsListCtrlFrame::OnShown(wxShowEvent& event) {
  event.Skip();
  // This handles both the panel's and the parent's events, so a shown parent is not enough: the
  // panel itself must be shown too.
  if (!event.IsShown())
    probe_ = {};
  else if (IsShownOnScreen() || (GetParent() && GetParent()->IsShown() && IsShown()))
    AddProbe();
}

void CNewsListCtrlFrame::AddProbe() {
  // The newest headline beside the market clock, which must agree.
  qv2::RoadProbe probe{"news", [this] { return list_ && list_->GetModel().row_count() > 0; },
                       [this] {
                         return "news: " + std::to_string(list_->GetModel().row_count()) +
                                " headlines, " + std::to_string(list_->News().AllNews().size()) +
                                " stored, " +
                                widget::NewestBesideClock(widget::NewestRowTime(list_->GetModel()),
                                                          list_->MarketNow());
                       },
                       this};
  probe.fault = [this] {
    return widget::ClockGapFault("news", widget::NewestRowTime(list_->GetModel()),
                                 list_->MarketNow());
  };
  // Assigning replaces the registration kept from an earlier showing.
  probe_ = qv2::AddRoadProbe(std::move(probe));
}

void CNewsListCtrlFrame::CreateToolbars() {
  bars_->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id != kFilter) return nullptr;
    // The box is a child of the bar, which destroys it; filter_box_ only points to it.
    filter_box_ = new wxTextCtrl(&bar, kFilter, wxEmptyString, wxDefaultPosition,
                                 wxSize(bar.FromDIP(kFilterWidth), -1), wxTE_PROCESS_ENTER);
    filter_box_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnFilter(); });
    return filter_box_;
  });
  if (wxAuiToolBar* bar = bars_->AddToolBar(kStandardBar, kStandardBar, "Standard")) {
    // The labels come from the current resource bundle, so it must be set before Create. Without
    // one there are no labels and no source can be switched.
    if (auto bundle = kit::ResourceBundle::Current()) {
      if (const kit::ToolBarLayout* layout = bundle->ToolBar(kStandardBar)) {
        for (const kit::ToolBarItem& item : layout->items)
          if (item.kind == kit::ToolBarItem::Kind::Button) labels_.push_back(item.tip);
      }
    }
    // Relies on the buttons having consecutive ids in layout order: label 2 belongs to tool 3233.
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      const int command = kFirstSource + static_cast<int>(i);
      if (wxAuiToolBarItem* tool = bar->FindTool(command)) tool->SetKind(wxITEM_CHECK);
      bars_->SetManualUpdate(command, true);
    }
    bar->Realize();
  }
  // Must come before the loop, as SetSourceCheck ignores an index beyond checked_.
  checked_.assign(labels_.size(), true);
  for (std::size_t i = 0; i < labels_.size(); ++i) SetSourceCheck(i, true);
  if (wxAuiToolBar* bar = bars_->AddToolBar(kMiscellaneousBar, kMiscellaneousBar, "Miscellaneous")) {
    if (wxAuiToolBarItem* tool = bar->FindTool(kAutoScroll)) tool->SetKind(wxITEM_CHECK);
    bars_->SetManualUpdate(kAutoScroll, true);
    bar->Realize();
  }
  SetAutoScroll(true);
  // The seven source buttons fill a pane's width: the filter gets a row of
  // its own rather than being cut off at the right.
  bars_->DockToolBars({{kStandardBar}, {kMiscellaneousBar}});
  // Comes last because hiding works on the bars' panes, which must exist by then.
  SetToolbarsShown(false);
}

bool CNewsListCtrlFrame::IsSourceChecked(std::size_t index) const {
  return index < checked_.size() && checked_[index];
}

// Changes the flag, the button and the list's set of sources, but not the rows already shown;
// callers with items in the grid must rebuild them.
void CNewsListCtrlFrame::SetSourceCheck(std::size_t index, bool checked) {
  if (index >= checked_.size()) return;
  checked_[index] = checked;
  const int command = kFirstSource + static_cast<int>(index);
  wxAuiToolBar* bar = bars_ ? bars_->GetToolBar(kStandardBar) : nullptr;
  if (bar && bar->FindTool(command)) {
    bar->ToggleTool(command, checked);
    bar->Refresh();
  }
  if (checked)
    list_->News().ShowSource(labels_[index]);
  else
    list_->News().HideSource(labels_[index]);
}

void CNewsListCtrlFrame::SetAutoScroll(bool on) {
  auto_scroll_ = on;
  wxAuiToolBar* bar = bars_ ? bars_->GetToolBar(kMiscellaneousBar) : nullptr;
  if (bar && bar->FindTool(kAutoScroll)) {
    bar->ToggleTool(kAutoScroll, on);
    bar->Refresh();
  }
  list_->SetKeepFocusedRow(on);
}

void CNewsListCtrlFrame::FollowNewest() {
  if (list_->GetControl()) list_->GetWindowBackend().ClearSelection();
}

void CNewsListCtrlFrame::OnSourceButton(int id) {
  const int index = id - kFirstSource;
  if (index < 0 || static_cast<std::size_t>(index) >= labels_.size()) return;
  // The new state is taken from checked_, not from the tool, and then written to the tool as an
  // absolute value, so it does not matter whether the toolbar has flipped the button itself.
  SetSourceCheck(static_cast<std::size_t>(index), !checked_[static_cast<std::size_t>(index)]);
  list_->News().RebuildShownNews();
  list_->News().ApplyKeywordFilter(filter_);
}

void CNewsListCtrlFrame::OnAutoScroll() {
  SetAutoScroll(!auto_scroll_);
  if (auto_scroll_) FollowNewest();
}

void CNewsListCtrlFrame::OnFilter() {
  filter_ = filter_box_ ? filter_box_->GetValue().utf8_string() : std::string();
  list_->News().SetFilterText(filter_);
  list_->News().RebuildRows();
  // The keyword filter goes last so that it works on the rebuilt rows.
  list_->News().ApplyKeywordFilter(filter_);
}

// The Standard bar answers for both, since SetToolbarsShown switches them together. The cast is
// needed because GetPane is not const.
bool CNewsListCtrlFrame::AreToolbarsShown() const {
  wxAuiToolBar* bar = bars_ ? bars_->GetToolBar(kStandardBar) : nullptr;
  if (!bar) return false;
  const wxAuiPaneInfo& pane = const_cast<wxAuiManager&>(aui_).GetPane(bar);
  return pane.IsOk() && pane.IsShown();
}

void CNewsListCtrlFrame::SetToolbarsShown(bool shown) {
  if (!bars_) return;
  for (int id : {kStandardBar, kMiscellaneousBar}) {
    if (wxAuiToolBar* bar = bars_->GetToolBar(id)) {
      wxAuiPaneInfo& pane = aui_.GetPane(bar);
      // For an unknown window GetPane returns a shared null pane, which must not be changed.
      if (pane.IsOk()) pane.Show(shown);
    }
  }
  // Show only marks the panes; the layout changes here, once for both bars.
  aui_.Update();
}

std::unique_ptr<wxMenu> CNewsListCtrlFrame::MakeToolbarMenu() const {
  auto menu = std::make_unique<wxMenu>();
  menu->AppendCheckItem(kShowToolbars, "Show ToolBars");
  menu->Check(kShowToolbars, AreToolbarsShown());
  return menu;
}

void CNewsListCtrlFrame::OnToolbarMenuCommand(int id) {
  if (id == kShowToolbars) SetToolbarsShown(!AreToolbarsShown());
}

void CNewsListCtrlFrame::ShowToolbarMenu() {
  if (!bars_ || !bars_->GetToolBar(kStandardBar) || !bars_->GetToolBar(kMiscellaneousBar)) return;
  std::unique_ptr<wxMenu> menu = MakeToolbarMenu();
  // Dismissing the menu gives wxID_NONE, which the command handler ignores.
  OnToolbarMenuCommand(GetPopupMenuSelectionFromUser(*menu));
}

void CNewsListCtrlFrame::DoPropExchange(kit::PropExchange& outer, int /*mode*/) {
  std::unique_ptr<kit::PropExchange> px = outer.GetSection(kSection);
  // Runs in both directions: loading fills filter_, storing writes it out.
  px->Exchange("Mark", filter_, "");
  if (px->IsLoading()) {
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      // The default is true, so a source with no saved key stays checked.
      bool checked = true;
      px->Exchange(SourceKey(i), checked, true);
      SetSourceCheck(i, checked);
    }
    bool auto_scroll = true;
    px->Exchange("AutoScrool", auto_scroll, true);
    SetAutoScroll(auto_scroll);
    if (auto_scroll) FollowNewest();
    // ChangeValue sends no text event, unlike SetValue, so OnFilter does not run halfway through
    // loading; the next line passes the text on instead.
    if (filter_box_) filter_box_->ChangeValue(wxString::FromUTF8(filter_));
    list_->News().SetFilterText(filter_);
    // Settings loaded over items already shown would leave rows of sources
    // now unchecked: the rows follow the loaded choices.
    if (!list_->News().AllNews().empty()) {
      list_->News().RebuildShownNews();
      list_->News().ApplyKeywordFilter(filter_);
    }
    list_->LoadTemplateView(0, false);
    return;
  }
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    // An element of vector<bool> cannot bind to a bool reference, hence the copy.
    bool checked = checked_[i];
    px->Exchange(SourceKey(i), checked, true);
  }
  bool auto_scroll = auto_scroll_;
  px->Exchange("AutoScrool", auto_scroll, true);
}

}  // namespace widget
