/*
 * Checks the candlestick-pattern marks at three levels: the settings they are stored in, the
 * placing of label blocks, and what a chart shows. The settings tests pass managers through an
 * in-memory property tree and compare formulas by call text. The layout tests hand LayoutColumn
 * bare blocks, partly against an independent search. The chart tests feed stub formulas to a real
 * chart window, draw it, then read both the manager's columns and the pixels. Hit tests must
 * follow a drawing, because label rectangles are final only then, and the highlight in turn frames
 * the mark that the last hit test left.
 */
#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/marks/chart_markers.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/formula/candle_frame.h"
#include "qv_orbisk/formula/formula_library.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::Output;
using qv::testing::StubFormula;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reads the library document once per process, on the first call. The outcome is kept, so after a
// failed read the assertion fails again in each test that calls this. A fatal failure during SetUp
// also keeps gtest from running the test body.
void LoadLibrary() {
  static const bool loaded = FormulaLibrary::instance().ReadNamespaces(
      qv::testing::ReadWholeFile(qv::testing::BuildPath("indicator_document")));
  ASSERT_TRUE(loaded);
}

// Lists are compared as call texts, the same key SamePatternList uses, so a failing expectation
// prints readable names instead of pointers.
std::vector<std::string> Descriptions(const CandlePatterns& list) {
  std::vector<std::string> texts;
  for (const auto& f : list) texts.push_back(f->GetDescription());
  return texts;
}

// ---------------------------------------------------------------------------
// The stored form.

struct Stored {
  // The tree belongs to this struct and the exchanges are short-lived views of it, so what one
  // call saves a later one can load.
  std::shared_ptr<kit::PropNode> root = std::make_shared<kit::PropNode>();

  void Save(CandleStickPatternManager& m) {
    // The flag selects the direction: false stores into the tree, true loads from it. Serialize
    // has one body for both and asks the exchange which way it goes.
    kit::MemoryPropExchange px(root, false);
    m.Serialize(px, 0);
  }
  void Load(CandleStickPatternManager& m) {
    kit::MemoryPropExchange px(root, true);
    m.Serialize(px, 0);
  }
  // Reads the list back through a fresh manager, so a name the library cannot make would be
  // missing here. StoredPatterns is needed: GetPatterns would answer an empty list with the
  // defaults and hide that nothing was stored.
  std::vector<std::string> Names() {
    CandleStickPatternManager reader;
    Load(reader);
    return Descriptions(reader.StoredPatterns());
  }
  // Writes a section as an older or damaged settings file could hold it.
  void Write(const std::vector<std::string>& names,
             const std::vector<std::pair<std::string, std::string>>& colors) {
    // Goes round the manager's own saving on purpose, since that would never write the full
    // default list or a damaged colour. Section, item and key names must therefore match those in
    // Serialize.
    kit::MemoryPropExchange px(root, false);
    auto section = px.GetSection("CandleStickPattern");
    bool on = true;
    section->Exchange("Enable", on);
    kit::PropEnumerator items = section->GetEnumerator("Formula");
    items.Begin(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Exchange works in both directions and takes a variable it could write to, so each name is
      // copied out of the const list first.
      std::string name = names[i];
      items.Item(i)->Exchange("Name", name);
    }
    // The colours go beside the section, not inside it, which is where Serialize looks for them.
    // Binding by value gives copies that Exchange may modify.
    for (auto [key, value] : colors) px.Exchange(key, value);
  }
};

// Patterns are made by name, so the library has to be loaded before a test asks for the defaults
// or loads a stored list.
class PatternSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadLibrary(); }
};

TEST_F(PatternSettingsTest, TheDefaultsStandForAnEmptyListAndAreStoredAsNone) {
  const CandlePatterns& defaults = CandleStickPatternManager::GetDefaultPatterns();
  // GetDefaultPatterns drops a name the library cannot make, so the full count of 22 also shows
  // that each default name is known.
  ASSERT_EQ(defaults.size(), 22u);
  EXPECT_EQ(defaults.front()->GetName(), "CSP_TASUKIGAP");
  EXPECT_EQ(defaults.back()->GetName(), "CSP_INVERTEDHAMMER");

  CandleStickPatternManager m;
  EXPECT_EQ(Descriptions(m.GetPatterns()), Descriptions(defaults));

  // The defaults in another order are the defaults: nothing is stored.
  CandlePatterns reversed(defaults.rbegin(), defaults.rend());
  m.SetPatterns(reversed);
  EXPECT_TRUE(m.StoredPatterns().empty());
  Stored store;
  // Two items are put in the tree first, so that the save has something to remove. Without them an
  // empty result would prove nothing.
  store.Write({"CSP_HAMMER(10)", "CSP_DOJI"}, {});  // an earlier choice
  store.Save(m);
  EXPECT_TRUE(store.Names().empty()) << "an earlier list must not stay behind";

  // A stored list that names exactly the defaults loads as a list, and is
  // stored as none again.
  std::vector<std::string> names;
  // The defaults are made from bare names, while these carry the argument. The save further down
  // stores no list only if both forms give the same call text.
  for (const auto& name : CandleStickPatternManager::DefaultPatternNames())
    names.push_back(name + "(10)");
  Stored full;
  full.Write(names, {});
  CandleStickPatternManager loaded;
  full.Load(loaded);
  // Loading keeps the list as read and does not compare it with the defaults; only SetPatterns and
  // saving do. All 22 entries are therefore still held here.
  EXPECT_EQ(loaded.StoredPatterns().size(), 22u);
  // Write stored "Enable" as true and a new manager starts disabled, so this value can only come
  // from the tree.
  EXPECT_TRUE(loaded.IsEnabled());
  full.Save(loaded);
  EXPECT_TRUE(full.Names().empty());

  // A choice of its own is kept as chosen.
  CandlePatterns mine = {FormulaLibrary::instance().CreateFormula("CSP_HAMMER(12)"),
                         FormulaLibrary::instance().CreateFormula("CSP_DOJI")};
  m.SetPatterns(mine);
  store.Save(m);
  // What is stored is the formula's description, not the text it was made from: "CSP_DOJI" comes
  // back with its argument written out.
  EXPECT_EQ(store.Names(), (std::vector<std::string>{"CSP_HAMMER(12)", "CSP_DOJI(10)"}));
}

