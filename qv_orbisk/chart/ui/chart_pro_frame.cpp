/*
 * Builds the chart's frame: the chart window in the centre, the toolbars, and a docked option bar
 * of task panels, all joined to a frame model. The model reaches bars and panels through two
 * adapters, and the panels act on the chart through owner objects. A symbol change the model asks
 * for goes round the surrounding panel's link, if one is set, and comes back through show_code.
 * The adapters exist before the model, while the bars and panels they look up come later, so the
 * adapters cope with their absence.
 */
#include "qv_orbisk/chart/ui/chart_pro_frame.h"

#include "qv_orbisk/chart/ui/chart_pop_outs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include <map>
#include <utility>

#include <wx/aui/aui.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "backend/lib_qv_protocol/base/market.h"
#include "kit/timer_service.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/grid_combo_ctrl.h"
#include "kit/wx/menu_ids.h"
#include "kit/wx/message_box.h"
#include "kit/wx/shortcut_bar.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/frame/chart_window_canvas.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_image_export.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/compare_task_panel.h"
#include "qv_orbisk/chart/ui/data_cycle_combo_box.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/ui/favourite_tools_bar.h"
#include "qv_orbisk/chart/ui/indicator_task_panel.h"
#include "qv_orbisk/chart/ui/input_text_dialog.h"
#include "qv_orbisk/chart/ui/linked_chart_frames.h"
#include "qv_orbisk/chart/ui/symbol_list_task_panel.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

// An empty series gives 0, so the probe in AddProbe can compare values without a check of its own.
double LastOf(const std::vector<double>& series) { return series.empty() ? 0 : series.back(); }

// Codes dropped onto the chart: the drop is taken only for a code that the
// frame would accept, so a refused one leaves the chart as it was.
class DropInCodeObserver : public wxTextDropTarget {
 public:
  explicit DropInCodeObserver(CChartProFrame& frame) : frame_(&frame) {}
  bool OnDropText(wxCoord, wxCoord, const wxString& text) override {
    // The target belongs to the chart window, so the frame is held weakly and a drop without it is
    // refused.
    return frame_ && frame_->DropText(text.utf8_string());
  }

 private:
  wxWeakRef<CChartProFrame> frame_;
};

// Holds the chooser that stands in for the file dialog. It is empty until SetImagePathChooser is
// called, and SaveImage then shows the real dialog.
CChartProFrame::ImagePathChooser& image_path_chooser() {
  static CChartProFrame::ImagePathChooser chooser;
  return chooser;
}

// Holds a function that stands in for the popup menu. While it is empty, ShowChartContextMenu lets
// the user choose from the real menu.
CChartProFrame::ContextMenuTracker& context_menu_tracker() {
  static CChartProFrame::ContextMenuTracker tracker;
  return tracker;
}

// The right-click menu while it is down.
wxMenu* shown_context_menu = nullptr;

// Builds the menu level by level, calling itself for submenus. The same ids object serves all
// levels, because ShowChartContextMenu uses it to turn the id shown in the menu back into the
// entry's command.
void FillContextMenu(wxMenu& menu, const std::vector<ChartMenuEntry>& entries,
                     kit::MenuIds& ids) {
  bool first = true;
  for (const ChartMenuEntry& entry : entries) {
    // A group starts with a separator, except at the top of a menu where it would divide nothing.
    if (entry.group && !first) menu.AppendSeparator();
    first = false;
    const int id = ids.Shown(entry.id);
    const wxString caption = wxString::FromUTF8(entry.caption);
    if (entry.subMenu) {
      auto* sub = new wxMenu;
      FillContextMenu(*sub, entry.items, ids);
      menu.Append(id, caption, sub);
      continue;
    }
    wxMenuItem* item =
        entry.checkable ? menu.AppendCheckItem(id, caption) : menu.Append(id, caption);
    // The other entries' states come from the frame's command updates.
    if (entry.manual || entry.checked) {
      // Only a checkable item may be given a check, as wx asserts on a plain one.
      if (entry.checkable) item->Check(entry.checked);
      item->Enable(entry.enabled);
    }
  }
}

CChartProFrame::ServicesMaker& services_maker() {
  static CChartProFrame::ServicesMaker maker;
  return maker;
}

// The option bar's items in bar order, each with the feature that brings it
// and its caption; an item joins once its task panel has a maker.
struct TaskPanelKind {
  CChartProFrame::TaskPanelItem item;
  std::uint32_t feature;
  const char* caption;
};
// FillOptionBar walks this table from top to bottom, so its order is the order on the bar and its
// first usable entry is the item selected at the start.
constexpr TaskPanelKind kTaskPanels[] = {
    {CChartProFrame::kSymbolListItem, kFeatureSymbolList, "Symbol List"},
    {CChartProFrame::kIndicatorItem, kFeatureIndicators, "Indicators"},
    {CChartProFrame::kDrawingItem, kFeatureDrawings, "Drawing Toolkit"},
    {CChartProFrame::kCompareItem, kFeatureCompare, "Compare Counters"},
};

