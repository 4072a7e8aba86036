/*
 * Paints short captions, values and signed changes on a canvas and places a row of them in a
 * rectangle. A label's paint returns the size it used, so the same call serves for measuring and
 * for drawing. LabelContainer first paints every label into a shared scratch image, hands the
 * sizes to lay_out_label_row, then paints the labels that fit at the origins it gave. Theme
 * colours are looked up during each paint, so a changed theme shows at the next one.
 */
#include "qv_orbisk/widgets/ui/labels.h"

#include <algorithm>

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/change_arrow.h"
#include "qv_orbisk/common/ui/theme_colors.h"

namespace widget {
namespace {

wxColour ThemeEntry(int index) { return colorref_to_colour(get_theme_color(index)); }

// A scratch image for measuring: the labels draw at the rectangle's place,
// whatever of it lies outside the image is simply not kept.
kit::OffscreenImage& MeasuringImage() {
  static kit::OffscreenImage image(wxSize(1, 1), *wxWHITE);
  return image;
}

}  // namespace

TextLabel::TextLabel(std::string caption_text) : caption(std::move(caption_text)) {}

void TextLabel::SetFont(const wxFont& own) {
  font = own;
  // An invalid font brings the label back to wxNORMAL_FONT, because use_font looks at this flag
  // and not at the font.
  has_own_font = own.IsOk();
}

wxColour TextLabel::text_colour() const {
  if (text_color == kThemeText) return ThemeEntry(kThemeColorText);
  return colorref_to_colour(static_cast<std::uint32_t>(text_color));
}

wxColour TextLabel::change_colour() const { return ThemeEntry(change_color_index(change_value)); }

void TextLabel::use_font(kit::Canvas& canvas, const wxColour& colour) const {
  canvas.SetFont(has_own_font ? font : *wxNORMAL_FONT, colour);
}

// With a rectangle 30 high and text 12 high, centring moves the text down by (30 - 12) / 2 = 9.
// Text taller than the rectangle gets a negative offset and starts above it.
int TextLabel::text_top(const wxRect& rect, int height) const {
  if (!vertical_centre) return rect.GetTop();
  return rect.GetTop() + (rect.GetHeight() - height) / 2;
}

wxSize TextLabel::paint(kit::Canvas& canvas, const wxRect& rect) {
  use_font(canvas, text_colour());
  const int h = canvas.TextExtent("H").GetHeight();
  const int y = text_top(rect, h);
  const std::string text = caption + value_text;
  canvas.Text(text, rect.GetLeft(), y);
  // The height runs from the rectangle's top to the bottom of the text, so it includes the
  // centring offset: 9 + 12 = 21 in a 30 high rectangle.
  return {canvas.TextExtent(text).GetWidth(), h + y - rect.GetTop()};
}

wxSize ChangeLabel::paint(kit::Canvas& canvas, const wxRect& rect) {
  use_font(canvas, text_colour());
  const int h = canvas.TextExtent("H").GetHeight();
  const int y = text_top(rect, h);
  int x = rect.GetLeft();
  if (!caption.empty()) {
    canvas.Text(caption, x, y);
    x += canvas.TextExtent(caption).GetWidth();
  }
  const std::string value = change_text(change_value, precision);
  // Only the colour changes here. The font is the same, so the height and top worked out above
  // still hold for the value.
  use_font(canvas, change_colour());
  canvas.Text(value, x, y);
  return {x + canvas.TextExtent(value).GetWidth() - rect.GetLeft(), h + y - rect.GetTop()};
}

ArrowChangeLabel::ArrowChangeLabel(int digits) { precision = digits; }

std::string ArrowChangeLabel::value_text_of_change() const {
  return change_text(change_value, precision);
}

std::string PercentageArrowChangeLabel::value_text_of_change() const {
  return percent_change_text(change_value, precision);
}

wxSize ArrowChangeLabel::paint(kit::Canvas& canvas, const wxRect& rect) {
  use_font(canvas, text_colour());
  const wxSize a = canvas.TextExtent("a");
  const int y = text_top(rect, a.GetHeight());
  int x = rect.GetLeft();
  if (!caption.empty()) {
    canvas.Text(caption, x, y);
    x += canvas.TextExtent(caption).GetWidth();
  }
  // A square as wide as "a", centred on the line.
  if (change_value != 0) {
    // For an "a" 14 high and 6 wide the square starts 4 below the text's top. The max keeps it
    // from rising above the text when "a" is wider than high.
    const int top = y + std::max(0, (a.GetHeight() - a.GetWidth()) / 2);
    const int kind = change_value > 0 ? ChangeArrow::kFilledArrowUp : ChangeArrow::kFilledArrowDown;
    ChangeArrow(wxRect(x, top, a.GetWidth(), a.GetWidth()), kind).Draw(canvas);
    x += a.GetWidth() + 2;
  }
  const std::string value = value_text_of_change();
  use_font(canvas, change_colour());
  canvas.Text(value, x, y);
  return {x + canvas.TextExtent(value).GetWidth() - rect.GetLeft(), a.GetHeight() + y - rect.GetTop()};
}

// Fills sizes in the order of labels, which draw_measured relies on to match sizes and origins to
// labels by index.
void LabelContainer::measure_labels(const LabelList& labels, const wxRect& rect,
                                    std::vector<LabelExtent>& sizes) {
  sizes.clear();
  if (labels.empty()) return;
  MeasuringImage().Draw([&](kit::Canvas& scratch) {
    for (const LabelPtr& label : labels) {
      const wxSize size = label->measure(scratch, rect);
      sizes.push_back({size.GetWidth(), size.GetHeight()});
    }
  });
}

wxSize LabelContainer::draw_measured(kit::Canvas& canvas, const wxRect& rect,
                                     const LabelList& labels,
                                     const std::vector<LabelExtent>& sizes, int mode, int* drawn) {
  // wxRect's right and bottom are the last pixels inside, while the box takes the edges just past
  // them: left 4 and width 103 give GetRight() 106 and a box edge of 107.
  const LabelBox box{rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
  lay_out_label_row(sizes, box, mode, layout_);
  for (int i = 0; i < layout_.drawn(); ++i) {
    const auto& origin = layout_.origins[static_cast<std::size_t>(i)];
    labels[static_cast<std::size_t>(i)]->paint(
        canvas, wxRect(wxPoint(origin.x, origin.y), wxPoint(rect.GetRight(), rect.GetBottom())));
  }
  if (drawn) *drawn = layout_.drawn();
  return {layout_.width, layout_.height};
}

wxSize LabelContainer::draw_labels(kit::Canvas& canvas, const wxRect& rect, const LabelList& labels,
                                   int mode, int* drawn) {
  // Set before the early return, so that an empty list also reports zero.
  if (drawn) *drawn = 0;
  if (labels.empty()) return {0, 0};
  measure_labels(labels, rect, sizes_);
  return draw_measured(canvas, rect, labels, sizes_, mode, drawn);
}

}  // namespace widget
