// Patterns of one candle: doji kinds, marubozu kinds, hammers and stars,
// long lines and small bodies with long shadows.

#include "qv_orbisk/formula/candlestick_patterns.h"

namespace candle {

namespace {

using F = const CandleFrame&;

// The end where the candle opens must be almost without shadow, the low end for white and the high
// end for black; the shadow at the closing end is not limited.
double belt_hold(F f) {
  if (!differs(f.open(1), f.close(1)) || !(f.body(1) > f.ref(LongBody, 1))) {
    return 0;
  }
  const bool whiteBelt =
      f.trendDown(1) && f.white(1) && f.lowerShadow(1) < f.ref(VeryShortShadow, 1);
  const bool blackBelt =
      !whiteBelt && f.trendUp(1) && f.black(1) && f.upperShadow(1) < f.ref(VeryShortShadow, 1);
  return whiteBelt || blackBelt ? f.colour(1) * 10 : 0;
}

double closing_marubozu(F f) {
  if (!differs(f.open(1), f.close(1)) || !(f.body(1) > f.ref(LongBody, 1))) {
    return 0;
  }
  // The close must equal the high exactly, while the open must leave some shadow below it. An open
  // of 100 and a close and high of 103 pass with a low of 99.9 but not with a low of 100.
  const bool whiteOne = f.white(1) && f.upperShadow(1) < f.ref(VeryShortShadow, 1) &&
                        f.close(1) == f.high(1) && f.open(1) > f.low(1);
  const bool blackOne = !whiteOne && f.black(1) && f.lowerShadow(1) < f.ref(VeryShortShadow, 1) &&
                        f.close(1) == f.low(1) && f.high(1) > f.open(1);
  return whiteOne || blackOne ? f.colour(1) * 10 : 0;
}

double doji(F f) {
  if (!f.cross(1)) {
    return 0;
  }
  // A cross always gets a mark here. Anything not rising counts as the other side, so a flat run
  // gives 10 as well.
  return f.filterOff() || f.rising(1) ? -10 : 10;
}

// The trend is asked for at candle 0, the bar before the cross, and the gap is measured between
// that bar and the cross.
double doji_gap(F f) {
  if (!f.cross(1)) {
    return 0;
  }
  if (f.trendUp(0) && f.gapUp(0, 1)) {
    return 10;
  }
  if (f.trendDown(0) && f.gapDown(0, 1)) {
    return -10;
  }
  return 0;
}

// Open and close must be equal to the bit, so a body of 0.01 already fails. The one
// VeryShortShadow level separates the two shadows: the upper must be below it and the lower above
// it.
double dragonfly_doji(F f) {
  return f.trendDown(1) && f.open(1) == f.close(1) &&
                 f.upperShadow(1) < f.ref(VeryShortShadow, 1) &&
                 f.lowerShadow(1) > f.ref(VeryShortShadow, 1)
             ? 10
             : 0;
}

double gravestone_doji(F f) {
  return f.trendUp(1) && f.open(1) == f.close(1) && f.lowerShadow(1) < f.ref(VeryShortShadow, 1) &&
                 f.upperShadow(1) > f.ref(VeryShortShadow, 1)
             ? -10
             : 0;
}

// A small body at the top of a long lower shadow (no test for a zero body).
double hammer(F f) {
  // The last condition keeps the body near or below the previous low: with that low at 100 and a
  // level of 0.2, a body bottom of 100.2 still passes.
  return f.trendDown(1) && f.body(1) < f.ref(ShortBody, 1) &&
                 f.lowerShadow(1) > f.ref(VeryLongShadow, 1) &&
                 f.upperShadow(1) < f.ref(VeryShortShadow, 1) &&
                 f.bottom(1) <= f.low(0) + f.ref(NearDistance, 0)
             ? 10
             : 0;
}

// The shadow tests are those of the hammer, but the trend is the opposite one and the body must
// sit near or above the previous high. With a high of 100 and a level of 0.2, the bottom may be as
// low as 99.8.
double hanging_man(F f) {
  return f.trendUp(1) && differs(f.open(1), f.close(1)) && f.body(1) < f.ref(ShortBody, 1) &&
                 f.lowerShadow(1) > f.ref(VeryLongShadow, 1) &&
                 f.upperShadow(1) < f.ref(VeryShortShadow, 1) &&
                 f.bottom(1) >= f.high(0) - f.ref(NearDistance, 0)
             ? -10
             : 0;
}

// The mark is 20 for white and black alike, and no trend is asked for.
double high_wave(F f) {
  return differs(f.open(1), f.close(1)) && f.body(1) < f.ref(ShortBody, 1) &&
                 f.upperShadow(1) > f.ref(VeryLongShadow, 1) &&
                 f.lowerShadow(1) > f.ref(VeryLongShadow, 1)
             ? 20
             : 0;
}

// One long shadow on either side is enough. The rickshaw man needs both, so a candle that meets
// its conditions meets these too.
double long_legged_doji(F f) {
  return f.cross(1) && (f.lowerShadow(1) > f.ref(LongShadow, 1) ||
                        f.upperShadow(1) > f.ref(LongShadow, 1))
             ? 20
             : 0;
}

// Shadows are allowed at both ends as long as each stays under the ShortShadow level; the colour
// gives the sign of the mark.
double long_line(F f) {
  return differs(f.open(1), f.close(1)) && f.body(1) > f.ref(LongBody, 1) &&
                 f.upperShadow(1) < f.ref(ShortShadow, 1) &&
                 f.lowerShadow(1) < f.ref(ShortShadow, 1)
             ? f.colour(1) * 10
             : 0;
}

double marubozu(F f) { return f.body(1) > f.ref(LongBody, 1) && f.bare(1) ? f.colour(1) * 10 : 0; }

// The open end exact to the bit, the close end with a shadow.
double opening_marubozu(F f) {
  if (!differs(f.open(1), f.close(1)) || !(f.body(1) > f.ref(LongBody, 1))) {
    return 0;
  }
  // The closing end must have a shadow: a black candle with open and high at 103 and a close of
  // 100 passes with a low of 99.9 and fails with a low of 100.
  const bool blackOne = f.black(1) && f.upperShadow(1) < f.ref(VeryShortShadow, 1) &&
                        f.open(1) == f.high(1) && f.close(1) > f.low(1);
  const bool whiteOne = !blackOne && f.white(1) && f.lowerShadow(1) < f.ref(VeryShortShadow, 1) &&
                        f.open(1) == f.low(1) && f.high(1) > f.close(1);
  return blackOne || whiteOne ? f.colour(1) * 10 : 0;
}

// A cross whose body sits near the middle of its range.
double rickshaw_man(F f) {
  if (!f.cross(1) || !(f.lowerShadow(1) > f.ref(LongShadow, 1)) ||
      !(f.upperShadow(1) > f.ref(LongShadow, 1))) {
    return 0;
  }
  // For a range of 98 to 102 the middle is 100. With a level of 0.2 the body has to touch the band
  // from 99.8 to 100.2, ends included; it need not fit inside it.
  const double middle = f.low(1) + f.span(1) * 0.5;
  return f.bottom(1) <= middle + f.ref(NearDistance, 1) &&
                 f.top(1) >= middle - f.ref(NearDistance, 1)
             ? 20
             : 0;
}

// The gap is between bodies: the bottom must be strictly above the previous top, while the
// previous upper shadow may still overlap it.
double shooting_star(F f) {
  return f.trendUp(1) && differs(f.open(1), f.close(1)) && f.body(1) < f.ref(ShortBody, 1) &&
                 f.upperShadow(1) > f.ref(VeryLongShadow, 1) &&
                 f.lowerShadow(1) < f.ref(VeryShortShadow, 1) && f.bottom(1) > f.top(0)
             ? -10
             : 0;
}

// The shadows are compared with the candle's own body instead of an averaged level. With a body of
// 1, shadows of 1.25 pass and shadows of exactly 1 fail.
double spinning_top(F f) {
  return differs(f.open(1), f.close(1)) && f.body(1) < f.ref(ShortBody, 1) &&
                 f.upperShadow(1) > f.body(1) && f.lowerShadow(1) > f.body(1)
             ? 20
             : 0;
}

// Unlike the hammer, this does not look at the previous low, so it can mark a candle that stands
// well above it.
double takuri(F f) {
  return f.trendDown(1) && differs(f.open(1), f.close(1)) && f.body(1) < f.ref(ShortBody, 1) &&
                 f.upperShadow(1) < f.ref(VeryShortShadow, 1) &&
                 f.lowerShadow(1) > f.ref(VeryLongShadow, 1)
             ? 10
             : 0;
}

}  // namespace

// Each entry gives the name, the shape, whether a period is taken, and the test. Candle 0 in a
// level pair is the bar before the pattern, which the hammer and the hanging man read for their
// NearDistance.
std::vector<CandlePattern> single_candle_patterns() {
  return {
      {"CSP_BELTHOLD", {1, 10, {{LongBody, 1}, {VeryShortShadow, 1}}}, true, belt_hold},
      {"CSP_CLOSINGMARUBOZU",
       {1, 10, {{LongBody, 1}, {VeryShortShadow, 1}}},
       false,
       closing_marubozu},
      {"CSP_DOJI", {1, 1, {}}, true, doji},
      {"CSP_DOJIGAP", {1, 1, {}}, true, doji_gap},
      {"CSP_DRAGONFLYDOJI", {1, 10, {{VeryShortShadow, 1}}}, true, dragonfly_doji},
      {"CSP_GRAVESTONEDOJI", {1, 10, {{VeryShortShadow, 1}}}, true, gravestone_doji},
      {"CSP_HAMMER",
       {1, 11, {{ShortBody, 1}, {VeryShortShadow, 1}, {NearDistance, 0}}},
       true,
       hammer},
      {"CSP_HANGINGMAN",
       {1, 11, {{ShortBody, 1}, {VeryShortShadow, 1}, {NearDistance, 0}}},
       true,
       hanging_man},
      {"CSP_HIGHWAVE", {1, 10, {{ShortBody, 1}}}, false, high_wave},
      {"CSP_LONGLEGGEDDOJI", {1, 0, {}}, false, long_legged_doji},
      {"CSP_LONGLINE", {1, 10, {{LongBody, 1}, {ShortShadow, 1}}}, false, long_line},
      {"CSP_MARUBOZU", {1, 10, {{LongBody, 1}}}, true, marubozu},
      {"CSP_OPENINGMARUBOZU",
       {1, 10, {{LongBody, 1}, {VeryShortShadow, 1}}},
       false,
       opening_marubozu},
      {"CSP_RICKSHAWMAN", {1, 5, {{NearDistance, 1}}}, false, rickshaw_man},
      {"CSP_SHOOTINGSTAR", {1, 11, {{ShortBody, 1}, {VeryShortShadow, 1}}}, true, shooting_star},
      {"CSP_SPINNINGTOP", {1, 10, {{ShortBody, 1}}}, false, spinning_top},
      {"CSP_TAKURI", {1, 10, {{ShortBody, 1}, {VeryShortShadow, 1}}}, true, takuri},
  };
}

}  // namespace candle