// The program's own task panels.
std::map<int, CChartProFrame::TaskPanelMaker> own_task_panel_makers() {
  std::map<int, CChartProFrame::TaskPanelMaker> built;
  built[CChartProFrame::kSymbolListItem] = [](CChartProFrame& frame, wxWindow& bar, int id) {
    // The list's callback holds the frame weakly, so a pick that arrives after the frame has gone
    // does nothing.
    wxWeakRef<CChartProFrame> owner(&frame);
    return new CSymbolListTaskPanel(&bar, id, [owner](const std::string& code) {
      if (owner) owner->PickSymbol(code);
    });
  };
  built[CChartProFrame::kIndicatorItem] = [](CChartProFrame& frame, wxWindow& bar, int id) {
    return frame.MakeIndicatorPanel(bar, id);
  };
  built[CChartProFrame::kDrawingItem] = [](CChartProFrame& frame, wxWindow& bar, int id) {
    return frame.MakeDrawingPanel(bar, id);
  };
  built[CChartProFrame::kCompareItem] = [](CChartProFrame& frame, wxWindow& bar, int id) {
    return frame.MakeComparePanel(bar, id);
  };
  return built;
}

std::map<int, CChartProFrame::TaskPanelMaker>& task_panel_makers() {
  // Starts with the program's own makers and is shared by all frames. SetTaskPanelMaker changes
  // entries in it, and FillOptionBar reads it each time a bar is filled.
  static std::map<int, CChartProFrame::TaskPanelMaker> makers = own_task_panel_makers();
  return makers;
}

// The option bar's panelet: its shortcut bar gets the frame's task panels
// whenever a window is made for it.
class COptionBarPanel : public CWndPanel<kit::ShortcutBar> {
 public:
  COptionBarPanel(std::function<void(kit::ShortcutBar&)> fill)
      : CWndPanel<kit::ShortcutBar>(CChartProFrame::kOptionBar, CChartProFrame::kOptionBar),
        fill_(std::move(fill)) {}

 protected:
  void on_window_created(kit::ShortcutBar& bar) override { fill_(bar); }

 private:
  std::function<void(kit::ShortcutBar&)> fill_;
};

}  // namespace

// The frame's questions and bars on screen.
class CChartProFrame::Bars : public ChartFrameBars {
 public:
  // The bars are looked up through the frame on each call and not stored here, because Create
  // makes this object before post_install_panes makes the toolbars and the option bar.
  explicit Bars(CChartProFrame& owner) : owner_(owner) {}
  int AskCountDown(const std::string& caption, const std::string& message, int seconds) override {
    return CCountDownMessageDlg(caption, message, seconds).ShowDialog(&owner_);
  }
  bool HasOptionBar() const override { return owner_.optionBar_ != nullptr; }
  bool IsOptionBarOpen() const override {
    return owner_.optionBar_ && owner_.optionBar_->is_open();
  }
  void ShowOptionBar(bool on) override {
    if (owner_.optionBar_) owner_.optionBar_->show(on);
  }
  void SetPopupCaption(int popupId, const std::string& caption) override {
    if (owner_.commandBars_) owner_.commandBars_->Bars().SetButtonText(popupId, caption);
  }
  void SetCommandIcon(int controlId, int iconId) override {
    if (owner_.commandBars_) owner_.commandBars_->SetIcon(controlId, iconId);
  }
  // The program's template dialog, once the application has put it in.
  std::shared_ptr<CTemplateItem> SaveAsDialog(CTemplateGroupHelper& group,
                                              SerializableUI& source) override {
    return group.SaveAsDialog(&source);
  }
  void Organize(CTemplateGroupHelper& group) override { group.Organize(); }
  bool HasTemplateDialogs() const override { return HasTemplateDialog(); }
  bool AreAllToolbarsVisible() const override {
    // Without toolbars the answer is true: none of them is hidden.
    return !owner_.commandBars_ || owner_.commandBars_->AllToolbarsShown();
  }
  void ShowToolbars(bool on) override {
    if (owner_.commandBars_) owner_.commandBars_->ShowToolbars(on);
  }
  std::string GetDataCycleText() const override {
    if (!owner_.commandBars_ || !owner_.commandBars_->DataCycleBox()) return {};
    return owner_.commandBars_->DataCycleBox()->GetValue().utf8_string();
  }
  void ShowDataCycle(const DataCycle& cycle) override {
    if (!owner_.commandBars_ || !owner_.commandBars_->DataCycleBox()) return;
    owner_.commandBars_->DataCycleBox()->SetDataCycle(cycle);
  }
  void ExchangeFavouriteTools(kit::PropExchange& px) override {
    if (!owner_.commandBars_) return;
    FavouriteToolsBar(owner_.commandBars_->Bars()).Exchange(px);
    // Loading may change which tools are favourites, so the drawing panel's pictures are set
    // again. Storing changes nothing on the bar.
    if (!px.IsStoring()) owner_.SyncFavouriteTools();
  }
  void ExchangeCommandBars(kit::PropExchange& px) override {
    if (!owner_.commandBars_) return;
    kit::ExchangeCommandBars(px, owner_.commandBars_->Bars());
    // A bars' layout may bring another favourites bar.
    if (!px.IsStoring()) owner_.SyncFavouriteTools();
  }
  std::optional<std::string> FindButtonCaption(int commandId) const override {
    // No value means there is no such button, which the caller can tell from a button whose
    // caption is empty.
    if (!owner_.commandBars_ || !owner_.commandBars_->Bars().FindButton(commandId)) return {};
    return owner_.commandBars_->Bars().GetButtonText(commandId);
  }

 private:
  CChartProFrame& owner_;
};

// The option bar's items as the model selects them and tells them of the
// chart's drawings.
class CChartProFrame::TaskPanels : public ChartFrameTaskPanels {
 public:
  // Calls for a panel that does not exist are dropped. Nothing is lost by that, since the
  // functions that make the drawing, indicator and compare panels fill each new one from what the
  // chart holds at that moment.
  explicit TaskPanels(CChartProFrame& owner) : owner_(owner) {}
  void SelectGroup(int itemId) override { owner_.SelectTaskPanelGroup(itemId); }

