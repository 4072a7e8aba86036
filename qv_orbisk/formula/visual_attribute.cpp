/*
 * Turns attribute words, colour texts and stored keys into the fields of a VisualAttribute, and
 * back into stored keys. ApplyAttributeText upper-cases a word, tries the keywords that carry a
 * value, then the exact keyword lookups, which read constant tables of text to int code. Colour
 * words go through parse_color and become an OptionalColor, where kNoColor means none.
 * DoPropExchange runs the same way round for loading and storing, and leaves default widths,
 * absent colours and empty formats out when it stores. Colour scripts must be in the record before
 * a word or a loaded name can select one.
 */
#include "qv_orbisk/formula/visual_attribute.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/number_format.h"

namespace {

using KeywordMap = std::map<std::string, int>;

// Each table is built once, on first use; the static initialisation makes it
// complete before a second thread can read it.
const KeywordMap& color_table() {
  static const KeywordMap table = [] {
    // Plain 24-bit RGB without alpha, which is added when the map is filled. The names are upper
    // case because the lookup is exact, so a new entry has to be upper case too.
    static constexpr std::pair<const char*, std::uint32_t> kRgb[] = {
        {"ALICEBLUE", 0xF0F8FF},
        {"ANTIQUEWHITE", 0xFAEBD7},
        {"AQUA", 0x00FFFF},
        {"AQUAMARINE", 0x7FFFD4},
        {"AZURE", 0xF0FFFF},
        {"BEIGE", 0xF5F5DC},
        {"BISQUE", 0xFFE4C4},
        {"BLACK", 0x000000},
        {"BLANCHEDALMOND", 0xFFEBCD},
        {"BLUE", 0x0000FF},
        {"BLUEVIOLET", 0x8A2BE2},
        {"BROWN", 0xA52A2A},
        {"BURLYWOOD", 0xDEB887},
        {"CADETBLUE", 0x5F9EA0},
        {"CHARTREUSE", 0x7FFF00},
        {"CHOCOLATE", 0xD2691E},
        {"CORAL", 0xFF7F50},
        {"CORNFLOWERBLUE", 0x6495ED},
        {"CORNSILK", 0xFFF8DC},
        {"CRIMSON", 0xDC143C},
        {"CYAN", 0x00FFFF},
        {"DARKBLUE", 0x00008B},
        {"DARKCYAN", 0x008B8B},
        {"DARKGOLDENROD", 0xB8860B},
        {"DARKGRAY", 0xA9A9A9},
        {"DARKGREEN", 0x006400},
        {"DARKKHAKI", 0xBDB76B},
        {"DARKMAGENTA", 0x8B008B},
        {"DARKOLIVEGREEN", 0x556B2F},
        {"DARKORANGE", 0xFF8C00},
        {"DARKORCHID", 0x9932CC},
        {"DARKRED", 0x8B0000},
        {"DARKSALMON", 0xE9967A},
        {"DARKSEAGREEN", 0x8FBC8F},
        {"DARKSLATEBLUE", 0x483D8B},
        {"DARKSLATEGRAY", 0x2F4F4F},
        {"DARKTURQUOISE", 0x00CED1},
        {"DARKVIOLET", 0x9400D3},
        {"DEEPPINK", 0xFF1493},
        {"DEEPSKYBLUE", 0x00BFFF},
        {"DIMGRAY", 0x696969},
        {"DODGERBLUE", 0x1E90FF},
        {"FIREBRICK", 0xB22222},
        {"FLORALWHITE", 0xFFFAF0},
        {"FORESTGREEN", 0x228B22},
        {"FUCHSIA", 0xFF00FF},
        {"GAINSBORO", 0xDCDCDC},
        {"GHOSTWHITE", 0xF8F8FF},
        {"GOLD", 0xFFD700},
        {"GOLDENROD", 0xDAA520},
        {"GRAY", 0x808080},
        {"GREEN", 0x008000},
        {"GREENYELLOW", 0xADFF2F},
        {"HONEYDEW", 0xF0FFF0},
        {"HOTPINK", 0xFF69B4},
        {"INDIANRED", 0xCD5C5C},
        {"INDIGO", 0x4B0082},
        {"IVORY", 0xFFFFF0},
        {"KHAKI", 0xF0E68C},
        {"LAVENDER", 0xE6E6FA},
        {"LAVENDERBLUSH", 0xFFF0F5},
        {"LAWNGREEN", 0x7CFC00},
        {"LEMONCHIFFON", 0xFFFACD},
        {"LIGHTBLUE", 0xADD8E6},
        {"LIGHTCORAL", 0xF08080},
        {"LIGHTCYAN", 0xE0FFFF},
        {"LIGHTGOLDENRODYELLOW", 0xFAFAD2},
        {"LIGHTGRAY", 0xD3D3D3},
        {"LIGHTGREEN", 0x90EE90},
        {"LIGHTPINK", 0xFFB6C1},
        {"LIGHTSALMON", 0xFFA07A},
        {"LIGHTSEAGREEN", 0x20B2AA},
        {"LIGHTSKYBLUE", 0x87CEFA},
        {"LIGHTSLATEGRAY", 0x778899},
        {"LIGHTSTEELBLUE", 0xB0C4DE},
        {"LIGHTYELLOW", 0xFFFFE0},
        {"LIME", 0x00FF00},
        {"LIMEGREEN", 0x32CD32},
        {"LINEN", 0xFAF0E6},
        {"MAGENTA", 0xFF00FF},
        {"MAROON", 0x800000},
        {"MEDIUMAQUAMARINE", 0x66CDAA},
        {"MEDIUMBLUE", 0x0000CD},
        {"MEDIUMORCHID", 0xBA55D3},
        {"MEDIUMPURPLE", 0x9370DB},
        {"MEDIUMSEAGREEN", 0x3CB371},
        {"MEDIUMSLATEBLUE", 0x7B68EE},
        {"MEDIUMSPRINGGREEN", 0x00FA9A},
        {"MEDIUMTURQUOISE", 0x48D1CC},
        {"MEDIUMVIOLETRED", 0xC71585},
        {"MIDNIGHTBLUE", 0x191970},
        {"MINTCREAM", 0xF5FFFA},
        {"MISTYROSE", 0xFFE4E1},
        {"MOCCASIN", 0xFFE4B5},
        {"NAVAJOWHITE", 0xFFDEAD},
        {"NAVY", 0x000080},
        {"OLDLACE", 0xFDF5E6},
        {"OLIVE", 0x808000},
        {"OLIVEDRAB", 0x6B8E23},
        {"ORANGE", 0xFFA500},
        {"ORANGERED", 0xFF4500},
        {"ORCHID", 0xDA70D6},
        {"PALEGOLDENROD", 0xEEE8AA},
        {"PALEGREEN", 0x98FB98},
        {"PALETURQUOISE", 0xAFEEEE},
        {"PALEVIOLETRED", 0xDB7093},
        {"PAPAYAWHIP", 0xFFEFD5},
        {"PEACHPUFF", 0xFFDAB9},
        {"PERU", 0xCD853F},
        {"PINK", 0xFFC0CB},
        {"PLUM", 0xDDA0DD},
        {"POWDERBLUE", 0xB0E0E6},
        {"PURPLE", 0x800080},
        {"RED", 0xFF0000},
        {"ROSYBROWN", 0xBC8F8F},
        {"ROYALBLUE", 0x4169E1},
        {"SADDLEBROWN", 0x8B4513},
        {"SALMON", 0xFA8072},
        {"SANDYBROWN", 0xF4A460},
        {"SEAGREEN", 0x2E8B57},
        {"SEASHELL", 0xFFF5EE},
        {"SIENNA", 0xA0522D},
        {"SILVER", 0xC0C0C0},
        {"SKYBLUE", 0x87CEEB},
        {"SLATEBLUE", 0x6A5ACD},
        {"SLATEGRAY", 0x708090},
        {"SNOW", 0xFFFAFA},
        {"SPRINGGREEN", 0x00FF7F},
        {"STEELBLUE", 0x4682B4},
        {"TAN", 0xD2B48C},
        {"TEAL", 0x008080},
        {"THISTLE", 0xD8BFD8},
        {"TOMATO", 0xFF6347},
        {"TURQUOISE", 0x40E0D0},
        {"VIOLET", 0xEE82EE},
        {"WHEAT", 0xF5DEB3},
        {"WHITE", 0xFFFFFF},
        {"WHITESMOKE", 0xF5F5F5},
        {"YELLOW", 0xFFFF00},
        {"YELLOWGREEN", 0x9ACD32},
    };
    KeywordMap map;
    // The alpha byte makes each named colour opaque: RED is 0xFF0000 here and 0xFFFF0000 in the
    // map. The map holds int like the other keyword tables, and parse_color casts the value back
    // to unsigned with its bits unchanged.
    for (const auto& [name, rgb] : kRgb) {
      map.emplace(name, static_cast<int>(0xFF000000u | rgb));
    }
    // Added apart from the loop, since the loop would set its alpha to 0xFF and turn it into
    // opaque white. With the alpha left at 0 it equals kNoColor, so OptionalColor takes it as
    // none.
    map.emplace("TRANSPARENT", static_cast<int>(kNoColor));
    return map;
  }();
  return table;
}

// The alignment codes are not among the keys DoPropExchange stores; code 0, HCENTER, is also the
// field's initial value.
const KeywordMap& horizontal_alignments() {
  static const KeywordMap table{{"HCENTER", 0}, {"RIGHT", 1}, {"LEFT", 2}};
  return table;
}

// DoPropExchange stores these codes as numbers, so renumbering an entry would change the meaning
// of records already stored. The same holds for the shapes, smoothing options, stock styles and
// value modes below.
const KeywordMap& line_styles() {
  static const KeywordMap table{{"SOLIDDASH", 0},   {"DASHDASH", 1},       {"DOTDASH", 2},
                                {"DASHDOTDASH", 3}, {"DASHDOTDOTDASH", 4}, {"CROSSDOT", 5},
                                {"POINTDOT", 6},    {"CIRCLEDOT", 7}};
  return table;
}

// The one table whose codes leave the record: ApplyAttributeText writes them to its drawKind
// argument. They start at 1, so 0 is no draw kind.
const KeywordMap& draw_kinds() {
  static const KeywordMap table{{"COLORSTICK", kDrawColorStick},
                                {"VOLSTICK", kDrawVolStick},
                                {"STICKLINE", kDrawStickLine},
                                {"ICON", kDrawIcon},
                                {"TEXT", kDrawText},
                                {"POLY", kDrawPoly},
                                {"FILLRGN", kDrawFillRgn},
                                {"FILLAREA", kDrawFillArea},
                                {"HORZLINE", kDrawHorzLine},
                                {"LINE", kDrawLine},
                                {"VERTLINE", kDrawVertLine},
                                {"AXISY", kDrawAxisY},
                                {"AXISYTEXT", kDrawAxisYText},
                                {"STOCK", kDrawStock},
                                {"VOLUME_O_PRICE", kDrawVolumeOverPrice},
                                {"SEGMENT_LINE", kDrawSegmentLine},
                                {"SHAPE", kDrawShape}};
  return table;
}

const KeywordMap& shapes() {
  static const KeywordMap table{{"UPARROW", 0},      {"DOWNARROW", 1}, {"UPTRIANGLE", 2},
                                {"DOWNTRIANGLE", 3}, {"SQUARE", 4},    {"DIAMOND", 5},
                                {"CIRCLE", 6},       {"STAR", 7}};
  return table;
}

const KeywordMap& smooth_options() {
  static const KeywordMap table{{"HIGHSPEED", 0}, {"ANTIALIAS", 1}};
  return table;
}

// Code 2, CANDLE, is the default DoPropExchange passes for the StockStyle key, while a newly built
// record starts at 0, OHLCBARS.
const KeywordMap& stock_styles() {
  static const KeywordMap table{{"OHLCBARS", 0},         {"CLINE", 1},
                                {"CANDLE", 2},           {"CMOUNTAIN", 3},
                                {"HEIKINASHICANDLE", 4}, {"HOLLOWSOLIDCANDLE", 5}};
  return table;
}

const KeywordMap& vertical_alignments() {
  static const KeywordMap table{{"VCENTER", 0}, {"TOP", 1}, {"BOTTOM", 2}};
  return table;
}

const KeywordMap& value_modes() {
  static const KeywordMap table{
      {"NOVALUELABEL", 0}, {"VALUELABEL", 1}, {"VALUELABELSYMBOL", 2}, {"VALUEONLY", 3}};
  return table;
}

// The value is written on a match only. ApplyAttributeText relies on this: it tries one table
// after another on live fields, and a miss must leave each of them as it was.
bool lookup(const KeywordMap& table, const std::string& text, int& value) {
  const auto it = table.find(text);
  if (it == table.end()) {
    return false;
  }
  value = it->second;
  return true;
}

// One hexadecimal byte of a colour text; a pair that is not hexadecimal
// reads as far as it goes, as the C library does.
std::uint32_t hex_byte(const std::string& text, std::size_t at) {
  // The "0x" prefix makes strtoul with base 0 read hexadecimal: "7F" gives 127, "1G" stops after
  // the 1 and gives 1, and "GG" gives 0.
  const std::string digits = "0x" + text.substr(at, 2);
  return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 0)) & 0xFFu;
}

