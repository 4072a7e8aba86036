/*
 * Tests the printable-text filter and the text figure from placement to reload. The fixture swaps
 * the process-wide font codec and entry dialog for fakes that record what they are asked, and
 * resets both after each test. Figures come from the drawing registry and sit on a linear screen
 * translator, where the expected points fit ten pixels per unit with value 100 at the top. A
 * recording painter captures the drawn texts and rectangles for comparison.
 */
#include "qv_orbisk/chart/drawing/text_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/linear_translator_fixture.h"

namespace {

using qv::testing::LinearTranslator;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 400, 300};

// The figure only hands its fonts on and the recorder never looks at them:
// distinct addresses serve as distinct fonts.
ChartFontPtr TokenFont(const int& token) {
  // Aliasing an empty owner gives a non-null pointer that owns nothing, so the int is never
  // deleted as if it were a font.
  return ChartFontPtr(ChartFontPtr(), reinterpret_cast<const wxFont*>(&token));
}
int kDefaultToken = 0;
int kDialogToken = 0;

// A font codec whose fonts are tokens: the saved form names the token, and
// every read makes a new font object.
class FakeFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The functions are given in member order: MakeDefault, ToText, FromText.
    set_text_font_codec({[] { return TokenFont(kDefaultToken); },
                         [](const ChartFontPtr& font) {
                           return font.get() == TokenFont(kDialogToken).get() ? "dialog"
                                                                              : "other";
                         },
                         [this](const std::string& text, const ChartFontPtr&) {
                           reads.push_back(text);
                           auto fresh = std::make_shared<int>(0);
                           // Held for the whole test because the font does not own its token; a
                           // freed one could have its address reused, and two fonts would then
                           // compare equal.
                           tokens.push_back(fresh);
                           return text == "bad" ? ChartFontPtr() : TokenFont(*fresh);
                         }});
  }
  void TearDown() override {
    // The installed lambdas capture this fixture, so they must be gone before it is destroyed.
    set_text_font_codec({});
    set_text_entry_function({});
  }

  // A text object on the linear pane whose first placement the fake dialog
  // answers with `entry` (no value: Cancel).
  std::shared_ptr<TextObject> Text(std::optional<TextEntry> entry) {
    // The hook is global, so a further call to this helper also replaces the dialog for texts made
    // earlier in the test.
    set_text_entry_function([this, entry](const TextEntry& initial) {
      asked.push_back(initial);
      return entry;
    });
    auto text = std::dynamic_pointer_cast<TextObject>(create_drawing_object("Text"));
    EXPECT_TRUE(text);
    text->SetScreenTranslator(std::make_shared<LinearTranslator>());
    return text;
  }

  // The initial values handed to the dialog, one entry per call; its size shows whether a
  // placement asked.
  std::vector<TextEntry> asked;
  // The saved forms passed to FromText, in call order.
  std::vector<std::string> reads;
  std::vector<std::shared_ptr<int>> tokens;
};

TEST(TextFilterTest, KeepsUtf8AndTheLineBreaksAndDropsControlsAndBrokenBytes) {
  // Some literals are split after a hex escape because a following hex digit such as b would be
  // taken into it. The case with a NUL gives its length, since the character would otherwise end
  // the string.
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"plain", "Buy 100 @ 1.25", "Buy 100 @ 1.25"},
      {"tab and breaks", "a\tb\r\nc\nd", "a\tb\r\nc\nd"},
      {"other controls", std::string("a\x01\x0b\x0c\x1b\x7f", 6) + "b", "ab"},
      {"nul", std::string("a\0b", 3), "ab"},
      {"two-byte", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"three-byte", "\xe2\x82\xac 5", "\xe2\x82\xac 5"},
      {"four-byte", "up \xf0\x9f\x93\x88", "up \xf0\x9f\x93\x88"},
      {"C1 control", "a\xc2\x85" "b", "ab"},
      {"no-break space", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
      {"lone continuation", "a\x80" "b", "ab"},
      {"Latin-1 byte", "caf\xe9!", "caf!"},
      {"overlong", "\xc0\xaf" "x", "x"},
      {"surrogate", "\xed\xa0\x80" "x", "x"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80" "x", "x"},
      {"cut short", "ab\xe2\x82", "ab"},
      {"cut short mid-text", "\xe2\x82" "ab", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter_printable_text(c.in), c.out) << c.name;
  }
}