TEST_F(PatternSettingsTest, SameListsHaveTheSameCallTextsInAnyOrder) {
  auto make = [](const char* text) { return FormulaLibrary::instance().CreateFormula(text); };
  // Two calls with one text give a and a2, so a match between them rests on the text and does not
  // need the same object.
  const auto a = make("CSP_HAMMER(10)"), a2 = make("CSP_HAMMER(10)"), b = make("CSP_HAMMER(12)"),
             c = make("CSP_DOJI");
  struct Case {
    CandlePatterns x, y;
    bool same;
  };
  // The pair {a, a} against {a, c} shows why matched texts are removed from the multiset: the
  // first a uses up the only equal text and the second finds none. Without the removal the two
  // lists would pass as equal.
  const Case cases[] = {
      {{}, {}, true},    {{a, c}, {c, a2}, true}, {{a, b}, {b, a}, true},
      {{a}, {b}, false}, {{a, a}, {a, c}, false}, {{a}, {a, c}, false},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(CandleStickPatternManager::SamePatternList(t.x, t.y), t.same)
        << Descriptions(t.x).size() << " against " << Descriptions(t.y).size();
  }
}

TEST_F(PatternSettingsTest, ColoursLoadAsDecimalARGBAndDamagedOnesAsTheDefault) {
  struct Case {
    const char* stored;  // nullptr: no key
    ArgbColor loaded;
  };
  // Both number forms name the same 32 bits: 4278222848 - 4294967296 = -16744448. "12abc" fails
  // because parsing stops before the end of the text, and 99999999999 because it exceeds the
  // largest unsigned 32-bit value.
  const Case cases[] = {
      {"4278222848", 0xFF008000},  // unsigned, as written
      {"-16744448", 0xFF008000},   // signed, as older files hold it
      {"13369344", 0x00CC0000},    // no alpha: kept as stored
      {nullptr, 0xFF008000},       {"", 0xFF008000}, {"green", 0xFF008000}, {"12abc", 0xFF008000},
      {"99999999999", 0xFF008000},
  };
  for (const Case& t : cases) {
    Stored store;
    std::vector<std::pair<std::string, std::string>> colors;
    if (t.stored) colors.emplace_back("BullColor", t.stored);
    store.Write({}, colors);
    CandleStickPatternManager m;
    // Starts from colours that are neither stored nor defaults, so a damaged or absent value that
    // merely left the manager's present colour alone would show up as 1, 2 or 3.
    m.SetColors({1, 2, 3});
    store.Load(m);
    EXPECT_EQ(m.GetColors().Bull, t.loaded) << (t.stored ? t.stored : "(none)");
    // These two keys are not written in any case, so they must take their own defaults whatever
    // happens to the bull colour.
    EXPECT_EQ(m.GetColors().Bear, 0xFFFF0000u);
    EXPECT_EQ(m.GetColors().Indecision, 0xFFFFFF00u);
  }

  CandleStickPatternManager m;
  m.SetColors({0xFF008000, 0xC8FF0000, 0x01020304});
  Stored store;
  store.Save(m);
  // Reads the raw texts from the tree instead of loading a manager, because a manager would accept
  // the signed form as well. Saving must write the unsigned one: 0xC8FF0000 is 200 * 16777216 +
  // 16711680 = 3372154880.
  kit::MemoryPropExchange px(store.root, true);
  std::string bull, bear, indecision;
  px.Exchange("BullColor", bull);
  px.Exchange("BearColor", bear);
  px.Exchange("IndecisionColor", indecision);
  EXPECT_EQ(bull, "4278222848");
  EXPECT_EQ(bear, "3372154880");
  EXPECT_EQ(indecision, "16909060");
}

// ---------------------------------------------------------------------------
// The layout of a column against its left neighbours.

