/*
 * Plays a user's work in the chart's indicator and compare panels as a chain of small steps,
 * checking the result of each and picturing the windows. Step is called once a tick: it does what
 * step_ names, sets the number of the next step and returns kWaiting until a step returns kDone or
 * Fail. The compare run has its own chain; the other modes start in StepIndicators, which moves to
 * the formula manager's steps from 10 and the script editor's from 20. A window is repainted in
 * one tick and pictured in a later one, so that the event loop runs in between. The restarted
 * modes check what an earlier run saved, so they need that run to have gone first.
 */
#include "qv_orbisk/road/road_formula_panels.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <wx/textctrl.h>

#include "kit/wx/shortcut_bar.h"
#include "kit/wx/syntax_edit.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/frame/chart_context_menu.h"
#include "qv_orbisk/chart/panels/tool_panel_constants.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/compare_task_panel.h"
#include "qv_orbisk/chart/ui/indicator_task_panel.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/ui/formula_dialog.h"
#include "qv_orbisk/formula/ui/formula_script_task_panel.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"
#include "qv_orbisk/listviews/in_place_counter_search_combo.h"
#include "qv_orbisk/widgets/ui/property_items.h"

using namespace chart_panels;

namespace {

// Ticks of the 200 ms smoke timer a step may wait: 60 s, the road runs'
// usual wait for a window to show what it is for.
constexpr int kMostTicks = 300;
// The script the script editor's run writes.
constexpr const char* kScriptName = "MID";
// The output name before the colon is the same as kScriptName.
constexpr const char* kScriptCode = "MID: (HIGH+LOW)/2;";
// The command id StepCompare queues to the chart frame to ask for the "% Relative" scale.
constexpr int kRelativeScale = 12164;
// The compared counter's line: a blue that stands apart from the bars.
constexpr std::uint32_t kCompareColor = 0xFF3399FF;

// Always eight upper-case digits with leading zeros, alpha first: kSavedColor prints as
// "FF00A000". With the closing null that takes 9 of the 16 characters.
std::string hex(std::uint32_t argb) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(argb));
  return text;
}

// Hands over the window's rectangle in screen coordinates, so a dialog or a single pane can be
// pictured as well as a whole frame.
void save(wxWindow& window, const std::string& dir, const std::string& name) {
  save_road_picture_in(dir, window.GetScreenRect(), name);
}

// The first row of the list whose indicator has that name; -1 for none.
int row_of(const IndicatorInstanceRows& rows, const std::string& name) {
  for (std::size_t i = 0; i < rows.Rows().size(); ++i)
    if (rows.Rows()[i].formula && rows.Rows()[i].formula->GetName() == name)
      return static_cast<int>(i);
  return -1;
}

// Taken once before a formula is added and again afterwards, the count tells a new row from rows
// of the same name that the chart already had.
int count_of(const IndicatorInstanceRows& rows, const std::string& name) {
  int count = 0;
  for (const FormulaRow& row : rows.Rows())
    if (row.formula && row.formula->GetName() == name) ++count;
  return count;
}

// The output's first line as the pane draws it.
const FormulaData* first_output(const FormulaRow& row) {
  // Null when the row has no pane or formula, or when the pane has no output for it yet; the
  // waiting steps read null as "not drawn yet". The pointer returned owns nothing and must not be
  // kept from one tick to the next.
  if (!row.pane || !row.formula) return nullptr;
  const FormulaOutputs outputs = row.pane->GetFormulaOutputs(row.formula);
  return outputs.empty() ? nullptr : outputs.front().get();
}

