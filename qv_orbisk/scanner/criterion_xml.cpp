/*
 * Builds the XML condition of a screener criterion, choosing the recipe by the form's template
 * name. BuildCriterionXml tries the fundamental templates first, then the technical ones, then the
 * rating slider and the candlestick patterns, and takes whatever is left as an indicator script
 * looked up by key. A criterion that still lacks a needed text gives an empty string, not partial
 * XML. Typed texts enter the XML through Element, which escapes them, while the comparison, which
 * becomes a tag name, must match a fixed list. The fundamental recipe writes to the caller's texts
 * as it works; the other recipes only read them.
 */
#include "qv_orbisk/scanner/criterion_xml.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_document.h"

namespace {

std::string X(const std::string& text) { return XmlDocument::escape_text(text); }

// Compares whole strings, case included, so a template name that differs in one letter counts as a
// different template.
bool OneOf(const std::string& text, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* item) { return text == item; });
}

// The stream's default form of a number divided by 100.
std::string Fraction(const std::string& text) {
  // Text that does not begin with a number ends up as 0, and text after the number is ignored:
  // "15%" gives 0.15.
  double value = 0;
  std::istringstream in(text);
  in >> value;
  std::ostringstream out;
  // A stream prints six significant digits unless told otherwise, so 15 becomes 0.15 but 12.34567
  // becomes 0.123457.
  out << value / 100;
  return out.str();
}

// Only the text is escaped. The name goes in as it is, so pass a literal that is a valid element
// name.
std::string Element(const char* name, const std::string& text) {
  return std::string("<") + name + ">" + X(text) + "</" + name + ">";
}

// Works in a fixed order: settle the years, reject incomplete input, choose the field, scale
// percentages, format the values, then wrap them in the comparison. Later steps read t.years and
// the values as earlier steps left them, so moving a step changes the output.
std::string Fundamental(CriterionWorkingTexts& t, const CriterionForm& form,
                        const std::string& key) {
  const std::string& tmpl = form.form_tmpl;
  // These templates have no use for a number of years. Setting "1" lets them pass the completeness
  // check below and keeps the year prefix off their values.
  if (OneOf(tmpl, {"tmpl_times_for_now", "tmpl_value_range", "tmpl_perc_for_now",
                   "tmpl_price_to_high", "tmpl_price_to_low", "tmpl_yes_no",
                   "tmpl_value_range_perc_display", "tmpl_component_category"}))
    t.years = "1";
  // Without its value (never typed, or refused) the criterion is incomplete.
  if (t.years.empty() || t.comparison.empty() || t.value1.empty()) return {};
  // The comparison becomes an element name: only the screener's own names may.
  if (!OneOf(t.comparison, {"GTEQ", "LTEQ", "EQ", "NEQ", "between"})) return {};
  // A period field from the form wins over the key; the category template ignores the key
  // altogether.
  std::string field = !form.key_periods_value.empty()     ? form.key_periods_value
                      : tmpl == "tmpl_component_category" ? std::string("filterGeneral")
                                                          : key;
  std::string fieldElement;
  if (tmpl == "tmpl_perc_for_years_cagr") {
    fieldElement = Element("Field", key + t.years + "Y");
    // The years are now part of the field name, so "1" stops them from being repeated in the
    // value. Key K with 5 years and 15 percent gives field K5Y and the plain number 0.15.
    t.years = "1";
  } else if (field == "faTotalShareholderReturns") {
    fieldElement = Element("Field", field + t.years + "Y");
  } else {
    fieldElement = Element("Field", field);
  }
  // Only these templates take typed percentages as fractions. tmpl_perc_for_now is not among them,
  // so its 15 is sent as 15.
  if (OneOf(tmpl, {"tmpl_perc_for_years_div", "tmpl_perc_for_years_returns",
                   "tmpl_perc_growth_for_years", "tmpl_perc_for_years", "tmpl_perc_for_years_cagr",
                   "tmpl_estimates_perc_growth_for_years"})) {
    if (!t.value1.empty()) t.value1 = Fraction(t.value1);
    // An empty upper bound has to stay empty: Fraction would turn it into "0", and the check for a
    // missing second value at the end would no longer catch it.
    if (!t.value2.empty()) t.value2 = Fraction(t.value2);
  }
  std::string first;
  std::string second;
  // The order of these branches matters. Shareholder returns already carry the years in the field
  // name, so they must be caught before the test on t.years, which would otherwise add a prefix
  // such as "3:" to the value.
  if (field == "faTotalShareholderReturns") {
    first = Element("DblVal", t.value1);
  } else if (t.years != "1" || !form.key_periods_value.empty() ||
             (tmpl == "tmpl_perc_for_years_div" && form.display_name != "Dividend Yield") ||
             form.display_name == "Dividend Payout include Special Dividend (Historical)" ||
             form.display_name == "Dividend Payout (Historical)") {
    // Years and value travel together as text: 3 years and 0.15 give "3:0.15". A period field, or
    // one of the dividend names tested above, gets the prefix even for one year, as in "1:4".
    first = Element("StrVal", t.years + ":" + t.value1);
    second = Element("StrVal", t.years + ":" + t.value2);
  } else if (tmpl == "tmpl_yes_no") {
    // The form's own value is sent, not the typed one; value1 only has to be non-empty to get this
    // far.
    first = Element("StrVal", form.form_val);
  } else if (tmpl == "tmpl_component_category") {
    first = Element("StrVal", t.value1);
  } else {
    first = Element("DblVal", t.value1);
    second = Element("DblVal", t.value2);
  }
  if (!t.between) {
    // "between" passes the list of comparisons above but is no element name, so without the
    // between flag there is nothing valid to build.
    if (t.comparison == "between") return {};
    return "<" + t.comparison + ">" + fieldElement + first + "</" + t.comparison + ">";
  }
  // A range needs both ends. It is written as two conditions on the same field, from 0.1 (GTEQ) to
  // 0.2 (LTEQ) for a typed 10 and 20.
  if (t.value2.empty()) return {};
  return "<AND><GTEQ>" + fieldElement + first + "</GTEQ><LTEQ>" + fieldElement + second +
         "</LTEQ></AND>";
}

