// Patterns of four and five candles, and the inside-bar false breakout
// that is confirmed up to three bars after its setup.

#include "qv_orbisk/formula/candlestick_patterns.h"

namespace candle {

namespace {

using F = const CandleFrame&;

// An open within the body of the candle before, widened by its NearDistance level.
bool opens_near_body(F f, int j) {
  // The level is taken at the earlier candle, and both ends are inclusive: with a body from 100 to
  // 103 and a level of 0.2, opens from 99.8 to 103.2 pass.
  const double near = f.ref(NearDistance, j - 1);
  return f.bottom(j - 1) - near <= f.open(j) && f.open(j) <= f.top(j - 1) + near;
}

double three_line_strike(F f) {
  if (!(f.colour(1) == f.colour(2)) || !(f.colour(2) == f.colour(3)) ||
      !(f.colour(4) == -f.colour(3)) || !opens_near_body(f, 2) || !opens_near_body(f, 3)) {
    return 0;
  }
  // The fourth candle has to cover the whole run: after a first open of 100 and closes of 103, 104
  // and 105, it may open at 106 and close at 99.
  const bool whiteRun = f.trendUp(1) && f.white(3) && f.close(3) > f.close(2) &&
                        f.close(2) > f.close(1) && f.open(4) > f.close(3) && f.open(1) > f.close(4);
  const bool blackRun = !whiteRun && f.trendDown(1) && f.black(3) && f.close(2) > f.close(3) &&
                        f.close(1) > f.close(2) && f.close(3) > f.open(4) && f.close(4) > f.open(1);
  // The sign comes from the run, not from the opposite-coloured fourth candle.
  return whiteRun || blackRun ? f.colour(3) * 10 : 0;
}

// The third candle's colour is left open; the second and fourth must match the first and the fifth
// must oppose them.
double breakaway(F f) {
  if (!(f.body(1) > f.ref(LongBody, 1)) || !(f.colour(1) == f.colour(2)) ||
      !(f.colour(2) == f.colour(4)) || !(f.colour(4) == -f.colour(5))) {
    return 0;
  }
  // The last close must land strictly inside the gap between the first two bodies: with a first
  // close of 100 and a second open of 98, a close of 99 passes and 100 does not.
  const bool bullish = f.trendDown(1) && f.black(1) && f.bodyGapDown(1, 2) &&
                       f.high(2) > f.high(3) && f.low(2) > f.low(3) && f.high(3) > f.high(4) &&
                       f.low(3) > f.low(4) && f.close(5) > f.open(2) && f.close(1) > f.close(5);
  const bool bearish = !bullish && f.trendUp(1) && f.white(1) && f.bodyGapUp(1, 2) &&
                       f.high(3) > f.high(2) && f.low(3) > f.low(2) && f.high(4) > f.high(3) &&
                       f.low(4) > f.low(3) && f.open(2) > f.close(5) && f.close(5) > f.close(1);
  return bullish || bearish ? f.colour(5) * 10 : 0;
}

// The third candle gaps down by its body, yet its upper shadow must reach back above the second
// close. The fourth candle's range then has to exceed the third's at both ends.
double concealing_baby_swallow(F f) {
  return f.trendDown(1) && f.black(1) && f.black(2) && f.black(3) && f.black(4) && f.bare(1) &&
                 f.bare(2) && f.bodyGapDown(2, 3) && f.upperShadow(3) > f.ref(VeryShortShadow, 3) &&
                 f.high(3) > f.close(2) && f.high(4) > f.high(3) && f.low(3) > f.low(4)
             ? 10
             : 0;
}

double ladder_bottom(F f) {
  return f.trendDown(1) && f.black(1) && f.black(2) && f.black(3) && f.open(1) > f.open(2) &&
                 f.open(2) > f.open(3) && f.close(1) > f.close(2) && f.close(2) > f.close(3) &&
                 f.black(4) && f.upperShadow(4) > f.ref(VeryShortShadow, 4) && f.white(5) &&
                 f.open(5) > f.open(4) && f.close(5) > f.high(4)
             ? 10
             : 0;
}

double mat_hold(F f) {
  if (!f.trendUp(1) || !(f.body(1) > f.ref(LongBody, 1)) || !(f.body(2) < f.ref(ShortBody, 2)) ||
      !(f.body(3) < f.ref(ShortBody, 3)) || !(f.body(4) < f.ref(ShortBody, 4)) || !f.white(1) ||
      !f.black(2) || !f.black(4) || !f.white(5) || !f.bodyGapUp(1, 2)) {
    return 0;
  }
  // The floor lies a tenth of the first body below its close. For a first candle from 100 to 110
  // it is 109, so the bodies of candles 3 and 4 must have their bottoms strictly between 109 and
  // 110.
  const double floor = f.close(1) - f.body(1) * 0.1;
  return f.close(1) > f.bottom(3) && f.close(1) > f.bottom(4) && f.bottom(3) > floor &&
                 f.bottom(4) > floor && f.open(2) > f.top(3) && f.top(3) > f.top(4) &&
                 f.open(5) > f.close(4) &&
                 f.close(5) >
                     std::fmax(std::fmax(f.high(1), f.high(2)), std::fmax(f.high(3), f.high(4)))
             ? 10
             : 0;
}

double rise_fall_three_methods(F f) {
  if (!f.trendDown(1) || !(f.body(1) > f.ref(LongBody, 1)) || !(f.body(2) < f.ref(ShortBody, 2)) ||
      !(f.body(3) < f.ref(ShortBody, 3)) || !(f.body(4) < f.ref(ShortBody, 4)) ||
      !(f.body(5) > f.ref(LongBody, 5)) || !(f.colour(2) == -f.colour(1)) ||
      !(f.colour(4) == f.colour(2)) || !(f.colour(5) == f.colour(1))) {
    return 0;
  }
  // The middle bodies need to overlap the first candle's range, not to lie wholly within it.
  for (int j = 2; j <= 4; ++j) {
    if (!(f.bottom(j) < f.high(1)) || !(f.top(j) > f.low(1))) {
      return 0;
    }
  }
  // Multiplying both sides by the colour lets one set of comparisons serve both directions: with c
  // at -1, c * close(3) < c * close(2) means close(3) > close(2).
  const double c = f.colour(1);
  return c * f.close(3) < c * f.close(2) && c * f.close(4) < c * f.close(3) &&
                 c * f.open(5) > c * f.close(4) && c * f.close(5) > c * f.close(1)
             ? c * 10
             : 0;
}

// An inside bar broken on one side, then a close beyond the inside bar's
// other end within three bars. The setup bar is remembered from bar to bar.
constexpr int kHikkakeStart = 5;

FormulaData hikkake(const CandleBars& bars) {
  FormulaData out = make_pattern_output(bars.size(), {6, kHikkakeStart, {}});
  const int n = static_cast<int>(bars.size());
  const double* h = bars.high();
  const double* l = bars.low();
  const double* c = bars.close();
  // Zero can stand for no setup because the loop begins at bar 5, so no real setup has that index.
  int setup = 0;
  bool up = false;
  for (int b = kHikkakeStart; b < n; ++b) {
    const bool inside = h[b - 2] > h[b - 1] && l[b - 1] > l[b - 2];
    const bool breaksDown = h[b - 1] > h[b] && l[b - 1] > l[b];
    const bool breaksUp = h[b] > h[b - 1] && l[b] > l[b - 1];
    // A bar that forms a new setup replaces the old one and is not itself tested as a confirmation
    // of it.
    if (inside && (breaksDown || breaksUp)) {
      setup = b;
      // A break to the downside waits for a close above the inside bar's high, and a break to the
      // upside for one below its low.
      up = h[b - 1] > h[b];
      continue;
    }
    // A setup at bar 20 can be confirmed at bars 21 to 23. Later it is ignored without being
    // cleared; clearing it on a confirmation keeps the mark from repeating.
    if (setup != 0 && b <= setup + 3) {
      if (up && c[b] > h[setup - 1]) {
        out.values[b] = 10;
        setup = 0;
      } else if (!up && l[setup - 1] > c[b]) {
        out.values[b] = -10;
        setup = 0;
      }
    }
  }
  return out;
}

}  // namespace

// The pairs in a shape name a level and the candle at which the test reads it: the strike's
// NearDistance at 1 and 2 serves the opens of candles 2 and 3. Keep them in step with the ref
// calls.
std::vector<CandlePattern> long_candle_patterns() {
  return {
      {"CSP_3LINESTRIKE", {4, 8, {{NearDistance, 1}, {NearDistance, 2}}}, true, three_line_strike},
      {"CSP_BREAKAWAY", {5, 14, {{LongBody, 1}}}, true, breakaway},
      {"CSP_CONCEALBABYSWALL", {4, 13, {{VeryShortShadow, 3}}}, true, concealing_baby_swallow},
      {"CSP_HIKKAKE", {6, kHikkakeStart, {}}, false, nullptr, hikkake},
      {"CSP_LADDERBOTTOM", {5, 14, {{VeryShortShadow, 4}}}, true, ladder_bottom},
      {"CSP_MATHOLD",
       {5, 14, {{LongBody, 1}, {ShortBody, 2}, {ShortBody, 3}, {ShortBody, 4}}},
       true,
       mat_hold},
      {"CSP_RISEFALL3METHODS",
       {5, 14, {{LongBody, 1}, {LongBody, 5}, {ShortBody, 2}, {ShortBody, 3}, {ShortBody, 4}}},
       true,
       rise_fall_three_methods},
  };
}

}  // namespace candle