// Where a block lands, found the plain way: of the places where its edge
// touches its bar's side or another block's margin, the nearest to the bar
// whose free room (between the margins round the other blocks) is taller
// than the block.
float BruteForceTop(const std::vector<PatternColumn>& columns, int first, int col, float widest,
                    float margin) {
  const PatternColumn& c = columns[static_cast<std::size_t>(col)];
  // A neighbour's vertical extent with the margin already added on both sides, so the checks below
  // compare plain edges.
  struct Block {
    float top, bottom;
  };
  std::vector<Block> blocks;
  for (int j = col - 1; j >= first; --j) {
    const PatternColumn& o = columns[static_cast<std::size_t>(j)];
    if (o.IsEmpty()) continue;
    const float left = o.x - margin;
    // The stop and the skip repeat LayoutColumn's own sideways rules, so both consider the same
    // neighbours. Only the vertical search is independent; a change to those rules there has to be
    // made here too.
    if (c.x > left + widest) break;
    if (c.x > left + o.width + 2 * margin) continue;
    blocks.push_back({o.y - margin, o.y + o.height + margin});
  }
  const float h = c.height;
  // Above the bar, the candidates are bottom edges and the largest free one is nearest the bar.
  // With a neighbour at 96..124 including its margin and a block 20 high at 110, bottom 130 is
  // blocked, bottom 96 is free, and the top becomes 76.
  if (c.above) {
    float best = -std::numeric_limits<float>::infinity();
    std::vector<float> bottoms = {c.y + c.height};
    for (const Block& b : blocks)
      if (b.top < c.y + c.height) bottoms.push_back(b.top);
    for (float bottom : bottoms) {
      // The two comparisons differ deliberately. Resting the bottom edge exactly on a neighbour's
      // margin is allowed, but a gap just as high as the block is not, because LayoutColumn keeps
      // only gaps strictly taller than the block.
      const bool free = std::none_of(blocks.begin(), blocks.end(), [&](const Block& b) {
        return b.top < bottom && b.bottom >= bottom - h;
      });
      if (free) best = std::max(best, bottom);
    }
    // The infinity never gets this far: if the starting place is blocked, the topmost margin edge
    // among the candidates has no neighbour reaching above it and is free.
    return best - h;
  }
  // The mirror image for blocks below their bar: candidates are top edges and the smallest free
  // one wins. In the same example top 110 is blocked and top 124, the neighbour's lower margin
  // edge, is free.
  float best = std::numeric_limits<float>::infinity();
  std::vector<float> tops = {c.y};
  for (const Block& b : blocks)
    if (b.bottom > c.y) tops.push_back(b.bottom);
  for (float top : tops) {
    const bool free = std::none_of(blocks.begin(), blocks.end(), [&](const Block& b) {
      return b.bottom > top && b.top <= top + h;
    });
    if (free) best = std::min(best, top);
  }
  return best;
}

TEST(PatternColumnLayoutTest, EachBlockLandsWhereABruteForceSearchPutsIt) {
  // A fixed seed gives the same blocks on each run with the same standard library, so a failing
  // round can be repeated.
  std::mt19937 random(90);
  // Whole numbers, so that edges often meet exactly.
  auto roll = [&](int lo, int hi) {
    return static_cast<float>(std::uniform_int_distribution<int>(lo, hi)(random));
  };
  int moved = 0;
  for (int round = 0; round < 400; ++round) {
    const int n = 2 + static_cast<int>(roll(0, 14));
    // When this is 1, column 0 may still hold a block but lies outside the range, and both
    // searches have to ignore it.
    const int first = static_cast<int>(roll(0, 1));
    // The widest value is drawn before the blocks and caps their widths. LayoutColumn relies on
    // that bound when it decides how far left to look.
    const float margin = roll(0, 6), widest = roll(20, 70);
    std::vector<PatternColumn> columns(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      PatternColumn& c = columns[static_cast<std::size_t>(i)];
      // About one column in five keeps its zero width and height, which is what IsEmpty tests; the
      // marks themselves do not count.
      if (roll(0, 4) == 0) continue;  // a bar without marks
      c.marks.resize(1);
      c.width = roll(4, static_cast<int>(widest));
      c.height = roll(6, 40);
      // The step is rolled anew for each column, so a later block can lie left of an earlier one:
      // column 2 may be centred at 28 and column 3 at 18.
      c.x = static_cast<float>(i) * roll(6, 14) - c.width / 2;
      c.y = roll(0, 200);
      c.above = roll(0, 1) == 1;
    }
    // Columns are settled from left to right, as in DrawMarks, and each one sees its neighbours
    // where they were moved to, not where they began.
    for (int col = first; col < n; ++col) {
      if (columns[static_cast<std::size_t>(col)].IsEmpty()) continue;
      // Must be worked out before the call below, which overwrites the column's y in place.
      const float expected = BruteForceTop(columns, first, col, widest, margin);
      const float before = columns[static_cast<std::size_t>(col)].y;
      // No ceiling or floor is given, so the defaults lie far beyond the blocks and a gap is
      // always found. The plain search knows no plot edges either.
      CandleStickPatternManager::LayoutColumn(columns, first, col, widest, margin);
      const float got = columns[static_cast<std::size_t>(col)].y;
      // Exact comparison is fair here: tops, heights and margins are small whole numbers, which
      // float adds and subtracts without rounding.
      ASSERT_EQ(got, expected) << "round " << round << ", column " << col;
      moved += got != before;
    }
  }
  // Guards the test itself: if the blocks seldom collided, both searches would agree by leaving
  // them where they were.
  EXPECT_GT(moved, 100) << "the random blocks should often be in each other's way";
}

