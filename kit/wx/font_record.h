#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class wxFont;

namespace kit {

// A font as the system's records describe it: the fields of the Windows
// logical font, with its defaults. Heights are in device pixels: negative is
// the character height, positive the cell height.
struct FontRecord {
  // The face name field holds this many characters, its terminator included.
  static constexpr std::size_t kFaceNameCapacity = 32;

  std::int32_t height = -12;
  std::int32_t width = 0;
  std::int32_t escapement = 0;   // tenths of a degree, counter-clockwise
  std::int32_t orientation = 0;  // tenths of a degree
  std::int32_t weight = 400;     // 400 normal, 700 bold
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 2;
  std::uint8_t pitchAndFamily = 0x12;  // variable pitch, roman family
  std::string faceName = "Times New Roman";

  // Sets the face name, cut to what the field holds (31 bytes of UTF-8, never
  // in the middle of a character); returns the name kept.
  const std::string& SetFaceName(std::string_view name);

  bool operator==(const FontRecord&) const = default;
};

// The face name as the record can hold it.
std::string FitFaceName(std::string_view name);

// The wxWidgets font of the record, asking for the metric-compatible stand-in
// of the face (see SubstituteFace). Escapement is not part of a wxFont: the
// drawing layer rotates text itself.
wxFont ToWxFont(const FontRecord& record);
// The record of a wxWidgets font, naming the face as the system's records do.
FontRecord FromWxFont(const wxFont& font);

}  // namespace kit
