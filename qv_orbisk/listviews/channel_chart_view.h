// The window of a saved dynamic chart (a chart channel): one chart panel
// (panel type 30) filling the window. The chart's state is kept per channel,
// in the template of kind "ChartChannelView" named by the channel's code,
// and comes back when the channel opens again, unless a layout restores the
// window with a chart of its own; the channel follows the chart's instrument;
// an instrument picked in the chart goes to the linked windows; the tab menu
// saves and prints the chart's picture and docks or floats the chart panel.
// The chart frame is reached only through ChartFrameAccess.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/listviews/channel_frame.h"
#include "qv_orbisk/panels/chart_frame_access.h"

namespace qv2 {

// Runs a chart frame's own exchange of its whole state, with the parameter 0,
// for one template load or save.
class ChartViewSerilizer : public SerializableUI {
 public:
  explicit ChartViewSerilizer(ChartFrameAccess& frame) : frame_(frame) {}
  void DoPropExchange(kit::PropExchange& px, int mode) override;

 private:
  ChartFrameAccess& frame_;
};

class CChannelChartView : public CChannelFrame {
 public:
  enum Command : int {
    kPrintImage = 3132,
    kSaveImage = 3138,
    kDockUndock = 3141,
  };
  static constexpr unsigned kChartPanelFlags = 11;
  // The deferred template load, posted to the window itself.
  static constexpr unsigned kLoadPendingTemplateMessage = 6240;

  explicit CChannelChartView(kit::MdiTabHost& host);
  // Saves the chart as the channel's template while the chart still stands.
  ~CChannelChartView() override;

  // The chart frame of the first panel when that panel is a chart panel.
  ChartFrameAccess* GetChartFrame();
  const std::string& GetPendingTemplate() const { return pending_template_; }

  // Loads the template of that name into the chart (nothing without a chart
  // or a template); saves the chart's state under the name.
  void LoadChartTemplate(const std::string& name);
  void SaveChartTemplate(const std::string& name);

  // "&Save Image", "&Print Image", a separator, "&Dock/Undock Chart" and a
  // separator before the frame's own entries.
  void BuildSystemMenu(wxMenu& menu) override;
  void OnSystemCommand(int command) override;
  bool OnCommand(int id) override;

  // "Chart" (the chart's state; a restored chart cancels the queued
  // template load) and "PaneLayout" (the docking layout).
  void DoPropExchange(kit::PropExchange& px, int mode) override;

 protected:
  bool post_install_panes() override;
  void attach(const std::string& code) override;

 private:
  class CounterSelectionListener;
  void OnLoadPendingTemplate();
  // The chart's symbol was set: a chart channel records it (and is renamed
  // after the instrument).
  void OnChartSymbolChanged(const std::string& code);
  // A code picked in the chart goes to the linked windows when the user may
  // see its market.
  void OnChartSymbolSelected(const std::string& code);

  std::shared_ptr<CounterSelectionListener> listener_;
  std::string pending_template_;
};

}  // namespace qv2
