// The criteria grid in a frame: members and their captions, re-reads into
// XML and values, remove buttons, the height it asks for and the market.
#include "qv_orbisk/scanner/ui/criteria_properties.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>

#include "kit/wx/resource_bundle.h"
#include "kit/wx/screen_picture.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/widgets/ui/property_items.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// Reports are kept in arrival order, so a test can count them and look at the newest. The first
// number of a pair is the group for resizes, but the member for changes and removals.
struct Recorder : CriteriaPropertiesListener {
  void OnResizeRequest(int group, int height) override { resizes.emplace_back(group, height); }
  // The group index is dropped here, so the tests tell changed members apart only by the number
  // given to Add.
  void OnValuesChanged(int member, int, TemplateCriterion values) override {
    changed.emplace_back(member, std::move(values));
  }
  void OnMemberRemoved(int member, int group) override { removed.emplace_back(member, group); }

  std::vector<std::pair<int, int>> resizes;
  std::vector<std::pair<int, TemplateCriterion>> changed;
  std::vector<std::pair<int, int>> removed;
};

class CriteriaPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bundle is shared by the whole process: it is loaded only when none is current, and later
    // tests reuse it.
    if (!kit::ResourceBundle::Current())
      kit::ResourceBundle::SetCurrent(
          kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    std::vector<CriterionDefinition> definitions;
    for (const char* tmpl :
         {"tmpl_perc_for_now", "tmpl_value_range_perc_display", "tmpl_price_to_high",
          "tmpl_ta_fast_so_above", "tmpl_ta_vol_spike", "tmpl_component_category",
          "tmpl_value_for_years", "tmpl_ta_rsi_overbought", "tmpl_perc_for_years",
          "tmpl_ta_candlestick"}) {
      CriterionDefinition d;
      // The first five characters, "tmpl_", are skipped: "tmpl_ta_vol_spike" gives
      // "key_ta_vol_spike". Add derives its key the same way, so a template missing from this list
      // yields a key with no definition behind it.
      d.key = std::string("key_") + (tmpl + 5);
      d.title = d.key;
      d.form_tmpl = tmpl;
      d.form_val = "52 weeks";
      // Only this template gets a number check; the test of a refused entry depends on it.
      if (d.form_tmpl == "tmpl_value_for_years") d.validation = {"float"};
      definitions.push_back(d);
    }
    config.SetDefinitions(definitions);
    // Each market has one category with its own code, so a "B1" in a report can only come from the
    // SGX list.
    config.SetCategories(ScreenerConfig::kSgx, {{"Banks", {{"Banks", "B1"}}}});
    config.SetCategories(ScreenerConfig::kBursa, {{"Plantation", {{"Plantation", "P2"}}}});
    frame = new wxFrame(nullptr, wxID_ANY, "Criteria", wxPoint(40, 40), wxSize(420, 520));
    grid = new CCriteriaProperties(frame, config);
    grid->attach(&recorder);
    // The colour checks read pixels from the display, so the frame must really be on the screen
    // before a test body starts.
    ASSERT_TRUE(gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    // The grid is a child of the frame and goes with it, so the recorder is detached while the
    // grid still exists.
    grid->detach(&recorder);
    frame->Destroy();
    // Destroying a top-level window only schedules its deletion; the flush gives the event loop
    // the chance to carry it out before the next test.
    gui::Flush();
  }

  // Puts a member into the grid and returns the shared object, because AddMember may change its
  // caption and later entries fill its xml. Tests with several members pass distinct indices,
  // since reports name a member by its index; the group is 2 throughout, which the recorded pairs
  // repeat.
  std::shared_ptr<CriteriaObject> Add(const std::string& tmpl, const std::string& caption,
                                      int index = 0) {
    auto member = std::make_shared<CriteriaObject>();
    member->key = "key_" + tmpl.substr(5);
    member->caption = caption;
    member->memberIndex = index;
    member->groupIndex = 2;
    grid->AddMember(member);
    return member;
  }
  // The user's entry in a member's row.
  void Enter(const CriteriaObject& member, int id, const wxString& text) {
    // A failed assertion in this helper ends only the helper, not the calling test, so the checks
    // after the call still run.
    wxPGProperty* row = grid->RowOf(member, id);
    ASSERT_TRUE(row) << id;
    const wxPGChoices& choices = row->GetChoices();
    if (choices.IsOk() && choices.GetCount()) {
      const int index = choices.Index(text);
      ASSERT_GE(index, 0) << text;
      // A choice row takes the number stored with the choice, not its label or its position. The
      // label is therefore looked up first, and the value at that position is what the row
      // receives.
      grid->Grid().ChangePropertyValue(row, wxVariant(static_cast<long>(choices.GetValue(index))));
    } else {
      grid->Grid().ChangePropertyValue(row, wxVariant(text));
    }
  }
  // A missing row and a row without a value both give an empty string; a test that must tell them
  // apart asks RowOf.
  std::string Text(const CriteriaObject& member, int id) {
    wxPGProperty* row = grid->RowOf(member, id);
    return row && !row->IsValueUnspecified() ? row->GetValueAsString().utf8_string() : "";
  }

  // The colour the display shows near the right end of a row.
  wxColour RightOf(wxPGProperty* row) {
    CPropertyItemsGrid& g = grid->Grid();
    const wxRect r = g.GetPropertyRect(row, row);
    // The property rectangle is in the grid's scrolled coordinates, so it is converted to window
    // and then to screen coordinates. Nine tenths of the width at half the row's height lies in
    // the value column, away from the caption text, where the background shows.
    const wxPoint at = g.ClientToScreen(
        g.CalcScrolledPosition(wxPoint(g.GetClientSize().x * 9 / 10, r.y + r.height / 2)));
    const wxImage image = kit::ReadScreenArea(wxRect(at, wxSize(1, 1)));
    // An unreadable screen gives the null colour, which equals no theme colour, so Shows fails
    // instead of matching by accident.
    if (!image.IsOk()) return wxNullColour;
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
  }
  // Painting reaches the display with a delay, so each try repaints the grid and reads the pixel
  // again until the colour matches or the wait runs out.
  bool Shows(wxPGProperty* row, const wxColour& colour) {
    return gui::RunUntil([&] {
      grid->Grid().Refresh();
      grid->Grid().Update();
      return RightOf(row) == colour;
    });
  }

  ScreenerConfig config;
  wxFrame* frame = nullptr;
  CCriteriaProperties* grid = nullptr;
  Recorder recorder;
};