bool Set(std::initializer_list<const std::string*> texts) {
  return std::all_of(texts.begin(), texts.end(), [](const std::string* t) { return !t->empty(); });
}

// The field is inserted unescaped and must be a literal; the value is escaped, since it contains
// typed parameters.
std::string Na(const char* field, const std::string& value) {
  return std::string("<NA><Field>") + field + "</Field>" + Element("StrVal", value) + "</NA>";
}

// The technical templates; nothing for a template that is not one.
std::optional<std::string> Technical(const CriterionWorkingTexts& t, const std::string& tmpl) {
  // These names refer to the strings inside t, not to copies. What a parameter means depends on
  // the template: param3 is the second average's period in a cross, but the last part of the value
  // in the above and below close templates.
  const auto& [m1, m2, p1, p2, p3, p4] =
      std::tie(t.maType1, t.maType2, t.param1, t.param2, t.param3, t.param4);
  // Incomplete input gives an empty string, which still tells the caller that the template was
  // recognised. The value is put together before the check and simply dropped when a part is
  // missing.
  const auto na = [](bool complete, const char* field, const std::string& value) {
    return complete ? Na(field, value) : std::string();
  };
  const std::string ma1 = m1 + "(CLOSE," + p2 + ")";
  const std::string ma2 = m2 + "(CLOSE," + p3 + ")";
  const std::string macd = "(" + p2 + "," + p3 + "," + p4 + ")";
  if (tmpl == "tmpl_ta_ma_cross_above")
    return na(Set({&m1, &m2, &p2, &p3}), "taCross", ma1 + ":" + ma2 + ":1");
  // A cross below is the cross above with its operands swapped: EMA 5 and MA 20 give
  // "MA(CLOSE,20):EMA(CLOSE,5):1". The MACD pair further down works the same way.
  if (tmpl == "tmpl_ta_ma_cross_below")
    return na(Set({&m1, &m2, &p2, &p3}), "taCross", ma2 + ":" + ma1 + ":1");
  if (tmpl == "tmpl_ta_ma_bullish_price")
    return na(Set({&m1, &p2}), "taCross", "CLOSE:" + ma1 + ":1");
  if (tmpl == "tmpl_ta_ma_bearish_price") return na(Set({&m1, &p2}), "taCross", ma1 + ":CLOSE:1");
  if (tmpl == "tmpl_ta_ma_above_close" || tmpl == "tmpl_ta_ma_below_close")
    return na(Set({&m1, &p2, &p3}), tmpl == "tmpl_ta_ma_above_close" ? "taAbove" : "taBelow",
              ma1 + ":CLOSE:" + p3);
  if (tmpl == "tmpl_ta_fast_so_above" || tmpl == "tmpl_ta_fast_so_below")
    return na(Set({&p1, &p2, &p3, &p4}), tmpl == "tmpl_ta_fast_so_above" ? "taAbove" : "taBelow",
              "FastSO(" + p1 + "," + p2 + "):" + p3 + ":" + p4);
  if (tmpl == "tmpl_ta_macd_bullish")
    return na(Set({&p2, &p3, &p4}), "taCross", "MACD[Diff]" + macd + ":MACD[Signal]" + macd + ":1");
  if (tmpl == "tmpl_ta_macd_bearish")
    return na(Set({&p2, &p3, &p4}), "taCross", "MACD[Signal]" + macd + ":MACD[Diff]" + macd + ":1");
  if (tmpl == "tmpl_ta_rsi_overbought" || tmpl == "tmpl_ta_rsi_oversold")
    return na(Set({&p2, &p3, &p4}), tmpl == "tmpl_ta_rsi_overbought" ? "taAbove" : "taBelow",
              "RSI(" + p2 + "):" + p3 + ":" + p4);
  if (tmpl == "tmpl_ta_cci_overbought" || tmpl == "tmpl_ta_cci_oversold")
    return na(Set({&p2, &p3, &p4}), tmpl == "tmpl_ta_cci_overbought" ? "taAbove" : "taBelow",
              "CCI(" + p2 + "):" + p3 + ":" + p4);
  if (tmpl == "tmpl_ta_adx_bullish" || tmpl == "tmpl_ta_adx_bearish" ||
      tmpl == "tmpl_ta_adx_trend") {
    // "+" and "-" are written as themselves; the form encoding carries them.
    const std::string args = "(" + p2 + "," + p3 + ")";
    // The bullish and bearish forms need only param2 and param3. If either is missing, control
    // falls to the trend line below, whose check needs these two as well and so returns an empty
    // string.
    if (Set({&p2, &p3}) && tmpl != "tmpl_ta_adx_trend") {
      const std::string plus = "DMI[+DI]" + args;
      const std::string minus = "DMI[-DI]" + args;
      return Na("taAbove",
                (tmpl == "tmpl_ta_adx_bullish" ? plus + ":" + minus : minus + ":" + plus) + ":1");
    }
    return na(Set({&p1, &p2, &p3, &p4}), "taAbove",
              "DMI[ADX](" + p1 + "," + p2 + ",1):" + p3 + ":" + p4);
  }
  if (tmpl == "tmpl_ta_vol_spike")
    return na(Set({&p3, &p4}), "taAbove", "VOLUME/" + p3 + ":MA(VOLUME," + p4 + "):1");
  if (tmpl == "tmpl_ta_vol_avg")
    return na(Set({&p2, &p3}), "taAbove", "MA(VOLUME," + p2 + "):" + p3 + ":1");
  // No value at all, unlike an empty string, tells BuildCriterionXml to go on to the remaining
  // templates.
  return std::nullopt;
}