// The panel scrolled so that a group's caption is at its top.
void scroll_to_group(kit::TaskPanel& panel, int group) {
  // The view start is counted in scroll units and the caption in pixels, so the scrolled part is
  // turned into pixels and added back. With units of 10 pixels, a view start of 3 and a caption at
  // y 40, the caption lies at 70 and the panel scrolls to unit 7. The division rounds down, so a
  // caption at 75 ends 5 pixels below the top. A unit of 0 means no vertical scrolling and would
  // divide by zero; the -1 leaves the horizontal position as it is.
  int unitX = 1, unitY = 1, viewX = 0, viewY = 0;
  panel.GetScrollPixelsPerUnit(&unitX, &unitY);
  panel.GetViewStart(&viewX, &viewY);
  const int caption = panel.GetCaptionRect(group).y + viewY * unitY;
  if (unitY > 0) panel.Scroll(-1, caption / unitY);
}

// Refresh only marks the window as needing paint; Update paints it at once. The layout comes first
// so that the controls are painted in their final places.
void repaint(wxWindow& top) {
  top.Raise();
  top.Layout();
  top.Refresh();
  top.Update();
}

}  // namespace

// The whole word must match, case included. For an unknown word `mode` keeps the value it had, so
// the caller must look at the result before using it.
bool RoadFormulaPanels::ParseMode(const std::string& word, Mode& mode) {
  if (word == "indicator") {
    mode = Mode::kIndicators;
  } else if (word == "indicator-restarted") {
    mode = Mode::kIndicatorsRestarted;
  } else if (word == "compare") {
    mode = Mode::kCompare;
  } else if (word == "formula-dialog") {
    mode = Mode::kFormulaDialog;
  } else if (word == "script-editor") {
    mode = Mode::kScriptEditor;
  } else if (word == "script-editor-restarted") {
    mode = Mode::kScriptEditorRestarted;
  } else {
    return false;
  }
  return true;
}

// The frame is held by a weak reference that turns null when the user or the program closes the
// chart; Step looks at it on every tick. The code to compare is read in the compare run only.
RoadFormulaPanels::RoadFormulaPanels(CChartProFrame& frame, Mode mode, std::string compareCode,
                                     std::string roadDir)
    : frame_(&frame),
      mode_(mode),
      compareCode_(std::move(compareCode)),
      roadDir_(std::move(roadDir)) {}

// Keeps the text for problem() and returns the failed state, so that a step can end with a single
// `return Fail(...)`.
RoadFormulaPanels::State RoadFormulaPanels::Fail(std::string problem) {
  problem_ = std::move(problem);
  return State::kFailed;
}

// Each call counts one tick, so a step calls it once in a look that found nothing. It turns true
// at the 300th call. Steps that begin a new wait set ticks_ back to 0, or they would inherit the
// time already spent.
bool RoadFormulaPanels::Waited() { return ++ticks_ >= kMostTicks; }

RoadFormulaPanels::State RoadFormulaPanels::Step() {
  // A closed chart ends the run here, before any step reaches through the pointer.
  if (!frame_) return Fail("the chart went");
  return mode_ == Mode::kCompare ? StepCompare(*frame_) : StepIndicators(*frame_);
}