// Three members ask for the same caption with indices 0, 1 and 2. The first keeps it, the second
// gets its index appended, and the third ends with both suffixes, so every caption stays distinct
// and FindMember can look one up by it.
TEST_F(CriteriaPropertiesTest, MembersOfOneCaptionAndTheHeightAskedFor) {
  const auto first = Add("tmpl_perc_for_now", "Growth");
  const auto second = Add("tmpl_perc_for_now", "Growth", 1);
  const auto third = Add("tmpl_perc_for_now", "Growth", 2);
  EXPECT_EQ(first->caption, "Growth");
  EXPECT_EQ(second->caption, "Growth - 1");
  EXPECT_EQ(third->caption, "Growth - 1 - 2");
  EXPECT_EQ(grid->FindMember("Growth - 1"), second);
  // Each added member causes exactly one height request, and the request grows with the rows.
  ASSERT_EQ(recorder.resizes.size(), 3u);
  EXPECT_EQ(recorder.resizes.back().first, 2);
  EXPECT_GT(recorder.resizes.back().second, recorder.resizes.front().second);

  // The current member again builds nothing and only asks for the height.
  grid->AddMember(third);
  EXPECT_EQ(recorder.resizes.size(), 4u);
  // The repeated request carries the same group and height as the one before it, which shows that
  // no rows were added twice.
  EXPECT_EQ(recorder.resizes[3], recorder.resizes[2]);
  EXPECT_EQ(grid->Grid().GetIterator(wxPG_ITERATE_CATEGORIES).GetProperty()->GetLabel(), "Growth");
}