// A none colour is not stored at all. On loading, the value starts as kNoColor and is rebuilt
// through the OptionalColor constructor, which sets isNone again from the value, so the two
// members stay in step.
void exchange_color(kit::PropExchange& px, const char* key, OptionalColor& color) {
  if (px.IsLoading()) {
    std::uint32_t value = kNoColor;
    px.Exchange(key, value, kNoColor);
    color = OptionalColor(value);
  } else if (!color.isNone) {
    std::uint32_t value = color.argb;
    px.Exchange(key, value, kNoColor);
  }
}

}  // namespace

// The members first get their initial values from the class, then the move assignment replaces
// them, so both moves share one list of fields.
VisualAttribute::VisualAttribute(VisualAttribute&& other) noexcept { *this = std::move(other); }

VisualAttribute& VisualAttribute::operator=(VisualAttribute&& other) noexcept {
  // Without this check a self-move would reach the clear() calls below and empty the record's own
  // maps and lists.
  if (this == &other) {
    return *this;
  }
  CopyStyleFields(other);
  verticalAlignment = other.verticalAlignment;
  horizontalAlignment = other.horizontalAlignment;
  // A moved-from container is valid but its content is unspecified; the clear() after each move
  // makes sure the source ends up empty.
  textAttributes = std::move(other.textAttributes);
  other.textAttributes.clear();
  colorScripts = std::move(other.colorScripts);
  other.colorScripts.clear();
  barColors1 = std::move(other.barColors1);
  other.barColors1.clear();
  barColors2 = std::move(other.barColors2);
  other.barColors2.clear();
  return *this;
}