  bool HasDrawingPanel() const override { return owner_.DrawingPanel() != nullptr; }
  void ClearDrawingObjects() override {
    if (auto* panel = owner_.DrawingPanel()) panel->ClearObjects();
  }
  void EnableDrawingLists(bool on) override {
    if (auto* panel = owner_.DrawingPanel()) panel->EnableDrawing(on);
  }
  void SetDrawingColor(std::uint32_t argb) override {
    if (auto* panel = owner_.DrawingPanel()) panel->SetLineColor(argb);
  }
  void OnDrawingObjectAdded(const DrawingObjectPtr& object, bool flag) override {
    if (auto* panel = owner_.DrawingPanel()) panel->OnObjectAdded(object, flag);
  }
  void OnDrawingObjectRemoved(const DrawingObjectPtr& object, bool flag) override {
    if (auto* panel = owner_.DrawingPanel()) panel->OnObjectRemoved(object, flag);
  }
  void OnDrawingObjectSelected(const DrawingObjectPtr& object) override {
    if (auto* panel = owner_.DrawingPanel()) panel->OnObjectSelected(object);
  }
  void OnDrawingObjectChanged(const DrawingObjectPtr& object) override {
    if (auto* panel = owner_.DrawingPanel()) panel->OnObjectChanged(object);
  }
  void OnDrawingModeChanged(int mode, const std::string& toolKey) override {
    if (auto* panel = owner_.DrawingPanel()) panel->OnDrawingModeChanged(mode, toolKey);
  }

  bool HasIndicatorPanel() const override { return owner_.IndicatorPanel() != nullptr; }
  void ClearIndicators() override {
    if (auto* panel = owner_.IndicatorPanel()) panel->ClearIndicators();
  }
  void AddIndicator(const PanePtr& pane, const FormulaPtr& formula) override {
    if (auto* panel = owner_.IndicatorPanel()) panel->AddIndicator(pane, formula);
  }
  void RemoveIndicator(const PanePtr& pane, const FormulaPtr& formula) override {
    if (auto* panel = owner_.IndicatorPanel()) panel->RemoveIndicator(pane, formula);
  }
  void ReplaceIndicator(const PanePtr& pane, const FormulaPtr& old,
                        const FormulaPtr& replacement) override {
    if (auto* panel = owner_.IndicatorPanel()) panel->ReplaceIndicator(pane, old, replacement);
  }
  void SelectIndicator(const FormulaPtr& formula) override {
    if (auto* panel = owner_.IndicatorPanel()) panel->SelectIndicator(formula);
  }
  // Copies the panel's rows in their order, and gives an empty list when there is no panel.
  std::vector<IndicatorEntry> GetIndicatorEntries() const override {
    std::vector<IndicatorEntry> entries;
    if (auto* panel = owner_.IndicatorPanel())
      for (const auto& item : panel->Model().Rows().GetItems())
        entries.push_back({item.formula, item.pane, item.nextCheckedPane, item.checked});
    return entries;
  }
  void RefreshIndicators() override {
    if (auto* panel = owner_.IndicatorPanel()) panel->RefreshProperties();
  }
  void ExchangeIndicators(kit::PropExchange& px) override {
    auto* panel = owner_.IndicatorPanel();
    if (!panel) return;
    panel->Model().Rows().DoPropExchange(px, owner_.Model().Library());
    // Brings the list on screen in line with the rows, which a load has just replaced.
    panel->Sync();
  }

  bool HasComparePanel() const override { return owner_.ComparePanel() != nullptr; }
  void ClearComparisons() override {
    if (auto* panel = owner_.ComparePanel()) panel->ClearComparisons();
  }
  void AddComparison(const PanePtr& pane, const FormulaPtr& formula) override {
    if (auto* panel = owner_.ComparePanel()) panel->AddComparison(pane, formula);
  }
  void RemoveComparison(const PanePtr& pane, const FormulaPtr& formula) override {
    if (auto* panel = owner_.ComparePanel()) panel->RemoveComparison(pane, formula);
  }
  void SelectComparison(const FormulaPtr& formula) override {
    if (auto* panel = owner_.ComparePanel()) panel->SelectComparison(formula);
  }
  void RefreshComparisons() override {
    if (auto* panel = owner_.ComparePanel()) panel->RefreshComparisons();
  }

 private:
  CChartProFrame& owner_;
};