// The key made from this template has no definition in the fixture's configuration, and the
// fixture's grid was built without a library. The request is still sent, with height 0, so a
// listener can shrink the group.
TEST_F(CriteriaPropertiesTest, AnEmptyGridAsksForNoHeight) {
  Add("tmpl_custom_indicators", "Unknown");  // no formula library: no rows
  ASSERT_EQ(recorder.resizes.size(), 1u);
  EXPECT_EQ(recorder.resizes[0].second, 0);
}

// Goes from one category to three, then removes one by a direct call and one through the real
// button. The member indices 0, 1 and 2 tell in the reports which one went.
TEST_F(CriteriaPropertiesTest, RemoveButtons) {
  const auto first = Add("tmpl_perc_for_now", "One");
  grid->ShowRemoveButtons(true);
  EXPECT_EQ(grid->RemoveButtonCount(), 0);  // one category: nothing to remove
  const auto second = Add("tmpl_ta_rsi_overbought", "ADX", 1);
  const auto third = Add("tmpl_perc_for_now", "Three", 2);
  grid->ShowRemoveButtons(true);
  EXPECT_EQ(grid->RemoveButtonCount(), 3);
  grid->ShowRemoveButtons(false);
  EXPECT_EQ(grid->RemoveButtonCount(), 3);  // more than one: they stay

  // An id other than the remove button's must do nothing, even with a valid category.
  grid->ButtonPressed(999, grid->CategoryOf(*second));
  EXPECT_TRUE(recorder.removed.empty());
  // A member named like a nested group is still found by its place.
  grid->ButtonPressed(CCriteriaProperties::kRemoveButtonId, grid->CategoryOf(*second));
  // The report names member 1 and group 2, the numbers the member was added with. Its caption and
  // its category are both gone afterwards.
  EXPECT_EQ(recorder.removed, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_FALSE(grid->FindMember("ADX"));
  EXPECT_FALSE(grid->CategoryOf(*second));
  // The button itself removes the current member, which stays current.
  ASSERT_TRUE(gui::PressButton(*grid, CCriteriaProperties::kRemoveButtonId));
  ASSERT_EQ(recorder.removed.size(), 2u);
  // The report tells whose button was pressed: index 0 means the first member, otherwise it was
  // the third. The test accepts either and then checks that this member's category is gone.
  const auto gone = recorder.removed[1].first == 0 ? first : third;
  EXPECT_FALSE(grid->CategoryOf(*gone));
  EXPECT_EQ(grid->Current(), third);
}

// The same entry, 15, is followed through two percentage templates. The first reports the fraction
// 0.15 while its XML keeps 15; the display variant reports 15 and writes 15 as well, so dividing
// by 100 must depend on the template.
TEST_F(CriteriaPropertiesTest, PercentagesReachListenersAsFractions) {
  const auto now = Add("tmpl_perc_for_now", "Now");
  Enter(*now, CriterionRow::kRange, "More than");
  Enter(*now, CriterionRow::kValue, "15");
  // Calling back() on an empty vector is undefined, so the test stops here when no report has
  // come.
  ASSERT_FALSE(recorder.changed.empty());
  EXPECT_EQ(recorder.changed.back().second.value, "0.15");
  EXPECT_NE(now->xml.find(">15<"), std::string::npos) << now->xml;
  const auto display = Add("tmpl_value_range_perc_display", "Display", 1);
  Enter(*display, CriterionRow::kRange, "More than");
  Enter(*display, CriterionRow::kValue, "15");
  EXPECT_EQ(recorder.changed.back().first, 1);
  EXPECT_EQ(recorder.changed.back().second.value, "15");
  EXPECT_NE(display->xml.find(">15<"), std::string::npos) << display->xml;
}

// Only the last report of each member is checked, so the kind must be right once all of its rows
// are filled. For the first template, picking the range is enough to get a report.
TEST_F(CriteriaPropertiesTest, FormKindOfThreeTemplates) {
  const auto high = Add("tmpl_price_to_high", "High");
  Enter(*high, CriterionRow::kHighRange, "Is within");
  ASSERT_FALSE(recorder.changed.empty());
  EXPECT_EQ(recorder.changed.back().second.form_kind, 3);
  const auto so = Add("tmpl_ta_fast_so_above", "MACD", 1);  // named like a nested group
  Enter(*so, 1003, "14");
  Enter(*so, 1004, "3");
  Enter(*so, 1005, "80");
  Enter(*so, 1006, "2");
  EXPECT_EQ(recorder.changed.back().first, 1);
  EXPECT_EQ(recorder.changed.back().second.form_kind, 4);
  const auto spike = Add("tmpl_ta_vol_spike", "Spike", 2);
  // The ids 1005 and 1006 also served the member before. An id names a row only within its member,
  // which is why RowOf takes both.
  Enter(*spike, 1005, "3");
  Enter(*spike, 1006, "20");
  EXPECT_EQ(recorder.changed.back().first, 2);
  EXPECT_EQ(recorder.changed.back().second.form_kind, 2);
}

// The member has a category row for each of two markets; the test follows which of them is visible
// and whether a market change makes the grid report again.
TEST_F(CriteriaPropertiesTest, MarketChangeRereadsAndOtherMarketsHideNothing) {
  const auto category = Add("tmpl_component_category", "Sector");
  Enter(*category, CriterionRow::kSgxCategory, "Banks");
  ASSERT_EQ(recorder.changed.size(), 1u);
  EXPECT_EQ(recorder.changed[0].second.value, "B1");
  grid->OnMarketChanged(2);
  // One report came from the entry, so three or more means that the change of market caused at
  // least two further ones. They are waited for because they may come through the event loop.
  ASSERT_TRUE(gui::RunUntil([&] { return recorder.changed.size() >= 3; }));
  EXPECT_TRUE(grid->RowOf(*category, CriterionRow::kSgxCategory)->IsVisible());
  EXPECT_FALSE(grid->RowOf(*category, CriterionRow::kBursaCategory)->IsVisible());
  grid->OnMarketChanged(1);
  // There is no wait after the second change: the rows must already have swapped when
  // OnMarketChanged returns.
  EXPECT_FALSE(grid->RowOf(*category, CriterionRow::kSgxCategory)->IsVisible());
  EXPECT_TRUE(grid->RowOf(*category, CriterionRow::kBursaCategory)->IsVisible());
}

// The second member is first made complete, so that its XML has something to lose. The first
// member is there to show that a refused entry does not reach beyond its own member.
TEST_F(CriteriaPropertiesTest, RefusedEntryEmptiesItsRowOnly) {
  const auto other = Add("tmpl_perc_for_now", "Other");
  Enter(*other, CriterionRow::kRange, "More than");
  Enter(*other, CriterionRow::kValue, "15");
  const std::string otherXml = other->xml;
  const auto member = Add("tmpl_value_for_years", "Sales", 1);
  Enter(*member, CriterionRow::kRange, "Between");
  Enter(*member, CriterionRow::kValue, "1");
  Enter(*member, CriterionRow::kTo, "5");
  Enter(*member, CriterionRow::kYears, "2 Financial Years");
  ASSERT_FALSE(member->xml.empty());
  EXPECT_EQ(grid->Message(), "");
  // "1.2.3" has two decimal points and fails the float check. The value row is emptied and the
  // message set, while To, years and range keep their texts; without a value the criterion is
  // incomplete, so the XML is cleared.
  Enter(*member, CriterionRow::kValue, "1.2.3");
  EXPECT_EQ(grid->Message(), "Please input a number!");
  EXPECT_EQ(Text(*member, CriterionRow::kValue), "");
  EXPECT_EQ(Text(*member, CriterionRow::kTo), "5");
  EXPECT_EQ(Text(*member, CriterionRow::kYears), "2 Financial Years");
  EXPECT_EQ(Text(*member, CriterionRow::kRange), "Between");
  EXPECT_TRUE(member->xml.empty());
  EXPECT_EQ(other->xml, otherXml);
  EXPECT_EQ(Text(*other, CriterionRow::kValue), "15");
}

// A member's criterion comes from its own rows only: what another member's
// rows held never completes it.
TEST_F(CriteriaPropertiesTest, EachMemberKeepsItsOwnTexts) {
  const auto first = Add("tmpl_value_for_years", "Sales");
  Enter(*first, CriterionRow::kRange, "Between");
  Enter(*first, CriterionRow::kValue, "1");
  Enter(*first, CriterionRow::kTo, "5");
  Enter(*first, CriterionRow::kYears, "2 Financial Years");
  ASSERT_FALSE(first->xml.empty());
  const std::string firstXml = first->xml;

  // No range picked: the second member is not complete, whatever the first holds.
  const auto second = Add("tmpl_value_for_years", "Profit", 1);
  // A value without a range is not a criterion yet, so the XML stays empty.
  Enter(*second, CriterionRow::kValue, "3");
  EXPECT_EQ(second->xml, "");
  Enter(*second, CriterionRow::kRange, "More than");
  EXPECT_EQ(second->xml, "") << "the years are the first member's";
  Enter(*second, CriterionRow::kYears, "3 Financial Years");
  EXPECT_NE(second->xml.find("<GTEQ>"), std::string::npos) << second->xml;
  // The first member holds 1, 5 and two years, so "3:3" can only come from what was entered for
  // the second.
  EXPECT_NE(second->xml.find("3:3"), std::string::npos) << second->xml;

  // The first member's rows, read again, still give its own criterion.
  Enter(*first, CriterionRow::kValue, "1");
  // Entering the value the row already holds makes the grid read the member again; the XML must
  // come out identical although the other member was edited in between.
  EXPECT_EQ(first->xml, firstXml);
}

// A saved criterion passes through the rows and back: stored as fractions, shown as percentages
// with three decimals and reported as a fraction again. So 0.15 shows as "15.000" and returns as
// "0.15".
TEST_F(CriteriaPropertiesTest, RestoredMemberIsReadOnceShown) {
  TemplateCriterion saved;
  saved.key = "key_perc_for_years", saved.op = "BT", saved.value = "0.15", saved.value2 = "0.3";
  saved.year = "1";
  config.SetUserTemplates({ScreenTemplate{"Saved", 1, {{saved}}}});
  auto member = std::make_shared<CriteriaObject>();
  // The member carries only the key and the template's kind and name; the grid finds the saved
  // numbers through these in the configuration.
  member->key = saved.key, member->caption = "Restored", member->fromTemplate = true;
  member->templateKind = kUserTemplates, member->templateName = "Saved";
  grid->AddMember(member);
  // Directly after AddMember the upper limit is still hidden, although the saved operator is a
  // range. It appears with the first reading, which the event loop delivers, so the test checks it
  // before and after the wait.
  EXPECT_FALSE(grid->RowOf(*member, CriterionRow::kTo)->IsVisible());
  ASSERT_TRUE(gui::RunUntil([&] { return !member->xml.empty(); }));
  EXPECT_TRUE(grid->RowOf(*member, CriterionRow::kTo)->IsVisible());
  EXPECT_EQ(Text(*member, CriterionRow::kValue), "15.000");
  EXPECT_EQ(Text(*member, CriterionRow::kTo), "30.000");
  EXPECT_EQ(Text(*member, CriterionRow::kYears), "1 Financial Year");
  ASSERT_FALSE(recorder.changed.empty());
  EXPECT_EQ(recorder.changed.back().second.value, "0.15");
}

TEST_F(CriteriaPropertiesTest, CustomIndicatorRowsAreTheLibrarysItems) {
  FormulaLibrary library;
  library.ReadNamespaces(
      "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"Mine\" GroupType=\"1\">"
      "<Program Name=\"MYIND\"><FullName>Mine</FullName><Code IsEnabled=\"true\">\n"
      "  OUT : MA(CLOSE, N) * F;\n</Code><Params>"
      "<FormulaParam Name=\"N\" DefaultValue=\"10\" MinValue=\"2\" MaxValue=\"250\" "
      "ParamType=\"integer\"/>"
      "<FormulaParam Name=\"F\" DefaultValue=\"1.5\" ParamType=\"double\"/>"
      "<FormulaParam Name=\"P\" DefaultValue=\"open\" Options=\"close,open\" ParamType=\"enum\"/>"
      "</Params></Program></Namespace></Namespaces>");
  // The fixture's grid has no library, so it is replaced by one that has. The recorder leaves the
  // old grid before that is destroyed and joins the new one, which TearDown then detaches in the
  // usual way.
  grid->detach(&recorder);
  frame->DestroyChildren();
  grid = new CCriteriaProperties(frame, config, &library);
  grid->attach(&recorder);
  auto member = std::make_shared<CriteriaObject>();
  // Here the key is the program's name in the library, not one of the configuration's keys.
  member->key = "MYIND", member->caption = "Mine";
  grid->AddMember(member);
  wxPGProperty* category = grid->CategoryOf(*member);
  ASSERT_TRUE(category);
  // The three parameters follow a leading row, so they are items 1 to 3. Their declared types
  // decide the editors: integer a spin, double a float, enum a list.
  ASSERT_EQ(category->GetChildCount(), 4u);
  EXPECT_TRUE(dynamic_cast<CCustomItemSpin*>(category->Item(1)));
  EXPECT_TRUE(dynamic_cast<wxFloatProperty*>(category->Item(2)));
  EXPECT_TRUE(dynamic_cast<CStringItemsEnum*>(category->Item(3)));
  // The builder's re-read writes the script criterion at once.
  ASSERT_TRUE(gui::RunUntil([&] { return !recorder.changed.empty(); }));
  // Each text holds a number, the parameter's name and its value, here the defaults. The two
  // numeric parameters start with 1, the enum with 2.
  EXPECT_EQ(recorder.changed.back().second.params,
            (std::vector<std::string>{"1:N:10", "1:F:1.5", "2:P:open"}));
  EXPECT_NE(member->xml.find("taScript"), std::string::npos);
}

TEST_F(CriteriaPropertiesTest, PaintThemesAndThePlainCandlestickCategory) {
  const PropertyGridPaint* sheet = property_grid_paint(CCriteriaProperties::kSheetTheme);
  const PropertyGridPaint* members = property_grid_paint(CCriteriaProperties::kMemberTheme);
  ASSERT_TRUE(sheet && members);
  EXPECT_FALSE(property_grid_paint(5));
  // The two caption colours must differ, or the pixel checks below could not tell which theme is
  // painted.
  EXPECT_NE(sheet->caption, members->caption);
  EXPECT_EQ(grid->Grid().PaintTheme(), CCriteriaProperties::kSheetTheme);

  // A member's category sets the members' look; the candlestick's is drawn
  // as an ordinary row, in the cells' colours.
  const auto high = Add("tmpl_price_to_high", "High");
  const auto candle = Add("tmpl_ta_candlestick", "Hammer", 1);
  EXPECT_EQ(grid->Grid().PaintTheme(), CCriteriaProperties::kMemberTheme);
  EXPECT_TRUE(Shows(grid->CategoryOf(*high), members->caption));
  EXPECT_TRUE(CPropertyItemsGrid::IsPlainCategory(*grid->CategoryOf(*candle)));
  EXPECT_FALSE(CPropertyItemsGrid::IsPlainCategory(*grid->CategoryOf(*high)));
  EXPECT_TRUE(Shows(grid->CategoryOf(*candle), members->cell));

  // A category added on its own call goes last, repaints the whole grid in
  // its theme and places the value column; the plain category stays plain.
  wxPropertyCategory* added = grid->AddMemberCategory("Own", CCriteriaProperties::kSheetTheme, 0.4);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->GetLabel(), "Own");
  // The two members' categories hold positions 0 and 1, so the added one is third.
  EXPECT_EQ(added->GetIndexInParent(), 2);
  // The fraction 0.4 is taken of the client width and cut to whole pixels: a width of 402 puts the
  // splitter at 160.
  EXPECT_EQ(grid->Grid().GetSplitterPosition(), grid->Grid().GetClientSize().x * 4 / 10);
  EXPECT_TRUE(Shows(grid->CategoryOf(*high), sheet->caption));
  EXPECT_TRUE(Shows(added, sheet->caption));
  EXPECT_TRUE(Shows(grid->CategoryOf(*candle), sheet->cell));
  // A number that is no theme gives the toolkit's own colours back.
  grid->Grid().SetPaintTheme(5);
  EXPECT_TRUE(Shows(grid->CategoryOf(*high), grid->Grid().GetCaptionBackgroundColour()));
}

