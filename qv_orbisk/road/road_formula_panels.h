// The road runs of the chart's indicator and compare panels, as a user
// takes them on a chart opened from "Dynamic Charts":
// - indicators: "Setup..." of the chart's menu shows the "Indicators"
//   panel; MA(13) and RSI are added, MA selected, its line weight and
//   colour edited in the grid (the chart redrawn at once) and the colour
//   saved as MA's default ("Save as default properties");
// - indicators after a restart (the same home): a new MA takes the colour
//   saved the run before;
// - compare: the "% Relative" scale shows the "Compare Counters" panel, its
//   "Click to Choose ..." row opens the search, a counter is chosen and its
//   line made blue in the style page.
// - formula dialog: "Add More..." of the "Indicators" panel opens the
//   formula manager; RSI is chosen in its tree, its description shown, and
//   OK adds it to the chart.
// - script editor: "Add More..." opens the formula manager, "New" its
//   script editor; the short name MID and a full name typed ("General"),
//   one input added ("Input Variables"), `MID: (HIGH+LOW)/2;` typed
//   ("Script"), Compile, Save and OK: MID is drawn on the chart. Each page
//   pictured (script_general.png, script_variables.png, script_code.png);
// - script editor after a restart (the same home): the manager still lists
//   MID among the user's scripts, and OK draws it again.
// Each prints what the panel shows and saves its picture.
#pragma once

#include <cstdint>
#include <string>

#include <wx/weakref.h>

#include "qv_orbisk/road/road_run.h"

class CIndTaskPanel;

class RoadFormulaPanels {
 public:
  enum class Mode {
    kIndicators,
    kIndicatorsRestarted,
    kCompare,
    kFormulaDialog,
    kScriptEditor,
    kScriptEditorRestarted
  };
  // The colour the first indicator run gives MA and saves as its default.
  static constexpr std::uint32_t kSavedColor = 0xFF00A000;

  // "indicator", "indicator-restarted", "compare" (with the code to
  // compare), "formula-dialog", "script-editor" or
  // "script-editor-restarted"; false for another word.
  static bool ParseMode(const std::string& word, Mode& mode);

  RoadFormulaPanels(CChartProFrame& frame, Mode mode, std::string compareCode, std::string roadDir);
  using State = RoadChartWorkState;
  // Polled on the user-interface thread, once a tick.
  State Step();
  const std::string& problem() const { return problem_; }

 private:
  State StepIndicators(CChartProFrame& frame);
  State StepCompare(CChartProFrame& frame);
  State StepFormulaDialog(CIndTaskPanel& panel, wxWindow& top);
  State StepScriptEditor(CIndTaskPanel& panel);
  State Fail(std::string problem);
  bool Waited();

  wxWeakRef<CChartProFrame> frame_;
  Mode mode_;
  std::string compareCode_;
  std::string roadDir_;
  int step_ = 0;
  int ticks_ = 0;
  int averages_ = 0;
  int rsiRows_ = 0;  // rows of RSI or the script before the formula manager adds one
  std::string problem_;
};