RoadFormulaPanels::State RoadFormulaPanels::StepIndicators(CChartProFrame& frame) {
  // Panel and rows are fetched anew on each tick. Both may be null before the option bar has
  // opened; step 1 fails on a null panel, and the later steps rely on that.
  CIndTaskPanel* panel = frame.IndicatorPanel();
  IndicatorInstanceRows* rows = panel ? &panel->Model().Rows() : nullptr;
  wxWindow& top = *wxGetTopLevelParent(&frame);
  switch (step_) {
    case 0:
      // "Setup..." of the right-click menu opens the option bar at the panel.
      frame.Model().OnContextMenuChoice(frame.Model().BuildContextMenu(), kMenuSetupIndicators);
      step_ = 1;
      return State::kWaiting;
    case 1:
      // There is no waiting here: the menu choice was made by a direct call, so the panel has to
      // be up by the next tick.
      if (!panel || !frame.OptionBar() ||
          frame.OptionBar()->GetSelectedItem() != CChartProFrame::kIndicatorItem)
        return Fail("\"Setup...\" did not show the Indicators panel");
      if (mode_ == Mode::kFormulaDialog || mode_ == Mode::kScriptEditor ||
          mode_ == Mode::kScriptEditorRestarted) {
        // "Add More..." as the user clicks it; the manager's own loop runs
        // the next steps.
        rsiRows_ = count_of(*rows, mode_ == Mode::kFormulaDialog ? "RSI" : kScriptName);
        // CallAfter lets this tick finish first. The manager is modal, so a direct call would hold
        // this function while the ticks went on inside the manager's loop with step_ still at 1.
        panel->CallAfter([panel] { panel->OnCommand(kIndicatorAddMore); });
        step_ = 10;
        return State::kWaiting;
      }
      if (mode_ == Mode::kIndicatorsRestarted) {
        // Counted before the new average is added, since the chart may already list averages of
        // its own.
        averages_ = count_of(*rows, "MA");
        frame.Model().AddFormula("MA(30)");
      } else {
        frame.Model().AddFormula("MA(13)");
        frame.Model().AddFormula("RSI");
      }
      step_ = 2;
      return State::kWaiting;
    case 2: {
      // Listed once the chart has added them and drawn their lines.
      const int ma = row_of(*rows, "MA");
      // In the restarted run this flag stands for one more MA, not for RSI: with 1 average counted
      // before, it turns true at 2.
      const bool rsi = mode_ == Mode::kIndicatorsRestarted ? count_of(*rows, "MA") > averages_
                                                           : row_of(*rows, "RSI") >= 0;
      if (ma < 0 || !rsi || !first_output(rows->Rows()[ma])) {
        if (Waited()) return Fail("MA and RSI are not listed with their lines");
        return State::kWaiting;
      }
      // The user clicks MA's row (the last one added in the restarted run).
      int chosen = ma;
      // The loop has no break, so the last match wins: with rows MA, RSI, MA the choice moves from
      // 0 to 2.
      for (int i = 0; i < static_cast<int>(rows->Rows().size()); ++i)
        if (rows->Rows()[i].formula && rows->Rows()[i].formula->GetName() == "MA") chosen = i;
      // The list, the rows behind it and the panel are told one after the other. The later steps
      // read the selection back from the rows, so OnSelChange must not be left out.
      panel->List().SetSelection(chosen);
      rows->OnSelChange(chosen);
      panel->Sync();
      step_ = 3;
      return State::kWaiting;
    }
    default:
      break;
  }
  if (step_ >= 20) return StepScriptEditor(*panel);
  // Both script modes also arrive at 10. Their first tick there only moves step_ to 20 and waits;
  // the next one enters StepScriptEditor.
  if (step_ >= 10) {
    if (mode_ != Mode::kFormulaDialog) step_ = 20;
    return mode_ == Mode::kFormulaDialog ? StepFormulaDialog(*panel, top) : State::kWaiting;
  }
  // Depends on the selection made in step 2. The line is looked up again on each tick instead of
  // being kept between steps.
  const FormulaRow& row = rows->Rows()[rows->GetSelection()];
  const FormulaData* line = first_output(row);
  if (!line) return Fail("the selected indicator has no line");
  if (step_ == 3 && mode_ == Mode::kIndicatorsRestarted) {
    std::cout << "indicator panel after a restart: averages " << averages_ << "+1, the new \""
              << row.text << "\" colour=" << hex(line->visualAttribute.color.argb) << std::endl;
    scroll_to_group(*panel, kIndicatorPropertiesGroup);
    repaint(top);
    // Step 5 matches none of the tests below, so the next tick skips the edits and goes straight
    // to the last picture. When the colour is wrong, kFailed is returned instead and no picture
    // follows.
    step_ = 5;
    return line->visualAttribute.color.argb == kSavedColor
               ? State::kWaiting
               : Fail("the new MA did not take the saved colour " + hex(kSavedColor));
  }
  CIndProperties& grid = panel->Properties();
  // The casts give null when the grid has no such row or the row is of another kind; steps 3 and
  // 8, which use the rows, fail on that.
  auto* weight = dynamic_cast<CCustomItemSpin*>(grid.Row(CaptionLineWeight));
  auto* colour = dynamic_cast<CCustomItemColor*>(grid.Row("Line Color"));
  if (step_ == 3 || step_ == 8) {
    if (!weight || !colour) return Fail("the grid shows no Line Weight and Line Color");
  }
  if (step_ == 3) {
    // The weight entered in its row's box: the box must show its number
    // beside the row's arrows (the toolkit's spin button left it no width).
    grid.Grid().SelectProperty(weight, true);
    // The grid makes an editor only for the selected property, so the row is selected and brought
    // into view before its box and arrows are asked for.
    grid.Grid().EnsureVisible(weight);
    auto* box = dynamic_cast<wxTextCtrl*>(grid.Grid().GetEditorControl());
    wxWindow* arrows = grid.Grid().GetEditorControlSecondary();
    if (!box || !arrows || box->GetSize().x < box->GetTextExtent("8888").x)
      return Fail("the Line Weight row's box has no room for its number (" +
                  std::to_string(box ? box->GetSize().x : 0) + " pixels)");
    std::cout << "indicator panel: Line Weight box " << box->GetSize().x << "x"
              << box->GetSize().y << " showing \"" << box->GetValue().utf8_string()
              << "\", arrows " << arrows->GetSize().x << "x" << arrows->GetSize().y << std::endl;
    // With everything selected, WriteText replaces the old number; otherwise 2.5 would be joined
    // to the digits already there.
    box->SelectAll();
    box->WriteText("2.5");
    grid.Grid().CommitChangesFromEditor();  // the Enter
    // The number is read back in step 8 on later ticks, with a fresh 60 s for the commit to take.
    step_ = 8;
    ticks_ = 0;
    return State::kWaiting;
  }
  if (step_ == 8) {
    // 2.5 has an exact binary form, so it can be compared without a tolerance, here and as a float
    // on the chart's line below. Another test value, such as 2.3, would differ between float and
    // double.
    if (weight->GetNumber() != 2.5)
      return Waited() ? Fail("the Line Weight 2.5 entered did not take (" +
                             std::to_string(weight->GetNumber()) + ")")
                      : State::kWaiting;
    // The colour picked in its row, as the user does.
    colour->OnColorPicked(kSavedColor, 0);
    // Fetched again after the colour was picked, so that the check sees what the pane holds now
    // and not what it held when the tick began.
    const FormulaData* drawn = first_output(row);
    std::cout << "indicator panel: rows=";
    for (const FormulaRow& shown : rows->Rows())
      std::cout << "[" << shown.text << (shown.checked ? "" : " hidden") << "]";
    std::cout << " selected=\"" << row.text << "\" width=" << drawn->visualAttribute.width
              << " colour=" << hex(drawn->visualAttribute.color.argb) << std::endl;
    if (drawn->visualAttribute.width != 2.5f || drawn->visualAttribute.color.argb != kSavedColor)
      return Fail("the edits did not reach the chart's line");
    // "Save as default properties", the group's caption button.
    wxCommandEvent save(wxEVT_TOOL, kSaveDefaultCommand);
    // This local event hides the picture function of the same name until the block ends; the call
    // in step 4 is outside it and means the function.
    save.SetEventObject(panel);
    // ProcessEvent runs the handler before it returns. The restarted run looks for the colour
    // stored here.
    panel->GetEventHandler()->ProcessEvent(save);
    scroll_to_group(*panel, kIndicatorPropertiesGroup);
    repaint(top);
    step_ = 4;
    return State::kWaiting;
  }
  if (step_ == 4) {
    save(top, roadDir_, "indicator_panel.png");
    return State::kDone;
  }
  // Reached in step 5 only, one tick after the restarted run's repaint.
  save(top, roadDir_, "indicator_panel_restarted.png");
  return State::kDone;
}

