// The candlestick-pattern page of the chart's "Chart Configuration" sheet:
// every pattern of the formula library with a check box, the focused one's
// description and picture, the three pattern colours, and buttons that check
// all, none or the defaults. Every change reaches the chart at once; OK and
// Apply keep the final state, Cancel puts back what the chart had (see
// PatternPageModel).
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/chart/marks/pattern_page_model.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"

class CCheckBoxReportList;
class PatternDescriptionView;
class wxStaticBitmap;
class wxButton;
namespace kit {
class ColourPicker;
}

class CPatternDialog : public COptionsPropPage {
 public:
  enum Id : int {
    kPicture = 12012,
    kBullPicker = 12039,
    kBearPicker = 12040,
    kIndecisionPicker = 12014,
    kCheckAll = 12013,
    kUncheckAll = 12009,
    kDefault = 12011,
  };
  static constexpr const char* kTitle = "Candlestick Patterns";

  // The page on the sheet over what the chart has, the pattern of that full
  // name focused (the first one for an empty name).
  CPatternDialog(COptionsPropShts& sheet, const std::string& initialName,
                 const CandlePatterns& patterns, const CandlePatternColors& colors);
  ~CPatternDialog() override;

  PatternPageModel& Model() { return model_; }
  CCheckBoxReportList& List() { return *list_; }
  PatternDescriptionView& Description() { return *description_; }
  wxStaticBitmap* Picture() const { return picture_; }
  kit::ColourPicker* Picker(int id) const;

  void OnSetActive() override;
  void OnApply() override;
  void OnCancel() override;

 private:
  void ShowFocused(const FormulaDefinition& definition, std::optional<int> picture);
  void PickersChanged();

  PatternPageModel model_;
  std::unique_ptr<CCheckBoxReportList> list_;
  std::unique_ptr<PatternDescriptionView> description_;
  wxStaticBitmap* picture_ = nullptr;
  kit::ColourPicker* bull_ = nullptr;
  kit::ColourPicker* bear_ = nullptr;
  kit::ColourPicker* indecision_ = nullptr;
};

// Runs the "Chart Configuration" sheet with the pattern page for a chart:
// the chart window's pattern page.
void show_chart_configuration(ChartWindow& chart, const std::string& pattern,
                              const CandlePatterns& patterns, const CandlePatternColors& colors,
                              PatternDialogListener& listener);