TEST_F(FakeFonts, TheFirstPlacementAsksForTheTextAndCancelLeavesNothing) {
  // OK: text, font and colour (alpha made opaque) from the dialog.
  auto text = Text(TextEntry{"Break\x01out\nhere", TokenFont(kDialogToken), 0x00336699});
  EXPECT_TRUE(text->MovePoint(0, 100, 50, false, nullptr));
  ASSERT_EQ(asked.size(), 1u);
  // The dialog is offered what the constructor set: the default colour and the codec's default
  // font.
  EXPECT_EQ(asked[0].Color, 0xFF0000FFu);
  EXPECT_EQ(asked[0].Font.get(), TokenFont(kDefaultToken).get());
  EXPECT_EQ(text->GetText(), "Breakout\nhere");
  EXPECT_EQ(text->GetTextFont().get(), TokenFont(kDialogToken).get());
  EXPECT_EQ(text->GetProperty("Text Color"), PropertyValue{0xFF336699u});
  // Placement writes the colour directly, not through SetProperty, so it does not count as set.
  EXPECT_TRUE(text->IsColorUnset());
  // 100 / 10 = 10 across, and 100 - 50 / 10 = 95 up.
  EXPECT_EQ(text->GetValuePoints()[0], (ValuePoint{10, 95}));
  // Later placements drag without asking.
  EXPECT_TRUE(text->MovePoint(0, 200, 100, false, nullptr));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(text->GetValuePoints()[0], (ValuePoint{20, 90}));

  // Cancel, no dialog, or nothing showable entered: no point, false.
  const struct {
    const char* name;
    std::optional<TextEntry> entry;
    bool dialog;
  } refused[] = {{"cancel", std::nullopt, true},
                 {"no dialog", TextEntry{"x", nullptr, 0}, false},
                 {"only controls", TextEntry{"\x01\x02", nullptr, 0}, true}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto cancelled = Text(c.entry);
    // Has to follow the Text call, which installs a dialog itself.
    if (!c.dialog) set_text_entry_function({});
    EXPECT_FALSE(cancelled->MovePoint(0, 100, 50, false, nullptr));
    EXPECT_EQ(cancelled->GetValuePoints()[0], kUnsetValuePoint);
    EXPECT_EQ(cancelled->GetText(), "");
    // The refused entries carry colour 0, which would show as 0xFF000000 had it been taken over.
    EXPECT_EQ(cancelled->GetLineColor(), 0xFF0000FFu);
  }
}

