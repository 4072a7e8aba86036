// The general page of the options sheet: the lists' and windows' switches,
// what counts as a significant trade and the market depth's default levels,
// all of them user options.
#pragma once

#include "qv_orbisk/options/options_pages.h"

namespace qv2 {

class COptionsGeneral : public COptionsPage {
 public:
  static constexpr int kLayout = 1291;
  static constexpr int kAppDataFolder = 2197;
  static constexpr int kSignificantValue = 2042;
  static constexpr int kSignificantVolume = 2041;
  static constexpr int kSignificantPrice = 2043;
  static constexpr int kSignificantMaxPrice = 2044;
  static constexpr int kDepthLevels = 2166;

  explicit COptionsGeneral(COptionsPropShts& sheet);

  // A number edit that holds no number is refused, naming its field.
  bool CanApply() override;
  // Every value into the user options; a change of a significant value tells
  // the market tickers once.
  void OnApply() override;
};

}  // namespace qv2
