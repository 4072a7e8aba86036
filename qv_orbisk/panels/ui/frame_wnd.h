// The frames on screen: each frame class of panelet_frames.h in a child
// window that docks its panels with the program's docking-pane manager, as
// a window panelet of the container it sits in. An interactive frame's
// window carries the panelets bar (bar 32 "Panlets": a button per panel the
// frame allows, and "Template" with the menu of the frame's templates).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <wx/panel.h>
#include <wx/timer.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/session/template_store.h"

namespace kit {
class CommandBars;
class ReportControl;
}

// What the frame windows share that needs no frame class.
namespace frame_wnd_detail {

// The default size of a frame window before its pane sizes it.
inline constexpr int kWidth = 720;
inline constexpr int kHeight = 640;

// The bar of an interactive frame, over the frame window's docking manager.
class PaneletsBar {
 public:
  PaneletsBar(wxWindow& frame, CDockingPaneManager& manager);
  ~PaneletsBar();
  PaneletsBar(const PaneletsBar&) = delete;
  PaneletsBar& operator=(const PaneletsBar&) = delete;

  // The buttons as the frame lists them; the "Template" button's menu is
  // filled at each drop by `fill_templates`.
  bool Create(const std::vector<PaneletsBarButton>& buttons,
              std::function<void(wxMenu&)> fill_templates);
  void Show(bool show);
  bool IsShown() const;
  void SetCloseable(bool closeable);
  kit::CommandBars& bars() { return *bars_; }

 private:
  wxWindow& frame_;
  CDockingPaneManager& manager_;
  std::unique_ptr<kit::CommandBars> bars_;
};

// Fills a pop-up menu with the entries of a caption-style menu.
void FillMenu(wxMenu& menu, const CaptionMenu& entries);

// What a road run sees of a frame: named after the frame's class, ready
// once every panel of it has its window shown and none of its commands
// queued for the loop (`queued_commands`) is still to run; `command` and
// `type` are the frame's own commands and typing as the probe takes them,
// and `typing_fault` what the typing did not bring (the probe's fault).
qv2::RoadProbeRegistration AddFrameProbe(const std::string& name, wxWindow& window,
                                         const PaneletContainer& frame, const int& queued_commands,
                                         std::function<bool(int id)> command,
                                         std::function<bool(const std::string& text)> type,
                                         const std::string& typing_fault);

// The report grids in `window` or below it.
std::vector<const kit::ReportControl*> GridsIn(const wxWindow* window);

// A code typed into a stock frame's caption as a user types it (a double
// click opens its search box, the keys and Enter go to the box from the
// display); null when the frame has no caption. While it types, `pending` is
// one more (the frame is not ready); once done, `fault` says what the caption
// did not do (empty when the frame shows the code). The frame keeps what is
// returned until it is done.
std::unique_ptr<wxTimer> TypeCaptionCode(PaneletContainer& frame, const std::string& code,
                                         int& pending, std::string& fault);

// The caption's "Search ..." (its recent menu's last entry; the caption's
// own layer names it kSearchCommand).
inline constexpr int kCaptionSearchCommand = 3837;
// A stock frame's caption window; null when the frame has none.
wxWindow* CaptionWindow(PaneletContainer& frame);
// An entry of a stock frame's caption menu, sent to the caption as its menu
// sends it; false when the frame has no caption window.
bool SendCaptionCommand(PaneletContainer& frame, int id);

template <class Frame>
constexpr const char* probe_name() {
  if constexpr (std::is_base_of_v<CMultipleContainerFrame, Frame>)
    return "multiple-pane";
  else if constexpr (std::is_base_of_v<CSingleInteractiveFrame, Frame>)
    return "multiple-pane-cell";
  else if constexpr (std::is_base_of_v<CPowerChartFrame, Frame>)
    return "power-chart-frame";
  else if constexpr (std::is_base_of_v<CChartFrame, Frame>)
    return "chart-frame";
  else if constexpr (std::is_base_of_v<GeneralStockFrame, Frame>)
    return "stock-frame";
  else
    return "general-frame";
}

}  // namespace frame_wnd_detail

// Any frame class as a child window.
template <class Frame>
class CPaneletFrameWnd : public CWndPaneletContainerBase<wxPanel, Frame, CFrameDockingPaneManager> {
 public:
  // The panel is the frame's own observer part: a general frame relays the
  // codes it is given, a stock frame keeps them.
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;

