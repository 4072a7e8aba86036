#pragma once

#include "qv_orbisk/common/link_object_container.h"

// Told by a settings object whose colours or limits the listener shows:
// code 0 after the colours changed, 1 after the thresholds changed.
class CColorPickerListener : public LinkableObject<0> {
 public:
  static constexpr int kColorsChanged = 0;
  static constexpr int kThresholdsChanged = 1;

  virtual ~CColorPickerListener() = default;
  virtual int OnColorPickerChanged(int code) = 0;
};
