// What a window that holds a chart panel (panel type 30, "Dynamic Charts")
// asks of the chart frame in it: its listeners, its whole state, and the
// print and save-image commands. The chart frame's window implements it; a
// holder finds it on the window of its panel, so that it needs nothing of
// the chart's own folders.
#pragma once

#include "qv_orbisk/common/chart_frame_listener.h"
#include "qv_orbisk/common/link_object_container.h"

namespace kit {
class PropExchange;
}

class ChartFrameAccess {
 public:
  static constexpr int kChartPanelType = 30;
  // The commands a chart frame handles once they reach its window.
  static constexpr int kPrintCommand = 57607;
  static constexpr int kSaveImageCommand = 57603;

  virtual ~ChartFrameAccess() = default;
  // Told of the frame's symbol changes and of the codes picked in it.
  virtual SubjectSourceImpl<ChartProFrameListener>& GetFrameListeners() = 0;
  // Stores or loads the frame's whole state (instrument, period, views,
  // indicators and the rest).
  virtual void ExchangeFrameState(kit::PropExchange& px, int mode) = 0;
  // Posts one of the commands above to the frame's window.
  virtual void PostFrameCommand(int command) = 0;
};
