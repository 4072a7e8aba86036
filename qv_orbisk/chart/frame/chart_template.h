// The program's one notice board for layout templates: a frame that saved a
// layout tells every chart frame, and those showing that layout apply it
// again. The listener of a chart frame's own names comes with it.
#pragma once

#include <string>

#include "qv_orbisk/common/chart_frame_listener.h"
#include "qv_orbisk/common/link_object_container.h"

class CChartTemplateListener : public LinkableObject<1> {
 public:
  virtual ~CChartTemplateListener() = default;
  virtual void OnTemplateChanged(const std::string& name) = 0;
};

class ChartTemplate : public SubjectSourceImpl<CChartTemplateListener> {
 public:
  // Made on first use, kept until the process ends.
  static ChartTemplate& instance();

  void NotifyChanged(const std::string& name);
};
