// Pieces the chart benchmarks share: a frame showing the last bars, a host
// that counts the pictures handed to the screen, and a compiled script.
#pragma once

#include <wx/bitmap.h>

#include <algorithm>
#include <memory>
#include <string>

#include "qv_orbisk/chart/window/chart_frame_hooks.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace bench {

// The frame's default view: the last `visible` bars.
struct LastBarsFrame : ChartFrameHooks {
  explicit LastBarsFrame(int visible) : visible(visible) {}
  bool ComputeVisibleRange(int bars, int& first, int& count) override {
    count = std::min(bars, visible);
    first = bars - count;
    return true;
  }
  int visible;
};

// Counts the pictures handed to the screen.
struct CountingHost : ChartWindowHost {
  int presents = 0;
  void Present(const wxBitmap&) override { ++presents; }
};

inline std::shared_ptr<ScriptFormula> Script(const std::string& name, const std::string& text) {
  auto formula = compile_script_cstring(text, {});
  formula->SetName(name);
  return formula;
}

}  // namespace bench