TEST_F(CriteriaPropertiesTest, ACroppedValueShowsWholeAsATooltip) {
  const auto spike = Add("tmpl_ta_vol_spike", "Spike");
  wxPGProperty* row = grid->RowOf(*spike, 1005);
  ASSERT_TRUE(row);
  // Two hundred digits are far wider than the 420-pixel frame, so the value is certain to be
  // cropped.
  const wxString text(wxString('7', 200));
  // Setting the value directly skips the change events that Enter would raise, so the long text is
  // not read as an entry.
  grid->Grid().SetPropertyValue(row, text);
  gui::Flush();
  CPropertyItemsGrid& g = grid->Grid();
  const wxRect r = g.GetPropertyRect(row, row);
  // Over the caption (not cropped) no tooltip; over the cropped value its whole text.
  for (const auto& [x, expected] : {std::pair{g.GetSplitterPosition() / 2, wxString()},
                                    std::pair{g.GetClientSize().x * 9 / 10, text}}) {
    // The motion event is made up and handed straight to the grid's handler, so the result does
    // not depend on where the real pointer is.
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(g.CalcScrolledPosition(wxPoint(x, r.y + r.height / 2)));
    motion.SetEventObject(&g);
    g.GetEventHandler()->ProcessEvent(motion);
    EXPECT_EQ(g.GetToolTipText().utf8_string(), expected.utf8_string()) << x;
  }
}

TEST_F(CriteriaPropertiesTest, Screenshot) {
  const auto high = Add("tmpl_price_to_high", "Price to 52-week high");
  const auto years = Add("tmpl_value_for_years", "Revenue", 1);
  const auto so = Add("tmpl_ta_fast_so_above", "Fast stochastic", 2);
  grid->ShowRemoveButtons(true);
  Enter(*years, CriterionRow::kRange, "Between");
  Enter(*years, CriterionRow::kValue, "100");
  Enter(*years, CriterionRow::kTo, "500");
  Enter(*so, 1003, "14");
  gui::Flush();
  const int height = grid->WantedHeight();
  EXPECT_GT(height, 0);
  // The grid takes exactly the height it asked for, so the picture shows all of its rows without
  // scrolling.
  grid->SetSize(frame->GetClientSize().x, height);
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*frame, "criteria_grid").empty());
}

}  // namespace
