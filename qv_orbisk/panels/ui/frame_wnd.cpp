/*
 * Builds the window side of the panel frames: the button bar with its template menu, the caption
 * menu, and the sizes that depend on a real window. A probe on each frame tells whether it is
 * ready, what it shows and what is wrong with it, and commands or a typed code can be sent to its
 * caption. Typing runs on a timer and shares a pending counter and a fault text with its caller.
 * The functions at the end tie panel type numbers to these windows in the factory.
 */
#include "qv_orbisk/panels/ui/frame_wnd.h"

#include <wx/app.h>
#include <wx/textentry.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/wx/command_bars.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/panels/panelet_factory.h"

namespace frame_wnd_detail {

PaneletsBar::PaneletsBar(wxWindow& frame, CDockingPaneManager& manager)
    : frame_(frame), manager_(manager) {}

PaneletsBar::~PaneletsBar() = default;

// Translates the button list into a toolbar layout and hands it to the command bars, which work on
// the frame's own wxAUI manager. False means that no bar was made, and the layout is then left as
// it was.
bool PaneletsBar::Create(const std::vector<PaneletsBarButton>& buttons,
                         std::function<void(wxMenu&)> fill_templates) {
  wxAuiManager& aui = manager_.GetAuiManager();
  bars_ = std::make_unique<kit::CommandBars>(aui);
  kit::ToolBarLayout layout;
  auto bundle = kit::ResourceBundle::Current();
  for (const PaneletsBarButton& button : buttons) {
    // A group's separator goes in ahead of its first button, so a two-button list whose second
    // begins a group gives three items.
    if (button.begin_group) {
      kit::ToolBarItem separator;
      separator.kind = kit::ToolBarItem::Kind::Separator;
      layout.items.push_back(separator);
    }
    kit::ToolBarItem item;
    item.id = button.command;
    item.label = button.caption;
    item.tip = button.tooltip;
    if (button.command == InteractiveFrame::kTemplateCommand) {
      item.kind = kit::ToolBarItem::Kind::Popup;
      item.text = true;
    } else if (bundle && button.icon >= 0) {
      // The picture is registered under the command id, which is also the item's id; without a
      // bundle, or with a negative icon, the button gets no picture here.
      bars_->Icons().Register(button.icon, button.command, *bundle);
    }
    layout.items.push_back(item);
  }
  // The menu is emptied and filled each time it is about to open, so it shows the templates as
  // they are then. The filler is copied into the inner handler, because that one runs later than
  // the popup's creation.
  bars_->SetCreatePopup([fill = std::move(fill_templates)](wxAuiToolBar&, const kit::ToolBarItem&,
                                                           kit::PopupButton& popup) {
    popup.SetBeforeShow([fill](wxMenu& menu) {
      while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
      fill(menu);
    });
  });
  wxAuiToolBar* bar = bars_->AddToolBar(InteractiveFrame::kPaneletsBar, layout,
                                        InteractiveFrame::kPaneletsBarTitle);
  if (!bar) return false;
  aui.GetPane(bar).Gripper(false).Top().Row(0).Position(0);
  aui.Update();
  return true;
}

void PaneletsBar::Show(bool show) {
  wxAuiManager& aui = manager_.GetAuiManager();
  wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(InteractiveFrame::kPaneletsBar));
  // A repeated request returns early, since Update lays out the whole frame again.
  if (!pane.IsOk() || pane.IsShown() == show) return;
  pane.Show(show);
  aui.Update();
}

bool PaneletsBar::IsShown() const {
  const wxAuiPaneInfo& pane =
      manager_.GetAuiManager().GetPane(kit::CommandBars::PaneName(InteractiveFrame::kPaneletsBar));
  // Before the bar exists wxAUI finds no pane of that name and returns an invalid one, which reads
  // as not shown.
  return pane.IsOk() && pane.IsShown();
}

void PaneletsBar::SetCloseable(bool closeable) {
  wxAuiManager& aui = manager_.GetAuiManager();
  wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(InteractiveFrame::kPaneletsBar));
  // For an unknown name wxAUI returns its shared null pane, which must not be changed.
  if (!pane.IsOk()) return;
  pane.CloseButton(closeable);
  aui.Update();
}

// Id 0 stands for a separator. Only a ticked entry becomes a check item; an unticked one is added
// as a plain item.
void FillMenu(wxMenu& menu, const CaptionMenu& entries) {
  for (const auto& entry : entries.entries) {
    if (entry.id == 0)
      menu.AppendSeparator();
    else if (entry.checked)
      menu.AppendCheckItem(entry.id, wxString::FromUTF8(entry.text))->Check(true);
    else
      menu.Append(entry.id, wxString::FromUTF8(entry.text));
  }
}