// What the indicator and compare panels' lists and pages do to the chart.
class CChartProFrame::FormulaPanelsOwner : public chart_panels::IndicatorPanelOwner,
                                           public chart_panels::ComparePanelOwner {
 public:
  using PanePtr = chart_panels::PanePtr;
  using FormulaPtr = chart_panels::FormulaPtr;
  // One object serves both the indicator and the compare panel, so it has to live in the frame and
  // not in either panel.
  explicit FormulaPanelsOwner(CChartProFrame& frame) : frame_(frame) {}
  void ShowIndicator(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                     const PanePtr& before) override {
    frame_.Model().PlaceFormula(pane, formula, checked, before);
  }
  void KeepDrawingsAcrossMove(const std::string& key, bool done) override {
    frame_.Model().SnapshotDrawingObjects(key, done);
  }
  // The form with a formula reports that formula as changed. The other RecalculatePanel, which
  // takes a pane alone, recalculates the whole pane.
  void RecalculatePanel(const PanePtr& pane, const FormulaPtr& formula) override {
    frame_.Model().OnFormulaChanged(pane, formula);
  }
  void OnFormulaAttributesChanged(const PanePtr& pane, const FormulaPtr& formula) override {
    frame_.Model().OnFormulaChanged(pane, formula);
  }
  void AddFormula(const std::string& callText) override { frame_.Model().AddFormula(callText); }
  void RebuildFormulaInstances(const std::string& name) override {
    frame_.Model().ReloadFormula(name);
  }
  bool HasCustomScriptPrivilege() const override {
    return UserPrivileges::instance().HasCustomScriptPrivilege();
  }
  void ResetRelativeScale() override { frame_.Model().ResetRelativeScale(); }
  void AddComparison(const std::string& code) override { frame_.Model().AddCompareCounter(code); }
  void RecalculatePanel(const PanePtr& pane) override { frame_.Model().RecalculatePane(pane); }
  // The privilege belongs to the market, so the code is first reduced to its market.
  bool CanAccessMarketOf(const std::string& code) const override {
    return frame_.Model().CanAccessMarket(qv::market_of_instrument(code));
  }

 private:
  CChartProFrame& frame_;
};

// What the drawing panel's buttons and lists do to the chart.
class CChartProFrame::DrawingOwner : public DrawingPanelOwner {
 public:
  explicit DrawingOwner(CChartProFrame& frame) : frame_(frame) {}
  void BeginDrawing(const std::string& toolKey) override { frame_.Chart().BeginDrawing(toolKey); }
  void BeginErase() override { frame_.Chart().BeginErase(); }
  void EraseAll() override {
    frame_.Chart().RemoveAllDrawingObjects(true);
    // Erasing changes the unsaved studies, so their caption is told at once.
    // EndModifyDrawingObject does the same after an edit.
    frame_.Model().TellStudiesCaption();
  }
  void Undo() override { frame_.Chart().Undo(); }
  void Redo() override { frame_.Chart().Redo(); }
  void ResetMouseState() override { frame_.Chart().ResetMouseState(); }
  void SelectDrawingObject(const DrawingObjectPtr& object) override {
    frame_.Chart().SelectDrawingObject(object);
  }
  void DeleteDrawingObject(const DrawingObjectPtr& object) override {
    frame_.Chart().DeleteSelectedDrawingObject(object);
  }
  void BeginModifyDrawingObject(const DrawingObjectPtr& object) override {
    frame_.Chart().BeginModifyDrawingObject(object);
  }
  void EndModifyDrawingObject(const DrawingObjectPtr& object) override {
    frame_.Chart().EndModifyDrawingObject(object);
    frame_.Model().TellStudiesCaption();
  }
  void RedrawChart() override { frame_.Chart().RepaintNow(); }

 private:
  CChartProFrame& frame_;
};

// Makes the drawing panel for the option bar. The owner is made first, because the panel keeps
// working through it, and it is reused if the bar's window is made again. The panel itself belongs
// to its wx parent, and the frame keeps only a weak reference.
wxWindow* CChartProFrame::MakeDrawingPanel(wxWindow& bar, int id) {
  if (!drawingOwner_) drawingOwner_ = std::make_unique<DrawingOwner>(*this);
  auto* panel = new CDrawObjTaskPanel(&bar, id, *drawingOwner_);
  drawingPanel_ = panel;
  // Has no effect while the toolbars are missing. post_install_panes calls it again once they are
  // built, so the order in which panel and bars appear does not matter.
  SyncFavouriteTools();
  // What the chart holds already.
  for (const auto& pane : chart_.GetPanels())
    for (const DrawingObjectPtr& object : chart_.DrawingObjects().GetPaneObjects(pane))
      panel->OnObjectAdded(object, false);
  return panel;
}

// The favourite tools show their favourite pictures in the drawing panel, as
// on the bar; the others their own, as the bar's content changes by a
// loaded layout.
void CChartProFrame::SyncFavouriteTools() {
  CDrawObjTaskPanel* panel = DrawingPanel();
  // Both ends are needed: the bar says which tools are favourites, and the panel shows the
  // pictures.
  if (!panel || !commandBars_) return;
  const std::vector<int> favourites = FavouriteToolsBar(commandBars_->Bars()).Tools();
  for (const DrawingToolEntry& tool : drawing_tool_table()) {
    // The whole tool table is walked, not just the favourites, so that a tool taken off the bar
    // gets its ordinary picture back.
    const bool favourite =
        std::find(favourites.begin(), favourites.end(), tool.command) != favourites.end();
    panel->SetToolIcon(favourite ? tool.favouriteIcon : tool.icon, tool.command);
  }
}

// Makes the indicator panel and lists the formulas already on the chart. The owner is shared with
// the compare panel, and whichever panel is made first creates it.
wxWindow* CChartProFrame::MakeIndicatorPanel(wxWindow& bar, int id) {
  if (!formulaOwner_) formulaOwner_ = std::make_unique<FormulaPanelsOwner>(*this);
  auto* panel = new CIndTaskPanel(&bar, id, *formulaOwner_);
  indicatorPanel_ = panel;
  // What the chart shows already.
  for (const auto& pane : chart_.GetPanels())
    for (const auto& formula : pane->GetFormulas())
      if (ChartFrameModel::is_indicator_formula(formula)) panel->AddIndicator(pane, formula);
  return panel;
}