RoadFormulaPanels::State RoadFormulaPanels::StepCompare(CChartProFrame& frame) {
  CCompTaskPanel* panel = frame.ComparePanel();
  wxWindow& top = *wxGetTopLevelParent(&frame);
  switch (step_) {
    case 0:
      // The "% Relative" scale, as its toolbar entry sends it.
      wxQueueEvent(&frame, new wxCommandEvent(wxEVT_MENU, kRelativeScale));
      step_ = 1;
      return State::kWaiting;
    case 1:
      if (!panel || !frame.OptionBar() ||
          frame.OptionBar()->GetSelectedItem() != CChartProFrame::kCompareItem) {
        if (Waited()) return Fail("\"% Relative\" did not show the Compare Counters panel");
        return State::kWaiting;
      }
      ticks_ = 0;
      panel->List().OpenCounterChooser();
      step_ = 2;
      return State::kWaiting;
    case 2: {
      // The search box was opened by a direct call in the tick before, so it must exist now; there
      // is no second look.
      qv2::CInPlaceCounterSearchComob* chooser = panel->List().Chooser();
      if (!chooser) return Fail("\"Click to Choose ...\" opened no search box");
      // The code chosen in the box, as its choice reaches the list.
      panel->List().OnCounterChosen(compareCode_);
      chooser->CloseSoon();
      step_ = 3;
      return State::kWaiting;
    }
    case 3: {
      const CompInstanceRows& rows = panel->Model().Rows();
      // Listed, and drawn once the counter's bars have come.
      const FormulaData* drawn = rows.ItemCount() < 2 ? nullptr : first_output(rows.Rows()[1]);
      // With fewer than two rows `drawn` is null and the test stops before row 1 is read. A line
      // may be listed before its bars have come, so its last value must also be a finite number.
      if (!drawn || rows.Rows()[1].text.empty() || !std::isfinite(drawn->LastValue())) {
        if (Waited())
          return Fail("the chosen counter is not listed with its line (" +
                      std::to_string(rows.ItemCount()) + " rows)");
        return State::kWaiting;
      }
      // The row names the counter as a user reads it, never by the
      // formula call that draws it.
      if (rows.Rows()[1].formula &&
          rows.Rows()[1].text.starts_with(rows.Rows()[1].formula->GetName() + "("))
        return Fail("the compared counter's row reads \"" + rows.Rows()[1].text + "\"");
      // Row 1, the compared counter, is selected before the style page is read, because the page
      // shows the properties of the selected row.
      panel->List().SetSelection(1);
      panel->Model().Rows().OnSelChange(1);
      panel->Sync();
      auto* colour = dynamic_cast<CCustomItemColor*>(panel->Properties().Row("Line Color"));
      if (!colour) return Fail("the style page shows no Line Color");
      colour->OnColorPicked(kCompareColor, 0);
      // Read again after the pick, so that the printed colour is the one the pane holds now.
      const FormulaOutputs outputs = rows.Rows()[1].pane->GetFormulaOutputs(rows.Rows()[1].formula);
      std::cout << "compare panel: rows=";
      for (const FormulaRow& shown : rows.Rows()) std::cout << "[" << shown.text << "]";
      std::cout << " colour="
                << (outputs.empty() ? std::string("none")
                                    : hex(outputs.front()->visualAttribute.color.argb))
                << std::endl;
      repaint(top);
      step_ = 4;
      return State::kWaiting;
    }
    default:
      save(top, roadDir_, "compare_panel.png");
      return State::kDone;
  }
}