const std::map<std::string, std::pair<const char*, const char*>>& CandlestickTable() {
  // Keyed by the form's display name, spelled exactly. Engulfing and Harami Cross use the same
  // call in both directions, so only the field, taAbove or taBelow, separates bullish from
  // bearish.
  static const std::map<std::string, std::pair<const char*, const char*>> table = {
      {"Bearish: Dark Cloud Cover", {"taBelow", "CSP_DARKCLOUDCOVER(1)"}},
      {"Bearish: Engulfing", {"taBelow", "CSP_ENGULFING(1)"}},
      {"Bearish: Evening Star", {"taBelow", "CSP_EVENINGSTAR(1)"}},
      {"Bearish: Harami Cross", {"taBelow", "CSP_HARAMICROSS(1)"}},
      {"Bearish: Hanging Man", {"taBelow", "CSP_HANGINGMAN(1)"}},
      {"Bearish: Shooting Star", {"taBelow", "CSP_SHOOTINGSTAR(1)"}},
      {"Bullish: Engulfing", {"taAbove", "CSP_ENGULFING(1)"}},
      {"Bullish: Hammer", {"taAbove", "CSP_HAMMER(1)"}},
      {"Bullish: Harami Cross", {"taAbove", "CSP_HARAMICROSS(1)"}},
      {"Bullish: Inverted Hammer", {"taAbove", "CSP_INVERTEDHAMMER(1)"}},
      {"Bullish: Kicking", {"taAbove", "CSP_KICKING"}},
      {"Indecision: Doji", {"taBelow", "CSP_DOJI(1)"}},
  };
  return table;
}

// Decides what reaches Fundamental. A new fundamental template must be listed here, and also in
// the lists there if it has no years or takes percentages.
bool IsFundamental(const std::string& tmpl) {
  return OneOf(
      tmpl, {"tmpl_value_for_years", "tmpl_times_for_years", "tmpl_times_for_now",
             "tmpl_value_range", "tmpl_perc_for_years_div", "tmpl_perc_growth_for_years",
             "tmpl_perc_for_years", "tmpl_perc_for_years_returns", "tmpl_perc_for_now",
             "tmpl_perc_for_years_cagr", "tmpl_price_to_high", "tmpl_price_to_low", "tmpl_yes_no",
             "tmpl_value_range_perc_display", "tmpl_estimates_times_for_years",
             "tmpl_estimates_perc_growth_for_years", "tmpl_component_category"});
}

}  // namespace