wxWindow* CChartProFrame::MakeComparePanel(wxWindow& bar, int id) {
  if (!formulaOwner_) formulaOwner_ = std::make_unique<FormulaPanelsOwner>(*this);
  auto* panel = new CCompTaskPanel(&bar, id, *formulaOwner_);
  comparePanel_ = panel;
  // The test is the opposite of the one in MakeIndicatorPanel, so each formula on the chart lands
  // in exactly one of the two lists.
  for (const auto& pane : chart_.GetPanels())
    for (const auto& formula : pane->GetFormulas())
      if (!ChartFrameModel::is_indicator_formula(formula)) panel->AddComparison(pane, formula);
  return panel;
}

CIndTaskPanel* CChartProFrame::IndicatorPanel() const {
  // The reference is stored under a base type and MakeIndicatorPanel puts a CIndTaskPanel in it,
  // which is what makes this cast right. It gives null before the panel is made and after it is
  // destroyed. The two getters below work the same way.
  return static_cast<CIndTaskPanel*>(indicatorPanel_.get());
}

CCompTaskPanel* CChartProFrame::ComparePanel() const {
  return static_cast<CCompTaskPanel*>(comparePanel_.get());
}

CDrawObjTaskPanel* CChartProFrame::DrawingPanel() const {
  return static_cast<CDrawObjTaskPanel*>(drawingPanel_.get());
}

CChartProFrame::CChartProFrame() = default;

// The maker is asked in Create, so it has to be set before the frame it should serve is created.
void CChartProFrame::SetServicesMaker(ServicesMaker maker) { services_maker() = std::move(maker); }

void CChartProFrame::SetTaskPanelMaker(TaskPanelItem item, TaskPanelMaker maker) {
  // An empty maker brings back the program's own. For an item that has none, the lookup yields an
  // empty function, and FillOptionBar leaves that item out.
  task_panel_makers()[item] = maker ? std::move(maker) : own_task_panel_makers()[item];
}

// The frame's model hands the symbols the frame picks by itself to the
// frame, whose panel and links decide where they go; a loaded chart
// retitles the panel.
class CChartProFrame::FrameModel : public ChartFrameModel {
 public:
  // Passes all arguments but the frame on to the base model. The frame owns this model, so the
  // plain reference to it stays valid for the model's whole life.
  template <class... Args>
  explicit FrameModel(CChartProFrame& frame, Args&&... args)
      : ChartFrameModel(std::forward<Args>(args)...), frame_(frame) {}
  // Goes to the frame rather than setting the symbol here, so that the panel's link gets its turn.
  // The frame comes back through SetSymbol, a different function of the model, and so the call
  // does not loop.
  void ChangeSymbol(const std::string& code) override { frame_.ChangeSymbol(code); }
  void OpenLinkedCharts() override { frame_.OpenLinkedChart(); }
  void OnChartLoaded(const std::string& symbol, const std::string& period) override {
    frame_.OnLinkEvent(symbol, period);
  }
  void ShowChartContextMenu(int, PointF) override { frame_.ShowChartContextMenu(); }
  void ToggleToolbars(int, PointF) override { frame_.ToggleToolbars(); }
  // The drawing tools' buttons and their Alt shortcuts.
  void BeginDrawing(const std::string& toolKey) override { frame_.Chart().BeginDrawing(toolKey); }
  void OnErase() override { frame_.Chart().BeginErase(); }
  void OnUndo() override {
    frame_.Chart().Undo();
    // Undo and redo change the drawings, so the studies caption is told again after each.
    TellStudiesCaption();
  }
  void OnRedo() override {
    frame_.Chart().Redo();
    TellStudiesCaption();
  }

 private:
  CChartProFrame& frame_;
};

// Starts a symbol change from the chart's side. With a link the path is change, show_code,
// OnCodeFromPanel and SetSymbol; without one it goes straight to OnCodeFromPanel. Both paths
// therefore end at the same place.
void CChartProFrame::ChangeSymbol(const std::string& code) {
  // A code the chart refuses goes nowhere: round the panel's link the
  // panel's code and caption would take it while the chart stays.
  if (!AcceptsSymbol(code)) return;
  // Round the panel's link, so that the caption and the panel's observers
  // follow; the link hands the code back to show_code.
  if (panelLink_.change) {
    panelLink_.change(code);
  } else {
    OnCodeFromPanel(code);
  }
}

void CChartProFrame::OnCodeFromPanel(const std::string& code) { SetSymbol(code); }

void CChartProFrame::OnLinkEvent(const std::string& code, const std::string& text) {
  if (panelLink_.loaded) panelLink_.loaded(code, text);
}

void CChartProFrame::SetSymbol(const std::string& code) {
  if (!model_ || code.empty()) return;
  model_->SetSymbol(code);
  // The model may keep its old symbol, so the probe is started only when reading the symbol back
  // shows that the new code was taken.
  if (model_->GetSymbol() == code) AddProbe(code);
}

// Sends this chart's crosshair to the linked charts. MoveCrosshairTo is the way in for a position
// that comes from another chart.
void CChartProFrame::OnCrosshairMoved(double time, double value) {
  if (crosshairOwner_) crosshairOwner_->UpdateLinkedDynamicCharts(time, value);
}

CChartProFrame::~CChartProFrame() {
  // The probe's functions hold a plain pointer to this frame and read model_, so the probe goes
  // before anything they use.
  probe_ = {};
  // The chart was given the model's address as its hooks and has to forget it before the model is
  // destroyed.
  chart_.SetFrameHooks(nullptr);
  model_.reset();
  // The docking lets go of its windows (the option bar goes with the
  // container's panelets), and the chart window goes before the chart it
  // shows.
  pane_manager().Uninstall();
  if (ctrl_) ctrl_->Destroy();
}

