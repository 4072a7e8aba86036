// Patterns of two adjacent candles; the mark goes to the second one.

#include "qv_orbisk/formula/candlestick_patterns.h"

namespace candle {

namespace {

using F = const CandleFrame&;

// Callers that read the sign of the result from a colour, or compare two bodies, use this to turn
// away a candle whose open and close differs() cannot tell apart.
bool both_bodies(F f) { return differs(f.open(1), f.close(1)) && differs(f.open(2), f.close(2)); }

// A white second body covering the black first one, beyond it at one end.
bool white_covers_black(F f) {
  // The two alternatives let one end touch but not both. With a first candle from 10 to 8, a
  // second from 8 to 10 fails, while one from 8 to 10.5 passes by the second alternative.
  return f.white(2) && f.black(1) &&
         ((f.close(2) >= f.open(1) && f.close(1) > f.open(2)) ||
          (f.close(2) > f.open(1) && f.close(1) >= f.open(2)));
}
bool black_covers_white(F f) {
  return f.black(2) && f.white(1) &&
         ((f.open(2) >= f.close(1) && f.open(1) > f.close(2)) ||
          (f.open(2) > f.close(1) && f.open(1) >= f.close(2)));
}

// |a - b| within the EqualDistance level of candle 1, both ends included.
bool meets(F f, double a, double b) {
  // The level comes from candle 1 even when both prices are compared across the pair, so a pattern
  // calling this lists {EqualDistance, 1} in the table below.
  const double level = f.ref(EqualDistance, 1);
  return a <= b + level && a >= b - level;
}

// Candle 0 is the one before the pair: the gap lies in front of the first black candle, not
// between the two. Both bodies must exceed the short level, and the second high must be lower.
double two_black_gapping(F f) {
  return f.trendDown(1) && f.gapDown(0, 1) && f.black(1) && f.body(1) > f.ref(ShortBody, 1) &&
                 f.body(2) > f.ref(ShortBody, 2) && f.black(2) && f.high(1) > f.high(2)
             ? -10
             : 0;
}

// The second candle may have either colour, hence the fixed -10. The differs() test is needed
// because a body of zero would also count as below the short level.
double two_lines_shooting_star(F f) {
  return f.trendUp(1) && f.white(1) && differs(f.open(2), f.close(2)) &&
                 f.body(2) < f.ref(ShortBody, 2) && f.upperShadow(2) > f.ref(VeryLongShadow, 2) &&
                 f.lowerShadow(2) < f.ref(VeryShortShadow, 2) && f.bodyGapUp(1, 2)
             ? -10
             : 0;
}

double above_below_stomach(F f) {
  if (!both_bodies(f)) {
    return 0;
  }
  // Closing price less half the body is the middle of a white candle: from 10 to 12 it is 11, so a
  // black candle opening at 10.9 passes and one opening at 11 does not.
  const bool bearish =
      f.trendUp(1) && f.white(1) && f.black(2) && f.close(1) - 0.5 * f.body(1) > f.open(2);
  // For a black first candle the middle is counted down from its open: from 12 to 10 it is 11, and
  // the white candle must open above that.
  const bool bullish = !bearish && f.trendDown(1) && f.black(1) && f.white(2) &&
                       f.open(2) > f.open(1) - 0.5 * f.body(1);
  return bearish || bullish ? f.colour(2) * 10 : 0;
}

// The trend must agree with the first candle's colour, and the second candle, of the opposite
// colour, gives the sign.
double counterattack(F f) {
  return f.colour(1) == -f.colour(2) && f.body(1) > f.ref(LongBody, 1) &&
                 f.body(2) > f.ref(LongBody, 2) && meets(f, f.close(2), f.close(1)) &&
                 ((f.black(1) && f.trendDown(1)) || (f.white(1) && f.trendUp(1)))
             ? f.colour(2) * 10
             : 0;
}

// The second candle must open above the first one's high, not just its close, and close in the
// lower half of its body without reaching the open. For a first candle from 10 to 12 that close
// lies between 10 and 11, both ends excluded.
double dark_cloud_cover(F f) {
  return f.trendUp(1) && f.white(1) && f.body(1) > f.ref(LongBody, 1) && f.black(2) &&
                 f.open(2) > f.high(1) && f.close(2) > f.open(1) &&
                 f.close(1) - 0.5 * f.body(1) > f.close(2)
             ? -10
             : 0;
}

double doji_star(F f) {
  // Written as negated comparisons, so a NaN price or level also ends in 0, as it does in the
  // patterns that are one long condition.
  if (!(f.body(1) > f.ref(LongBody, 1)) || !f.cross(2) ||
      !(f.upperShadow(2) < f.ref(ShortShadow, 2)) || !(f.lowerShadow(2) < f.ref(ShortShadow, 2))) {
    return 0;
  }
  const bool bearish = f.white(1) && f.bodyGapUp(1, 2) && f.trendUp(1);
  const bool bullish = !bearish && f.black(1) && f.bodyGapDown(1, 2) && f.trendDown(1);
  // The second candle is a cross, so its colour is no guide; the sign is the reverse of the first
  // candle's colour.
  return bearish || bullish ? -f.colour(1) * 10 : 0;
}

// No size level is read, so two tiny bodies qualify as well as two long ones; this is why its
// table entry has an empty level list.
double engulfing(F f) {
  if (!both_bodies(f)) {
    return 0;
  }
  const bool bullish = f.trendDown(1) && white_covers_black(f);
  const bool bearish = !bullish && f.trendUp(1) && black_covers_white(f);
  return bullish || bearish ? f.colour(2) * 10 : 0;
}

// A first candle that is not white takes the falling branch. Both callers test for a long first
// body before they get here, so a candle without a body does not reach it.
bool trend_of_first_colour(F f) { return f.white(1) ? f.trendUp(1) : f.trendDown(1); }

// The second body must lie within the first, and ends may touch: 10 to 14 followed by 13 to 12
// after a rise gives -10. The differs() test shuts out a second candle without a body.
double harami(F f) {
  return f.colour(1) == -f.colour(2) && f.body(1) > f.ref(LongBody, 1) &&
                 f.body(2) <= f.ref(ShortBody, 2) && differs(f.open(2), f.close(2)) &&
                 f.top(1) >= f.top(2) && f.bottom(2) >= f.bottom(1) && trend_of_first_colour(f)
             ? -f.colour(1) * 10
             : 0;
}

// Stricter than harami(): the whole second candle, shadows included, must fit into the first body,
// not just its own body.
double harami_cross(F f) {
  return f.body(1) > f.ref(LongBody, 1) && f.cross(2) && f.low(2) >= f.bottom(1) &&
                 f.top(1) >= f.high(2) && trend_of_first_colour(f)
             ? -f.colour(1) * 10
             : 0;
}

// As both candles are white, the last two comparisons put the second body strictly inside the
// first, such as 10 to 14 followed by 12 to 13.
double hawk(F f) {
  return f.trendUp(1) && f.white(1) && f.white(2) && both_bodies(f) &&
                 f.body(1) > f.ref(LongBody, 1) && f.body(2) <= f.ref(ShortBody, 2) &&
                 f.open(2) > f.open(1) && f.close(1) > f.close(2)
             ? -10
             : 0;
}

// The counterpart of hawk() with two black candles in a fall, such as 14 to 10 followed by 13 to
// 12.
double homing_pigeon(F f) {
  return f.trendDown(1) && f.black(1) && f.black(2) && both_bodies(f) &&
                 f.body(1) > f.ref(LongBody, 1) && f.body(2) <= f.ref(ShortBody, 2) &&
                 f.open(1) > f.open(2) && f.close(2) > f.close(1)
             ? 10
             : 0;
}

// The neck patterns and piercing() split the second close into bands. For a first candle from 14
// to 10 with low 9.5 and an equal level of 0.1, a close of 9.4 to 9.6 is on_neck(), 10 to 10.1 is
// in_neck(), above 10.1 up to 12 is thrusting(), and above 12 but below 14 is piercing(). Moving
// one bound opens a hole or an overlap with its neighbour.
double in_neck(F f) {
  return f.trendDown(1) && f.black(1) && f.body(1) > f.ref(LongBody, 1) && f.white(2) &&
                 f.low(1) > f.open(2) && f.close(2) <= f.close(1) + f.ref(EqualDistance, 1) &&
                 f.close(2) >= f.close(1)
             ? -10
             : 0;
}

double inverted_hammer(F f) {
  return f.trendDown(1) && f.body(1) > f.ref(LongBody, 1) && f.black(1) &&
                 f.body(2) < f.ref(ShortBody, 2) && differs(f.open(2), f.close(2)) &&
                 f.upperShadow(2) > f.ref(LongShadow, 2) &&
                 f.lowerShadow(2) < f.ref(VeryShortShadow, 2) && f.bodyGapDown(1, 2)
             ? 10
             : 0;
}

// No trend is read here. The gap must run against the first candle's colour: up after a black one,
// down after any other.
double kicking(F f) {
  return f.colour(1) == -f.colour(2) && f.bare(1) && f.body(1) > f.ref(LongBody, 1) && f.bare(2) &&
                 f.body(2) > f.ref(LongBody, 2) && (f.black(1) ? f.gapUp(1, 2) : f.gapDown(1, 2))
             ? f.colour(2) * 10
             : 0;
}

// After a fall a white candle engulfed by a black one; after a rise the
// reverse. With the filter on, the trend picks the one variant tried.
double last_engulfing(F f) {
  if (!both_bodies(f)) {
    return 0;
  }
  const bool a = f.trendDown(1) && black_covers_white(f);
  const bool b = !a && f.trendUp(1) && white_covers_black(f);
  // The shapes are those of engulfing() with the trends swapped, and the sign is taken from the
  // first candle: a white one covered by a black one in a fall is marked as bullish.
  return a || b ? f.colour(1) * 10 : 0;
}

// The two closes are compared, not the lows, and neither body has to reach a size.
double matching_low(F f) {
  return f.trendDown(1) && f.black(1) && f.black(2) && meets(f, f.close(2), f.close(1)) ? 10 : 0;
}

// Same shape as counterattack(), but the trend is tested through rising() and falling() directly,
// so the filter switch has to be asked for here by filterOff().
double meeting_lines(F f) {
  return f.colour(2) == -f.colour(1) && f.body(1) > f.ref(LongBody, 1) &&
                 f.body(2) > f.ref(LongBody, 2) && meets(f, f.close(2), f.close(1)) &&
                 (f.filterOff() || (f.white(1) && f.rising(1)) || (f.black(1) && f.falling(1)))
             ? f.colour(2) * 10
             : 0;
}

double on_neck(F f) {
  return f.trendDown(1) && f.black(1) && f.body(1) > f.ref(LongBody, 1) && f.white(2) &&
                 f.open(2) < f.low(1) && meets(f, f.close(2), f.low(1))
             ? -10
             : 0;
}

double piercing(F f) {
  return f.trendDown(1) && f.black(1) && f.body(1) > f.ref(LongBody, 1) && f.white(2) &&
                 f.body(2) > f.ref(LongBody, 2) && f.open(2) < f.low(1) && f.close(2) < f.open(1) &&
                 f.close(2) > f.close(1) + f.body(1) * 0.5
             ? 10
             : 0;
}

double railroad_track(F f) {
  if (!both_bodies(f)) {
    return 0;
  }
  // The body sizes are compared within candle 2's near level, the prices within candle 1's equal
  // level. With a near level of 0.5 and a first body of 3, the second may measure 2.5 to 3.5.
  const double near = f.ref(NearDistance, 2);
  if (!(f.body(2) >= f.body(1) - near) || !(f.body(2) <= f.body(1) + near) ||
      !meets(f, f.close(1), f.open(2)) || !meets(f, f.open(1), f.close(2))) {
    return 0;
  }
  if (f.trendUp(1) && f.white(1) && f.black(2)) {
    return -10;
  }
  if (f.trendDown(1) && f.black(1) && f.white(2)) {
    return 10;
  }
  return 0;
}

// The mark follows the trend, as the gap continues it: +10 in a rise, -10 in a fall. The colours
// of the two candles do not matter.
double rise_fall_window(F f) {
  if (!both_bodies(f)) {
    return 0;
  }
  if (f.trendUp(1) && f.gapUp(1, 2)) {
    return 10;
  }
  if (f.trendDown(1) && f.gapDown(1, 2)) {
    return -10;
  }
  return 0;
}

double separating_lines(F f) {
  if (!(f.colour(2) == -f.colour(1)) || !meets(f, f.open(2), f.open(1)) ||
      !(f.body(2) > f.ref(LongBody, 2)) || !(f.body(1) > f.ref(LongBody, 1))) {
    return 0;
  }
  // The very short shadow is asked for on the side where the second candle opens: below a white
  // one, above a black one.
  const bool first = f.trendUp(1) && f.white(2) && f.lowerShadow(2) < f.ref(VeryShortShadow, 2);
  const bool second =
      !first && f.trendDown(1) && f.black(2) && f.upperShadow(2) < f.ref(VeryShortShadow, 2);
  return first || second ? f.colour(2) * 10 : 0;
}

double thrusting(F f) {
  return f.trendDown(1) && f.black(1) && f.body(1) > f.ref(LongBody, 1) && f.white(2) &&
                 f.open(2) < f.low(1) && f.close(2) > f.close(1) + f.ref(EqualDistance, 1) &&
                 f.close(2) <= f.close(1) + f.body(1) * 0.5
             ? -10
             : 0;
}

// Highs are tested first, so if both trend tests hold and both ends match, the result is -10.
double tweezer(F f) {
  if (!both_bodies(f)) {
    return 0;
  }
  if (f.trendUp(1) && meets(f, f.high(2), f.high(1))) {
    return -10;
  }
  if (f.trendDown(1) && meets(f, f.low(2), f.low(1))) {
    return 10;
  }
  return 0;
}

}  // namespace

std::vector<CandlePattern> two_candle_patterns() {
  // Each pair names a level the function reads and the candle it reads it at, so a change to a
  // ref() call belongs here too. The flag before the function is false just for kicking(), the one
  // pattern that reads no trend.
  return {
      {"CSP_2BLACKGAPPING", {2, 12, {{ShortBody, 1}, {ShortBody, 2}}}, true, two_black_gapping},
      {"CSP_2LINESSHOOTINGSTAR",
       {2, 11, {{ShortBody, 2}, {VeryShortShadow, 2}}},
       true,
       two_lines_shooting_star},
      {"CSP_ABOVEBELOWSTOMACH", {2, 1, {}}, true, above_below_stomach},
      {"CSP_COUNTERATTACK",
       {2, 11, {{LongBody, 1}, {LongBody, 2}, {EqualDistance, 1}}},
       true,
       counterattack},
      {"CSP_DARKCLOUDCOVER", {2, 11, {{LongBody, 1}}}, true, dark_cloud_cover},
      {"CSP_DOJISTAR", {2, 11, {{LongBody, 1}, {ShortShadow, 2}}}, true, doji_star},
      {"CSP_ENGULFING", {2, 2, {}}, true, engulfing},
      {"CSP_HARAMI", {2, 11, {{LongBody, 1}, {ShortBody, 2}}}, true, harami},
      {"CSP_HARAMICROSS", {2, 11, {{LongBody, 1}}}, true, harami_cross},
      {"CSP_HAWK", {2, 11, {{LongBody, 1}, {ShortBody, 2}}}, true, hawk},
      {"CSP_HOMINGPIGEON", {2, 11, {{LongBody, 1}, {ShortBody, 2}}}, true, homing_pigeon},
      {"CSP_INNECK", {2, 11, {{EqualDistance, 1}, {LongBody, 1}}}, true, in_neck},
      {"CSP_INVERTEDHAMMER",
       {2, 11, {{LongBody, 1}, {ShortBody, 2}, {VeryShortShadow, 2}}},
       true,
       inverted_hammer},
      {"CSP_KICKING", {2, 11, {{LongBody, 1}, {LongBody, 2}}}, false, kicking},
      {"CSP_LASTENGULFING", {2, 2, {}}, true, last_engulfing},
      {"CSP_MATCHINGLOW", {2, 6, {{EqualDistance, 1}}}, true, matching_low},
      {"CSP_MEETINGLINES",
       {2, 11, {{LongBody, 1}, {LongBody, 2}, {EqualDistance, 1}}},
       true,
       meeting_lines},
      {"CSP_ONNECK", {2, 11, {{EqualDistance, 1}, {LongBody, 1}}}, true, on_neck},
      {"CSP_PIERCING", {2, 11, {{LongBody, 1}, {LongBody, 2}}}, true, piercing},
      {"CSP_RAILROAD_TRACK", {2, 6, {{EqualDistance, 1}, {NearDistance, 2}}}, true, railroad_track},
      {"CSP_RISEFALLWINDOW", {2, 1, {}}, true, rise_fall_window},
      {"CSP_SEPARATINGLINES",
       {2, 11, {{VeryShortShadow, 2}, {LongBody, 1}, {LongBody, 2}, {EqualDistance, 1}}},
       true,
       separating_lines},
      {"CSP_THRUSTING", {2, 11, {{EqualDistance, 1}, {LongBody, 1}}}, true, thrusting},
      {"CSP_TWEEZER", {2, 6, {{EqualDistance, 1}}}, true, tweezer},
  };
}

}  // namespace candle