// Collects the report grids depth first, in child order. The search stops at a grid, so windows
// inside one are not looked at; a null window gives an empty list.
std::vector<const kit::ReportControl*> GridsIn(const wxWindow* window) {
  std::vector<const kit::ReportControl*> grids;
  if (!window) return grids;
  if (const auto* grid = dynamic_cast<const kit::ReportControl*>(window)) {
    grids.push_back(grid);
    return grids;
  }
  for (const wxWindow* child : window->GetChildren())
    for (const kit::ReportControl* grid : GridsIn(child)) grids.push_back(grid);
  return grids;
}

// The handlers keep references to the window, the frame, the command counter and the fault text,
// so all four must outlive the registration returned here. Only the name is copied.
qv2::RoadProbeRegistration AddFrameProbe(const std::string& name, wxWindow& window,
                                         const PaneletContainer& frame, const int& queued_commands,
                                         std::function<bool(int id)> command,
                                         std::function<bool(const std::string& text)> type,
                                         const std::string& typing_fault) {
  auto ready = [&window, &frame, &queued_commands] {
    // A frame with commands still queued, off the screen or without panels is not ready, and
    // neither is one with a panel whose window is missing or hidden.
    if (queued_commands > 0 || !window.IsShownOnScreen() || frame.size() == 0) return false;
    for (const PaneletPtr& panelet : frame.panelets()) {
      wxWindow* shown = panelet ? panelet->get_wnd() : nullptr;
      if (!shown || !shown->IsShown()) return false;
    }
    return true;
  };
  // Writes one line from the frame's present state. An interactive stock frame holding types 0 and
  // 31, with no code and its bar hidden, gives the name followed by ": 2 panels (0,31), code none,
  // panelets bar hidden".
  auto report = [name, &frame] {
    std::string types;
    for (const PaneletPtr& panelet : frame.panelets())
      types += (types.empty() ? "" : ",") + std::to_string(panelet->get_type());
    std::string line = name + ": " + std::to_string(frame.size()) + " panels (" + types + ")";
    if (const auto* stock = dynamic_cast<const GeneralStockFrame*>(&frame)) {
      const qv2::LinkableObserver* caption = stock->GetCaptionObserver();
      line += ", code " + (caption && !caption->code().empty() ? caption->code() : "none");
    }
    // A frame of stock frames (a multiple-pane grid) names each one's code
    // and panels.
    for (const PaneletPtr& panelet : frame.panelets()) {
      const auto* cell = dynamic_cast<const GeneralStockFrame*>(panelet->nested_container());
      if (!cell) continue;
      const qv2::LinkableObserver* caption = cell->GetCaptionObserver();
      std::string cell_types;
      for (const PaneletPtr& inner : cell->panelets())
        cell_types += (cell_types.empty() ? "" : ",") + std::to_string(inner->get_type());
      line += "; " + (caption && !caption->code().empty() ? caption->code() : "none") + " (" +
              cell_types + ")";
    }
    if (const auto* interactive = dynamic_cast<const InteractiveFrame*>(&frame))
      line +=
          interactive->IsPaneletsBarVisible() ? ", panelets bar shown" : ", panelets bar hidden";
    return line;
  };
  // A grid of stock frames reads as the codes were given: from the top left,
  // row by row (each cell right of the one before, or first of a row below).
  auto fault = [&window, &frame, &typing_fault]() -> std::string {
    // A failed typing comes first, as the layout checks below would not mention it.
    if (!typing_fault.empty()) return typing_fault;
    // The power chart frame's grids show their columns whole (the column
    // beside the chart put the time and sales' Total past its edge).
    if (dynamic_cast<const CPowerChartFrame*>(&frame)) {
      // Only grids visible on the screen are measured, and the first one narrower than its columns
      // ends the check.
      for (const PaneletPtr& panelet : frame.panelets())
        for (const kit::ReportControl* grid : GridsIn(panelet ? panelet->get_wnd() : nullptr))
          if (grid->IsShownOnScreen() && grid->GetSize().GetWidth() < grid->GetWholeColumnsWidth())
            return "the grid of panel type " + std::to_string(panelet->get_type()) + " is " +
                   std::to_string(grid->GetSize().GetWidth()) + " px wide, its columns need " +
                   std::to_string(grid->GetWholeColumnsWidth()) + ": the last ones are cut";
      // Nor does any caption or label in it read cut.
      if (const std::vector<kit::CutText> cut = kit::FindCutTexts(window); !cut.empty())
        return "the frame shows cut texts: " + kit::DescribeCutTexts(cut);
    }
    // Holds position and code of each nested stock frame that has a window, in panel order; with
    // fewer than two there is nothing to compare.
    std::vector<std::pair<wxPoint, std::string>> cells;
    for (const PaneletPtr& panelet : frame.panelets()) {
      const auto* cell = dynamic_cast<const GeneralStockFrame*>(panelet->nested_container());
      wxWindow* shown = cell ? panelet->get_wnd() : nullptr;
      if (!shown) continue;
      const qv2::LinkableObserver* caption = cell->GetCaptionObserver();
      cells.emplace_back(shown->GetScreenPosition(), caption ? caption->code() : std::string());
    }
    // Eight pixels of unevenness are allowed. With cells at 0,0 then 400,3 then 2,300, the second
    // counts as the same row (3 is below 8) and the third as a new one (300 is over 11, and 2 is
    // within 8 of the first cell's left edge). A third cell at 400,300 would fit neither and be
    // reported.
    for (std::size_t i = 1; i < cells.size(); ++i) {
      const wxPoint before = cells[i - 1].first, at = cells[i].first;
      const bool same_row = std::abs(at.y - before.y) < 8 && at.x > before.x;
      const bool next_row = at.y > before.y + 8 && at.x <= cells.front().first.x + 8;
      if (!same_row && !next_row)
        return "the grid's cell " + std::to_string(i + 1) + " (" + cells[i].second + ") at " +
               std::to_string(at.x) + "," + std::to_string(at.y) + " does not follow cell " +
               std::to_string(i) + " (" + cells[i - 1].second + ") at " +
               std::to_string(before.x) + "," + std::to_string(before.y) +
               " in reading order";
    }
    return {};
  };
  qv2::RoadProbe probe{name, ready, report, &window, std::move(command)};
  probe.type = std::move(type);
  probe.fault = std::move(fault);
  return qv2::AddRoadProbe(std::move(probe));
}