TEST_F(FakeFonts, TheHitBoxIsMeasuredAtTheFirstDrawingAndCoversEveryLine) {
  // A null font in the entry keeps the font the text already has.
  auto text = Text(TextEntry{"Hello\nWorld!", nullptr, 0xFF000000});
  ASSERT_TRUE(text->MovePoint(0, 100, 50, false, nullptr));
  EXPECT_FALSE(text->HitTest(101, 51, false));  // never drawn

  RecordingPainter painter;
  text->Draw(painter, kPane, false, nullptr, 0, 40);
  // The recorder's characters are 7 by 12 px: two lines, the longer of 6.
  ASSERT_EQ(painter.texts.size(), 2u);
  EXPECT_EQ(painter.texts[0].text, "Hello");
  EXPECT_EQ(painter.texts[1].text, "World!");
  EXPECT_FLOAT_EQ(painter.texts[1].topLeft.X, 100);
  // The second line starts one 12 px row below the anchor: 50 + 12.
  EXPECT_FLOAT_EQ(painter.texts[1].topLeft.Y, 62);
  EXPECT_EQ(painter.texts[0].color, 0xFF000000u);
  // The box runs from 100 to 142 and from 50 to 74. Left and top edges belong to it, right and
  // bottom do not, so 141.9 hits while 142 misses.
  const struct {
    PointF probe;
    bool hit;
  } cases[] = {{{100, 50}, true},  {{141.9f, 73.9f}, true}, {{120, 70}, true},
               {{142, 60}, false}, {{120, 74}, false},      {{99.9f, 60}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(text->HitTest(c.probe.X, c.probe.Y, false), c.hit)
        << c.probe.X << "," << c.probe.Y;
  }
  // Selected: the box framed dotted.
  RecordingPainter selected;
  text->Draw(selected, kPane, true, nullptr, 0, 40);
  ASSERT_EQ(selected.rects.size(), 1u);
  EXPECT_EQ(selected.rects[0].pen.DashStyle, 2);
  // Six characters of 7 px, and below two rows of 12 px.
  EXPECT_FLOAT_EQ(selected.rects[0].rect.Width, 42);
  EXPECT_FLOAT_EQ(selected.rects[0].rect.Height, 24);
}

TEST_F(FakeFonts, ThePropertiesAreTheTextsOwnThreeAndTextIsFiltered) {
  auto text = Text(std::nullopt);
  const std::vector<PropertyItem> items = text->GetProperties();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Name, "Text Color");
  EXPECT_EQ(items[0].Kind, ColorKind);
  EXPECT_EQ(items[1].Name, "Font");
  EXPECT_EQ(items[1].Kind, FontKind);
  // The value must hold the font alternative of the variant, not just be labelled as a font by its
  // kind.
  EXPECT_EQ(items[1].Value.index(), kFontValue);
  EXPECT_EQ(items[2].Name, "Text");
  EXPECT_EQ(items[2].Kind, TextKind);

  text->SetProperty("Text", std::string("r\xc3\xa9sum\xc3\xa9\x07"));
  EXPECT_EQ(text->GetProperty("Text"), PropertyValue{std::string("r\xc3\xa9sum\xc3\xa9")});
  text->SetProperty("Font", TokenFont(kDialogToken));
  EXPECT_EQ(text->GetTextFont().get(), TokenFont(kDialogToken).get());
  text->SetProperty("Text Color", 0x80112233u);
  // A colour set as a property keeps its alpha, here 0x80, unlike one from the dialog.
  EXPECT_EQ(text->GetLineColor(), 0x80112233u);
  EXPECT_FALSE(text->IsColorUnset());
  // The base's names still reach the base.
  text->SetProperty("Line Width", 2.0f);
  EXPECT_EQ(text->GetProperty("Line Width"), PropertyValue{2.0f});
}

TEST_F(FakeFonts, LoadingAFontMakesANewObjectSoAnUndoCopyKeepsItsOwn) {
  auto text = Text(TextEntry{"note", TokenFont(kDialogToken), 0xFF000000});
  ASSERT_TRUE(text->MovePoint(0, 100, 50, false, nullptr));
  // The history's copy shares the font until either is given another.
  const std::unique_ptr<DrawingObjectBase> undo = text->Clone();
  const auto* copy = dynamic_cast<const TextObject*>(undo.get());
  ASSERT_TRUE(copy);
  // Cloning copies the pointer, so both hold the same font object at this point.
  EXPECT_EQ(copy->GetTextFont(), text->GetTextFont());

  auto node = std::make_shared<kit::PropNode>();
  {
    // The second argument picks the direction: false saves into the node, true loads from it.
    kit::MemoryPropExchange save(node, false);
    text->DoPropExchange(save, 0);
  }
  EXPECT_EQ(std::get<std::string>(node->values.at("Font")), "dialog");
  EXPECT_EQ(std::get<std::string>(node->values.at("Text")), "note");

  kit::MemoryPropExchange load(node, true);
  text->DoPropExchange(load, 0);
  ASSERT_EQ(reads, std::vector<std::string>{"dialog"});
  // The text now holds the token made by the latest read, while the copy below still has the
  // dialog's.
  EXPECT_EQ(text->GetTextFont().get(), reinterpret_cast<const wxFont*>(tokens.back().get()));
  EXPECT_EQ(copy->GetTextFont().get(), TokenFont(kDialogToken).get());

  // An empty or missing font text keeps the font, and so does one that
  // does not read; a text read back is filtered.
  const ChartFontPtr kept = text->GetTextFont();
  // The empty string is not passed to the codec at all, "bad" is passed and gives a null font, and
  // nullptr stands for a node with no Font value.
  for (const char* stored : std::initializer_list<const char*>{"", "bad", nullptr}) {
    SCOPED_TRACE(stored ? stored : "(none)");
    auto entry = std::make_shared<kit::PropNode>();
    if (stored) entry->values["Font"] = std::string(stored);
    entry->values["Text"] = std::string("a\x1b" "b");
    kit::MemoryPropExchange px(entry, true);
    text->DoPropExchange(px, 0);
    EXPECT_EQ(text->GetTextFont(), kept);
    EXPECT_EQ(text->GetText(), "ab");
  }
}

}  // namespace