// Shared by the move assignment and ApplyStyle. A new plain style field has to be added here, or
// both would silently leave it behind; the defaulted copy operations pick it up by themselves.
void VisualAttribute::CopyStyleFields(const VisualAttribute& other) noexcept {
  visible = other.visible;
  width = other.width;
  widthIsDefault = other.widthIsDefault;
  upColor = other.upColor;
  downColor = other.downColor;
  upBarColor = other.upBarColor;
  downBarColor = other.downBarColor;
  color = other.color;
  lineStyle = other.lineStyle;
  shape = other.shape;
  stockStyle = other.stockStyle;
  smoothOption = other.smoothOption;
  highPercent = other.highPercent;
  lowPercent = other.lowPercent;
  valueMode = other.valueMode;
  colorIndex = other.colorIndex;
  horizontalDisplacement = other.horizontalDisplacement;
  refStartTime = other.refStartTime;
  refEndTime = other.refEndTime;
  colorScriptName = other.colorScriptName;
}

// The text attributes are replaced as a whole, not merged: the axis texts come along with the
// value format, and a key that only this record had is gone afterwards.
void VisualAttribute::ApplyStyle(const VisualAttribute& other) {
  CopyStyleFields(other);
  if (this != &other) {
    textAttributes = other.textAttributes;
  }
}