// Builds a block from its geometry alone. The single empty mark only resembles a used column,
// since LayoutColumn does not read marks.
PatternColumn Block(float x, float y, float width, float height, bool above) {
  PatternColumn c;
  c.marks.resize(1);
  c.x = x;
  c.y = y;
  c.width = width;
  c.height = height;
  c.above = above;
  return c;
}

TEST(PatternColumnLayoutTest, TheBlockToTheRightMovesIntoTheNearestGapThatFits) {
  struct Case {
    float y;
    bool above;
    float expected;
  };
  // Column 0 stands at 100..120; column 1, 20 high, overlaps it sideways.
  const Case cases[] = {
      {110, true, 100 - 4 - 20},  // up, the margin of 4 clear of column 0
      {110, false, 120 + 4},      // down
      {200, true, 200},           // already clear: stays
      {40, false, 40},
  };
  // With its margin column 0 takes 96..124. At 200, going up, the free gap next to the bar runs
  // from 220 to 124 and already holds the block. At 40, going down, the gap 40..96 does, so
  // neither moves.
  for (const Case& t : cases) {
    std::vector<PatternColumn> c = {Block(0, 100, 40, 20, true), Block(10, t.y, 40, 20, t.above)};
    CandleStickPatternManager::LayoutColumn(c, 0, 1, 40, 4);
    EXPECT_EQ(c[1].y, t.expected) << t.y << (t.above ? " above" : " below");
    // Columns that do not exist change nothing.
    CandleStickPatternManager::LayoutColumn(c, 0, 7, 40, 4);
    CandleStickPatternManager::LayoutColumn(c, 0, -1, 40, 4);
    EXPECT_EQ(c[1].y, t.expected);
  }
}

TEST(PatternColumnLayoutTest, ABlockStaysWithinThePlotOrIsLeftWhereItWas) {
  struct Case {
    const char* name;
    float y;
    bool above;
    float ceiling;
    bool placed;
    float expected;
  };
  // Column 0 stands at 100..120; column 1, 20 high, overlaps it sideways;
  // the plot's floor is at 150. With the margin of 4 the gap above column 0
  // ends at 96.
  const Case cases[] = {
      {"up, into the room under the ceiling", 110, true, 70, true, 76},
      {"up, where the ceiling leaves too little", 110, true, 80, false, 110},
      {"down, above the floor", 110, false, 70, true, 124},
      {"already clear below", 126, false, 70, true, 126},
      {"starting past the ceiling", 70, true, 80, false, 70},
      {"starting past the floor", 140, false, 70, false, 140},
  };
  for (const Case& t : cases) {
    std::vector<PatternColumn> c = {Block(0, 100, 40, 20, true), Block(10, t.y, 40, 20, t.above)};
    // Going up from 110 under a ceiling of 70, the gap 96..70 is 26 high and takes the block of
    // 20, whose top becomes 76. A ceiling of 80 leaves only 16, so the call returns false and y
    // stays at 110.
    EXPECT_EQ(CandleStickPatternManager::LayoutColumn(c, 0, 1, 40, 4, t.ceiling, 150), t.placed)
        << t.name;
    EXPECT_EQ(c[1].y, t.expected) << t.name;
    // LayoutColumn never changes sides by itself. DrawMarks does that after a false result, and it
    // needs the column untouched to try again or fall back.
    EXPECT_EQ(c[1].above, t.above) << t.name;
  }
}

// ---------------------------------------------------------------------------
// Drawing on a chart.

