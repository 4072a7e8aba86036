// The property protocol of the drawing objects: a value of one of seven
// alternatives, items {name, value, kind} that the property grid turns into
// editors, and the level lists of the ratio-based tools. Reads convert: a
// value of another alternative reads as the alternative's zero (opaque black
// for colours), so a caller never fails on a mismatched value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class wxFont;

// A level of a ratio-based tool; the colour 0x00FFFFFF means the line colour.
struct RatioLevel {
  std::uint32_t Color = 0x00FFFFFF;
  float Ratio = 0;
  bool operator==(const RatioLevel&) const = default;
};

// A level of an interval-based tool; the colour as in RatioLevel.
struct IntervalLevel {
  std::uint32_t Color = 0x00FFFFFF;
  int Value = 0;
  bool operator==(const IntervalLevel&) const = default;
};

// The chart font a figure writes its texts in. This folder only hands it on;
// the canvas that draws the figure knows what it is.
using ChartFontPtr = std::shared_ptr<const wxFont>;

// Alternatives in this order; the order is the value's index.
using PropertyValue = std::variant<std::uint32_t, int, float, ChartFontPtr, std::string,
                                   std::vector<RatioLevel>, std::vector<IntervalLevel>>;

enum PropertyIndex : std::size_t {
  kColorValue = 0,
  kIntValue = 1,
  kFloatValue = 2,
  kFontValue = 3,
  kTextValue = 4,
  kRatioListValue = 5,
  kIntervalListValue = 6,
};

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// The converting reads: the value when it holds that alternative, otherwise
// opaque black, 0 or 0.0.
std::uint32_t property_as_color(const PropertyValue& value);
int property_as_int(const PropertyValue& value);
float property_as_float(const PropertyValue& value);

// Which editor the property grid builds for an item, and the value index it
// edits (in the comment).
enum PropertyKind : int {
  ColorKind = 276,           // colour picker, 0
  BoolKind = 277,            // check box, 1
  IntKind = 278,             // integer spin box -32768..32767 step 1, 1
  FloatKind = 279,           // decimal spin box -32768..32767 step 0.5, 2
  FontKind = 280,            // font chooser, 3
  TextKind = 281,            // multi-line text of 5 lines, 4
  RatioListKind = 282,       // list of colour and decimal levels, 5
  LineStyleKind = 283,       // dash-style list, 1
  IntervalListKind = 284,    // list of colour and integer levels, 6
  PriceFieldKind = 285,      // "Price": Open .. Weighted Close, 1
  PitchforkStyleKind = 286,  // "Pitchfork": Standard .. Inside, 1
  LabelPositionKind = 287,   // Left, Right, Hide, 1
};

struct PropertyItem {
  std::string Name;  // the grid's label and the key of SetProperty/GetProperty
  PropertyValue Value;
  int Kind = ColorKind;
};

// The names of the three properties every drawing object has.
inline constexpr const char* kLineColorProperty = "Line Color";
inline constexpr const char* kLineWidthProperty = "Line Width";
inline constexpr const char* kLineStyleProperty = "Line Style";
