// The listener of a chart frame: told when the frame's symbol, studies name
// or template name changes, or when the user picks a code inside the chart.
// Here, below the chart's own folders, so that the windows that hold a
// chart frame (the chart channel's window) listen without knowing the frame.
#pragma once

#include <string>

#include "qv_orbisk/common/link_object_container.h"

class ChartProFrameListener : public LinkableObject<1> {
 public:
  virtual ~ChartProFrameListener() = default;
  // The frame's symbol has been set, whatever set it.
  virtual void OnSymbolChanged(std::string /*code*/) {}
  // The user picked a code in the chart (after the symbol changed).
  virtual void OnSymbolSelected(std::string /*code*/) {}
  virtual void OnStudiesNameChanged(std::string /*name*/) {}
  virtual void OnTemplateNameChanged(std::string /*name*/) {}
};