// A price pane of candles, with the pattern outputs the test gives.
class PatternMarksTest : public qv::testing::ChartWindowFixture {
 protected:
  void SetUp() override {
    LoadLibrary();
    // The factory table outlives a single test, so it is copied before the markers are installed
    // and can be put back in TearDown. One test below also replaces an entry in it.
    saved_ = chart_window_extra_factories();
    install_chart_markers();
    ChartWindowFixture::SetUp();
    // The closes are read only after the base set-up. Copying them first gives both vectors their
    // length before each bar gets a range of 2 on either side.
    highs = lows = closes;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      highs[i] = closes[i] + 2;
      lows[i] = closes[i] - 2;
    }
    UsePrices();
  }
  void TearDown() override {
    ChartWindowFixture::TearDown();
    chart_window_extra_factories() = saved_;
  }

  // Puts the prices into a "MAIN" candle series of the price pane.
  void UsePrices() {
    // The manager marks only a pane whose "MAIN" output is drawn as bars or candles and carries
    // high and low series. Leaving out one of these would turn every marking test into a chart
    // without marks.
    FormulaData price = Output("PRICE", closes);
    price.drawKind = kDrawStock;
    price.visualAttribute.stockStyle = kStockCandle;
    price.attributeSeries[FormulaData::kOpenSeries] = closes;
    price.attributeSeries[FormulaData::kHighSeries] = highs;
    price.attributeSeries[FormulaData::kLowSeries] = lows;
    // The old formulas go first, so that the lookup by name finds this series also when a test
    // changes the highs and lows and calls this again.
    main->RemoveAllFormulas();
    main->AddFormula(
        std::make_shared<StubFormula>("MAIN", std::vector<FormulaData>{price}, "MAIN"));
    window->Recalculate(true);
  }

  // Casting to a reference throws std::bad_cast if the window holds some other implementation, so
  // a wrong set-up ends the test at once.
  CandleStickPatternManager& Marks() {
    return dynamic_cast<CandleStickPatternManager&>(window->PatternMarks());
  }

  // An output over all bars, zero but at the given bars.
  static FormulaData Marking(const std::string& name, std::map<int, double> at, int bars = -1) {
    std::vector<double> values(kBars, 0.0);
    for (auto [bar, v] : at) values[static_cast<std::size_t>(bar)] = v;
    FormulaData o = Output(name, values);
    // A negative count leaves the attribute out altogether, which is the case of an output that
    // does not say how many bars its pattern spans.
    if (bars >= 0) o.attributeObjects[candle::kCandleCountObject] = bars;
    return o;
  }
  // The call text is passed both first and last, so the stub can be recognised by it when a hit
  // test returns the formula.
  std::shared_ptr<Formula> Pattern(const std::string& call, std::vector<FormulaData> outputs) {
    return std::make_shared<StubFormula>(call, std::move(outputs), call);
  }

  // Marks on with these patterns, the chart drawn.
  wxImage Draw(const CandlePatterns& patterns) {
    // Goes through the window instead of the manager, so evaluation and drawing run as they do in
    // use. Column rectangles and the returned image then belong to the same drawing.
    window->EnablePatternMarking(true);
    window->OnPatternsChanged(patterns);
    window->DrawChart();
    return window->GetBackBuffer()->Image();
  }

  // The reference points into the manager's own vector, which the next drawing clears and may
  // resize; tests that draw or hit-test afterwards copy the rectangle. A chart without marks has
  // no columns, and at() then throws.
  const PatternColumn& Column(int bar) {
    return Marks().Columns().at(static_cast<std::size_t>(bar));
  }
  float BarX(int bar) { return main->IndexToX(bar); }

  std::vector<double> highs, lows;
  ChartWindowExtraFactories saved_;
};

// Pixels near a colour within a rectangle (text is smoothed at its edges).
int Near(const wxImage& image, const RectF& r, ArgbColor color, int tolerance = 40) {
  // The box is clipped to the image because a rectangle may reach past it. Each of the three
  // channels must lie within the tolerance; alpha is ignored.
  const wxRect box = to_pixel(r);
  int n = 0;
  for (int y = std::max(box.y, 0); y <= box.GetBottom() && y < image.GetHeight(); ++y)
    for (int x = std::max(box.x, 0); x <= box.GetRight() && x < image.GetWidth(); ++x)
      if (std::abs(image.GetRed(x, y) - static_cast<int>((color >> 16) & 0xFF)) <= tolerance &&
          std::abs(image.GetGreen(x, y) - static_cast<int>((color >> 8) & 0xFF)) <= tolerance &&
          std::abs(image.GetBlue(x, y) - static_cast<int>(color & 0xFF)) <= tolerance)
        ++n;
  return n;
}

TEST_F(PatternMarksTest, EachValueDrawsInItsColourAndZeroNaNAndTinyValuesDrawNothing) {
  struct Case {
    int bar;
    double value;
    ArgbColor color;  // 0: no mark
  };
  const CandlePatternColors colors;
  // Only exactly 10 and 20 have colours of their own. Other values that mark a bar, such as -10
  // and 7, take the bear colour, and values smaller than 1e-8 in size count as zero.
  const Case cases[] = {
      {110, 10, colors.Bull},  {120, 20, colors.Indecision},
      {130, -10, colors.Bear}, {140, 7, colors.Bear},
      {150, kNaN, 0},          {160, 1e-9, 0},
      {170, -1e-9, 0},         {180, 0, 0},
  };
  std::map<int, double> at;
  for (const Case& t : cases) at[t.bar] = t.value;
  const wxImage image = Draw({Pattern("CSP_TEST(10)", {Marking("Test", at)})});
  qv::testing::gui::SaveImage(image, "pattern_colours");
  for (const Case& t : cases) {
    const PatternColumn& c = Column(t.bar);
    if (!t.color) {
      EXPECT_TRUE(c.marks.empty()) << t.bar;
      continue;
    }
    ASSERT_EQ(c.marks.size(), 1u) << t.bar;
    EXPECT_EQ(c.marks[0].barCount, 1) << "an output without a length is a one-bar pattern";
    EXPECT_GT(Near(image, c.marks[0].rect, t.color), 3) << t.bar;
    // The tolerance is tighter here than for the expected colour, so smoothed text edges are less
    // likely to pass for one of the other colours.
    for (ArgbColor other : {colors.Bull, colors.Bear, colors.Indecision})
      if (other != t.color) {
        EXPECT_EQ(Near(image, c.marks[0].rect, other, 20), 0) << t.bar;
      }
  }
}