// Builds the frame in the order its parts need: canvas and chart window, services, adapters,
// model, and then the docked container. It returns false as soon as the panel or the container
// cannot be made.
bool CChartProFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL)) return false;
  // A text drawing's first placement asks through the dialog.
  static const bool textEntry = (install_text_entry_dialog(), true);
  (void)textEntry;
  canvas_ = std::make_unique<ChartWindowCanvas>(chart_);
  ctrl_ = new ChartWindowCtrl(this, chart_);
  ChartFrameServices services = services_maker() ? services_maker()() : ChartFrameServices{};
  // Without a services maker, or with one that brings no timers, the chart and the model share the
  // program's common timer service.
  if (!services.timers) services.timers = kit::TimerService::Instance();
  chart_.SetTimerService(services.timers);
  // The copied picture's stamp reads the status bar's clock.
  chart_.SetServerClock(&data_module::home_market_now);
  if (services.studyEntitlement) chart_.SetStudyEntitlement(services.studyEntitlement);
  bars_ = std::make_unique<Bars>(*this);
  panels_ = std::make_unique<TaskPanels>(*this);
  // The model receives the canvas by reference and both adapters as plain pointers. The frame owns
  // all three, so they must exist by now and outlive the model, which the destructor resets first.
  model_ = std::make_unique<FrameModel>(*this, features_, false, *canvas_, services, panels_.get(),
                                        bars_.get());
  chart_.SetFrameHooks(model_.get());
  model_->crosshair_moved = [this](const ValuePoint& point) {
    // A point with no time or no value is not passed on, as it marks no position a linked chart
    // could move to.
    if (!std::isnan(point.X) && !std::isnan(point.Y)) OnCrosshairMoved(point.X, point.Y);
  };
  // post_install_panes uses model_ without a check, so the container is created only after the
  // model.
  if (!create_container()) return false;
  // The starting layout once the panel has its settings and code back, as
  // a message the frame posts to itself.
  wxWeakRef<CChartProFrame> self(this);
  CallAfter([self] {
    if (self && self->model_) self->model_->OnInitialLayout();
  });
  return true;
}

bool CChartProFrame::post_install_panes() {
  PaneletContainer::post_install_panes();
  const std::uint32_t features = model_->GetFeatures();
  wxAuiManager& aui = pane_manager().GetAuiManager();
  aui.AddPane(ctrl_, wxAuiPaneInfo().Name("chart").CenterPane().PaneBorder(false));
  chart_.EnableScrollBar(!(features & kFeatureNoScrollBar));
  // Only charts with the symbol list take dropped codes. The window owns the drop target from here
  // on.
  if (features & kFeatureSymbolList) ctrl_->SetDropTarget(new DropInCodeObserver(*this));

  optionBar_ =
      std::make_shared<COptionBarPanel>([this](kit::ShortcutBar& bar) { FillOptionBar(bar); });
  optionBar_->set_flags(kOptionBarFlags);
  // A frame first made small keeps a bar its lists can be read in: the
  // symbol list's names caption whole beside a whole 14-character index
  // code, its vertical bar and the bar's margins (180 cut such a code to
  // two thirds).
  optionBar_->set_default_size({240, 400});
  optionBar_->set_min_track_size({240, 100});
  add_panelet(optionBar_, kit::DockDirection::Left);
  // The feature bit decides whether the bar starts open. It is added to the docking either way, so
  // that it can be opened later.
  optionBar_->show((features & kFeatureOptionBarShown) != 0);
  commandBars_ = std::make_unique<ChartFrameCommandBars>(*this, aui, features);
  commandBars_->Build();
  // The option bar may have made its drawing panel before the bars were.
  SyncFavouriteTools();
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    // A command the toolbars do not know is skipped, which lets handlers further up see it.
    if (!commandBars_ || !commandBars_->OnCommand(event.GetId())) event.Skip();
  });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) {
    if (!commandBars_ || !commandBars_->OnUpdateUi(event)) event.Skip();
  });
  // The search box's choice, as message 9 brings it.
  Bind(kit::EVT_GRID_COMBO_CHOICE, [this](kit::GridComboChoiceEvent& event) {
    if (model_) model_->OnEditBoxText(event.GetKind(), event.GetValue());
    // The model may refuse the choice, so the probe starts only if the chosen code has become the
    // chart's symbol.
    if (model_ && event.GetKind() == "StockSearch" && GetSymbol() == event.GetValue())
      AddProbe(event.GetValue());
  });
  // A figure is in the undo history once the mouse or a key let go of it:
  // the studies caption then shows the unsaved change.
  const auto studies_caption = [this](auto& event) {
    // Skipping lets the chart handle the release itself. The caption is told after this event,
    // when the figure is already in the undo history.
    event.Skip();
    wxWeakRef<CChartProFrame> self(this);
    CallAfter([self] {
      if (self && self->model_) self->model_->TellStudiesCaption();
    });
  };
  ctrl_->Bind(wxEVT_LEFT_UP, studies_caption);
  ctrl_->Bind(wxEVT_KEY_UP, studies_caption);
  // Comes after the option bar and the toolbars are in place, so the model can reach both through
  // its adapters. The update that follows makes the docking apply all the panes added above.
  model_->PostInstallPanes();
  aui.Update();
  return true;
}

wxMenu* CChartProFrame::ShownContextMenu() { return shown_context_menu; }

