#pragma once

#include <cstddef>

#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/drawing/geometry.h"

// The points of a line that shape it where several share a pixel column
// (the same whole-pixel x), taken one by one: of each run of more than
// four such points the first, the lowest and the highest in their order,
// and the last, so that the polyline through them covers the column as the
// whole run did; shorter runs are kept whole. Each kept point goes to
// keep(point, its index among the points given), in order.
class ColumnDecimator {
 public:
  template <class Keep>
  void Add(const PointF& p, std::size_t index, Keep&& keep) {
    const int column = to_pixel(p.X);
    if (count_ > 0 && column == column_) {
      if (count_ < kWhole) run_[count_] = {p, index};
      ++count_;
      if (p.Y > low_.point.Y) low_ = {p, index};  // y grows downwards
      if (p.Y < high_.point.Y) high_ = {p, index};
      last_ = {p, index};
      return;
    }
    Finish(keep);
    column_ = column;
    count_ = 1;
    run_[0] = low_ = high_ = last_ = {p, index};
  }

  // Hands over what the last run keeps.
  template <class Keep>
  void Finish(Keep&& keep) {
    if (count_ == 0) return;
    if (count_ <= kWhole) {
      for (std::size_t k = 0; k < count_; ++k) keep(run_[k].point, run_[k].index);
    } else {
      const Kept& first = run_[0];
      const Kept& a = low_.index < high_.index ? low_ : high_;
      const Kept& b = low_.index < high_.index ? high_ : low_;
      keep(first.point, first.index);
      if (a.index != first.index && a.index != last_.index) keep(a.point, a.index);
      if (b.index != first.index && b.index != a.index && b.index != last_.index) {
        keep(b.point, b.index);
      }
      keep(last_.point, last_.index);
    }
    count_ = 0;
  }

 private:
  static constexpr std::size_t kWhole = 4;  // runs kept whole
  struct Kept {
    PointF point;
    std::size_t index = 0;
  };
  int column_ = 0;
  std::size_t count_ = 0;
  Kept run_[kWhole];
  Kept low_, high_, last_;
};