RoadFormulaPanels::State RoadFormulaPanels::StepFormulaDialog(CIndTaskPanel& panel, wxWindow& top) {
  // Looked up on each tick, because the manager can close between two of them; null means that
  // none is open.
  CFormulaDialog* dialog = CFormulaDialog::Current();
  IndicatorInstanceRows& rows = panel.Model().Rows();
  switch (step_) {
    case 10:
      if (!dialog) {
        if (Waited()) return Fail("\"Add More...\" opened no formula manager");
        return State::kWaiting;
      }
      if (!dialog->SelectFormula("RSI")) return Fail("the formula manager lists no RSI");
      ticks_ = 0;
      step_ = 11;
      return State::kWaiting;
    case 11: {
      // Shown once the description window reported RSI's text.
      if (!dialog) return Fail("the formula manager closed");
      const std::string shown = dialog->Description().View().LastReported();
      // These words mark RSI's own description. Waiting for them keeps the picture from being
      // taken while the window is blank or shows another text.
      if (shown.find("share of rises") == std::string::npos) {
        if (Waited()) return Fail("RSI's description was not shown: \"" + shown + "\"");
        return State::kWaiting;
      }
      repaint(*dialog);
      step_ = 12;
      return State::kWaiting;
    }
    case 12: {
      save(*dialog, roadDir_, "formula_dialog.png");
      save(dialog->Description(), roadDir_, "formula_html_view.png");
      const FormulaDefinition* chosen = dialog->Model().DefinitionOf(dialog->Model().Selection());
      std::cout << "formula dialog: " << dialog->Model().Definitions().size()
                << " formulas, selected \"" << (chosen ? chosen->fullName : "") << "\", OK"
                << std::endl;
      dialog->OnOk();
      ticks_ = 0;
      step_ = 13;
      return State::kWaiting;
    }
    default:
      break;
  }
  const int rsi = count_of(rows, "RSI");
  // rsiRows_ was counted before the manager opened: a chart that had one RSI must now show two.
  if (rsi <= rsiRows_) {
    if (Waited()) return Fail("OK did not add RSI to the chart");
    return State::kWaiting;
  }
  std::cout << "formula dialog: RSI rows " << rsiRows_ << " -> " << rsi << std::endl;
  // The manager may still be open after OK; it is ended here so that its modal loop does not
  // outlive the run.
  if (dialog) dialog->EndModal(wxID_CANCEL);
  (void)top;
  return State::kDone;
}