void CChartProFrame::SetContextMenuTracker(ContextMenuTracker tracker) {
  context_menu_tracker() = std::move(tracker);
}

// Shows the right-click menu and waits for the choice. The model gets the first chance to act on
// it, and what it does not handle is sent to the frame as an ordinary menu command, the same way a
// toolbar button arrives.
void CChartProFrame::ShowChartContextMenu() {
  if (!model_ || !ctrl_) return;
  // The entries are kept until after the choice, because the model interprets the chosen id
  // against this same list.
  const ChartContextMenu entries = model_->BuildContextMenu();
  wxMenu menu;
  kit::MenuIds ids;
  FillContextMenu(menu, entries.entries, ids);
  // The frame's commands checked as its toolbars show them: the toolkit's
  // own update of a popup menu does not reach the frame from the chart.
  menu.UpdateUI(GetEventHandler());
  // The previous pointer is remembered and put back, so a menu opened while another is up does not
  // leave ShownContextMenu with a wrong answer. The menu lives on the stack, so the pointer must
  // not outlast this call.
  wxMenu* const outer = std::exchange(shown_context_menu, &menu);
  const int shown = context_menu_tracker() ? context_menu_tracker()(menu)
                                           : ctrl_->GetPopupMenuSelectionFromUser(menu);
  shown_context_menu = outer;
  // A menu closed without a choice gives 0; otherwise the menu's id is turned back into the
  // command it stands for.
  const int id = shown == wxID_NONE ? 0 : ids.Command(shown);
  if (model_->OnContextMenuChoice(entries, id)) return;
  // One of the frame's commands, run once the menu is gone.
  wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, id));
}

// One question decides for all bars. If even one toolbar is hidden, all toolbars and the option
// bar are shown; only when every toolbar is visible are they all hidden.
void CChartProFrame::ToggleToolbars() {
  if (!commandBars_) return;
  const bool shown = commandBars_->AllToolbarsShown();
  commandBars_->ShowToolbars(!shown);
  if (optionBar_) optionBar_->show(!shown);
}

void CChartProFrame::ToggleOptionBar() {
  if (optionBar_) optionBar_->show(!optionBar_->is_open());
}

// Fills a newly made bar with the task panels this chart's features ask for. An item is left out
// if its feature bit is off, if it has no maker, or if its maker returns no page.
void CChartProFrame::FillOptionBar(kit::ShortcutBar& bar) {
  const std::uint32_t features = model_ ? model_->GetFeatures() : 0;
  for (const TaskPanelKind& kind : kTaskPanels) {
    if (!(features & kind.feature)) continue;
    const auto maker = task_panel_makers().find(kind.item);
    if (maker == task_panel_makers().end() || !maker->second) continue;
    if (wxWindow* page = maker->second(*this, bar, kind.item))
      bar.AddItem(kind.item, kind.caption, page);
  }
  // The lines below take the first item, which an empty bar does not have.
  if (bar.GetItemCount() == 0) return;
  bar.SelectItem(bar.GetItems().front());
  // One line for each item shows all captions whole: a chart with all four features gets four
  // lines.
  bar.SetExpandedLinesCount(static_cast<int>(bar.GetItemCount()));
}

kit::ShortcutBar* CChartProFrame::OptionBar() const {
  // optionBar_ is made as a COptionBarPanel in post_install_panes, which is what the cast relies
  // on. The result may still be null while the panelet has no window.
  return optionBar_ ? static_cast<COptionBarPanel&>(*optionBar_).window() : nullptr;
}

void CChartProFrame::SelectTaskPanelGroup(int id) {
  if (kit::ShortcutBar* bar = OptionBar()) bar->SelectItem(id);
}

// Takes a code picked in the symbol list straight to the model's PickSymbol. The probe follows
// only if the chart now shows that code.
void CChartProFrame::PickSymbol(const std::string& code) {
  if (!model_ || code.empty()) return;
  model_->PickSymbol(code);
  if (model_->GetSymbol() == code) AddProbe(code);
}

void CChartProFrame::show_code(const std::string& code) {
  if (!model_ || code.empty()) return;
  // The end of the link's round: the code itself, not through the link again.
  OnCodeFromPanel(code);
}

void CChartProFrame::DoPropExchange(kit::PropExchange& px, int mode) {
  if (model_) model_->DoPropExchange(px, mode);
}

void CChartProFrame::MoveCrosshairTo(double time, double value) {
  chart_.MoveCrosshairTo(time, value);
}

// Runs printing, saving or mailing of the picture after the current event. Any other command
// number is ignored.
void CChartProFrame::PostFrameCommand(int command) {
  // Once the current event is over, as a posted command would come.
  CallAfter([this, command] {
    if (!ctrl_) return;
    if (command == kPrintCommand) {
      ctrl_->Print();
    } else if (command == kSaveImageCommand) {
      SaveImage();
    } else if (command == ChartFrameCommandBars::kEmailImage) {
      EmailImage();
    }
  });
}

void CChartProFrame::SetImagePathChooser(ImagePathChooser chooser) {
  image_path_chooser() = std::move(chooser);
}

