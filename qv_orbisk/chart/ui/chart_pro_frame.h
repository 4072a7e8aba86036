// The chart panel: a chart frame window holding the chart window on screen
// and the frame's model (instrument, data cycle, duration, indicators,
// layouts, studies). The frame is a panelet container of its own: the chart
// fills its centre and the option bar, a shortcut bar of task panels, docks
// at its left edge. It follows the instrument code of the panel it is linked
// to, takes codes dropped onto the chart, keeps its settings and drawings in
// the screen layout, and asks about unsaved studies when its pane closes,
// before its window goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "qv_orbisk/chart/frame/chart_frame_model.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/panels/chart_frame_access.h"
#include "qv_orbisk/panels/crosshair_target.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"

class CCompTaskPanel;
class CDrawObjTaskPanel;
class CIndTaskPanel;
class ChartFrameCommandBars;
class ChartMailAttachment;
class wxMenu;
class ChartWindowCanvas;
class ChartWindowCtrl;
namespace kit {
class PropExchange;
class ShortcutBar;
}  // namespace kit

class CChartProFrame : public CWndPaneletContainerBase<wxPanel>,
                       public ChartFrameAccess,
                       public CrosshairTarget {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  // Every part a dynamic chart has.
  static constexpr std::uint32_t kDynamicChartFeatures = 0xFFF;
  // The option bar: its panel type and pane id, its panelet flags, and the
  // ids of its items (each also the id of the task panel's window).
  static constexpr int kOptionBar = 12089;
  static constexpr unsigned kOptionBarFlags = 0x120E;
  enum TaskPanelItem {
    kSymbolListItem = 12089,
    kIndicatorItem = 12090,
    kDrawingItem = 12091,
    kCompareItem = 12092,
  };

  CChartProFrame();
  ~CChartProFrame() override;

  // What the frames made from now on read of the session and the data; the
  // program's own while none is set.
  using ServicesMaker = std::function<ChartFrameServices()>;
  static void SetServicesMaker(ServicesMaker maker);
  // Makes the window of a task panel as a child of the option bar; each
  // panel joins the frames made from then on that have its feature. An
  // empty maker brings the program's own back; a maker that makes no window
  // leaves the item out.
  using TaskPanelMaker = std::function<wxWindow*(CChartProFrame& frame, wxWindow& bar, int id)>;
  static void SetTaskPanelMaker(TaskPanelItem item, TaskPanelMaker maker);

  // The parts the frame has (kFeature... bits), set before Create; every
  // part of a dynamic chart unless set.
  void SetFeatures(std::uint32_t features) { features_ = features; }
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  // The container's creation step after the docking panes are installed:
  // the chart in the centre, the code drop, the option bar and its panels.
  bool post_install_panes() override;

  // How the panel holding the frame hears of it: a code the frame switches
  // to goes through the panel's link (which hands it back to show_code), and
  // a loaded chart's code and period caption retitle the panel.
  struct PanelLink {
    std::function<void(const std::string& code)> change;
    std::function<void(const std::string& code, const std::string& period)> loaded;
  };
  void SetPanelLink(PanelLink link) { panelLink_ = std::move(link); }
  // The code it shows, as the panel's link hands it on.
  void show_code(const std::string& code);
  void clear_code() {}
  // A code the user picked inside the frame (its symbol list).
  void PickSymbol(const std::string& code);
  // The frame's settings document and the chart's drawings.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // A text dropped on the chart: "INSTCODE:<code>" with a code the frame
  // can keep studies for switches the chart; anything else is refused with
  // nothing changed. True when the chart switched.
  bool DropText(const std::string& text);
  // Before the pane closes: the question about unsaved studies.
  void OnClosing();

  // The option bar's panelet and its shortcut bar (null while it has no
  // window); selecting an item the bar does not hold changes nothing.
  const PaneletPtr& OptionBarPanel() const { return optionBar_; }
  kit::ShortcutBar* OptionBar() const;
  void SelectTaskPanelGroup(int id);
  void ToggleOptionBar();
  // The right-click menu of the chart at the pointer: the menu's own
  // entries are carried out at once, a frame command once the menu closed.
  void ShowChartContextMenu();
  // How the menu is shown: by default at the pointer, returning the id of
  // the item chosen (wxID_NONE for none). Tests answer for the user.
  using ContextMenuTracker = std::function<int(wxMenu& menu)>;
  static void SetContextMenuTracker(ContextMenuTracker tracker);
  // The right-click menu while it is down (null when none is): only timers
  // reach a caller then, one that pictures the menu or closes it.
  static wxMenu* ShownContextMenu();
  // A double click on the chart: every toolbar and the option bar shown
  // when one bar was hidden, all hidden otherwise.
  void ToggleToolbars();
  // The toolbars (null before the panes are installed).
  ChartFrameCommandBars* CommandBars() const { return commandBars_.get(); }

  // What the window holding the panel asks: the listeners are the model's;
  // the print command prints the chart, the save command asks for a file and
  // writes the chart's picture into it.
  SubjectSourceImpl<ChartProFrameListener>& GetFrameListeners() override { return *model_; }
  void ExchangeFrameState(kit::PropExchange& px, int mode) override { DoPropExchange(px, mode); }
  void PostFrameCommand(int command) override;
  // "Save Image": the chart's picture in the format of the file the user
  // names (PNG, JPEG or GIF), the code proposed as its name; a file that
  // cannot be written gives one "Error" box naming it and leaves none.
  void SaveImage();
  // "Email Image": the picture as a GIF attachment of a new mail in the
  // desktop's mail program, the subject naming the instrument.
  void EmailImage();
  // Where "Save Image" writes: by default the path the save dialog gives
  // (empty for cancel) and the index of its format; tests answer for the user.
  using ImagePathChooser = std::function<std::string(const std::string& proposed,
                                                     const std::string& filter, int& format)>;
  static void SetImagePathChooser(ImagePathChooser chooser);

  // A stock frame's linked charts follow one crosshair: the owner hears of
  // this chart's moves and moves the others.
  void MoveCrosshairTo(double time, double value) override;
  void SetCrosshairOwner(CrosshairOwner* owner) override { crosshairOwner_ = owner; }

  // What the linked chart frames change. A symbol the frame picks by itself
  // (its symbol list, a drop, a layout) comes through ChangeSymbol; the
  // chart window's crosshair moves through OnCrosshairMoved; the "Open
  // Linked Charts" command runs OpenLinkedChart.
  virtual void SyncCrosshair(double /*time*/, double /*value*/) {}
  virtual void ChangeSymbol(const std::string& code);
  // Whether the user's rights let the chart show the code.
  bool AcceptsSymbol(const std::string& code) const {
    return model_ && model_->AcceptsSymbol(code);
  }
  // What the panel asks before it takes a code for the chart.
  virtual bool accepts_code(const std::string& code) const { return AcceptsSymbol(code); }
  // The code the panel's link hands back (or a code picked with no panel
  // around the frame): the chart shows it; linked chart frames pass it on
  // through their links.
  virtual void OnCodeFromPanel(const std::string& code);
  // The loaded chart's code and its period's text: the panel retitles its
  // pane with them.
  virtual void OnLinkEvent(const std::string& code, const std::string& text);
  virtual void OpenLinkedChart() {}
  virtual void OnCrosshairMoved(double time, double value);
  // Switches the chart itself, past the frame's links.
  void SetSymbol(const std::string& code);

  // The drawing panel "Drawing Toolkit" as a child of the option bar, and
  // the one the frame has (null while none).
  wxWindow* MakeDrawingPanel(wxWindow& bar, int id);
  CDrawObjTaskPanel* DrawingPanel() const;
  // The drawing panel's tool pictures after the favourites bar changed.
  void SyncFavouriteTools();
  // The indicator and compare panels as children of the option bar, and
  // the ones the frame has (null while none).
  wxWindow* MakeIndicatorPanel(wxWindow& bar, int id);
  wxWindow* MakeComparePanel(wxWindow& bar, int id);
  CIndTaskPanel* IndicatorPanel() const;
  CCompTaskPanel* ComparePanel() const;

  ChartFrameModel& Model() { return *model_; }
  ChartWindow& Chart() { return chart_; }
  ChartWindowCtrl& Ctrl() { return *ctrl_; }
  std::string GetSymbol() const;
  std::size_t BarCount() const;

 private:
  void AddProbe(const std::string& code);
  void FillOptionBar(kit::ShortcutBar& bar);

  class Bars;
  class TaskPanels;
  class FrameModel;
  class DrawingOwner;
  class FormulaPanelsOwner;

  ChartWindow chart_;
  std::unique_ptr<ChartWindowCanvas> canvas_;
  std::unique_ptr<ChartMailAttachment> attachment_;
  std::unique_ptr<Bars> bars_;
  std::unique_ptr<TaskPanels> panels_;
  // Before the model, which refers to it.
  PanelLink panelLink_;
  std::unique_ptr<ChartFrameModel> model_;
  std::unique_ptr<ChartFrameCommandBars> commandBars_;
  std::uint32_t features_ = kDynamicChartFeatures;
  ChartWindowCtrl* ctrl_ = nullptr;
  PaneletPtr optionBar_;
  std::unique_ptr<DrawingOwner> drawingOwner_;
  wxWeakRef<wxWindow> drawingPanel_;
  std::unique_ptr<FormulaPanelsOwner> formulaOwner_;
  wxWeakRef<wxWindow> indicatorPanel_;
  wxWeakRef<wxWindow> comparePanel_;
  qv2::RoadProbeRegistration probe_;
  CrosshairOwner* crosshairOwner_ = nullptr;
  // The last candle as the bars first came: a road run waits for a live
  // trade to move it.
  double firstLastClose_ = 0, firstLastVolume_ = 0;
  std::size_t firstBars_ = 0;
};

// The panel of a chart frame window: the studies question comes while the
// window still stands, when the program closes, else when the pane is
// closed; once for either.
template <class Frame>
class CChartProPanelOf : public CWndPanel<Frame> {
 public:
  using CWndPanel<Frame>::CWndPanel;
  void on_container_closing() override {
    if (Frame* frame = this->window(); frame && !asked_) {
      asked_ = true;
      frame->OnClosing();
    }
    CWndPanel<Frame>::on_container_closing();
  }
  void destroy_window() override {
    if (Frame* frame = this->window(); frame && !asked_) frame->OnClosing();
    asked_ = false;
    CWndPanel<Frame>::destroy_window();
  }

 protected:
  void on_window_created(Frame& frame) override {
    // The window goes before the panel: the panel outlives these calls.
    frame.SetPanelLink({[this](const std::string& code) { this->attach_code(code); },
                        [this](const std::string& code, const std::string& period) {
                          this->on_link_event(code, period);
                        }});
  }

 private:
  bool asked_ = false;
};
using CChartProPanel = CChartProPanelOf<CChartProFrame>;

// Switches the chart panels on in the program's panel factory.
void RegisterChartPanels();
