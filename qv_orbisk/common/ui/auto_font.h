#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <wx/font.h>

#include "kit/wx/font_record.h"

class wxFontData;
class wxWindow;

// The font dialog behind CAutoFont::ChooseFont: the data it starts from in,
// the user's choice out, nothing for Cancel. A test puts in its own answer
// with SetFontChooser (an empty function: the real dialog again); returns
// the one in place.
using FontChooser = std::function<std::optional<wxFontData>(wxWindow*, const wxFontData&)>;
FontChooser SetFontChooser(FontChooser chooser);

// A font that remembers the record it was made from and carries a text
// colour, with the one-line text form in which appearance settings, chart
// themes and drawing objects store fonts:
//   height,width,escapement,orientation,weight,italic,underline,strikeout,
//   charset,outprecision,clipprecision,quality,pitchandfamily,face,colour
// with the height stored for 96 dots per inch whatever the display has.
class CAutoFont {
 public:
  CAutoFont();
  explicit CAutoFont(const std::string& faceName);
  explicit CAutoFont(const kit::FontRecord& record);
  explicit CAutoFont(const wxFont& font);

  const wxFont& Font() const { return font_; }
  const kit::FontRecord& GetLogFont() const { return record_; }
  void SetLogFont(const kit::FontRecord& record);

  // `displayDpi` is the display's vertical resolution (the screen's by default).
  std::string ToText(int displayDpi = ScreenDpi()) const;
  bool FromText(const std::string& text, int displayDpi = ScreenDpi());

  // Opens the font dialog on this font (or on `from`); 1 when the user chose one.
  int ChooseFont(const CAutoFont* from, wxWindow* parent);

  bool SetBold(bool on);
  bool GetBold() const { return record_.weight >= 500; }
  void SetTextColor(std::uint32_t color) { color_ = color; }
  std::uint32_t GetTextColor() const { return color_; }

  // Setters of one field return its previous value and remake the font.
  std::int32_t SetHeight(std::int32_t height);
  std::int32_t SetCharHeight(std::int32_t height);  // stored as minus its absolute value
  std::int32_t SetWidth(std::int32_t width);
  std::int32_t SetEscapement(std::int32_t escapement);
  std::int32_t SetOrientation(std::int32_t orientation);
  std::int32_t SetWeight(std::int32_t weight);
  std::uint8_t SetItalic(std::uint8_t on);
  std::uint8_t SetUnderline(std::uint8_t on);
  std::uint8_t SetStrikeOut(std::uint8_t on);
  std::uint8_t SetCharSet(std::uint8_t charSet);
  std::uint8_t SetOutPrecision(std::uint8_t precision);
  std::uint8_t SetClipPrecision(std::uint8_t precision);
  std::uint8_t SetQuality(std::uint8_t quality);
  std::uint8_t SetPitchAndFamily(std::uint8_t pitchAndFamily);
  // Returns the previous name; a name longer than the record holds is cut.
  std::string SetFaceName(const std::string& faceName);

  std::int32_t GetFontHeight() const { return record_.height; }
  std::int32_t GetWidth() const { return record_.width; }
  std::int32_t GetEscapement() const { return record_.escapement; }
  std::int32_t GetOrientation() const { return record_.orientation; }
  std::int32_t GetWeight() const { return record_.weight; }
  std::uint8_t GetItalic() const { return record_.italic; }
  std::uint8_t GetUnderline() const { return record_.underline; }
  std::uint8_t GetStrikeOut() const { return record_.strikeOut; }
  std::uint8_t GetCharSet() const { return record_.charSet; }
  std::uint8_t GetOutPrecision() const { return record_.outPrecision; }
  std::uint8_t GetClipPrecision() const { return record_.clipPrecision; }
  std::uint8_t GetQuality() const { return record_.quality; }
  std::uint8_t GetPitchAndFamily() const { return record_.pitchAndFamily; }
  const std::string& GetFontFaceName() const { return record_.faceName; }

  static int ScreenDpi();

 private:
  template <typename T>
  T Change(T kit::FontRecord::*field, T value);
  void Remake() { font_ = kit::ToWxFont(record_); }

  kit::FontRecord record_;
  std::uint32_t color_ = 0;
  wxFont font_;
};