// The key strings are the names used in the stored data, so their spelling must stay as it is for
// existing records to load.
void VisualAttribute::DoPropExchange(kit::PropExchange& px) {
  const bool loading = px.IsLoading();
  // A stored width of 0, or within 1e-7 of it, stands for the default width. Storing therefore
  // skips the key when widthIsDefault is set, and loading sets the flag again from the number.
  if (loading) {
    float loaded = 0;
    px.Exchange("Width", loaded, 0);
    widthIsDefault = std::fabs(loaded) < 1e-7;
    width = widthIsDefault ? 0 : loaded;
  } else if (!widthIsDefault) {
    px.Exchange("Width", width, 0);
  }
  exchange_color(px, "Color", color);
  exchange_color(px, "UpColor", upColor);
  exchange_color(px, "DownColor", downColor);
  exchange_color(px, "UpBarColor", upBarColor);
  exchange_color(px, "DownBarColor", downBarColor);
  if (loading) {
    std::string format;
    px.Exchange("StringFormat", format, "");
    // An empty format leaves the map alone, so a record that already had a value format before
    // loading keeps it.
    if (!format.empty()) {
      textAttributes[kValueFormat] = format;
    }
  } else {
    const auto it = textAttributes.find(kValueFormat);
    if (it != textAttributes.end() && !it->second.empty()) {
      std::string format = it->second;
      px.Exchange("StringFormat", format, "");
    }
  }
  px.Exchange("LineStyle", lineStyle, 0);
  px.Exchange("StockStyle", stockStyle, 2);
  px.Exchange("SmoothOption", smoothOption, 1);
  px.Exchange("ValueMode", valueMode, 1);
  px.Exchange("Shape", shape, 0);
  px.Exchange("ColorIndex", colorIndex, -1);
  px.Exchange("HornShift", horizontalDisplacement, 0);
  px.Exchange("ColorScriptName", colorScriptName, "Default");
  px_double_as_text(px, "HighPercent", highPercent, 1.0);
  px_double_as_text(px, "LowPercent", lowPercent, 0);
  px_double_as_text(px, "RefStartTime", refStartTime, 0);
  px_double_as_text(px, "RefEndTime", refEndTime, 0);
  // Visibility travels as a number, with 1 for visible. After loading, any number other than 1
  // hides the series.
  int shown = visible ? 1 : 0;
  px.Exchange("Visiable", shown, 1);
  if (loading) {
    visible = shown == 1;
  }
}

