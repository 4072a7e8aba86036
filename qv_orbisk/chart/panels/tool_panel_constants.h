// The captions of the chart property pages' categories and items. A caption
// is both what the user reads and the key by which a page finds its item
// again, so the builder and every lookup use these same texts.
#pragma once

#include <array>

namespace chart_panels {

inline constexpr const char* DefaultColorScriptName = "Default";
inline constexpr const char* CaptionColorStyle = "Color Style";
inline constexpr const char* CaptionComponents = "Components";
inline constexpr const char* CaptionDateTime = "Date & Time";
inline constexpr const char* CaptionEndDateTime = "End Date/Time";
inline constexpr const char* CaptionHorizontalShift = "Horizontal Shift";
inline constexpr const char* CaptionLineWeight = "Line Weight";
inline constexpr const char* CaptionParameters = "Parameters";
inline constexpr const char* CaptionSignals = "Signals";
inline constexpr const char* CaptionStartDateTime = "Start Date/Time";
inline constexpr const char* CaptionUpDownColor = "Up/Down Color";
inline constexpr const char* CaptionVisibility = "Visibility";
inline constexpr const char* CaptionOptions = "Options";
inline constexpr const char* CaptionStockStyles = "Stock Styles";
inline constexpr const char* CaptionUpDownBarColor = "Up/Down Bar Color";

// The entry number is the visible flag itself: 0 "Invisible", 1 "Visible".
inline constexpr std::array<const char*, 2> VisibilityChoices = {"Invisible", "Visible"};

// Width kept free right of a colour or line-style value: 20 at 96 dpi. The
// caller passes its window's dpi (what FromDIP scales by).
inline constexpr int kItemValueRightMarginDip = 20;
constexpr int ItemValueRightMargin(int dpi) { return (kItemValueRightMarginDip * dpi + 48) / 96; }

}  // namespace chart_panels
