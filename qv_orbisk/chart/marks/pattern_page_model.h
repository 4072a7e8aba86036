// What the candlestick-pattern page of the "Chart Configuration" sheet does,
// without a window. It lists every pattern of the formula library's
// candlestick group with a check, shows the focused one's description and
// picture, and holds the three colours. It works on what the chart gave it
// and tells the chart of every change at once (the chart shows it while the
// sheet is open); OK and Apply send the final state, Cancel sends back what
// the chart had when the page opened. User-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/chart/marks/check_box_list_model.h"
#include "qv_orbisk/chart/window/chart_window_extras.h"
#include "qv_orbisk/formula/formula_library.h"

class PatternPageModel : public CheckBoxReportListener,
                         public SubjectSourceImpl<PatternDialogListener> {
 public:
  // The library's group of the candlestick patterns.
  static constexpr int kPatternGroup = 2;

  // The pattern to focus by its full name; empty for the first.
  explicit PatternPageModel(std::string initialName);
  ~PatternPageModel() override;

  // What the chart has; no effect on a list already filled.
  void SetPatterns(CandlePatterns patterns) { given_ = std::move(patterns); }
  void SetColors(const CandlePatternColors& colors) { givenColors_ = colors; }
  const CandlePatternColors& GetGivenColors() const { return givenColors_; }

  // Fills the list from the library, focuses the initial pattern and checks
  // the given ones.
  void Init();
  CheckBoxListModel& List() { return list_; }
  const std::vector<FormulaDefinition>& Definitions() const { return definitions_; }
  // The first definition of that full name; null for none or an empty name.
  const FormulaDefinition* FindDefinition(const std::string& fullName) const;
  // The focused pattern's definition and picture id, as last shown.
  const FormulaDefinition* GetFocused() const { return focused_; }
  std::optional<int> GetFocusedPicture() const { return picture_; }
  // Told when the focused pattern's description and picture are to be shown
  // (a focused name without definition leaves both as they were).
  std::function<void(const FormulaDefinition& definition, std::optional<int> picture)> on_focus;

  // The buttons: check all, uncheck all, check the defaults.
  void CheckAll();
  void UncheckAll();
  void CheckDefaults();
  // Checks exactly the items of these patterns' full names.
  void SetCheckedPatterns(const CandlePatterns& patterns);
  // The checked patterns, each made afresh from its definition, in list
  // order; names without a definition or that do not compile are left out.
  CandlePatterns CollectCheckedPatterns() const;

  // The colours of the pickers (0xRRGGBB each) as the chart takes them: a
  // colour the user did not change keeps the alpha it came with, a picked
  // one is opaque.
  CandlePatternColors ColorsOfPickers(unsigned bull, unsigned bear, unsigned indecision) const;
  // A picker's colour was chosen.
  void ColorsPicked(unsigned bull, unsigned bear, unsigned indecision);

  // OK and Apply: when something changed, the checked patterns and then the
  // pickers' colours (as last picked) go to the chart; nothing changed after.
  void Apply();
  // Cancel: when something changed, the given patterns and colours go back.
  void Cancel();
  bool IsModified() const { return modified_; }
  // Told when the page becomes modified (the sheet's Apply comes on).
  std::function<void()> on_modified;

  void OnItemFocused(const std::string& name) override;
  void OnCheckChanged() override;

 private:
  void NotifyPatternsChanged(const CandlePatterns& patterns);
  void NotifyColorsChanged(const CandlePatternColors& colors);

  std::string initialName_;
  CheckBoxListModel list_;
  std::vector<FormulaDefinition> definitions_;
  CandlePatterns given_;
  CandlePatternColors givenColors_;
  CandlePatternColors picked_;
  const FormulaDefinition* focused_ = nullptr;
  std::optional<int> picture_;
  bool modified_ = false;
};