// This search is case-sensitive, so colorScriptName must carry the exact spelling of a key.
// ApplyAttributeText ensures that by taking the name from the map; a name such as "Default"
// without an entry gives the empty text.
std::string VisualAttribute::CurrentColorScript() const {
  const auto it = colorScripts.find(colorScriptName);
  return it == colorScripts.end() ? std::string() : it->second;
}

// The first matching branch wins, so a longer keyword must be tested before a shorter one that
// starts it: COLORINDEX and COLORSCRIPTNAME come before COLOR. The exact lookups come last and
// stop at the first match; no keyword is in two tables, so their order among themselves does not
// matter. A keyword with nothing after it still matches its prefix branch, because the rest is
// then an empty text and not a null pointer.
void VisualAttribute::ApplyAttributeText(const std::string& word, int& drawKind) {
  const std::string text = boost::algorithm::to_upper_copy(word);
  // The rest of the text after a keyword that starts it, or nullopt.
  auto after = [&text](const char* keyword) -> const char* {
    return boost::algorithm::starts_with(text, keyword) ? text.c_str() + std::strlen(keyword)
                                                        : nullptr;
  };
  if (const char* rest = after("WIDTH")) {
    // Widths below 0.5 are raised to 0.5. Width 1 is the default and is kept as 0 with the flag
    // set, the same form DoPropExchange loads: WIDTH1 gives 0 and true, WIDTH2 gives 2 and false.
    const float w = std::max(0.5f, cstring_stream_to_double(rest));
    widthIsDefault = w == 1.0f;
    width = widthIsDefault ? 0 : w;
  } else if (const char* rest = after("COLORINDEX")) {
    colorIndex = cstring_stream_to_int(rest);
  } else if (const char* rest = after("COLORSCRIPTNAME")) {
    // The word is upper case by now, so the name is matched ignoring case and the map's own
    // spelling is kept: COLORSCRIPTNAMETREND selects a script keyed "Trend".
    colorScriptName = find_color_script_name(colorScripts, rest);
  } else if ((after("COLOR") && text != "COLORSTICK") || after("BRUSH")) {
    // COLOR and BRUSH both have five letters, so one offset serves both: COLORRED and BRUSHRED
    // each pass "RED". COLORSTICK is kept out of this branch because it is a draw kind, found by
    // the lookups below.
    color = OptionalColor(parse_color(text.substr(5)));
  } else if (const char* rest = after("UPCOLOR")) {
    upColor = OptionalColor(parse_color(rest));
  } else if (const char* rest = after("DOWNCOLOR")) {
    downColor = OptionalColor(parse_color(rest));
  } else if (const char* rest = after("UPBARCOLOR")) {
    upBarColor = OptionalColor(parse_color(rest));
  } else if (const char* rest = after("DOWNBARCOLOR")) {
    downBarColor = OptionalColor(parse_color(rest));
  } else if (const char* rest = after("HIGHPERCENT")) {
    highPercent = cstring_to_double(rest);
  } else if (const char* rest = after("LOWPERCENT")) {
    lowPercent = cstring_to_double(rest);
  } else if (const char* rest = after("HORIZONTALDISPLACEMENT")) {
    horizontalDisplacement = cstring_stream_to_int(rest);
  } else if (const char* rest = after("REFSTARTTIME")) {
    refStartTime = cstring_to_double(rest);
  } else if (const char* rest = after("REFENDTIME")) {
    refEndTime = cstring_to_double(rest);
  } else if (const char* rest = after("FORMAT")) {
    // Lower case again, because value_format_decimals accepts only a small "f": the word FORMAT.2F
    // becomes "%.2f", which means two decimals.
    textAttributes[kValueFormat] = boost::algorithm::to_lower_copy("%" + std::string(rest));
  } else if (lookup_draw_kind(text, drawKind) || lookup_stock_style(text, stockStyle) ||
             lookup_smooth_option(text, smoothOption) || lookup_line_style(text, lineStyle) ||
             lookup_value_mode(text, valueMode) ||
             lookup_vertical_alignment(text, verticalAlignment) ||
             lookup_horizontal_alignment(text, horizontalAlignment) ||
             lookup_visibility(text, visible) || lookup_shape(text, shape)) {
    // The keyword lookups set their field on a match.
  }
}

