/*
 * Hands out references to function-local statics, so callers change the shared settings
 * themselves, not copies.
 */
#include "qv_orbisk/widgets/ui/print_options.h"

namespace widget {

kit::ReportViewPrintOptions& GetReportPrintOptions() {
  static kit::ReportViewPrintOptions options;
  return options;
}

wxPrintData& GetApplicationPrintData() {
  static wxPrintData data;
  return data;
}

}  // namespace widget