TEST_F(PatternMarksTest, ThreePatternsOnOneBarShareOneTriangleAndTheWidestLabelsWidth) {
  const int bar = 150;
  const wxImage image = Draw({Pattern("CSP_A(10)", {Marking("Doji", {{bar, 10}})}),
                              Pattern("CSP_B(10)", {Marking("Evening Doji Star", {{bar, -10}})}),
                              Pattern("CSP_C(10)", {Marking("Harami", {{bar, 20}})})});
  qv::testing::gui::SaveImage(image, "pattern_three_on_one_bar");
  const PatternColumn& c = Column(bar);
  ASSERT_EQ(c.marks.size(), 3u);
  const RectF& a = c.marks[0].rect;
  for (const PatternObj& m : c.marks) {
    // Drawing replaces the measured rectangle with one as wide as the whole column, so a short
    // label can be hit across the full block.
    EXPECT_EQ(m.rect.Width, c.width);
    EXPECT_NEAR(m.rect.X + m.rect.Width / 2, BarX(bar), 1.0f) << m.name;
  }
  // Stacked away from the bar, in the order the patterns were evaluated.
  const float direction = c.above ? -1.0f : 1.0f;
  // Screen y grows downwards, so a stack above its bar runs towards smaller values. The sign lets
  // one comparison serve both sides.
  EXPECT_GT((c.marks[1].rect.Y - a.Y) * direction, 0);
  EXPECT_GT((c.marks[2].rect.Y - c.marks[1].rect.Y) * direction, 0);
  // One triangle, in the first label's colour, between the labels and the
  // bar.
  const RectF pointer = c.above ? RectF{BarX(bar) - 8, a.Y + a.Height, 16, 12}
                                : RectF{BarX(bar) - 8, a.Y - 12, 16, 12};
  EXPECT_GT(Near(image, pointer, CandlePatternColors{}.Bull, 60), 2);
  // The second label is bearish, so a triangle drawn for each label would bring its colour into
  // this strip.
  EXPECT_EQ(Near(image, pointer, CandlePatternColors{}.Bear, 20), 0);
}

TEST_F(PatternMarksTest, LabelsGoToTheSideOfTheBarWithMoreRoom) {
  struct Case {
    const char* name;
    double highJump, lowJump;  // added to the bar's high and low
    bool above;
  };
  const Case cases[] = {
      {"a bar reaching the top", 40, 0, false},
      {"a bar reaching the bottom", 0, -40, true},
  };
  const int bar = 160;
  const std::vector<double> plainHighs = highs, plainLows = lows;
  for (const Case& t : cases) {
    // Both series start again from the plain prices, otherwise the first case's jump would still
    // be there in the second.
    highs = plainHighs;
    lows = plainLows;
    highs[bar] += t.highJump;
    lows[bar] += t.lowJump;
    // The distances are compared on screen: the block goes above only if the high is farther from
    // the plot's top than the low is from its bottom. The changed series must therefore be in
    // place before drawing.
    UsePrices();
    const wxImage image = Draw({Pattern("CSP_A(10)", {Marking("Hammer", {{bar, 10}})})});
    const PatternColumn& c = Column(bar);
    ASSERT_EQ(c.marks.size(), 1u) << t.name;
    EXPECT_EQ(c.above, t.above) << t.name;
    const RectF& r = c.marks[0].rect;
    const RectF plot = main->GetPlotRect();
    EXPECT_GE(r.Y, plot.Y) << t.name;
    EXPECT_LE(r.Y + r.Height, plot.Y + plot.Height) << t.name;
    EXPECT_GT(Near(image, r, CandlePatternColors{}.Bull), 3) << t.name;
    if (!t.above) qv::testing::gui::SaveImage(image, "pattern_below_the_bar");
  }
}

// Bars side by side where patterns end push each other's blocks away from
// the bars; a block with no room left on its side within the plot goes to
// the other side of its bar or stops at the plot's edge, whole and readable,
// never cut by the edge or drawn out of sight. The blocks of the first and
// the last bar keep inside the plot's sides.
TEST_F(PatternMarksTest, BlocksPushedAwayByTheirNeighboursStayInsideThePlot) {
  const int shown = main->GetFirstBar();
  ASSERT_LT(shown + 1, kBars - 1);
  // The first and last bars test the sideways shift, since a centred label there could reach past
  // the plot. The twelve adjacent bars added next, with three labels each, crowd one another
  // vertically.
  std::vector<int> bars = {shown, shown + 1, kBars - 1};
  for (int bar = 150; bar < 162; ++bar) bars.push_back(bar);
  std::map<int, double> at;
  for (int bar : bars) at[bar] = 10;
  const wxImage image = Draw({Pattern("CSP_A(10)", {Marking("Evening Doji Star", at)}),
                              Pattern("CSP_B(10)", {Marking("Three Inside", at)}),
                              Pattern("CSP_C(10)", {Marking("Harami Cross", at)})});
  qv::testing::gui::SaveImage(image, "pattern_blocks_in_the_plot");
  const RectF plot = main->GetPlotRect();
  for (int bar : bars) {
    const PatternColumn& c = Column(bar);
    ASSERT_EQ(c.marks.size(), 3u) << bar;
    for (const PatternObj& m : c.marks) {
      EXPECT_GE(m.rect.Y, plot.Y) << m.name << " at " << bar;
      EXPECT_LE(m.rect.Y + m.rect.Height, plot.Y + plot.Height) << m.name << " at " << bar;
      EXPECT_GE(m.rect.X, plot.X) << m.name << " at " << bar;
      EXPECT_LE(m.rect.X + m.rect.Width, plot.X + plot.Width) << m.name << " at " << bar;
      EXPECT_GT(Near(image, m.rect, CandlePatternColors{}.Bull), 3) << m.name << " at " << bar;
    }
  }
}

