#pragma once

#include <cmath>
#include <cstddef>

#include "qv_orbisk/chart/drawing/geometry.h"

// The points of a line that shape it where several share a pixel column
// (the same whole-pixel x), taken one by one: of each run of more than
// four such points the first, the lowest and the highest in their order,
// and the last, so that the polyline through them covers the column as the
// whole run did; shorter runs are kept whole. A point is given as its pixel
// column, its index and a value; its screen point is {xOf(index),
// yOf(value)}, worked out only for the points kept, each handed to
// keep(point, index) in order.
//
// Where y never falls as the value rises (`kRising`) or never rises
// (`kFalling`), a value that cannot beat the lowest or highest so far is
// passed over without working out its y: only a few points of a run of
// thousands have theirs worked out, and the points kept are the same.
template <class XOf, class YOf>
class ColumnDecimator {
 public:
  enum Order { kRising, kFalling, kAny };
  ColumnDecimator(XOf xOf, YOf yOf, Order order) : xOf_(xOf), yOf_(yOf), order_(order) {}

  template <class Keep>
  void Add(int column, double value, std::size_t index, Keep&& keep) {
    const Sample sample{value, index};
    if (count_ == 0 || column != column_) {
      Finish(keep);
      column_ = column;
      count_ = 1;
      run_[0] = low_ = high_ = last_ = sample;
      firstY_ = lowY_ = highY_ = yOf_(value);
      return;
    }
    if (count_ < kWhole) run_[count_] = sample;
    ++count_;
    last_ = sample;
    // The lowest has the largest y (y grows downwards), the first of equals.
    if (order_ == kAny || (order_ == kRising ? value > low_.value : value < low_.value)) {
      const float y = yOf_(value);
      if (y > lowY_) {
        low_ = sample;
        lowY_ = y;
      }
    }
    if (order_ == kAny || (order_ == kRising ? value < high_.value : value > high_.value)) {
      const float y = yOf_(value);
      if (y < highY_) {
        high_ = sample;
        highY_ = y;
      }
    }
  }

  // Add for bars from .. to - 1 of the values, all in one column, NaN
  // bars passed over: the same points kept, the bars past the first few of
  // a run in a loop of their own.
  template <class Keep>
  void AddColumn(int column, const double* values, std::size_t from, std::size_t to, Keep&& keep) {
    std::size_t i = from;
    // The first bars through Add: they start the run and fill its whole
    // part.
    for (; i < to && (count_ == 0 || column != column_ || count_ < kWhole); ++i) {
      if (!std::isnan(values[i])) Add(column, values[i], i, keep);
    }
    if (i == to) return;
    if (order_ == kAny) {
      for (; i < to; ++i) {
        if (!std::isnan(values[i])) Add(column, values[i], i, keep);
      }
      return;
    }
    if (order_ == kRising) {
      Crowd<true>(values, i, to);
    } else {
      Crowd<false>(values, i, to);
    }
  }

  // Hands over what the last run keeps.
  template <class Keep>
  void Finish(Keep&& keep) {
    if (count_ == 0) return;
    // The ys worked out already are used again: y is a function of the
    // value alone.
    const auto give = [&](const Sample& s, float y) { keep(PointF{xOf_(s.index), y}, s.index); };
    const auto yOf = [&](const Sample& s) {
      return s.index == run_[0].index ? firstY_
             : s.index == low_.index  ? lowY_
             : s.index == high_.index ? highY_
                                      : yOf_(s.value);
    };
    if (count_ <= kWhole) {
      for (std::size_t k = 0; k < count_; ++k) give(run_[k], yOf(run_[k]));
    } else {
      const Sample& first = run_[0];
      const bool lowFirst = low_.index < high_.index;
      const Sample& a = lowFirst ? low_ : high_;
      const Sample& b = lowFirst ? high_ : low_;
      give(first, firstY_);
      if (a.index != first.index && a.index != last_.index) give(a, lowFirst ? lowY_ : highY_);
      if (b.index != first.index && b.index != a.index && b.index != last_.index)
        give(b, lowFirst ? highY_ : lowY_);
      give(last_, yOf(last_));
    }
    count_ = 0;
  }

 private:
  // The bars of a run past its whole part, as Add takes them: a value
  // that may beat the lowest or highest so far has its y worked out.
  template <bool kRisingOrder>
  void Crowd(const double* values, std::size_t from, std::size_t to) {
    Sample low = low_, high = high_;
    float lowY = lowY_, highY = highY_;
    std::size_t count = count_, last = to;
    for (std::size_t i = from; i < to; ++i) {
      const double v = values[i];
      if (std::isnan(v)) continue;
      ++count;
      last = i;
      if (kRisingOrder ? v > low.value : v < low.value) {
        const float y = yOf_(v);
        if (y > lowY) {
          low = {v, i};
          lowY = y;
        }
      }
      if (kRisingOrder ? v < high.value : v > high.value) {
        const float y = yOf_(v);
        if (y < highY) {
          high = {v, i};
          highY = y;
        }
      }
    }
    if (last != to) last_ = {values[last], last};
    low_ = low;
    high_ = high;
    lowY_ = lowY;
    highY_ = highY;
    count_ = count;
  }

  static constexpr std::size_t kWhole = 4;  // runs kept whole
  struct Sample {
    double value = 0;
    std::size_t index = 0;
  };
  XOf xOf_;
  YOf yOf_;
  Order order_;
  int column_ = 0;
  std::size_t count_ = 0;
  Sample run_[kWhole];
  Sample low_, high_, last_;
  float firstY_ = 0, lowY_ = 0, highY_ = 0;
};
