// For tests of the report grid: the plain columns most of them start from.
#pragma once

#include <string>

#include "kit/wx/report_control.h"

namespace kit::testing {

// Columns 0 to count - 1, captioned "Col0", "Col1", ..., each `width` wide
// and auto-sized.
inline void AddPlainColumns(ReportControl& control, int count, int width) {
  for (int i = 0; i < count; ++i) {
    ReportColumnInfo c;
    c.item = i;
    c.caption = "Col" + std::to_string(i);
    c.width = width;
    control.AddColumn(c);
  }
}

}  // namespace kit::testing
