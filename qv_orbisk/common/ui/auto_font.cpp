/*
 * Ties a stored font record and text colour to the wxFont built from them. The record is the
 * source: setters, text parsing and the dialog all change it first and then rebuild the font, so
 * the two stay in step. Heights are scaled between the display's resolution and 96 dots per inch
 * only on the way to and from text; inside the object they stay in display units. The dialog goes
 * through a replaceable chooser held for the whole process.
 */
#include "qv_orbisk/common/ui/auto_font.h"

#include <wx/colour.h>
#include <wx/dcscreen.h>
#include <wx/fontdlg.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "qv_orbisk/common/ui/theme_colors.h"

namespace {

constexpr int kStoredDpi = 96;

// n * numerator / denominator rounded to the nearest, as the system's scaling does.
int MulDiv(int n, int numerator, int denominator) {
  // A zero or negative denominator leaves n unscaled rather than dividing by it.
  if (denominator <= 0) return n;
  const long long product = static_cast<long long>(n) * numerator;
  // Integer division cuts toward zero, so half the divisor is added away from zero first: 18 * 96
  // / 144 is (1728 + 72) / 144 = 12.
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

// Leading digits with an optional sign; 0 when there are none.
long LeadingInteger(std::string_view field) {
  const std::string text(field);
  return std::strtol(text.c_str(), nullptr, 10);
}

// Takes the text up to the next "," and moves past it; the rest when there is none.
std::string_view NextField(std::string_view& rest) {
  const auto comma = rest.find(',');
  std::string_view field = rest.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return field;
}

// The static is built on first use, so a chooser can be installed at any time, even during the
// start-up of other globals.
FontChooser& Chooser() {
  static FontChooser chooser;
  return chooser;
}

}  // namespace

FontChooser SetFontChooser(FontChooser chooser) {
  return std::exchange(Chooser(), std::move(chooser));
}

CAutoFont::CAutoFont() { Remake(); }

CAutoFont::CAutoFont(const std::string& faceName) {
  record_.SetFaceName(faceName);
  Remake();
}

CAutoFont::CAutoFont(const kit::FontRecord& record) : record_(record) {
  // Passing the name through the setter again applies its length limit to a record whose faceName
  // was filled in directly.
  record_.SetFaceName(record.faceName);
  Remake();
}

// Keeps the given font as it is; the record is only derived from it, and the first setter call
// replaces the font with one made from the record.
CAutoFont::CAutoFont(const wxFont& font) : record_(kit::FromWxFont(font)), font_(font) {}

int CAutoFont::ScreenDpi() {
  const int dpi = wxScreenDC().GetPPI().y;
  return dpi > 0 ? dpi : kStoredDpi;
}

void CAutoFont::SetLogFont(const kit::FontRecord& record) {
  record_ = record;
  record_.SetFaceName(record.faceName);
  Remake();
}

std::string CAutoFont::ToText(int displayDpi) const {
  // The sign is dropped before scaling and a minus put back, so a positive height is also written
  // as negative: 18 or -18 at 144 dpi both give -12.
  const int height = -MulDiv(std::abs(record_.height), kStoredDpi, displayDpi);
  // Thirteen 32-bit numbers of at most 11 characters, each with its comma, need 156 bytes, so the
  // numeric part always fits.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,", height,
                record_.width, record_.escapement, record_.orientation, record_.weight,
                record_.italic, record_.underline, record_.strikeOut, record_.charSet,
                record_.outPrecision, record_.clipPrecision, record_.quality,
                record_.pitchAndFamily);
  return buffer + record_.faceName + "," + std::to_string(color_);
}

bool CAutoFont::FromText(const std::string& text, int displayDpi) {
  std::string_view rest = text;
  long fields[13];
  // Once the text runs out, NextField keeps returning empty fields, which read as 0; a short text
  // therefore parses without an error and leaves the remaining values zero.
  for (long& field : fields) field = LeadingInteger(NextField(rest));
  kit::FontRecord record;
  record.height = -MulDiv(std::abs(static_cast<int>(fields[0])), displayDpi, kStoredDpi);
  record.width = static_cast<std::int32_t>(fields[1]);
  record.escapement = static_cast<std::int32_t>(fields[2]);
  record.orientation = static_cast<std::int32_t>(fields[3]);
  record.weight = static_cast<std::int32_t>(fields[4]);
  std::uint8_t* bytes[] = {&record.italic,  &record.underline,     &record.strikeOut,
                           &record.charSet, &record.outPrecision,  &record.clipPrecision,
                           &record.quality, &record.pitchAndFamily};
  // The cast keeps the low 8 bits, so 256 is stored as 0.
  for (int i = 0; i < 8; ++i) *bytes[i] = static_cast<std::uint8_t>(fields[5 + i]);
  record.SetFaceName(NextField(rest));
  // Whatever follows the face name is the colour in decimal; nothing there gives 0. Record and
  // colour are replaced whatever the result, which only tells whether the rebuilt font is usable.
  color_ = static_cast<std::uint32_t>(std::strtoul(std::string(rest).c_str(), nullptr, 10));
  record_ = record;
  Remake();
  return font_.IsOk();
}

