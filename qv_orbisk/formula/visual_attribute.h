#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kit {
class PropExchange;
}

// The colour value that means "no colour" (fully transparent white, the same
// value as the named colour TRANSPARENT).
inline constexpr std::uint32_t kNoColor = 0x00FFFFFFu;

// A 32-bit ARGB colour with a none flag.
struct OptionalColor {
  std::uint32_t argb = kNoColor;
  bool isNone = true;

  OptionalColor() = default;
  explicit OptionalColor(std::uint32_t value) : argb(value), isNone(value == kNoColor) {}
  bool operator==(const OptionalColor&) const = default;
};

// Draw kinds of a series (FormulaData::drawKind).
enum DrawKind : int {
  kDrawColorStick = 1,
  kDrawVolStick = 2,
  kDrawStickLine = 3,
  kDrawIcon = 4,
  kDrawText = 5,
  kDrawPoly = 6,
  kDrawFillRgn = 7,
  kDrawFillArea = 8,
  kDrawHorzLine = 9,
  kDrawLine = 10,
  kDrawVertLine = 11,
  kDrawAxisY = 12,
  kDrawAxisYText = 13,
  kDrawStock = 14,
  kDrawVolumeOverPrice = 15,
  kDrawSegmentLine = 16,
  kDrawShape = 17,
};

// How the chart draws one series: colours, line, labels, format and a few
// reference values.
struct VisualAttribute {
  // Keys of textAttributes.
  static constexpr int kValueFormat = 0;
  static constexpr int kAxisLower = 1;
  static constexpr int kAxisUpper = 2;

  bool visible = true;
  float width = 0;
  bool widthIsDefault = true;
  OptionalColor upColor;
  OptionalColor downColor;
  OptionalColor upBarColor;
  OptionalColor downBarColor;
  OptionalColor color;
  int lineStyle = 0;
  int shape = 0;
  int stockStyle = 0;
  int smoothOption = 1;
  int verticalAlignment = 0;
  int horizontalAlignment = 0;
  double highPercent = 1.0;
  double lowPercent = 0.0;
  int valueMode = 1;
  std::map<int, std::string> textAttributes;
  int colorIndex = -1;
  int horizontalDisplacement = 0;
  double refStartTime = 0;
  double refEndTime = 0;
  std::map<std::string, std::string> colorScripts;
  std::string colorScriptName = "Default";
  std::vector<std::uint32_t> barColors1;
  std::vector<std::uint32_t> barColors2;

  VisualAttribute() = default;
  VisualAttribute(const VisualAttribute&) = default;
  VisualAttribute& operator=(const VisualAttribute&) = default;
  // Takes over the maps and colour lists; every other field is copied, so
  // the source keeps its plain fields and its colour-script name.
  VisualAttribute(VisualAttribute&& other) noexcept;
  VisualAttribute& operator=(VisualAttribute&& other) noexcept;

  bool operator==(const VisualAttribute&) const = default;

  // Copies the persisted style of another record (everything but the
  // alignments, the colour scripts and the per-bar colour lists).
  void ApplyStyle(const VisualAttribute& other);
  // Loads or stores the persisted keys.
  void DoPropExchange(kit::PropExchange& px);
  // The text of the colour script in use; empty when there is none.
  std::string CurrentColorScript() const;
  // Applies one attribute word (any letter case) to this record; a draw-kind
  // keyword sets drawKind instead. A word that matches nothing changes nothing.
  void ApplyAttributeText(const std::string& text, int& drawKind);

 private:
  // The plain fields of the persisted style (all but the alignments and the
  // maps and lists).
  void CopyStyleFields(const VisualAttribute& other) noexcept;
};

// A colour text (upper case expected): a colour name, #RRGGBB or #AARRGGBB;
// anything else gives opaque black.
std::uint32_t parse_color(const std::string& text);
// The number of entries of the colour-name table.
std::size_t named_color_count();

// Keyword lookups: on an exact match store the code and return true, else
// leave the value untouched and return false.
bool lookup_horizontal_alignment(const std::string& text, int& value);
bool lookup_line_style(const std::string& text, int& value);
bool lookup_draw_kind(const std::string& text, int& value);
bool lookup_shape(const std::string& text, int& value);
bool lookup_smooth_option(const std::string& text, int& value);
bool lookup_stock_style(const std::string& text, int& value);
bool lookup_vertical_alignment(const std::string& text, int& value);
bool lookup_value_mode(const std::string& text, int& value);
bool lookup_visibility(const std::string& text, bool& value);

// The first key of the map equal to the name ignoring case; "Default" when
// none matches, the empty text when the map is empty.
std::string find_color_script_name(const std::map<std::string, std::string>& scripts,
                                   const std::string& name);
