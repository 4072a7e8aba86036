// What a record item draws, as data: the painter of the window half replays
// the operations in order and then draws the caption, so the items decide
// every inset, fill, arrow and line without a device context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/session/appearance_manager.h"

namespace widget {

struct CellPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

struct CellRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Moves every edge inwards (negative amounts move them outwards).
  void Deflate(int dx, int dy) { Inset(dx, dy, dx, dy); }
  // Moves each edge inwards by its own amount.
  void Inset(int dleft, int dtop, int dright, int dbottom) {
    left += dleft;
    top += dtop;
    right -= dright;
    bottom -= dbottom;
  }
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// What a column's cells are to the grid: text, a check box the user ticks,
// or an image of the grid's image list.
enum CellKind : int { kTextCell = 0, kCheckBoxCell = 1, kIconCell = 2 };

// Column text alignment: 0 left, 1 centre, 2 right.
enum CellAlignment : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

// The cell being drawn. The scale turns 96-dpi pixels into screen pixels.
struct CellDrawArgs {
  CellRect rect;
  int alignment = kAlignLeft;
  double scale_x = 1.0;
  double scale_y = 1.0;
  bool has_device = true;  // false when the toolkit measures without drawing

  int ScaleX(int pixels) const;
  int ScaleY(int pixels) const;
};

struct PaintOp {
  enum Kind : int {
    kFill,      // rect filled with color
    kFrame,     // one-pixel frame of rect in color
    kArrow,     // a change arrow of arrow_kind in rect
    kPolyline,  // points joined by a solid pen of pen_width in color
    kIcon,      // image `icon` of the item's image list in rect
    kCheckBox,  // the toolkit's check box, checked or not
  };
  Kind kind = kFill;
  CellRect rect;
  ThemeColor color = 0;
  int arrow_kind = 0;
  int pen_width = 1;
  std::int64_t icon = 0;
  bool checked = false;
  std::vector<CellPoint> points;

  friend bool operator==(const PaintOp&, const PaintOp&) = default;
};

// The whole drawing of one cell: the operations, then (when draw_text) the
// caption in text_color inside text_rect.
struct CellPaint {
  std::vector<PaintOp> ops;
  bool draw_text = true;
  CellRect text_rect;
  ThemeColor text_color = 0;
  std::string caption;
};

}  // namespace widget
