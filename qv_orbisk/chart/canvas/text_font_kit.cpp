#include "qv_orbisk/chart/canvas/text_font_kit.h"

#include <wx/font.h>

#include <memory>

#include "qv_orbisk/common/ui/auto_font.h"

TextFontCodec kit_text_font_codec() {
  return {
      [] {
        CAutoFont font("Times New Roman");
        font.SetHeight(-12);
        return ChartFontPtr(std::make_shared<const wxFont>(font.Font()));
      },
      [](const ChartFontPtr& font) { return font ? CAutoFont(*font).ToText() : std::string(); },
      // Always a new font object: the current one may be shared by copies.
      [](const std::string& text, const ChartFontPtr& current) -> ChartFontPtr {
        CAutoFont font = current ? CAutoFont(*current) : CAutoFont();
        if (!font.FromText(text)) return nullptr;
        return std::make_shared<const wxFont>(font.Font());
      }};
}

void install_kit_text_fonts() { set_text_font_codec(kit_text_font_codec()); }
