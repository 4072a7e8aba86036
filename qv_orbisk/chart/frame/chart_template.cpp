#include "qv_orbisk/chart/frame/chart_template.h"

ChartTemplate& ChartTemplate::instance() {
  // A function-local static is made once even when threads race to it.
  static ChartTemplate* board = new ChartTemplate;
  return *board;
}

void ChartTemplate::NotifyChanged(const std::string& name) {
  for_each([&](CChartTemplateListener* listener) { listener->OnTemplateChanged(std::string(name)); });
}
