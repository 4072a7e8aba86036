// The two adaptors through which the template store saves and loads parts of
// a chart under a name: the chart's drawing objects alone (the studies of a
// code, the built-in study templates, the drawing snapshot), and the frame's
// layout-template subset of its settings document. Each lives for one save
// or load call.
#pragma once

#include "qv_orbisk/common/serializable_ui.h"

class ChartFrameCanvas;
class ChartFrameModel;

class DrawingObjectSerilizer : public SerializableUI {
 public:
  // `record`: loaded objects go into the chart's undo history.
  DrawingObjectSerilizer(ChartFrameCanvas& chart, bool record) : chart_(chart), record_(record) {}
  // The mode is not used: drawings are the same in a layout and a template.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

 private:
  ChartFrameCanvas& chart_;
  bool record_;
};

class LayoutTemplateSerilizer : public SerializableUI {
 public:
  explicit LayoutTemplateSerilizer(ChartFrameModel& frame) : frame_(frame) {}
  // The store passes the template mode, which makes the frame exchange its
  // layout-template subset.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

 private:
  ChartFrameModel& frame_;
};