// Null if the frame is not a stock frame, has no caption panel, or the caption has no window yet.
wxWindow* CaptionWindow(PaneletContainer& frame) {
  auto* stock = dynamic_cast<GeneralStockFrame*>(&frame);
  const PaneletPtr caption =
      stock ? stock->FindPaneletByType(GeneralStockFrame::kCaptionType) : nullptr;
  return caption ? caption->get_wnd() : nullptr;
}

bool SendCaptionCommand(PaneletContainer& frame, int id) {
  wxWindow* window = CaptionWindow(frame);
  if (!window) return false;
  wxCommandEvent pick(wxEVT_MENU, id);
  pick.SetEventObject(window);
  // The handlers run before this returns. The true below means that the event was delivered, not
  // that some handler took it.
  window->ProcessWindowEvent(pick);
  return true;
}

namespace {

// A code typed into a stock frame's caption as a user types it: the pointer
// goes to the caption and double-clicks it, which opens its search box; the
// code's keys go to the box's text field, and Enter takes the choice. Each
// stage waits for what the one before brought, on the timer's ticks.
class CaptionTyping : public wxTimer {
 public:
  // Counts itself as pending at once, before the first tick. The counter is lowered exactly once,
  // by Finish or by the destructor, and both references must stay valid until then.
  CaptionTyping(PaneletContainer& frame, wxWindow& caption, std::string code, int& pending,
                std::string& fault)
      : frame_(frame), caption_(&caption), code_(std::move(code)), pending_(pending),
        fault_(fault) {
    ++pending_;
    Start(kTick);
  }
  ~CaptionTyping() override {
    // A running timer means that Finish has not been called, so the count is still owed; Finish
    // stops the timer and so prevents a second decrement.
    if (IsRunning()) --pending_;
  }

