// A free text at one value point of a chart pane, written from the point to
// the right and downwards, one line per line break, in its own font and
// colour. The first placement asks the user for the text, font and colour
// through the text-entry function the window layer installs; the font's
// saved text form comes from the font codec it installs, since this folder
// never sees the toolkit's fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "qv_orbisk/chart/drawing/drawing_object.h"

// The text with what cannot be shown taken out: valid UTF-8 is kept with
// tab, line feed and carriage return; other control characters (C0, DEL,
// C1) and bytes that are not valid UTF-8 are dropped.
std::string filter_printable_text(const std::string& text);

// What the text-entry dialog starts with and answers on OK: the text, its
// font and its colour (ARGB).
struct TextEntry {
  std::string Text;
  ChartFontPtr Font;
  std::uint32_t Color = 0;
};
// Shows the entry dialog; no value for Cancel.
using TextEntryFunction = std::function<std::optional<TextEntry>(const TextEntry& initial)>;
// Installs the dialog (an empty function: every first placement is a Cancel).
void set_text_entry_function(TextEntryFunction entry);

// The fonts of the texts: the default font, a font's one-line saved form,
// and a new font read from that form on the base of the current one (empty
// when it does not read).
struct TextFontCodec {
  std::function<ChartFontPtr()> MakeDefault;
  std::function<std::string(const ChartFontPtr&)> ToText;
  std::function<ChartFontPtr(const std::string&, const ChartFontPtr&)> FromText;
};
void set_text_font_codec(TextFontCodec codec);

class TextObject : public DrawingObjectBase {
 public:
  static constexpr std::uint32_t kDefaultTextColor = 0xFF0000FF;

  TextObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // The first placement asks for the text: false on Cancel (or an entry
  // that leaves no text), and the point stays unset; later placements drag.
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // Within the box measured at the last drawing; never before one.
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  const std::string& GetText() const { return Text; }
  const ChartFontPtr& GetTextFont() const { return TextFont; }
  // Relative to the anchor point, as measured at the last drawing.
  const RectF& GetTextBox() const { return TextBox; }

 private:
  // The text's font, or the chart's while it has none.
  const ChartFontPtr& FontInUse() const;

  // Copies share one font object until either is given another.
  ChartFontPtr TextFont;
  std::string Text;
  RectF TextBox;
};
