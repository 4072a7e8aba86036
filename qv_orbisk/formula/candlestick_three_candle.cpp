// Patterns of three candles: stars, crows and soldiers, inner and outer
// triples, gaps held by the third candle.

#include <cmath>

#include "qv_orbisk/formula/candlestick_patterns.h"

namespace candle {

namespace {

using F = const CandleFrame&;

// The third candle opens inside the second body and closes inside the first, for example 100 to
// 110, then 114 down to 112, then 113 down to 105.
double two_crows(F f) {
  return f.trendUp(1) && f.white(1) && f.body(1) > f.ref(LongBody, 1) && f.black(2) &&
                 f.bodyGapUp(1, 2) && f.black(3) && f.open(2) > f.open(3) &&
                 f.open(3) > f.close(2) && f.close(3) > f.open(1) && f.close(1) > f.close(3)
             ? -10
             : 0;
}

// The second body must lie strictly inside the first at both ends, so a shared open or close is
// rejected.
double three_inside(F f) {
  if (!(f.colour(1) == -f.colour(2)) || !(f.colour(2) == f.colour(3)) ||
      !(f.body(1) > f.ref(LongBody, 1)) || !(f.body(2) <= f.ref(ShortBody, 2)) ||
      !(f.top(1) > f.top(2)) || !(f.bottom(2) > f.bottom(1))) {
    return 0;
  }
  // The third close has to pass the first open: after a white candle from 100 to 110 and a black
  // one from 107 to 105, a close of 99 completes the bearish form. The mark takes the sign
  // opposite to the first candle.
  const bool bearish = f.trendUp(1) && f.white(1) && f.open(1) > f.close(3);
  const bool bullish = !bearish && f.trendDown(1) && f.black(1) && f.close(3) > f.open(1);
  return bearish || bullish ? -f.colour(1) * 10 : 0;
}

double three_outside(F f) {
  if (!(f.colour(1) == -f.colour(2)) || !(f.colour(2) == f.colour(3))) {
    return 0;
  }
  // The second body engulfs the first strictly and the third closes further on: black from 105 to
  // 100, white from 99 to 106, then a close of 107.
  const bool bullish = f.trendDown(1) && f.black(1) && f.close(2) > f.open(1) &&
                       f.close(1) > f.open(2) && f.close(3) > f.close(2);
  const bool bearish = !bullish && f.trendUp(1) && f.white(1) && f.open(2) > f.close(1) &&
                       f.open(1) > f.close(2) && f.close(2) > f.close(3);
  return bullish || bearish ? f.colour(2) * 10 : 0;
}

// The selling shrinks from candle to candle. The second has a smaller body and dips below the
// first close but not below the first low, though it may equal it. The third is small and bare,
// with its range strictly inside the second's.
double three_stars_in_south(F f) {
  return f.trendDown(1) && f.black(1) && f.black(2) && f.black(3) &&
                 f.body(1) > f.ref(LongBody, 1) && f.lowerShadow(1) > f.ref(LongShadow, 1) &&
                 f.body(1) > f.body(2) && f.open(2) > f.close(1) && f.high(1) >= f.open(2) &&
                 f.close(1) > f.low(2) && f.low(2) >= f.low(1) &&
                 f.lowerShadow(2) > f.ref(VeryShortShadow, 2) && f.body(3) < f.ref(ShortBody, 3) &&
                 f.bare(3) && f.low(3) > f.low(2) && f.high(2) > f.high(3)
             ? 10
             : 0;
}

double abandoned_baby(F f) {
  if (!(f.body(1) > f.ref(LongBody, 1)) || !f.cross(2) || !(f.body(3) > f.ref(ShortBody, 3))) {
    return 0;
  }
  // The third close must go more than a tenth of the first body into it: for a white candle from
  // 100 to 110 it has to be below 109. The cross is set apart with gapUp and gapDown, not with the
  // body gaps that the star patterns use.
  const bool bearish = f.trendUp(1) && f.white(1) && f.black(3) &&
                       f.close(1) - 0.1 * f.body(1) > f.close(3) && f.gapUp(1, 2) &&
                       f.gapDown(2, 3);
  const bool bullish = !bearish && f.trendDown(1) && f.black(1) && f.white(3) &&
                       f.close(3) > f.close(1) + 0.1 * f.body(1) && f.gapDown(1, 2) &&
                       f.gapUp(2, 3);
  return bearish || bullish ? f.colour(3) * 10 : 0;
}

double collapsing_doji_star(F f) {
  return f.white(1) && f.cross(2) && f.black(3) && f.trendUp(1) && f.gapDown(2, 3) &&
                 f.gapDown(1, 2)
             ? -10
             : 0;
}

// Also requires all three candles to be black, and both callers rely on that instead of testing
// the colour themselves.
bool short_lower_shadows(F f) {
  for (int j = 1; j <= 3; ++j) {
    if (!f.black(j) || !(f.lowerShadow(j) < f.ref(VeryShortShadow, j))) {
      return false;
    }
  }
  return true;
}

// The second and third candles open strictly inside the body before: opens of 110, 107 and 104
// with closes of 105, 102 and 99 fit. Candle 0 must be white, with its high above the first close.
double three_black_crows(F f) {
  return f.trendUp(1) && f.white(0) && short_lower_shadows(f) && f.open(1) > f.open(2) &&
                 f.open(2) > f.close(1) && f.open(2) > f.open(3) && f.open(3) > f.close(2) &&
                 f.high(0) > f.close(1) && f.close(1) > f.close(2) && f.close(2) > f.close(3)
             ? -10
             : 0;
}

// Each of three white candles opening within or just above the one before.
bool white_run(F f) {
  // Shared by the three white soldiers and the advance block. After a close of 103 with a level of
  // 0.2, the next open may be as high as 103.2, but it must be strictly above the previous open.
  return f.white(1) && f.white(2) && f.white(3) && f.close(3) > f.close(2) &&
         f.close(2) > f.close(1) && f.open(2) > f.open(1) &&
         f.open(2) <= f.close(1) + f.ref(NearDistance, 1) && f.open(3) > f.open(2) &&
         f.open(3) <= f.close(2) + f.ref(NearDistance, 2);
}

double three_white_soldiers(F f) {
  if (!f.trendDown(1)) {
    return 0;
  }
  for (int j = 1; j <= 3; ++j) {
    if (!f.white(j) || !(f.upperShadow(j) < f.ref(VeryShortShadow, j))) {
      return 0;
    }
  }
  // A body may shrink, but by less than the FarDistance level of the candle before: with a first
  // body of 5 and a level of 2, the second has to be larger than 3.
  return white_run(f) && f.body(2) > f.body(1) - f.ref(FarDistance, 1) &&
                 f.body(3) > f.body(2) - f.ref(FarDistance, 2) && f.body(3) > f.ref(ShortBody, 3)
             ? 10
             : 0;
}

double advance_block(F f) {
  if (!f.trendUp(3) || !white_run(f) || !(f.body(1) > f.ref(LongBody, 1)) ||
      !(f.upperShadow(1) < f.ref(ShortShadow, 1))) {
    return 0;
  }
  const double b1 = f.body(1);
  const double b2 = f.body(2);
  const double b3 = f.body(3);
  // Any one sign of fading is enough: a second body far smaller than the first with no clear
  // recovery in the third, a third far smaller than the second, steadily shrinking bodies with a
  // noticeable upper shadow on candle 2 or 3, or a smaller third with a long upper shadow. Bodies
  // of 5, 2.5 and 2.6 meet the first with levels of 2 and 0.2, as 2.5 < 3 and 2.6 < 2.7.
  const bool weakening =
      (b2 < b1 - f.ref(FarDistance, 1) && b3 < b2 + f.ref(NearDistance, 2)) ||
      b3 < b2 - f.ref(FarDistance, 2) ||
      (b3 < b2 && b2 < b1 &&
       (f.upperShadow(3) > f.ref(ShortShadow, 3) || f.upperShadow(2) > f.ref(ShortShadow, 2))) ||
      (b3 < b2 && f.upperShadow(3) > f.ref(LongShadow, 3));
  return weakening ? -10 : 0;
}

// A long white candle, a star whose body gaps above it and a black candle
// closing deep into the first body.
bool evening_frame(F f) { return f.trendUp(1) && f.body(1) > f.ref(LongBody, 1) && f.white(1); }
// The part common to both evening stars, which differ just in how they test the second candle. For
// a first candle from 100 to 110 the third must close below 105, the middle of that body.
bool evening_close(F f) {
  return f.bodyGapUp(1, 2) && f.bodyGapDown(2, 3) && f.body(3) > f.ref(ShortBody, 3) &&
         f.black(3) && f.close(1) - f.body(1) * 0.5 > f.close(3);
}

double evening_doji_star(F f) {
  return evening_frame(f) && f.cross(2) && evening_close(f) ? -10 : 0;
}

// The star may have a body exactly at the ShortBody level, but its open and close must differ.
double evening_star(F f) {
  return evening_frame(f) && f.body(2) <= f.ref(ShortBody, 2) && differs(f.open(2), f.close(2)) &&
                 evening_close(f)
             ? -10
             : 0;
}

bool morning_frame(F f) { return f.trendDown(1) && f.body(1) > f.ref(LongBody, 1) && f.black(1); }
// Mirrors evening_close: after a black candle from 110 to 100 the third must close above 105, and
// a close of exactly 105 is not enough.
bool morning_close(F f) {
  return f.bodyGapDown(1, 2) && f.bodyGapUp(2, 3) && f.body(3) > f.ref(ShortBody, 3) &&
         f.white(3) && f.close(3) > f.close(1) + f.body(1) * 0.5;
}

double morning_doji_star(F f) {
  return morning_frame(f) && f.cross(2) && morning_close(f) ? 10 : 0;
}

double morning_star(F f) {
  return morning_frame(f) && f.body(2) <= f.ref(ShortBody, 2) && differs(f.open(2), f.close(2)) &&
                 morning_close(f)
             ? 10
             : 0;
}

double gap_side_by_side_white(F f) {
  if (!differs(f.open(1), f.close(1))) {
    return 0;
  }
  // Both white candles must gap away from the first body on the same side; a third candle that
  // falls back to it ends the pattern.
  const bool upward = f.trendUp(1) && f.white(1) && f.bodyGapUp(1, 2) && f.bodyGapUp(1, 3);
  const bool downward =
      !upward && f.trendDown(1) && f.black(1) && f.bodyGapDown(1, 2) && f.bodyGapDown(1, 3);
  if (!upward && !downward) {
    return 0;
  }
  // Both levels are read at the second candle and allow a difference either way. With a body of 2
  // and a near level of 0.5, the third body may measure 1.5 to 2.5, ends included. The opens are
  // matched the same way with the tighter-named level.
  const double near = f.ref(NearDistance, 2);
  const double equalLevel = f.ref(EqualDistance, 2);
  return f.white(2) && differs(f.open(2), f.close(2)) && f.white(3) &&
                 differs(f.open(3), f.close(3)) && f.body(3) >= f.body(2) - near &&
                 f.body(2) + near >= f.body(3) && f.open(3) >= f.open(2) - equalLevel &&
                 f.open(2) + equalLevel >= f.open(3)
             ? (f.bodyGapUp(1, 2) ? 10 : -10)
             : 0;
}

// Differs from the three black crows in where the candles open: at the previous close instead of
// inside the previous body. With a close of 105 and a level of 0.1, the next open may lie from
// 104.9 to 105.1.
double identical_three_crows(F f) {
  if (!f.trendUp(1) || !short_lower_shadows(f) || !(f.close(1) > f.close(2)) ||
      !(f.close(2) > f.close(3))) {
    return 0;
  }
  const double e1 = f.ref(EqualDistance, 1);
  const double e2 = f.ref(EqualDistance, 2);
  return f.open(2) <= f.close(1) + e1 && f.open(2) >= f.close(1) - e1 &&
                 f.open(3) <= f.close(2) + e2 && f.open(3) >= f.close(2) - e2
             ? -10
             : 0;
}

// Two long white candles followed by a small one that starts near the top of the second. With a
// second close of 110, a third body of 1 and a level of 0.2, the third open must be at least
// 108.8; there is no upper limit on it.
double stalled_pattern(F f) {
  return f.trendUp(1) && f.white(1) && f.white(2) && f.white(3) && f.close(3) > f.close(2) &&
                 f.close(2) > f.close(1) && f.body(1) > f.ref(LongBody, 1) &&
                 f.body(2) > f.ref(LongBody, 2) && f.upperShadow(2) < f.ref(VeryShortShadow, 2) &&
                 f.open(2) > f.open(1) && f.open(2) <= f.close(1) + f.ref(NearDistance, 1) &&
                 f.body(3) < f.ref(ShortBody, 3) &&
                 f.open(3) >= f.close(2) - f.body(3) - f.ref(NearDistance, 2)
             ? -10
             : 0;
}

// The two black closes must agree within the level of the first candle, in either direction:
// around 100 with a level of 0.1, the third close may be 99.9 to 100.1. The white candle between
// them has to stay above the first close with its whole range.
double stick_sandwich(F f) {
  const double e = f.ref(EqualDistance, 1);
  return f.trendDown(1) && f.black(1) && f.white(2) && f.black(3) && f.low(2) > f.close(1) &&
                 f.close(3) <= f.close(1) + e && f.close(3) >= f.close(1) - e
             ? 10
             : 0;
}

double tasuki_gap(F f) {
  if (!(f.colour(2) == f.colour(1)) || !(f.colour(3) == -f.colour(2)) ||
      !(std::fabs(f.body(2) - f.body(3)) < f.ref(NearDistance, 2))) {
    return 0;
  }
  // The third candle opens inside the second body and closes in the gap without filling it. With a
  // first top of 103 and a second body from 105 to 108, a move from 107 to 104 fits, and its body
  // of 3 matches the second.
  const bool upward = f.trendUp(1) && f.gapUp(1, 2) && f.white(2) && f.open(3) < f.close(2) &&
                      f.open(3) > f.open(2) && f.close(3) < f.open(2) && f.close(3) > f.top(1);
  const bool downward = !upward && f.trendDown(1) && f.gapDown(1, 2) && f.black(2) &&
                        f.open(3) < f.open(2) && f.open(3) > f.close(2) && f.close(3) > f.open(2) &&
                        f.close(3) < f.bottom(1);
  return upward || downward ? f.colour(2) * 10 : 0;
}

// The middle cross must stand clear of both neighbours by its body, above them for the -10 mark
// and below them for the 10 mark.
double tri_star(F f) {
  if (!f.cross(1) || !f.cross(2) || !f.cross(3)) {
    return 0;
  }
  if (f.trendUp(1) && f.bodyGapUp(1, 2) && f.bodyGapDown(2, 3)) {
    return -10;
  }
  if (f.trendDown(1) && f.bodyGapDown(1, 2) && f.bodyGapUp(2, 3)) {
    return 10;
  }
  return 0;
}

// The second candle makes a new low but closes back above the first close; the small white third
// then opens between that low and that close. With a second low of 97 and close of 102, an open of
// 99 fits.
double unique_three_river(F f) {
  return f.trendDown(1) && f.body(1) > f.ref(LongBody, 1) && f.black(1) && f.black(2) &&
                 f.close(2) > f.close(1) && f.open(2) <= f.open(1) && f.low(2) < f.low(1) &&
                 f.body(3) < f.ref(ShortBody, 3) && f.white(3) && f.open(3) > f.low(2) &&
                 f.open(3) < f.close(2)
             ? 10
             : 0;
}

// The third body engulfs the second but stays above the first close, so the gap is not filled: 100
// to 110, then 114 to 113, then 115 to 112. In two_crows the third opens below the second open, so
// one set of candles cannot meet both.
double upside_gap_two_crows(F f) {
  return f.trendUp(1) && f.white(1) && f.body(1) > f.ref(LongBody, 1) && f.black(2) &&
                 f.body(2) <= f.ref(ShortBody, 2) && f.bodyGapUp(1, 2) && f.black(3) &&
                 f.open(3) > f.open(2) && f.close(3) < f.close(2) && f.close(3) > f.close(1)
             ? -10
             : 0;
}

// The third candle runs from inside the second body back into the first, closing the gap: 100 to
// 103, 105 to 108, then 106 down to 102. The Tasuki gap needs a close that stops short of the
// first body, so the two exclude each other.
double side_gap_three_methods(F f) {
  if (!(f.colour(2) == f.colour(1)) || !(f.colour(3) == -f.colour(2)) || !(f.open(3) < f.top(2)) ||
      !(f.open(3) > f.bottom(2)) || !(f.close(3) < f.top(1)) || !(f.close(3) > f.bottom(1))) {
    return 0;
  }
  const bool upward = f.trendUp(1) && f.white(1) && f.bodyGapUp(1, 2);
  const bool downward = !upward && f.trendDown(1) && f.black(1) && f.bodyGapDown(1, 2);
  return upward || downward ? f.colour(1) * 10 : 0;
}

}  // namespace

std::vector<CandlePattern> three_candle_patterns() {
  // Shared by the abandoned baby, both doji stars and the unique three river, whose tests read
  // LongBody at candle 1 and ShortBody at candle 3. If one of them starts reading another level,
  // give it a list of its own, since a change here reaches all four.
  const std::vector<SumSpec> longAndShortThird{{LongBody, 1}, {ShortBody, 3}};
  return {
      {"CSP_2CROWS", {3, 12, {{LongBody, 1}}}, true, two_crows},
      {"CSP_3BLACKCROWS",
       {3, 13, {{VeryShortShadow, 1}, {VeryShortShadow, 2}, {VeryShortShadow, 3}}},
       true,
       three_black_crows},
      {"CSP_3INSIDE", {3, 12, {{LongBody, 1}, {ShortBody, 2}}}, true, three_inside},
      {"CSP_3OUTSIDE", {3, 3, {}}, true, three_outside},
      {"CSP_3STARSINSOUTH",
       {3, 12, {{LongBody, 1}, {VeryShortShadow, 2}, {ShortBody, 3}}},
       true,
       three_stars_in_south},
      {"CSP_3WHITESOLDIER",
       {3,
        12,
        {{VeryShortShadow, 1},
         {VeryShortShadow, 2},
         {VeryShortShadow, 3},
         {NearDistance, 1},
         {NearDistance, 2},
         {FarDistance, 1},
         {FarDistance, 2},
         {ShortBody, 3}}},
       true,
       three_white_soldiers},
      {"CSP_ABANDONEDBABY", {3, 12, longAndShortThird}, true, abandoned_baby},
      {"CSP_ADVANCEBLOCK",
       {3,
        12,
        {{ShortShadow, 1},
         {ShortShadow, 2},
         {ShortShadow, 3},
         {NearDistance, 1},
         {NearDistance, 2},
         {FarDistance, 1},
         {FarDistance, 2},
         {LongBody, 1}}},
       true,
       advance_block},
      {"CSP_COLLAPSINGDOJISTAR", {3, 2, {}}, true, collapsing_doji_star},
      {"CSP_EVENINGDOJISTAR", {3, 12, longAndShortThird}, true, evening_doji_star},
      {"CSP_EVENINGSTAR",
       {3, 12, {{LongBody, 1}, {ShortBody, 2}, {ShortBody, 3}}},
       true,
       evening_star},
      {"CSP_GAPSIDESIDEWHITE",
       {3, 7, {{NearDistance, 2}, {EqualDistance, 2}}},
       true,
       gap_side_by_side_white},
      {"CSP_IDENTICAL3CROWS",
       {3,
        12,
        {{VeryShortShadow, 1},
         {VeryShortShadow, 2},
         {VeryShortShadow, 3},
         {EqualDistance, 1},
         {EqualDistance, 2}}},
       true,
       identical_three_crows},
      {"CSP_MORNINGDOJISTAR", {3, 12, longAndShortThird}, true, morning_doji_star},
      {"CSP_MORNINGSTAR",
       {3, 12, {{LongBody, 1}, {ShortBody, 2}, {ShortBody, 3}}},
       true,
       morning_star},
      {"CSP_STALLEDPATTERN",
       {3,
        12,
        {{LongBody, 1},
         {LongBody, 2},
         {ShortBody, 3},
         {VeryShortShadow, 2},
         {NearDistance, 1},
         {NearDistance, 2}}},
       true,
       stalled_pattern},
      {"CSP_STICKSANDWICH", {3, 7, {{EqualDistance, 1}}}, true, stick_sandwich},
      {"CSP_TASUKIGAP", {3, 7, {{NearDistance, 2}}}, true, tasuki_gap},
      {"CSP_TRISTAR", {3, 2, {}}, true, tri_star},
      {"CSP_UNIQUE3RIVER", {3, 12, longAndShortThird}, true, unique_three_river},
      {"CSP_UPSIDEGAP2CROWS", {3, 12, {{LongBody, 1}, {ShortBody, 2}}}, true, upside_gap_two_crows},
      {"CSP_XSIDEGAP3METHODS", {3, 2, {}}, true, side_gap_three_methods},
  };
}

}  // namespace candle