int CAutoFont::ChooseFont(const CAutoFont* from, wxWindow* parent) {
  // Only the starting font comes from `from`; the starting colour below is this object's own, and
  // the choice is stored here too.
  const CAutoFont& start = from ? *from : *this;
  wxFontData data;
  data.SetInitialFont(start.font_);
  data.SetColour(colorref_to_colour(color_));
  data.SetRange(6, 60);
  data.EnableEffects(true);
  std::optional<wxFontData> answer;
  if (Chooser()) {
    answer = Chooser()(parent, data);
  } else {
    wxFontDialog dialog(parent, data);
    if (dialog.ShowModal() == wxID_OK) answer = dialog.GetFontData();
  }
  // Cancel leaves record, colour and font untouched.
  if (!answer) return 0;
  const wxFontData& chosen = *answer;
  SetLogFont(kit::FromWxFont(chosen.GetChosenFont()));
  SetTextColor(colour_to_colorref(chosen.GetColour()));
  return 1;
}

bool CAutoFont::SetBold(bool on) {
  const bool was = GetBold();
  // GetBold counts a weight of 500 or more as bold, so a font of weight 600 answers true here and
  // becomes exactly 700 or 400.
  SetWeight(on ? 700 : 400);
  return was;
}

// The shared body of the single-field setters: the member pointer picks the field, T follows its
// type, and the font is rebuilt even when the value is unchanged.
template <typename T>
T CAutoFont::Change(T kit::FontRecord::*field, T value) {
  const T previous = record_.*field;
  record_.*field = value;
  Remake();
  return previous;
}

std::int32_t CAutoFont::SetHeight(std::int32_t v) { return Change(&kit::FontRecord::height, v); }
std::int32_t CAutoFont::SetCharHeight(std::int32_t v) {
  return Change(&kit::FontRecord::height, -std::abs(v));
}
std::int32_t CAutoFont::SetWidth(std::int32_t v) { return Change(&kit::FontRecord::width, v); }
std::int32_t CAutoFont::SetEscapement(std::int32_t v) {
  return Change(&kit::FontRecord::escapement, v);
}
std::int32_t CAutoFont::SetOrientation(std::int32_t v) {
  return Change(&kit::FontRecord::orientation, v);
}
std::int32_t CAutoFont::SetWeight(std::int32_t v) { return Change(&kit::FontRecord::weight, v); }
std::uint8_t CAutoFont::SetItalic(std::uint8_t v) { return Change(&kit::FontRecord::italic, v); }
std::uint8_t CAutoFont::SetUnderline(std::uint8_t v) {
  return Change(&kit::FontRecord::underline, v);
}
std::uint8_t CAutoFont::SetStrikeOut(std::uint8_t v) {
  return Change(&kit::FontRecord::strikeOut, v);
}
std::uint8_t CAutoFont::SetCharSet(std::uint8_t v) { return Change(&kit::FontRecord::charSet, v); }
std::uint8_t CAutoFont::SetOutPrecision(std::uint8_t v) {
  return Change(&kit::FontRecord::outPrecision, v);
}
std::uint8_t CAutoFont::SetClipPrecision(std::uint8_t v) {
  return Change(&kit::FontRecord::clipPrecision, v);
}
std::uint8_t CAutoFont::SetQuality(std::uint8_t v) { return Change(&kit::FontRecord::quality, v); }
std::uint8_t CAutoFont::SetPitchAndFamily(std::uint8_t v) {
  return Change(&kit::FontRecord::pitchAndFamily, v);
}

std::string CAutoFont::SetFaceName(const std::string& faceName) {
  // Copied before the setter runs, since that overwrites the same string.
  std::string previous = record_.faceName;
  record_.SetFaceName(faceName);
  Remake();
  return previous;
}