TEST_F(PatternMarksTest, AHitOnALabelReportsThePatternEvaluatedLastForItsNameAndFramesItsBars) {
  // Both outputs have the same name, and the manager records owners by output name, so the later
  // formula replaces the earlier one. A hit on the label at bar 120 therefore reports CSP_LAST,
  // though CSP_FIRST put it there.
  auto first = Pattern("CSP_FIRST(10)", {Marking("Same", {{120, 10}}, 3)});
  auto last = Pattern("CSP_LAST(10)", {Marking("Same", {{140, -10}}, 3)});
  Draw({first, last});
  ASSERT_EQ(Column(120).marks.size(), 1u);
  ASSERT_EQ(Column(140).marks.size(), 1u);
  const RectF r = Column(120).marks[0].rect;
  const PointF inside{r.X + r.Width / 2, r.Y + r.Height / 2};

  ChartHitInfo hit = window->HitTest(inside.X, inside.Y);
  EXPECT_TRUE(hit.flags & ChartHitInfo::kPatternMark);
  ASSERT_TRUE(hit.patternMark);
  EXPECT_EQ(hit.patternMark->GetDescription(), "CSP_LAST(10)");
  ASSERT_TRUE(Marks().HitMark());
  // The hit mark is a copy of the label under the point, so its bar stays 120 whichever formula
  // owns the name. The frame follows the mark: 120 - 3 + 1 = 118 is its first bar.
  EXPECT_EQ(Marks().HitMark()->barIndex, 120);
  EXPECT_EQ(window->GetCursorId(inside.X, inside.Y), kCursorMove);

  // The frame: the pattern's three bars, from 10 units above the highest
  // high to 10 units below the lowest low, in the first line colour at alpha
  // 200; the labels keep their full colour.
  window->OnMouseMove(inside.X, inside.Y, 0);
  const wxImage framed = window->Paint().ConvertToImage();
  qv::testing::gui::SaveImage(framed, "pattern_highlight");
  // The highest price has the smallest y on screen, hence the minimum over bars 118 to 120.
  const float top =
      std::min({main->DataToPoint(0, highs[118]).Y, main->DataToPoint(0, highs[119]).Y,
                main->DataToPoint(0, highs[120]).Y});
  const ChartTheme& theme = *window->GetTheme();
  const float u10 = std::abs(theme.Fonts.front()->GetFontHeight()) / 12.0f * 10;
  const ArgbColor line = theme.LineColors.front();
  const wxColour faded = argb_to_colour((line & 0x00FFFFFF) | 0xC8000000);
  // Opaque blue at alpha 200 over the white background.
  const auto blend = [](int c, int on) { return (c * 200 + on * 55) / 255; };
  // At alpha 200 over white a channel of 0 becomes 255 * 55 / 255 = 55, while one of 255 stays
  // 255.
  const ArgbColor expected = 0xFF000000u | (blend(faded.Red(), 255) << 16) |
                             (blend(faded.Green(), 255) << 8) | blend(faded.Blue(), 255);
  // A small patch across the frame's top edge at the middle bar, well away from its corners. The
  // slack of 1.5 either way absorbs rounding to whole pixels.
  const RectF frameTop{BarX(119) - 2, top - u10 - 1.5f, 4, 3};
  EXPECT_GT(Near(framed, frameTop, expected, 12), 0);
  EXPECT_EQ(Near(framed, frameTop, line, 12), 0) << "framed at full alpha";
  EXPECT_GT(Near(framed, Column(120).marks[0].rect, CandlePatternColors{}.Bull, 10), 3);

  // A click on the label opens the pattern page on that pattern.
  std::vector<std::string> pages;
  // Replaces the page with a recorder. The entry stays replaced for the rest of the test, and
  // TearDown restores the saved table.
  chart_window_extra_factories().patternPage =
      [&](ChartWindow&, const std::string& name, const CandlePatterns& patterns,
          const CandlePatternColors&, PatternDialogListener&) {
        pages.push_back(name + " of " + std::to_string(patterns.size()));
      };
  window->OnLeftDown(inside.X, inside.Y, kChartLeftButton);
  window->OnLeftUp(inside.X, inside.Y, 0);
  // One entry means the click opened the page once, and "of 2" that it received the whole pattern
  // list, not just the pattern that was hit.
  EXPECT_EQ(pages, std::vector<std::string>{"CSP_LAST(10) of 2"});

  // A miss clears the mark, and nothing is framed.
  hit = window->HitTest(inside.X, inside.Y + 200);
  EXPECT_FALSE(hit.flags & ChartHitInfo::kPatternMark);
  EXPECT_FALSE(Marks().HitMark());
  window->OnMouseMove(inside.X, inside.Y + 200, 0);
  const wxImage plain = window->Paint().ConvertToImage();
  EXPECT_EQ(Near(plain, frameTop, expected, 12), 0);
}

