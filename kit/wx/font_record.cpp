/*
 * Converts between the system's font records and wxFont. ToWxFont and FromWxFont are counterparts:
 * both scale sizes by the same 96 dots per inch, and SubstituteFace on the way out is matched by
 * OriginalFace on the way back. Escapement, orientation, character set and quality take no part,
 * so a record that makes the round trip gets the defaults for them.
 */
#include "kit/wx/font_record.h"

#include <wx/font.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/wx/canvas.h"

namespace kit {

namespace {

// The family nibble of the pitch-and-family byte.
constexpr std::uint8_t kFamilyRoman = 0x10, kFamilySwiss = 0x20, kFamilyModern = 0x30,
                       kFamilyScript = 0x40, kFamilyDecorative = 0x50;
constexpr double kRecordDpi = 96.0;
constexpr std::uint8_t kFixedPitch = 1, kVariablePitch = 2;

wxFontFamily FamilyOf(std::uint8_t pitchAndFamily) {
  // The low nibble is masked off: the default 0x12 gives 0x10, roman.
  switch (pitchAndFamily & 0xF0) {
    case kFamilyRoman:
      return wxFONTFAMILY_ROMAN;
    case kFamilySwiss:
      return wxFONTFAMILY_SWISS;
    case kFamilyModern:
      return wxFONTFAMILY_MODERN;
    case kFamilyScript:
      return wxFONTFAMILY_SCRIPT;
    case kFamilyDecorative:
      return wxFONTFAMILY_DECORATIVE;
    default:
      return wxFONTFAMILY_DEFAULT;
  }
}

// Family and pitch share one byte: a fixed-width swiss font gives 0x20 | 1 = 0x21. Teletype is
// stored as modern, so it comes back as modern.
std::uint8_t PitchAndFamilyOf(const wxFont& font) {
  std::uint8_t family = 0;
  switch (font.GetFamily()) {
    case wxFONTFAMILY_ROMAN:
      family = kFamilyRoman;
      break;
    case wxFONTFAMILY_SWISS:
      family = kFamilySwiss;
      break;
    case wxFONTFAMILY_MODERN:
    case wxFONTFAMILY_TELETYPE:
      family = kFamilyModern;
      break;
    case wxFONTFAMILY_SCRIPT:
      family = kFamilyScript;
      break;
    case wxFONTFAMILY_DECORATIVE:
      family = kFamilyDecorative;
      break;
    default:
      break;
  }
  return family | (font.IsFixedWidth() ? kFixedPitch : kVariablePitch);
}

}  // namespace

std::string FitFaceName(std::string_view name) {
  constexpr std::size_t room = FontRecord::kFaceNameCapacity - 1;
  if (name.size() <= room) return std::string(name);
  // name[cut] is the first byte dropped. With 30 ASCII bytes and then a two-byte character, byte
  // 31 is a continuation byte, so cut falls to 30 and the character is left out whole.
  std::size_t cut = room;
  // Back off continuation bytes so that no character is cut in two.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

const std::string& FontRecord::SetFaceName(std::string_view name) {
  faceName = FitFaceName(name);
  return faceName;
}

wxFont ToWxFont(const FontRecord& record) {
  // Sizes go through points at the 96 dots per inch the records assume, so that
  // a height comes back unchanged.
  const int pixels = record.height == 0 ? 12 : std::abs(record.height);
  // Height -16 gives 16 * 72 / 96 = 12 points; a zero height counts as 12 pixels, so 9 points.
  wxFontInfo info(pixels * 72.0 / kRecordDpi);
  info.Family(FamilyOf(record.pitchAndFamily))
      .FaceName(wxString::FromUTF8(SubstituteFace(record.faceName)))
      .Italic(record.italic != 0)
      .Underlined(record.underline != 0)
      .Strikethrough(record.strikeOut != 0);
  wxFont font(info);
  // A weight of zero or less leaves the font's default weight; 1200 is held to 1000.
  if (record.weight > 0) font.SetNumericWeight(std::clamp(record.weight, 1, 1000));
  return font;
}

FontRecord FromWxFont(const wxFont& font) {
  FontRecord record;
  // An invalid font gives the default record.
  if (!font.IsOk()) return record;
  record.height = -static_cast<int>(std::lround(font.GetFractionalPointSize() * kRecordDpi / 72.0));
  record.width = 0;
  record.weight = font.GetNumericWeight();
  record.italic = font.GetStyle() != wxFONTSTYLE_NORMAL ? 1 : 0;
  record.underline = font.GetUnderlined() ? 1 : 0;
  record.strikeOut = font.GetStrikethrough() ? 1 : 0;
  record.pitchAndFamily = PitchAndFamilyOf(font);
  record.SetFaceName(OriginalFace(font.GetFaceName().utf8_string()));
  return record;
}

}  // namespace kit
