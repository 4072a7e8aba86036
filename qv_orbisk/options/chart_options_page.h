// The chart page of the options sheet: the chart colour themes, each edit
// saved at once so that open charts show it, and the chart options of the
// user, written only at OK or Apply. Cancel puts every edited theme back as
// the page found it: saved again, or removed where the store had none.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/wx/font_record.h"
#include "qv_orbisk/options/options_pages.h"

struct ChartTheme;
class wxListBox;

namespace qv2 {

class CChartOptions : public COptionsPage {
 public:
  static constexpr int kLayout = 1294;
  static constexpr int kThemeList = 2220;
  static constexpr int kBackground = 2225;
  static constexpr int kAxis = 2226;
  static constexpr int kGrid = 2223;
  static constexpr int kCrosshair = 2224;
  static constexpr int kLabel = 2222;
  static constexpr int kHideLabel = 2111;
  static constexpr int kHideValue = 2110;
  static constexpr int kTruncate = 3167;
  static constexpr int kFontButton = 2232;
  static constexpr int kResetButton = 2221;
  // The studies choices (0 ask, 1 save, 2 do not save), the count-down.
  static constexpr int kStudies[3] = {2217, 2218, 2219};
  static constexpr int kPromptTimer = 2070;
  static constexpr int kPromptSeconds = 3091;
  // The summary bar's index: STI, KLCI, JCI (market 8's), and the choice
  // none of them stands for.
  static constexpr int kIndex[3] = {3190, 3191, 3192};
  static constexpr int kNoIndex = 3193;
  static constexpr int kMergePreTrade = 2093;
  static constexpr int kMarriedDeal = 2107;
  static constexpr int kResetView = 3199;
  static constexpr int kIndicatorHighlight = 3205;
  static constexpr int kSyncCrosshair = 3206;

  explicit CChartOptions(COptionsPropShts& sheet);

  // The options into the user options; the themes were saved as edited.
  void OnApply() override;
  // Every edited theme as the page found it.
  void OnCancel() override;

  // The theme list's choice shown (its edited copy where there is one).
  void OnThemeSelChange();
  // The page's colours, switches and font saved as the chosen theme.
  void StoreSelectedTheme();
  // The chosen theme's built-in colours (button 2221).
  void OnResetTheme();
  // The font dialog on the chosen theme's font (button 2232).
  void OnChooseFont();

  std::string GetSelectedThemeName() const;
  // The theme a name was loaded as, and its copy as the page last saved it.
  std::shared_ptr<ChartTheme> LoadedTheme(const std::string& name) const;
  std::shared_ptr<ChartTheme> ChangedTheme(const std::string& name) const;

 private:
  using Themes = std::map<std::string, std::shared_ptr<ChartTheme>>;

  void FillThemeList();
  void ShowTheme(const ChartTheme& theme);
  void ShowDefaultColors(const ChartTheme& theme);
  void ReadThemeFromControls(ChartTheme& theme) const;
  void UpdateStudiesEnabling();
  bool Checked(int id) const;
  void Check(int id, bool on);

  wxListBox* list_ = nullptr;
  Themes loaded_;
  Themes changed_;
  Themes defaults_;
  // Names whose theme the store did not hold when the page opened.
  std::map<std::string, bool> unsaved_;
  kit::FontRecord font_;
  // The radio choices as stored; a value none of the buttons stands for is
  // kept until the user picks one.
  int studies_ = 0;
  int index_ = 0;
};

}  // namespace qv2
