/*
 * Turns interval text into a compact upper-case form, and a cycle into a count and unit for
 * display. The second conversion works on what the cycle's output operator writes, not on its
 * fields.
 */
#include "qv_orbisk/chart/frame/data_cycle_text.h"

#include <cctype>
#include <sstream>

std::string normalize_cycle_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' || c == '_') continue;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

CycleDisplayText cycle_display_text(const DataCycle& cycle) {
  std::ostringstream written;
  written << cycle;
  const std::string form = written.str();
  // An optional count, then a word of letters and nothing else.
  std::size_t digits = 0;
  while (digits < form.size() && std::isdigit(static_cast<unsigned char>(form[digits]))) ++digits;
  // Digits alone, or an empty form, leave no unit word to show.
  if (digits == form.size()) return {};
  for (std::size_t i = digits; i < form.size(); ++i)
    if (!std::isalpha(static_cast<unsigned char>(form[i]))) return {};
  CycleDisplayText shown;
  shown.count = form.substr(0, digits);
  // "5" becomes "05" while "15" and "120" stay; a missing count is not padded.
  if (shown.count.size() == 1) shown.count.insert(0, "0");
  shown.unit = form.substr(digits);
  for (std::size_t i = 0; i < shown.unit.size(); ++i)
    shown.unit[i] = static_cast<char>(
        i == 0 ? std::toupper(static_cast<unsigned char>(shown.unit[i]))
               : std::tolower(static_cast<unsigned char>(shown.unit[i])));
  shown.text = shown.count + " " + shown.unit;
  return shown;
}