  // Performs at most one stage per tick, which gives the event loop time to deliver the simulated
  // input before the next stage looks for its effect.
  void Notify() override {
    wxWindow* caption = caption_.get();
    if (!caption) return Finish("the caption closed while the code was typed");
    if (++ticks_ > kMostTicks) return Finish(Stuck());
    // The search box (or its text field) has the keyboard.
    wxWindow* focus = wxWindow::FindFocus();
    auto* text = dynamic_cast<wxTextEntry*>(focus);
    // The focus must be a text field inside the caption; otherwise the keys would go to whichever
    // other window has the keyboard.
    const bool typing = text && caption->IsDescendant(focus);
    wxUIActionSimulator user;
    switch (stage_) {
      case Stage::kPoint: {
        // Aimed once the caption stands still (a frame laid out anew, by a
        // template, moves it for a moment), as a user's eye waits.
        const wxRect place = caption->GetScreenRect();
        // Any move restarts the count. The first tick records the place and three more must find
        // it unchanged, so the pointer moves on the fourth at the earliest. A retry keeps the
        // count and aims at once if the caption hasn't moved.
        if (place != place_) {
          place_ = place;
          still_ = 0;
          break;
        }
        if (++still_ < 3) break;
        at_ = place.GetPosition() + place.GetSize() / 2;
        user.MouseMove(at_);
        stage_ = Stage::kOpen;
        break;
      }
      case Stage::kOpen:
        // The click goes wherever the pointer is, so it waits until the pointer is reported at the
        // aimed spot.
        if (wxGetMousePosition() != at_) break;
        user.MouseDblClick();
        opened_at_ = ticks_;
        stage_ = Stage::kType;
        break;
      case Stage::kType:
        // More than 20 ticks without a text field send it back to aiming, twice at most, which
        // makes three double clicks in all. After the third it stays here until the overall limit
        // ends the typing.
        if (!typing) {
          // A double click that opened nothing is tried again, as a user
          // tries it.
          if (ticks_ - opened_at_ > kOpenTicks && ++tries_ < kMostTries) stage_ = Stage::kPoint;
          break;
        }
        user.Text(code_.c_str());
        stage_ = Stage::kEnter;
        break;
      case Stage::kEnter:
        // Enter waits until the field ends with the whole code; sent earlier, it could take the
        // choice for a part of it. Text already in front of the code doesn't matter.
        if (!typing || !text->GetValue().utf8_string().ends_with(code_)) break;
        user.Char(WXK_RETURN);
        stage_ = Stage::kShown;
        break;
      case Stage::kShown:
        // Success is judged by the code the frame's caption now holds, not by the search box.
        if (ShownCode() == code_) Finish({});
        break;
    }
  }

 private:
  enum class Stage { kPoint, kOpen, kType, kEnter, kShown };
  static constexpr int kTick = 50;         // ms
  static constexpr int kMostTicks = 200;  // 10 s
  static constexpr int kOpenTicks = 20;   // 1 s for the box to open
  static constexpr int kMostTries = 3;

  std::string ShownCode() const {
    const auto* stock = dynamic_cast<const GeneralStockFrame*>(&frame_);
    const qv2::LinkableObserver* observer = stock ? stock->GetCaptionObserver() : nullptr;
    return observer ? observer->code() : std::string();
  }
  // The stage reached tells what never happened. The last stage has no text of its own and falls
  // through to the message naming the code the frame stayed on.
  std::string Stuck() const {
    switch (stage_) {
      case Stage::kPoint:
      case Stage::kOpen: return "the pointer did not reach the caption";
      case Stage::kType: return "a double click on the caption opened no search box to type into";
      case Stage::kEnter: return "the caption's search box did not show the typed \"" + code_ + "\"";
      case Stage::kShown: break;
    }
    return "\"" + code_ + "\" typed into the caption and Enter left the frame on \"" +
           ShownCode() + "\"";
  }
  // Ends the typing for good, with an empty text for success. Stopping the timer first keeps
  // Notify from running again and tells the destructor that the count is settled.
  void Finish(std::string fault) {
    Stop();
    --pending_;
    fault_ = std::move(fault);
  }

  PaneletContainer& frame_;
  // Becomes null when the window is destroyed, which can happen between two ticks.
  wxWeakRef<wxWindow> caption_;
  std::string code_;
  int& pending_;
  std::string& fault_;
  Stage stage_ = Stage::kPoint;
  wxRect place_;
  int still_ = 0;
  wxPoint at_;
  int opened_at_ = 0;
  int tries_ = 0;
  int ticks_ = 0;
};

}  // namespace

// Null means that nothing was started, and the counter and the fault text are then untouched.
// Otherwise the caller owns the timer and must keep it: destroying it early breaks the typing off
// and lowers the counter without writing a fault.
std::unique_ptr<wxTimer> TypeCaptionCode(PaneletContainer& frame, const std::string& code,
                                         int& pending, std::string& fault) {
  wxWindow* window = CaptionWindow(frame);
  if (!dynamic_cast<GeneralStockFrame*>(&frame) || !window || code.empty()) return nullptr;
  fault.clear();
  return std::make_unique<CaptionTyping>(frame, *window, code, pending, fault);
}

}  // namespace frame_wnd_detail