  CPaneletFrameWnd() { this->SetName("PaneletFrame"); }
  // The docking lets go of the window; the panels' windows go with the
  // container's panelets, before the window they are children of.
  ~CPaneletFrameWnd() override { this->pane_manager().Uninstall(); }

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL)) return false;
    // Before the panels, whose own windows may add probes too.
    probe_ = frame_wnd_detail::AddFrameProbe(
        frame_wnd_detail::probe_name<Frame>(), *this, *this, queued_road_commands_,
        [this](int id) { return road_command(id); },
        [this](const std::string& text) { return road_type(text); }, road_typing_fault_);
    return this->create_container();
  }
  void show_code(const std::string& code) { this->attach_code(code); }
  void clear_code() {}

 protected:
  // A command of the frame's own menus as a road run sends it; false for
  // one the frame does not take. A stock frame takes its caption's
  // "Search ...".
  virtual bool road_command(int id) {
    if constexpr (std::is_base_of_v<GeneralStockFrame, Frame>) {
      if (id != frame_wnd_detail::kCaptionSearchCommand || !frame_wnd_detail::CaptionWindow(*this))
        return false;
      queue_road_command([this, id] { frame_wnd_detail::SendCaptionCommand(*this, id); });
      return true;
    } else {
      return false;
    }
  }
  // A road command's work, run from the event loop as the user's pick from a
  // menu is (the dialog it opens is modal). Until it has run the frame is not
  // ready: a run checking in between would take this frame for the window
  // the command opens, and type into it what was meant for that window.
  void queue_road_command(std::function<void()> work) {
    ++queued_road_commands_;
    this->CallAfter([this, work = std::move(work)] {
      --queued_road_commands_;
      work();
    });
  }
  // A stock frame takes a code typed into its caption.
  bool road_type(const std::string& text) {
    if constexpr (std::is_base_of_v<GeneralStockFrame, Frame>) {
      road_typing_ = frame_wnd_detail::TypeCaptionCode(*this, text, queued_road_commands_,
                                                       road_typing_fault_);
      return road_typing_ != nullptr;
    } else {
      return false;
    }
  }

 private:
  int queued_road_commands_ = 0;
  std::unique_ptr<wxTimer> road_typing_;
  std::string road_typing_fault_;
  qv2::RoadProbeRegistration probe_;
};

// An interactive frame's window: its panelets bar, the bar's commands and
// the template menu.
template <class Frame>
class CInteractiveFrameWnd : public CPaneletFrameWnd<Frame> {
 public:
  CInteractiveFrameWnd() {
    this->Bind(wxEVT_MENU, &CInteractiveFrameWnd::OnCommand, this);
    this->Bind(wxEVT_UPDATE_UI, &CInteractiveFrameWnd::OnUpdateCommand, this,
               InteractiveFrame::kFirstAddCommand, InteractiveFrame::kLastAddCommand);
  }
  ~CInteractiveFrameWnd() override {
    // The bar's buttons call back into this frame while it still stands.
    this->Unbind(wxEVT_MENU, &CInteractiveFrameWnd::OnCommand, this);
    bar_.reset();
  }

  frame_wnd_detail::PaneletsBar* panelets_bar() const { return bar_.get(); }

 protected:
  bool create_panelets_bar() override {
    bar_ = std::make_unique<frame_wnd_detail::PaneletsBar>(*this, this->pane_manager());
    return bar_->Create(this->PaneletsBarButtons(), [this](wxMenu& menu) {
      templates_ = std::make_unique<TemplateList>(this->GetFrameTypeName());
      this->GetTemplateGroup(*templates_);
      frame_wnd_detail::FillMenu(menu, InteractiveFrame::TemplateMenu(*templates_));
    });
  }
  bool has_panelets_bar() const override { return bar_ != nullptr; }
  // An entry of the "Template" button's menu, picked as the user picks it
  // from the menu that drop shows; from the event loop, as the dialogs it
  // opens are modal.
  bool road_command(int id) override {
    templates_ = std::make_unique<TemplateList>(this->GetFrameTypeName());
    this->GetTemplateGroup(*templates_);
    const int entries = InteractiveFrame::kFirstTemplateEntry + static_cast<int>(templates_->items.size());
    if (id != InteractiveFrame::kSaveAsEntry && id != InteractiveFrame::kOrganizeEntry &&
        (id < InteractiveFrame::kFirstTemplateEntry || id >= entries))
      return CPaneletFrameWnd<Frame>::road_command(id);
    this->queue_road_command([this, id] {
      if (templates_) this->RunTemplateCommand(id, *templates_);
    });
    return true;
  }
  void show_panelets_bar(bool show) override { bar_->Show(show); }
  bool panelets_bar_visible() const override { return bar_->IsShown(); }
  void set_panelets_bar_closeable(bool closeable) override { bar_->SetCloseable(closeable); }