TEST_F(PatternMarksTest, APatternStartingLeftOfTheViewIsNotFramed) {
  const int firstBar = First();
  struct Case {
    int end;
    bool framed;
  };
  // A three-bar pattern ending on the view's second bar starts left of it.
  const Case cases[] = {{firstBar + 1, false}, {firstBar + 2, true}};
  // Counted from the view's first bar, a three-bar pattern ending at 1 starts at 1 - 3 + 1 = -1
  // and gets no frame; one ending at 2 starts at 0 and is framed.
  for (const Case& t : cases) {
    Draw({Pattern("CSP_LONG(10)", {Marking("Long", {{t.end, 10}}, 3)})});
    const RectF r = Column(t.end).marks.at(0).rect;
    // More than a check: this call stores the mark that DrawHighlight reads below. Without it
    // neither case would draw a frame.
    ASSERT_TRUE(window->HitTest(r.X + 1, r.Y + 1).patternMark);
    const auto theme = window->GetTheme();
    const kit::OffscreenImage frame = qv::testing::DrawPane(
        {800, 400}, theme, [&](PanePainter& p) { Marks().DrawHighlight(p, *theme, *main); });
    // Only the highlight is painted on this pane, so an untouched one is white in all 800 * 400
    // pixels and fewer white pixels mean a frame.
    const int drawn = qv::testing::CountColour(frame.Image(), {0, 0, 800, 400}, *wxWHITE);
    EXPECT_EQ(drawn < 800 * 400, t.framed) << t.end - firstBar;
  }
}

TEST_F(PatternMarksTest, TheFrameTakesTheFirstLineColourAtMostAtAlpha200OrTheAxisColour) {
  struct Case {
    std::vector<ArgbColor> lines;
    ArgbColor axis;
    ArgbColor framed;  // as drawn over white
  };
  // Computes what a translucent colour looks like on white, channel by channel. 0x800000FF has
  // alpha 128, so its red and green become 127 and its blue stays 255.
  const auto over_white = [](ArgbColor c) {
    const unsigned a = c >> 24;
    const auto mix = [a](unsigned v) { return (v * a + 255 * (255 - a)) / 255; };
    return 0xFF000000u | (mix((c >> 16) & 0xFF) << 16) | (mix((c >> 8) & 0xFF) << 8) |
           mix(c & 0xFF);
  };
  const Case cases[] = {
      {{0xFF0000FF, 0xFFFF0000}, 0xFF000000, over_white(0xC80000FF)},
      {{0x800000FF}, 0xFF000000, over_white(0x800000FF)},  // below 200: kept
      {{}, 0xFF008000, over_white(0xC8008000)},            // no line colours: the axis colour
  };
  Draw({Pattern("CSP_A(10)", {Marking("Hammer", {{150, 10}}, 2)})});
  const RectF r = Column(150).marks.at(0).rect;
  // One hit serves all the cases: the mark is kept until the next hit test, and only the theme
  // changes between the drawings.
  ASSERT_TRUE(window->HitTest(r.X + 1, r.Y + 1).patternMark);
  for (const Case& t : cases) {
    // Works on a copy, so the window's own theme keeps its colours.
    auto theme = std::make_shared<ChartTheme>(*window->GetTheme());
    theme->LineColors = t.lines;
    theme->AxisColor = t.axis;
    const kit::OffscreenImage frame = qv::testing::DrawPane(
        {800, 400}, theme, [&](PanePainter& p) { Marks().DrawHighlight(p, *theme, *main); });
    EXPECT_GT(Near(frame.Image(), main->GetPlotRect(), t.framed, 6), 20) << t.lines.size();
  }
}

TEST_F(PatternMarksTest, NothingIsMarkedOnALineChartOrWithoutMainFormulaAndPaintingNeverThrows) {
  FormulaData wrongKind = Marking("Odd", {{150, 10}});
  // The bar count is given as text instead of a number. The label must still be drawn, counted as
  // a one-bar pattern.
  wrongKind.attributeObjects[candle::kCandleCountObject] = std::string("three");
  auto odd = Pattern("CSP_ODD(10)", {wrongKind});
  Draw({odd});
  ASSERT_EQ(Column(150).marks.size(), 1u);
  EXPECT_EQ(Column(150).marks[0].barCount, 1);

  main->RemoveAllFormulas();
  // The pattern stays chosen and enabled, but the new "MAIN" series is a plain one, which the
  // manager does not accept as a price series.
  main->AddFormula(
      std::make_shared<StubFormula>("MAIN", std::vector<FormulaData>{Output("C", closes)}, "MAIN"));
  window->Recalculate(true);
  EXPECT_NO_THROW(window->DrawChart());
  // Without a price series the manager discards its columns and its drawn range, so the hit test
  // that follows has no labels left to search.
  EXPECT_TRUE(Marks().Columns().empty());
  EXPECT_FALSE(window->HitTest(BarX(150), 100).patternMark);
}

}  // namespace
