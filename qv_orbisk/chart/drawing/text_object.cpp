/*
 * Implements a text figure anchored at one value point: placing it, saving and loading it, editing
 * its properties, drawing it and testing clicks. Text that comes from the dialog, a property or a
 * load goes through filter_printable_text before it is kept, so drawing has just to split it into
 * lines. The dialog and the font codec are process-wide hooks installed from outside and looked up
 * when needed. Draw measures the box that HitTest reads later, so a click cannot hit a figure
 * before its first drawing.
 */
#include "qv_orbisk/chart/drawing/text_object.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/shape_objects.h"

namespace {

constexpr const char* kTextColor = "Text Color";
constexpr const char* kFont = "Font";
constexpr const char* kText = "Text";

// A function-local static is built on the first call, so the hook is usable even from another
// file's static initialiser.
TextEntryFunction& entry_function() {
  static TextEntryFunction entry;
  return entry;
}

TextFontCodec& font_codec() {
  static TextFontCodec codec;
  return codec;
}

// The length of the UTF-8 sequence at `i` when it is a valid one (no
// overlong forms, no surrogates, nothing above U+10FFFF), else 0; `code`
// takes its code point.
std::size_t utf8_sequence(const std::string& text, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 are left out because they could only spell values below 0x80, which have a one-byte
  // form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    // After E0 a second byte below A0 would spell a value under U+0800, which fits in two bytes;
    // after ED one above 9F would spell a surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    // The same idea for four bytes: F0 needs at least 90 to reach U+10000, and F4 at most 8F to
    // stay within U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to length - 1 bytes past the lead.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    const unsigned char min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  return length;
}

// The lines of a text: a break is a line feed, a carriage return, or both.
std::vector<std::string> text_lines(const std::string& text) {
  // Starting with one line means an empty text still yields one empty line, and a trailing break
  // yields an empty last line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

// The initialiser registers the type at start-up; the constant itself is not read, hence the
// attribute.
[[maybe_unused]] const int kTextRegistered =
    register_drawing_object_type("Text", [] { return std::make_shared<TextObject>(); }, "Text");

}  // namespace

std::string filter_printable_text(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  // The loop header has no increment because each branch steps by a different amount: one byte, or
  // a whole sequence.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F)) kept += text[i];
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t length = utf8_sequence(text, i, code);
    if (length == 0) {
      ++i;  // not UTF-8: the byte alone goes
      continue;
    }
    if (code >= 0xA0) kept.append(text, i, length);  // U+0080..U+009F are controls
    i += length;
  }
  return kept;
}

void set_text_entry_function(TextEntryFunction entry) { entry_function() = std::move(entry); }
void set_text_font_codec(TextFontCodec codec) { font_codec() = std::move(codec); }

// The default font is fetched once, here, so a codec installed later does not change existing
// texts; without one the font stays null and FontInUse falls back to the chart's.
TextObject::TextObject() : DrawingObjectBase(1) {
  LineColor = kDefaultTextColor;
  if (font_codec().MakeDefault) TextFont = font_codec().MakeDefault();
}

// One routine for both directions: the locals carry the current state out when saving and are
// written back when loading.
void TextObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  std::string text = filter_printable_text(Text);
  px.Exchange("Text", text);
  if (px.IsLoading()) Text = filter_printable_text(text);

  const TextFontCodec& codec = font_codec();
  std::string font = codec.ToText && TextFont ? codec.ToText(TextFont) : std::string();
  px.Exchange("Font", font);
  // A new font object: the one held may be shared with the copies that the
  // undo history keeps, which must keep the font they had.
  if (px.IsLoading() && !font.empty() && codec.FromText) {
    if (ChartFontPtr loaded = codec.FromText(font, TextFont)) TextFont = std::move(loaded);
  }
}

void TextObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kTextColor) {
    // Going through the base, not writing LineColor directly, makes the colour count as set by the
    // user.
    DrawingObjectBase::SetProperty(kLineColorProperty, value);
  } else if (name == kFont) {
    if (const auto* font = std::get_if<ChartFontPtr>(&value)) TextFont = *font;
  } else if (name == kText) {
    if (const auto* text = std::get_if<std::string>(&value)) Text = filter_printable_text(*text);
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue TextObject::GetProperty(const std::string& name) const {
  if (name == kTextColor) return LineColor;
  if (name == kFont) return TextFont;
  if (name == kText) return Text;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> TextObject::GetProperties() const {
  return {{kTextColor, LineColor, ColorKind}, {kFont, TextFont, FontKind}, {kText, Text, TextKind}};
}

// The value point still being unset is what marks the first placement. Nothing is stored until the
// entry has been accepted and filtered, so a refusal leaves text, font, colour and point as they
// were.
bool TextObject::MovePoint(int, float x, float y, bool, const DataProviderPtr&) {
  // Converted before the dialog opens, so the point belongs to the view as it was at the click.
  const ValuePoint placed = ScreenToData(x, y);
  if (ValuePoints[0] == kUnsetValuePoint) {
    const TextEntryFunction& ask = entry_function();
    if (!ask) return false;
    const std::optional<TextEntry> entry = ask({Text, TextFont, LineColor});
    if (!entry) return false;
    // An entry of nothing showable would leave a figure no click can reach.
    std::string text = filter_printable_text(entry->Text);
    if (text.empty()) return false;
    Text = std::move(text);
    if (entry->Font) TextFont = entry->Font;
    // Forces full opacity: 0x00336699 becomes 0xFF336699.
    LineColor = entry->Color | 0xFF000000u;
  }
  ValuePoints[0] = placed;
  return true;
}

const ChartFontPtr& TextObject::FontInUse() const { return TextFont ? TextFont : GetFont(); }

bool TextObject::HitTest(float x, float y, bool) const {
  if (TextBox.Width <= FLT_EPSILON || TextBox.Height <= FLT_EPSILON) return false;
  const PointF p = DataToScreen(ValuePoints[0]);
  // The box is relative to the anchor, so after a drag the hit area follows without a new
  // measurement.
  const float left = p.X + TextBox.X, top = p.Y + TextBox.Y;
  return x >= left && x < left + TextBox.Width && y >= top && y < top + TextBox.Height;
}

void TextObject::Draw(FigurePainter& painter, const RectF&, bool selected,
                      const DataProviderPtr&, int, int) {
  const ChartFontPtr& font = FontInUse();
  const std::vector<std::string> lines = text_lines(Text);
  // Every line as high as the font's line, so that empty lines count too.
  const float lineHeight = painter.MeasureText("Ag", font).Height;
  float width = 0;
  for (const std::string& line : lines) width = std::max(width, painter.MeasureText(line, font).Width);
  // Stored before the finite check below, so the size stays current even when the anchor has no
  // usable screen position.
  TextBox = {0, 0, width, lineHeight * static_cast<float>(lines.size())};

  const PointF p = DataToScreen(ValuePoints[0]);
  if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Skipping the call loses no height: the offset comes from the index, so the next line still
    // lands one row further down.
    if (lines[i].empty()) continue;
    painter.DrawText(lines[i], {p.X, p.Y + lineHeight * static_cast<float>(i)}, LineColor, font);
  }
  if (selected) {
    FigurePen frame = Pen();
    frame.DashStyle = 2;
    painter.DrawRect(frame, {p.X + TextBox.X, p.Y + TextBox.Y, TextBox.Width, TextBox.Height});
  }
}

std::unique_ptr<DrawingObjectBase> TextObject::Clone() const {
  return std::make_unique<TextObject>(*this);
}

// A figure of another type is ignored. The measured box is copied too, so the target can be hit
// before it is drawn itself.
void TextObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* text = dynamic_cast<const TextObject*>(&other);
  if (!text) return;
  CopyBaseFrom(*text);
  TextFont = text->TextFont;
  Text = text->Text;
  TextBox = text->TextBox;
}
