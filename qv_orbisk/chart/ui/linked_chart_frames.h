// The chart panels that follow captions, frames and each other: the intraday
// chart (panel type 7), the dynamic chart (30), which opens linked charts that
// show its symbol and follow it, and the linked chart (31). Each is the chart
// frame window with the links of qv2::ChartFrameLinks: symbols the frame
// picks go through its links, and the crosshair the user moves goes to the
// owner, which moves the crosshairs of the charts that belong together.
//
// A dynamic chart's panel is a relayer, and its linked charts' panels are
// linked to it as any panels are: the codes go from panel to panel (their
// captions and saved codes follow), the screen layout keeps the links, and
// the windows' links, which carry the crosshair, are wired from the panels'
// whenever both windows stand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  // A code the frame picks by itself: one it cannot show goes nowhere, not
  // round its panel (whose caption, observers and saved code would take it).
  void ChangeSymbol(const std::string& code) override {
    if (!code.empty() && AcceptsCode(code)) CChartProFrame::ChangeSymbol(code);
  }
  void OnCodeFromPanel(const std::string& code) override { links_->ChangeSymbol(code); }
  // The loaded chart's code and period: the links hand them to the panel,
  // which retitles its pane.
  void OnLinkEvent(const std::string& code, const std::string& text) override {
    links_->OnLinkEvent(code, text);
  }
  void OpenLinkedChart() override { links_->OpenLinkedChart(); }
  void OnCrosshairMoved(double time, double value) override {
    links_->OnCrosshairMoved(time, value);
  }
  // The panel's source let go of its code.
  void clear_code() { links_->detach_code(); }

  // What the links ask of the window.
  void SetSymbol(const std::string& code) override;
  bool AcceptsCode(const std::string& code) const override;
  bool accepts_code(const std::string& code) const override { return AcceptsCode(code); }
  // The height the toolbars' docked rows take above the chart.
  int ToolBarsHeight();
  void PlaceCrosshair(double time, double value) override {
    CChartProFrame::MoveCrosshairTo(time, value);
  }
  void RetitleWithLink(const std::string& code, const std::string& text) override {
    CChartProFrame::OnLinkEvent(code, text);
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
  // Its panel hands every code on to the panels linked to it.
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kRelayer;

  CQvDynamicChartFrame();
  // The container linked charts float in: the main window's (null: none,
  // and no linked chart opens).
  using ContainerGetter = std::function<PaneletContainer*()>;
  static void SetLinkedChartContainer(ContainerGetter getter);
  DynamicChartLinks& DynamicLinks() { return static_cast<DynamicChartLinks&>(Links()); }
  // The panel of the last linked chart opened (null: none yet).
  const PaneletPtr& LastLinkedChart() const { return lastLinked_; }
  // The windows of the charts linked to this one, in link order.
  std::vector<CQvChartFrameBase*> LinkedCharts();
  // Links the panel of a newly opened chart to this chart's panel (set by
  // the panel; without one the windows' links alone hold it).
  using PanelLinker = std::function<void(const PaneletPtr& panel)>;
  void SetPanelLinker(PanelLinker linker) { panelLinker_ = std::move(linker); }

 private:
  ChartFrameLinks* MakeLinkedChart(unsigned flags);
  PaneletPtr lastLinked_;
  PanelLinker panelLinker_;
  wxWeakRef<wxWindow> lastFloating_;
};

class CDynamicChartPanel;

// The panel of a chart that may be linked to a dynamic chart's panel: it
// knows that panel, so that a window it makes again is wired to it.
class LinkedChartPanel {
 public:
  virtual ~LinkedChartPanel() = default;
  virtual CQvChartFrameBase* ChartFrame() const = 0;

 protected:
  // The window was made: its links join those of the dynamic chart.
  void WireToDynamicChart();
  // A stock frame's linked chart whose window is made again still shares
  // the frame's crosshair.
  static void FollowStockFrame(Panelet& panel, CQvChartFrameBase& frame);

 private:
  friend class CDynamicChartPanel;
  CDynamicChartPanel* dynamic_ = nullptr;
};

template <class Frame>
class CLinkedChartPanelOf : public CChartProPanelOf<Frame>, public LinkedChartPanel {
 public:
  using CChartProPanelOf<Frame>::CChartProPanelOf;
  CQvChartFrameBase* ChartFrame() const override { return this->window(); }

 protected:
  void on_window_created(Frame& frame) override {
    CChartProPanelOf<Frame>::on_window_created(frame);
    WireToDynamicChart();
    FollowStockFrame(*this, frame);
  }
};

// The dynamic chart's panel: the source of its linked charts' panels.
class CDynamicChartPanel : public CChartProPanelOf<CQvDynamicChartFrame> {
 public:
  using CChartProPanelOf<CQvDynamicChartFrame>::CChartProPanelOf;
  ~CDynamicChartPanel() override;

  // The linked chart's window links join this chart's window links (when
  // both windows stand).
  void Wire(LinkedChartPanel& linked);

 protected:
  void on_window_created(CQvDynamicChartFrame& frame) override;
  void on_attached(LinkableObserver* observer) override;
  void on_detached(LinkableObserver* observer) override;
};

}  // namespace qv2

// Switches the intraday, dynamic and linked chart panels on in the program's
// panel factory (whose plan keeps the last two to users with the
// custom-script right).
void RegisterLinkedChartPanels();