std::string BuildCriterionXml(CriterionWorkingTexts& t, const CriterionForm& form,
                              const std::string& key, const IndicatorScriptLookup& scripts) {
  const std::string& tmpl = form.form_tmpl;
  if (IsFundamental(tmpl)) return Fundamental(t, form, key);
  // An empty but present result ends the search here, so an incomplete technical criterion is
  // never taken for an indicator script.
  if (auto technical = Technical(t, tmpl)) return *technical;
  if (tmpl == "tmpl_range_slider") {
    // The slider's lower end is value1 and its upper end sellValue; both are required.
    if (!Set({&t.value1, &t.sellValue})) return {};
    return "<AND><GTEQ><Field>estimateRating</Field>" + Element("DblVal", t.value1) +
           "</GTEQ><LTEQ><Field>estimateRating</Field>" + Element("DblVal", t.sellValue) +
           "</LTEQ></AND>";
  }
  if (tmpl == "tmpl_ta_candlestick") {
    const auto& table = CandlestickTable();
    const auto found = table.find(form.display_name);
    // A display name missing from the table still yields an element, with an empty Field and the
    // value ":0:1".
    const std::string field = found == table.end() ? "" : found->second.first;
    const std::string call = found == table.end() ? "" : found->second.second;
    return "<NA><Field>" + field + "</Field><StrVal>" + call + ":0:1</StrVal></NA>";
  }
  // Calling an empty std::function would throw, so a caller that gave no lookup gets an empty
  // result instead.
  if (!scripts) return {};
  const auto script = scripts(key);
  if (!script) return {};
  std::string xml = "<NA><Field>taScript</Field>";
  // Parameters keep their order and come before the script. The script needs no further escaping,
  // as Base64 uses none of the XML special characters.
  for (const auto& param : t.scriptParams) xml += Element("Param", param);
  return xml + "<StrVal>" + EncodeScriptForScreen(*script) + "</StrVal></NA>";
}

std::string EncodeScriptForScreen(const std::string& script) {
  std::string text = script;
  boost::erase_all(text, "\r\n");
  // Puts each statement on a line of its own, so that the loop below can drop a drawing statement
  // whole.
  boost::replace_all(text, ";", ";\r\n");
  // Must come before the searches below: "C , ColorStick" matches ",COLORSTICK" only once its
  // blanks are gone.
  boost::erase_all(text, " ");
  static constexpr std::array<const char*, 9> kDrawing = {
      "@SETCOLORSCRIPT", "DRAWSIGNAL", "DRAWICON",          "DRAWSHAPE",      "DRAWTEXT",
      "FILLRGN",         "FILLAREA",   "SETBARBORDERCOLOR", "SETBARFILLCOLOR"};
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = text.find("\r\n", position);
    const std::size_t lineEnd = end == std::string::npos ? text.size() : end;
    // The upper-case copy serves the search alone; the statements that stay keep their case.
    const std::string line = boost::to_upper_copy(text.substr(position, lineEnd - position));
    const bool draws = std::any_of(kDrawing.begin(), kDrawing.end(), [&](const char* word) {
      return line.find(word) != std::string::npos;
    });
    if (draws) {
      // Takes the line break along. The next statement moves up to position, so position must not
      // advance here.
      text.erase(position, end == std::string::npos ? std::string::npos : lineEnd + 2 - position);
    } else if (end == std::string::npos) {
      break;
    } else {
      position = end + 2;
    }
  }
  // The ampersand goes first, or the "&" of a fresh "&lt;" would be escaped again. Escaping also
  // has to follow the split into statements, because the entities contain semicolons.
  boost::replace_all(text, "&", "&amp;");
  boost::replace_all(text, "<", "&lt;");
  boost::replace_all(text, ">", "&gt;");
  boost::erase_all(text, "\r\n");
  // The comma belongs to each match, so none is left dangling:
  // "MA(C,5),linethick2,DotDash,hCenter;" becomes "MA(C,5),linethick2;".
  for (const char* style :
       {",COLORSTICK",   ",VOLSTICK",    ",SEGMENT_LINE",   ",HORZLINE",  ",VERTLINE",
        ",NOVALUELABEL", ",VALUEONLY",   ",HIGHSPEED",      ",ANTIALIAS", ",DASHDASH",
        ",DOTDASH",      ",DASHDOTDASH", ",DASHDOTDOTDASH", ",CROSSDOT",  ",POINTDOT",
        ",CIRCLEDOT",    ",CENTER",      ",HCENTER",        ",VCENTER",   ",TOP",
        ",BOTTOM",       ",LEFT",        ",RIGHT",          ",INVISIBLE"})
    boost::ierase_all(text, style);
  // Without the text form's line break: the screener reads one unbroken value.
  CBase64Coding::Bytes encoded;
  CBase64Coding().EncodeBytes(CBase64Coding::Bytes(text.begin(), text.end()), encoded);
  return std::string(encoded.begin(), encoded.end());
}