void CChartProFrame::SaveImage() {
  // A chart without a symbol proposes the name "chart". The first format gives the ending until
  // the user picks another.
  const std::string proposed =
      chart_image_path(GetSymbol().empty() ? "chart" : GetSymbol(), 0).string();
  int format = 0;
  std::string chosen;
  if (image_path_chooser()) {
    chosen = image_path_chooser()(proposed, chart_image_filter(), format);
  } else {
    wxFileDialog dialog(this, "Save Image", wxEmptyString, wxString::FromUTF8(proposed),
                        wxString::FromUTF8(chart_image_filter()),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    chosen = dialog.GetPath().utf8_string();
    format = dialog.GetFilterIndex();
  }
  // An empty path from the chooser means nothing was chosen, and no file is written.
  if (chosen.empty()) return;
  // The chosen format goes into the path again, since the user may have switched the filter after
  // the name was proposed.
  const std::filesystem::path path = chart_image_path(chosen, format);
  // SaveImage answers with an empty string on success and with the reason on failure, and the
  // reason is put into the message.
  if (const std::string problem = chart_.SaveImage(path.string()); !problem.empty())
    kit::MessageBox("The chart could not be saved as " + path.string() + ": " + problem + ".",
                    kit::kErrorCaption, wxOK | wxICON_ERROR, this);
}

// Mails the chart's picture in steps: make the file, draw into it, restrict it, and start the mail
// program. A failure after the file was made removes it and tells the user why. Codes that have no
// studies folder are not mailed.
void CChartProFrame::EmailImage() {
  const std::string code = GetSymbol();
  if (!model_ || !ChartFrameModel::is_studies_folder_code(code)) return;
  // Kept as a member, not a local, because the mail program may read the file long after this
  // function has returned.
  if (!attachment_) attachment_ = std::make_unique<ChartMailAttachment>();
  const auto fail = [this](const std::string& why) {
    kit::MessageBox("The chart could not be mailed: " + why + ".", kit::kErrorCaption,
                    wxOK | wxICON_ERROR, this);
  };
  // The last mail's file goes: its mail program has read it by now.
  if (const std::string problem = attachment_->Create(code, "gif"); !problem.empty())
    return fail(problem);
  if (const std::string problem = chart_.SaveImage(attachment_->Path().string());
      !problem.empty()) {
    attachment_->Remove();
    return fail(problem);
  }
  // The file's access is restricted before its path is handed to the mail program, and without
  // that nothing is sent.
  if (!attachment_->KeepPrivate()) {
    attachment_->Remove();
    return fail("its file could not be kept private");
  }
  const auto& provider = model_->GetDataProvider();
  std::string name = provider ? provider->GetText(DataProvider::kName) : std::string();
  // The subject falls back to the code when there is no provider or the provider has no name yet.
  if (name.empty()) name = code;
  if (!send_chart_mail("Chart - " + name, attachment_->Path())) {
    attachment_->Remove();
    fail("the mail program (xdg-email) could not be started");
  }
}

// Turns dropped text into an instrument code and asks for the change. Text without a code, a code
// the chart does not take, and the code already shown are all refused.
bool CChartProFrame::DropText(const std::string& text) {
  const std::optional<std::string> code = instrument_code_of_drop(text);
  if (!code || !ChartFrameModel::is_studies_folder_code(*code)) return false;
  if (*code == GetSymbol()) return false;
  // FrameModel sends this round the panel's link, so the link may decide otherwise. The symbol is
  // therefore read back for the answer instead of being assumed.
  model_->ChangeSymbol(*code);
  if (GetSymbol() == *code) AddProbe(*code);
  return GetSymbol() == *code;
}

void CChartProFrame::OnClosing() {
  if (model_) model_->OfferToSaveStudies();
}

// Before Create has made the model the symbol reads as empty, so callers need no check of their
// own.
std::string CChartProFrame::GetSymbol() const {
  return model_ ? model_->GetSymbol() : std::string();
}

std::size_t CChartProFrame::BarCount() const {
  if (!model_ || !model_->GetDataProvider()) return 0;
  return model_->GetDataProvider()->BarCount();
}

// Registers a probe that reports when live data reaches this chart. Its first look at loaded bars
// records a baseline and answers false; later looks answer true once something differs. With 200
// bars and a last close of 1.50 recorded, a close of 1.51 or a 201st bar is enough.
void CChartProFrame::AddProbe(const std::string& code) {
  // Zero means that no baseline has been taken, so a new code does not get compared with the bars
  // of the previous one.
  firstBars_ = 0;
  probe_ = qv2::AddRoadProbe(
      {"chart-" + code,
       [this, code] {
         const auto& provider = model_->GetDataProvider();
         // Until bars for this very code are loaded there is nothing to compare, and the probe
         // keeps answering false.
         if (!provider || GetSymbol() != code || provider->BarCount() == 0) return false;
         const double close = LastOf(provider->GetSeries(DataProvider::kClose));
         const double volume = LastOf(provider->GetSeries(DataProvider::kVolume));
         if (firstBars_ == 0) {
           firstBars_ = provider->BarCount();
           firstLastClose_ = close;
           firstLastVolume_ = volume;
           return false;
         }
         // A live trade moves the last candle: its close, its volume or a new bar.
         return provider->BarCount() != firstBars_ || close != firstLastClose_ ||
                volume != firstLastVolume_;
       },
       [this, code] { return "chart " + code + " bars=" + std::to_string(BarCount()); }, this,
       // The "Drawing" bar's buttons, clicked as the user clicks them.
       [this](int id) { return commandBars_ && commandBars_->Bars().ClickButton(id); }});
}

// Both registrations act on the whole program, so this is called before the first chart that
// should have them is made.
void RegisterChartPanels() {
  RegisterLinkedChartPanels();
  // Charts made from now on mark news and transactions and show their pop-outs.
  install_chart_pop_outs();
}
