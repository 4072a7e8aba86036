// Small text items drawn side by side in one line of a window (a caption with
// a price, a signed change, an arrow with a percentage), and the container
// that lays a row of them out. Labels are measured by drawing them into an
// off-screen image, then drawn for real where the row rules of
// qv_orbisk/widgets/label_layout.h place them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

#include "qv_orbisk/widgets/label_layout.h"

namespace kit {
class Canvas;
}

namespace widget {

class LabelBase {
 public:
  virtual ~LabelBase() = default;
  // Draws the label with its top-left corner at the rectangle's and returns
  // the size it took.
  virtual wxSize paint(kit::Canvas& canvas, const wxRect& rect) = 0;
  // The size the label takes: it is painted with the same arguments.
  virtual wxSize measure(kit::Canvas& canvas, const wxRect& rect) { return paint(canvas, rect); }
};

using LabelPtr = std::shared_ptr<LabelBase>;
using LabelList = std::vector<LabelPtr>;

// A caption followed directly by a value text.
class TextLabel : public LabelBase {
 public:
  // The colour that follows the theme's text colour ("color_text").
  static constexpr std::int32_t kThemeText = -1;

  explicit TextLabel(std::string caption = {});
  wxSize paint(kit::Canvas& canvas, const wxRect& rect) override;

  void SetFont(const wxFont& font);

  std::string value_text;
  std::string caption;
  // 0x00BBGGRR, or kThemeText.
  std::int32_t text_color = kThemeText;
  wxFont font;
  bool has_own_font = false;
  bool vertical_centre = false;
  double change_value = 0;
  int precision = 0;

 protected:
  // The label's colour, the theme's text colour for kThemeText.
  wxColour text_colour() const;
  // The theme's colour of the change's direction.
  wxColour change_colour() const;
  // Selects the label's font (or the canvas's default) in `colour`.
  void use_font(kit::Canvas& canvas, const wxColour& colour) const;
  // The top of the text: the rectangle's, or centred on a line of `height`.
  int text_top(const wxRect& rect, int height) const;
};

// The caption, then the change value as signed text in its direction's colour.
class ChangeLabel : public TextLabel {
 public:
  using TextLabel::TextLabel;
  wxSize paint(kit::Canvas& canvas, const wxRect& rect) override;
};

// An up or down arrow before the signed change ("-" and no arrow for zero).
class ArrowChangeLabel : public ChangeLabel {
 public:
  explicit ArrowChangeLabel(int precision);
  wxSize paint(kit::Canvas& canvas, const wxRect& rect) override;
  virtual std::string value_text_of_change() const;
};

// The arrow label with "%" after a non-zero change.
class PercentageArrowChangeLabel : public ArrowChangeLabel {
 public:
  using ArrowChangeLabel::ArrowChangeLabel;
  std::string value_text_of_change() const override;
};

// The row of labels of a window; windows that show labels derive from it.
class LabelContainer {
 public:
  virtual ~LabelContainer() = default;

  void AddLabel(LabelPtr label) { labels_.push_back(std::move(label)); }
  const LabelList& labels() const { return labels_; }

  // Measures the labels off-screen, then draws those that fit in `rect` by
  // `mode` (widget::LabelMode) on the canvas; returns the width the drawn
  // labels use and the tallest label's height, and the number drawn in
  // `drawn` when given.
  virtual wxSize draw_labels(kit::Canvas& canvas, const wxRect& rect, const LabelList& labels,
                             int mode, int* drawn = nullptr);
  // The sizes of the labels: each painted into an off-screen image.
  static void measure_labels(const LabelList& labels, const wxRect& rect,
                             std::vector<LabelExtent>& sizes);
  // Draws labels of measured sizes as draw_labels does, without measuring.
  wxSize draw_measured(kit::Canvas& canvas, const wxRect& rect, const LabelList& labels,
                       const std::vector<LabelExtent>& sizes, int mode, int* drawn = nullptr);
  // The container's own labels, justified.
  virtual wxSize draw_labels_default(kit::Canvas& canvas, const wxRect& rect) {
    return draw_labels(canvas, rect, labels_, kLabelsJustify);
  }

 protected:
  LabelList labels_;

 private:
  // Kept between layouts, so that a row laid out on every paint allocates
  // nothing once warm.
  std::vector<LabelExtent> sizes_;
  LabelRowLayout layout_;
};

}  // namespace widget
