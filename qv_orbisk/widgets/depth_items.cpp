/*
 * Packs a volume and its change into one text cell, reads such a cell back, and turns the result
 * into a caption and a colour; it also paints a volume fraction as a framed bar. SetValue leaves
 * the parsed numbers in the item, and the caption and the look key are later made from them.
 */
#include "qv_orbisk/widgets/depth_items.h"

#include <string_view>
#include <typeinfo>

#include "qv_orbisk/common/number_format.h"

namespace widget {

CellValue make_volume_change_text(double change, double size, int decimals) {
  std::string text = format_number(change, decimals, false, false);
  text += '#';
  text += format_number(size, decimals, false, false);
  return text;
}

bool parse_volume_change(const CellValue& value, double& change, double& size) {
  const std::string_view text = cell_value_text_ref(value);
  const std::size_t hash = text.find('#');
  if (hash == std::string_view::npos || hash == 0) return false;
  if (!parse_number(text.substr(0, hash), change)) return false;
  return parse_number(text.substr(hash + 1), size);
}

void CVolumnChangeItem::SetValue(const CellValue& value) {
  // Cleared first because a failed parse may write neither number; the old ones would otherwise
  // stay on display. The text colour is left as it was in that case.
  change_ = 0.0;
  value_ = 0.0;
  if (!parse_volume_change(value, change_, value_)) return;
  if (!color_by_change_ || is_zero(change_)) {
    SetThemeTextColor(1);
  } else {
    SetThemeTextColor(change_ > 0 ? 5 : 6);
  }
}

std::string CVolumnChangeItem::GetCaption() const {
  if (is_zero(value_) && is_zero(change_)) return "-";
  // Without a change the size stands alone, so "0#1500" reads "1,500" even when changes are shown.
  if (is_zero(change_)) return format_number(value_, decimals_);
  std::string text;
  if (show_change_) {
    text += '(';
    text += format_number(change_, decimals_, true, true);
    text += ") ";
  }
  // A size of zero with a change is a level that has just emptied: "-1500#0" reads "(-1,500) -".
  text += is_zero(value_) ? std::string("-") : format_number(value_, decimals_);
  return text;
}

void CVolumnChangeItem::AppendLookKey(std::string& key) const {
  // A class made from this one may show more than the size and its change.
  if (typeid(*this) != typeid(CVolumnChangeItem)) return CDyncReportItem::AppendLookKey(key);
  // These four are all that GetCaption reads.
  AppendValueLookKey(key, change_, value_, decimals_, show_change_);
}

void CPercentageVolRecordItem::OnDrawCaption(const CellDrawArgs& args, CellPaint& paint) const {
  paint.draw_text = false;
  if (is_zero(fraction_)) return;
  const int px2 = args.ScaleX(2);
  const int py2 = args.ScaleY(2);
  CellRect outer = args.rect;
  outer.Deflate(px2, py2);
  CellRect bar = outer;
  // Shrunk a second time to leave a margin inside the frame. At scale 1 a cell 48 wide gives a
  // frame from 2 to 46 and a bar area from 4 to 44, so a fraction of 0.5 fills 20 pixels.
  bar.Deflate(px2, py2);
  const double filled = static_cast<double>(bar.right - bar.left) * fraction_;
  if (buy_side_) {
    bar.left = static_cast<int>(bar.right - filled);
  } else {
    bar.right = static_cast<int>(bar.left + filled);
  }
  PaintOp frame;
  frame.kind = PaintOp::kFrame;
  frame.rect = outer;
  frame.color = darken_color(get_theme_color(buy_side_ ? 13 : 14), 50);
  paint.ops.push_back(frame);
  PaintOp fill;
  fill.kind = PaintOp::kFill;
  fill.rect = bar;
  fill.color = get_theme_color(buy_side_ ? 11 : 12);
  paint.ops.push_back(fill);
}

}  // namespace widget