// Shares the client area evenly among the cells. A window 1200 pixels wide at 144 dpi is 800 wide
// at 96 dpi, so two columns get 400 each. No cell goes below 60, and without rows, columns or room
// the default size is used.
kit::PaneSize CMultipleContainerFrameWnd::cell_size() const {
  const wxSize room = GetClientSize();
  if (rows() <= 0 || columns() <= 0 || room.x <= 0 || room.y <= 0) return kCellSize;
  // The panel sizes are in 96-dpi pixels, the window's in the screen's.
  const int dpi = std::max(1, Panelet::screen_dpi());
  constexpr int kLeast = 60;
  return {std::max(kLeast, room.x * 96 / dpi / columns()),
          std::max(kLeast, room.y * 96 / dpi / rows())};
}

bool CMultipleContainerFrameWnd::post_install_panes() {
  // wxAUI normally limits a new dock to a fraction of the window, which would keep the cells from
  // sharing all of it. The limit is lifted before the base class goes on with the panes.
  pane_manager().GetAuiManager().SetDockSizeConstraint(1.0, 1.0);
  return CInteractiveFrameWnd<CMultipleContainerFrame>::post_install_panes();
}

namespace {

// The width the widest report grid in `window` (or below it) needs to show
// its columns whole; 0 without one.
int WholeGridWidth(const wxWindow* window) {
  int widest = 0;
  for (const kit::ReportControl* grid : frame_wnd_detail::GridsIn(window))
    widest = std::max(widest, grid->GetWholeColumnsWidth());
  return widest;
}

}  // namespace

// Widens the right-hand dock once the panes are in place, so that the grids there show all their
// columns.
bool CPowerChartFrameWnd::post_install_panes() {
  if (!CInteractiveFrameWnd<CPowerChartFrame>::post_install_panes()) return false;
  kit::AuiDockingPaneManager& manager = pane_manager();
  wxAuiManager& aui = manager.GetAuiManager();
  // Ends as the last right-docked pane found, while the width is the largest need among them:
  // panes needing 280 and 340 give 340.
  int side = -1;
  int width = 0;
  for (const PaneletPtr& panelet : panelets()) {
    if (!panelet) continue;
    const int id = panelet->get_pane_id();
    const wxAuiPaneInfo& info = aui.GetPane(kit::AuiDockingPaneManager::PaneName(id));
    if (!info.IsOk() || !info.IsDocked() || info.dock_direction != wxAUI_DOCK_RIGHT) continue;
    side = id;
    width = std::max(width, WholeGridWidth(panelet->get_wnd()));
  }
  // Without a right-docked pane holding a grid, the dock keeps its width.
  if (side >= 0 && width > 0) manager.SetDockWidth(side, width);
  return true;
}

namespace {

// Gives a maker that builds a new panel of the chosen class at each call, with the common default
// size. The panel class follows from the window type unless it is named, as the multiple-pane grid
// does.
template <class Window, class Panel = CFramePanel<Window>>
PaneletFactoryImpl::Maker MakerOf() {
  return [](int type, int pane_id) -> PaneletPtr {
    auto panel = std::make_shared<Panel>(type, pane_id);
    panel->set_default_size({frame_wnd_detail::kWidth, frame_wnd_detail::kHeight});
    return panel;
  };
}

}  // namespace

// The numbers are the panel types as the factory is asked for them. Types 32 and 19 get window
// classes of their own, for the side dock's width and for the grid's cell sizes; the others share
// the general templates.
void RegisterFramePanels() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(8, MakerOf<CInteractiveFrameWnd<CStockFrame>>());
  factory.set_window_maker(14, MakerOf<CPaneletFrameWnd<GeneralFrame>>());
  factory.set_window_maker(15, MakerOf<CInteractiveFrameWnd<GeneralStockFrame>>());
  factory.set_window_maker(16, MakerOf<CInteractiveFrameWnd<ConfigurableFrame>>());
  factory.set_window_maker(17, MakerOf<CInteractiveFrameWnd<CChartFrame>>());
  factory.set_window_maker(32, MakerOf<CPowerChartFrameWnd>());
  factory.set_window_maker(19, MakerOf<CMultipleContainerFrameWnd, CMultiplePanePanel>());
  GeneralStockFrame::SetFolderPicker([](const std::string& title) {
    // The parent is looked up when the dialog opens, and is null if there is no application
    // object.
    return browse_for_folder(title, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  });
}