// The size checks keep each hex_byte position inside the text. Names need upper case to match,
// while hexadecimal digits are read in either case.
std::uint32_t parse_color(const std::string& text) {
  const KeywordMap& colors = color_table();
  if (const auto it = colors.find(text); it != colors.end()) {
    return static_cast<std::uint32_t>(it->second);
  }
  if (text.size() == 7 && text[0] == '#') {
    // Six digits carry no alpha, so the colour is made opaque: "#FF8000" gives 0xFFFF8000.
    return 0xFF000000u | hex_byte(text, 1) << 16 | hex_byte(text, 3) << 8 | hex_byte(text, 5);
  }
  if (text.size() == 9 && text[0] == '#') {
    // Here the first pair is the alpha: "#80FF0000" gives 0x80FF0000. "#00FFFFFF" gives kNoColor,
    // which an OptionalColor treats as none.
    return hex_byte(text, 1) << 24 | hex_byte(text, 3) << 16 | hex_byte(text, 5) << 8 |
           hex_byte(text, 7);
  }
  return 0xFF000000u;
}

// TRANSPARENT is counted too, and names that share a value, such as AQUA and CYAN, count
// separately.
std::size_t named_color_count() { return color_table().size(); }

bool lookup_horizontal_alignment(const std::string& text, int& value) {
  return lookup(horizontal_alignments(), text, value);
}
bool lookup_line_style(const std::string& text, int& value) {
  return lookup(line_styles(), text, value);
}
bool lookup_draw_kind(const std::string& text, int& value) {
  return lookup(draw_kinds(), text, value);
}
bool lookup_shape(const std::string& text, int& value) { return lookup(shapes(), text, value); }
bool lookup_smooth_option(const std::string& text, int& value) {
  return lookup(smooth_options(), text, value);
}
bool lookup_stock_style(const std::string& text, int& value) {
  return lookup(stock_styles(), text, value);
}
bool lookup_vertical_alignment(const std::string& text, int& value) {
  return lookup(vertical_alignments(), text, value);
}
bool lookup_value_mode(const std::string& text, int& value) {
  return lookup(value_modes(), text, value);
}
// Needs no table, as the field is a bool; like the others it writes the value only when the word
// matches.
bool lookup_visibility(const std::string& text, bool& value) {
  if (text == "VISIBLE" || text == "INVISIBLE") {
    value = text == "VISIBLE";
    return true;
  }
  return false;
}

std::string find_color_script_name(const std::map<std::string, std::string>& scripts,
                                   const std::string& name) {
  if (scripts.empty()) {
    return {};
  }
  // A scan rather than find(), since the map orders its keys with regard to case. Where two keys
  // differ only in case, the one that sorts first wins, so "TREND" is taken before "Trend".
  for (const auto& entry : scripts) {
    if (boost::algorithm::iequals(entry.first, name)) {
      return entry.first;
    }
  }
  // Returned whether or not the map has a script of that name.
  return "Default";
}