RoadFormulaPanels::State RoadFormulaPanels::StepScriptEditor(CIndTaskPanel& panel) {
  CFormulaDialog* dialog = CFormulaDialog::Current();
  // From step 31 on a missing manager is the expected state, so this test must come before the one
  // that fails on it.
  if (step_ >= 31 && !dialog) {
    // The chart with the script's pane, once the manager is gone.
    wxWindow& top = *wxGetTopLevelParent(&panel);
    // The comparison uses the value before the increment: the first tick sees 31, repaints and
    // leaves 32; the next sees 32 and takes the picture.
    if (step_++ == 31) {
      repaint(top);
      return State::kWaiting;
    }
    save(top, roadDir_,
         mode_ == Mode::kScriptEditor ? "script_on_chart.png" : "script_on_chart_restarted.png");
    return State::kDone;
  }
  if (!dialog) {
    // Only step 20 may wait for the manager to appear. In the later steps the && stops before
    // Waited, no tick is counted, and its absence fails the run.
    if (step_ == 20 && !Waited()) return State::kWaiting;
    return Fail(step_ == 20 ? "\"Add More...\" opened no formula manager"
                            : "the formula manager closed");
  }
  CFormulaScriptTaskPanel* editor = dialog->Editor();
  switch (step_) {
    case 20:
      ticks_ = 0;
      if (mode_ == Mode::kScriptEditorRestarted) {
        // The script saved the run before, listed again after the restart.
        if (!dialog->SelectFormula(kScriptName))
          return Fail("the formula manager lists no " + std::string(kScriptName) +
                      " after the restart");
        const FormulaDefinition* listed = dialog->Model().DefinitionOf(dialog->Model().Selection());
        std::cout << "formula manager after a restart: \"" << listed->fullName << "\" ("
                  << listed->name << ") with " << listed->params.size() << " input, code \""
                  << listed->code << "\", OK" << std::endl;
        dialog->OnOk();
        // Nothing is written in this mode, so the editor's steps are skipped and the run joins the
        // shared check of the chart at 30.
        step_ = 30;
        return State::kWaiting;
      }
      // A MID left in this home by an earlier run is deleted first, as a
      // user clears the name before writing it again.
      if (dialog->SelectFormula(kScriptName)) {
        const formula_editor::ModelMessage failure =
            dialog->Model().Delete(dialog->Model().Selection());
        // An empty message means the deletion went through; any text is the reason it was refused.
        if (!failure.empty()) return Fail("the earlier MID could not be deleted: " + failure.text);
        dialog->ShowTree();
        std::cout << "script editor: deleted the MID an earlier run left" << std::endl;
      }
      // "New" of the manager's toolbar.
      dialog->OnCommand(formula_editor::kCmdNew);
      if (!dialog->Editor()) return Fail("\"New\" opened no script editor");
      step_ = 21;
      return State::kWaiting;
    case 21:
      if (!editor) return Fail("the script editor closed");
      editor->NamePane().ShortNameEdit().SetValue(kScriptName);
      editor->NamePane().FullNameEdit().SetValue("Mid Price");
      repaint(*dialog);
      step_ = 22;
      return State::kWaiting;
    case 22:
      // The picture comes first, while the page filled in the tick before is still shown;
      // SelectItem then turns to the next page. Steps 23 and 24 also begin with their picture.
      save(*dialog, roadDir_, "script_general.png");
      editor->SelectItem(formula_editor::kVariablesItem);
      editor->VariablesPane()->OnCommand(CFormulaScriptVariablesWnd::kCmdAdd);
      repaint(*dialog);
      step_ = 23;
      return State::kWaiting;
    case 23:
      save(*dialog, roadDir_, "script_variables.png");
      editor->SelectItem(formula_editor::kScriptItem);
      editor->CodePane()->Editor().InsertAtCaret(kScriptCode);
      if (!editor->CodePane()->RequestCompile()) return Fail("the script did not compile");
      repaint(*dialog);
      step_ = 24;
      return State::kWaiting;
    case 24: {
      save(*dialog, roadDir_, "script_code.png");
      std::cout << "script editor: captions";
      for (int item : editor->GetItems()) std::cout << " [" << editor->GetCaption(item) << "]";
      std::cout << ", compiled" << std::endl;
      dialog->OnCommand(formula_editor::kCmdSave);
      // The editor closes when the script has been stored, so an editor still there after the
      // direct call means that Save was refused.
      if (dialog->Editor()) return Fail("Save did not store the script");
      const FormulaDefinition* saved = dialog->Model().DefinitionOf(dialog->Model().Selection());
      if (!saved || saved->name != kScriptName)
        return Fail("the saved script is not selected in the tree");
      std::cout << "script editor: saved \"" << saved->fullName << "\" (" << saved->name << "), OK"
                << std::endl;
      dialog->OnOk();
      ticks_ = 0;
      step_ = 30;
      return State::kWaiting;
    }
    default:
      break;
  }
  IndicatorInstanceRows& rows = panel.Model().Rows();
  const int row = row_of(rows, kScriptName);
  // `row` is -1 while the script is not listed. The count is then 0, never above rsiRows_, so the
  // || stops before the rows are indexed with -1.
  if (count_of(rows, kScriptName) <= rsiRows_ || !first_output(rows.Rows()[row])) {
    if (Waited()) return Fail("OK did not draw " + std::string(kScriptName) + " on the chart");
    return State::kWaiting;
  }
  // Saved and picked: the chart shows the script once.
  const int added = count_of(rows, kScriptName) - rsiRows_;
  // With no row before and two now, `added` is 2 and the run fails: saving the script and choosing
  // it with OK must not each put it on the chart.
  if (added != 1)
    return Fail(std::string(kScriptName) + " is on the chart " + std::to_string(added) +
                " more times, not once");
  std::cout << "script editor: " << kScriptName << " on the chart once as \""
            << rows.Rows()[row].text << "\"" << std::endl;
  dialog->EndModal(wxID_CANCEL);
  // The last steps wait for the manager to be gone, so that it does not cover the chart in the
  // picture.
  step_ = 31;
  return State::kWaiting;
}
