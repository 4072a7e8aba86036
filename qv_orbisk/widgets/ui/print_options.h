// The print settings every grid's printout and page setup share: one set of
// print options (margins, page header and footer, black and white) and the
// application's printer, both made on first use and kept until the process
// ends, so that what page setup chose applies to every later printout.
#pragma once

#include <wx/cmndata.h>

#include "kit/wx/print_options.h"

namespace widget {

// Made once through a function-local static: its creation is safe from any
// thread, though only the user-interface thread uses it.
kit::ReportViewPrintOptions& GetReportPrintOptions();

// The printer printouts start with and page setup changes. User-interface
// thread only.
wxPrintData& GetApplicationPrintData();

}  // namespace widget
