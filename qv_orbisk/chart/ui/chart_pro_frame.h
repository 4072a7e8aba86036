// The chart panel: a chart frame window holding the chart window on screen
// and the frame's model (instrument, data cycle, duration, indicators,
// layouts, studies), shown in a docking pane. It follows the instrument code
// of the panel it is linked to, takes codes dropped onto the chart, keeps its
// settings and drawings in the screen layout, and asks about unsaved studies
// when its pane closes, before its window goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "qv_orbisk/chart/frame/chart_frame_model.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/panels/chart_frame_access.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"

class ChartWindowCanvas;
class ChartWindowCtrl;
namespace kit {
class PropExchange;
}

class CChartProFrame : public wxPanel, public ChartFrameAccess {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  // Every part a dynamic chart has.
  static constexpr std::uint32_t kDynamicChartFeatures = 0xFFF;

  CChartProFrame();
  ~CChartProFrame() override;

  // What the frames made from now on read of the session and the data; the
  // program's own while none is set.
  using ServicesMaker = std::function<ChartFrameServices()>;
  static void SetServicesMaker(ServicesMaker maker);

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  // The code it shows, as the panel's link hands it on.
  void show_code(const std::string& code);
  void clear_code() {}
  // The frame's settings document and the chart's drawings.
  void DoPropExchange(kit::PropExchange& px, int mode);

  // A text dropped on the chart: "INSTCODE:<code>" with a code the frame
  // can keep studies for switches the chart; anything else is refused with
  // nothing changed. True when the chart switched.
  bool DropText(const std::string& text);
  // Before the pane closes: the question about unsaved studies.
  void OnClosing();

  // What the window holding the panel asks: the listeners are the model's;
  // the print command prints the chart, the save command asks for a file and
  // writes the chart's picture into it.
  SubjectSourceImpl<ChartProFrameListener>& GetFrameListeners() override { return *model_; }
  void ExchangeFrameState(kit::PropExchange& px, int mode) override { DoPropExchange(px, mode); }
  void PostFrameCommand(int command) override;

  ChartFrameModel& Model() { return *model_; }
  ChartWindow& Chart() { return chart_; }
  ChartWindowCtrl& Ctrl() { return *ctrl_; }
  std::string GetSymbol() const;
  std::size_t BarCount() const;

 private:
  void AddProbe(const std::string& code);

  class Bars;

  ChartWindow chart_;
  std::unique_ptr<ChartWindowCanvas> canvas_;
  std::unique_ptr<Bars> bars_;
  std::unique_ptr<ChartFrameModel> model_;
  ChartWindowCtrl* ctrl_ = nullptr;
  qv2::RoadProbeRegistration probe_;
  // The last candle as the bars first came: a road run waits for a live
  // trade to move it.
  double firstLastClose_ = 0, firstLastVolume_ = 0;
  std::size_t firstBars_ = 0;
};

// The panel of the panel types 30 and 31.
class CChartProPanel : public CWndPanel<CChartProFrame> {
 public:
  using CWndPanel<CChartProFrame>::CWndPanel;
  // The studies question comes while the window still stands.
  void destroy_window() override;
};

// Switches the chart panels on in the program's panel factory.
void RegisterChartPanels();
