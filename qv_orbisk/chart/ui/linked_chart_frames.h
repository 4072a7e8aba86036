// The chart panels that follow captions, frames and each other: the intraday
// chart (panel type 7), the dynamic chart (30), which opens linked charts that
// show its symbol and follow it, and the linked chart (31). Each is the chart
// frame window with the links of qv2::ChartFrameLinks: symbols the frame
// picks go through its links, and the crosshair the user moves goes to the
// owner, which moves the crosshairs of the charts that belong together.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/weakref.h>

#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/panels/linked_charts.h"

namespace qv2 {

class CQvChartFrameBase : public CChartProFrame, public ChartFrameSlots {
 public:
  ~CQvChartFrameBase() override;

  ChartFrameLinks& Links() { return *links_; }

  void MoveCrosshairTo(double time, double value) override {
    links_->MoveCrosshairTo(time, value);
  }
  void SetCrosshairOwner(CrosshairOwner* owner) override { links_->SetCrosshairOwner(owner); }
  void SyncCrosshair(double time, double value) override {
    links_->SyncCrosshair(time, value);
  }
  void OnCodeFromPanel(const std::string& code) override { links_->ChangeSymbol(code); }
  void OnLinkEvent(const std::string& code, const std::string& text) override {
    links_->OnLinkEvent(code, text);
  }
  void OpenLinkedChart() override { links_->OpenLinkedChart(); }
  void OnCrosshairMoved(double time, double value) override {
    links_->OnCrosshairMoved(time, value);
  }

  // What the links ask of the window.
  void SetSymbol(const std::string& code) override;
  bool AcceptsCode(const std::string& code) const override;
  void PlaceCrosshair(double time, double value) override {
    CChartProFrame::MoveCrosshairTo(time, value);
  }

 protected:
  // A dynamic chart's links are also the source of its linked charts.
  CQvChartFrameBase(std::uint32_t features, bool dynamic);

 private:
  std::unique_ptr<ChartFrameLinks> links_;
};

class CQvIntradayChartFrame : public CQvChartFrameBase {
 public:
  CQvIntradayChartFrame();
};

class CQvEmbeddedDynamicChartFrame : public CQvChartFrameBase {
 public:
  CQvEmbeddedDynamicChartFrame();
};

class CQvDynamicChartFrame : public CQvChartFrameBase {
 public:
  CQvDynamicChartFrame();
  // The container linked charts float in: the main window's (null: none,
  // and no linked chart opens).
  using ContainerGetter = std::function<PaneletContainer*()>;
  static void SetLinkedChartContainer(ContainerGetter getter);
  DynamicChartLinks& DynamicLinks() { return static_cast<DynamicChartLinks&>(Links()); }
  // The panel of the last linked chart opened (null: none yet).
  const PaneletPtr& LastLinkedChart() const { return lastLinked_; }

 private:
  ChartFrameLinks* MakeLinkedChart(unsigned flags);
  PaneletPtr lastLinked_;
  wxWeakRef<wxWindow> lastFloating_;
};

}  // namespace qv2

// Switches the intraday, dynamic and linked chart panels on in the program's
// panel factory (whose plan keeps the last two to users with the
// custom-script right).
void RegisterLinkedChartPanels();