 private:
  void OnCommand(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id >= InteractiveFrame::kFirstAddCommand && id <= InteractiveFrame::kLastAddCommand) {
      if (this->IsAddPaneletEnabled(id)) this->OnAddPanelet(id);
      return;
    }
    if (templates_ && id >= InteractiveFrame::kSaveAsEntry &&
        this->RunTemplateCommand(id, *templates_))
      return;
    event.Skip();
  }
  void OnUpdateCommand(wxUpdateUIEvent& event) {
    event.Enable(this->IsAddPaneletEnabled(event.GetId()));
  }

  std::unique_ptr<frame_wnd_detail::PaneletsBar> bar_;
  std::unique_ptr<TemplateList> templates_;
};

// The panel of a frame: the caption menu holds the frame's entries after
// the panel's own.
template <class Frame>
class CFramePanel : public CWndPanel<Frame> {
 public:
  using CWndPanel<Frame>::CWndPanel;
  void append_caption_menu(CaptionMenu& menu) override {
    CWndPanel<Frame>::append_caption_menu(menu);
    if (Frame* frame = this->window()) {
      menu.append_separator();
      frame->append_caption_menu(menu);
    }
  }
};

// A cell of a multiple-pane grid: its stock frame is given the cell's
// contents before its window is made, which builds the cell.
class CSingleFramePanel : public CFramePanel<CInteractiveFrameWnd<CSingleInteractiveFrame>> {
 public:
  using Window = CInteractiveFrameWnd<CSingleInteractiveFrame>;
  CSingleFramePanel(int type, int pane_id, int cell_type, std::string code)
      : CFramePanel<Window>(type, pane_id), cell_type_(cell_type), cell_code_(std::move(code)) {}

 protected:
  void prepare_window(Window& window) override { window.SetContents(cell_type_, cell_code_); }

 private:
  int cell_type_;
  std::string cell_code_;
};

// The grid's window: its cells are frame panels of their own, sharing the
// window's room evenly.
class CMultipleContainerFrameWnd : public CInteractiveFrameWnd<CMultipleContainerFrame> {
 protected:
  PaneletPtr make_cell(int type, const std::string& code) override {
    return std::make_shared<CSingleFramePanel>(CMultipleContainerFrame::kCellPanelType, -1, type,
                                               code);
  }
  kit::PaneSize cell_size() const override;
  // The cells may take the whole window between them (the docking keeps a
  // dock to a third of it otherwise).
  bool post_install_panes() override;
};

// The power chart frame's window: the column of panels beside the chart is
// as wide as the widest report grid in it needs to show its columns whole
// (the docking keeps a dock to a third of the window otherwise, which cut
// the time and sales' last columns behind a scroll bar).
class CPowerChartFrameWnd : public CInteractiveFrameWnd<CPowerChartFrame> {
 protected:
  bool post_install_panes() override;
};

// The panel of code 19: what the channel manager hands it before the
// grid's window exists goes to the window as it is made.
class CMultiplePanePanel : public CFramePanel<CMultipleContainerFrameWnd>,
                           public MultiplePaneSetup {
 public:
  using CFramePanel<CMultipleContainerFrameWnd>::CFramePanel;
  void SetContents(int type, std::deque<std::string> codes, int rows, int columns) override {
    type_ = type;
    codes_ = std::move(codes);
    rows_ = rows;
    columns_ = columns;
  }

 protected:
  void prepare_window(CMultipleContainerFrameWnd& window) override {
    window.SetContents(type_, codes_, rows_, columns_);
  }

 private:
  int type_ = 3;
  std::deque<std::string> codes_;
  int rows_ = 0;
  int columns_ = 0;
};

// Switches the frame panels on in the program's panel factory: the codes 8,
// 14, 15, 16, 17, 19 and 32.
void RegisterFramePanels();
