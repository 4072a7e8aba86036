// The program's one notice board for layout templates: a frame that saved a
// layout tells every chart frame, and those showing that layout apply it
// again. Also the listener interface of a chart frame's own names.
#pragma once

#include <string>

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

// Told by a chart frame when its symbol, studies name or template name
// changes, or when the user picks a code inside it.
class ChartProFrameListener : public LinkableObject<1> {
 public:
  virtual ~ChartProFrameListener() = default;
  virtual void OnSymbolChanged(std::string /*code*/) {}
  virtual void OnSymbolSelected(std::string /*code*/) {}
  virtual void OnStudiesNameChanged(std::string /*name*/) {}
  virtual void OnTemplateNameChanged(std::string /*name*/) {}
};
