/*
 * Tests the two-column check list on its own and then the pattern page built on it. The list tests
 * read a log of the focus and check reports. The page tests attach a recording chart as the page's
 * listener and compare the calls it got, so they cover what is sent, in which order, and what the
 * chart holds afterwards. The page tests share one process-wide formula library, filled once
 * before the first of them.
 */
#include "qv_orbisk/chart/marks/pattern_page_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/chart/marks/pattern_chart_fixture.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "testing/build_paths.h"
#include "testing/file_text.h"

namespace {

// What the list tells its listener.
struct ListLog : CheckBoxReportListener {
  std::vector<std::string> seen;
  void OnItemFocused(const std::string& name) override { seen.push_back("focus " + name); }
  void OnCheckChanged() override { seen.push_back("checks"); }
};

// The log is attached for the whole test, so reports made while the items are being set are
// recorded too.
class CheckBoxListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.attach(&log);
    list.on_row_changed = [this](int row) { changedRows.push_back(row); };
  }
  void TearDown() override { list.detach(&log); }
  CheckBoxListModel list;
  ListLog log;
  std::vector<int> changedRows;
};

TEST_F(CheckBoxListModelTest, FiveNamesGiveThreeRowsAllCheckedAndTheFirstFocused) {
  // Names fill two columns row by row: five names need three rows, E lands at (2, 0) and (2, 1)
  // stays blank. Cells outside the grid read as an empty name.
  list.SetItems({"A", "B", "C", "D", "E"}, "");
  EXPECT_EQ(list.GetRowCount(), 3);
  EXPECT_EQ(list.GetName(2, 0), "E");
  EXPECT_EQ(list.GetName(2, 1), "");
  EXPECT_EQ(list.GetName(3, 0), "");
  EXPECT_EQ(list.GetName(0, 2), "");
  EXPECT_EQ(list.GetName(-1, 0), "");
  EXPECT_EQ(list.GetCheckedNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(log.seen, (std::vector<std::string>{"focus A"}));
  EXPECT_EQ(list.GetFocusedCell(), std::make_pair(0, 0));

  // The blank cell after the odd last name is never ticked or reported.
  list.CheckAll();
  list.OnCellClick(2, 1, false);
  list.OnCellDoubleClick(2, 1);
  EXPECT_EQ(list.GetCheckedNames().size(), 5u);
  EXPECT_FALSE(list.IsChecked(2, 1) && !list.GetName(2, 1).empty());

  log.seen.clear();
  // Setting items again replaces the old ones. C has index 2, which is row 1, column 0, and only
  // the final focus is reported.
  list.SetItems({"A", "B", "C"}, "C");
  EXPECT_EQ(log.seen, (std::vector<std::string>{"focus C"}));
  EXPECT_EQ(list.GetFocusedCell(), std::make_pair(1, 0));
}

TEST_F(CheckBoxListModelTest, ClicksFocusAndTurnChecksOverAndOnlyTheUsersChangesAreReported) {
  list.SetItems({"A", "B", "C", "D"}, "");
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> checked;
    std::vector<std::string> seen;
  };
  // The steps build on one another, so their order matters. A and B are in row 0, C and D in row
  // 1, all ticked at the start. Clicking beside B's caption focuses it and then unticks it;
  // clicking C's caption only focuses; the double click unticks D without a focus report.
  const Step steps[] = {
      {"a click beside the caption",
       [&] { list.OnCellClick(0, 1, false); },
       {"A", "C", "D"},
       {"focus B", "checks"}},
      {"a click on the caption",
       [&] { list.OnCellClick(1, 0, true); },
       {"A", "C", "D"},
       {"focus C"}},
      {"a double click", [&] { list.OnCellDoubleClick(1, 1); }, {"A", "C"}, {"checks"}},
      {"uncheck all, silently", [&] { list.UncheckAll(); }, {}, {}},
      {"check all, silently", [&] { list.CheckAll(); }, {"A", "B", "C", "D"}, {}},
      {"set names, silently",
       [&] {
         // The result comes back in list order, B before D, whatever order was asked for. The
         // empty name and the unlisted X match nothing.
         list.SetCheckedNames({"D", "B", "", "X"});
       },
       {"B", "D"},
       {}},
  };
  for (const Step& s : steps) {
    log.seen.clear();
    s.act();
    EXPECT_EQ(list.GetCheckedNames(), s.checked) << s.what;
    EXPECT_EQ(log.seen, s.seen) << s.what;
  }
  EXPECT_FALSE(changedRows.empty());
}

TEST_F(CheckBoxListModelTest, TwoCellsOfOneNameAndANameNotListed) {
  // The twins sit at (0, 1) and (1, 0). Focusing by name takes the first, while ticking by name
  // ticks both.
  list.SetItems({"A", "Twin", "Twin", "B"}, "");
  list.SetFocusedName("Twin");
  EXPECT_EQ(list.GetFocusedCell(), std::make_pair(0, 1));
  list.SetCheckedNames({"Twin"});
  EXPECT_EQ(list.GetCheckedNames(), (std::vector<std::string>{"Twin", "Twin"}));
  log.seen.clear();
  // An unlisted name is still reported to the listener, although no cell has the focus afterwards;
  // the page has to cope with such a name.
  list.SetFocusedName("Nobody");
  EXPECT_EQ(log.seen, (std::vector<std::string>{"focus Nobody"}));
  EXPECT_EQ(list.GetFocusedCell(), std::make_pair(-1, -1));
}

using Chart = qv::testing::PatternChart;

// The chart is a member and the pages are locals of the tests, so the listener outlives each page
// attached to it.
class PatternPageModelTest : public ::testing::Test {
 protected:
  // Reads the library's definitions once for the suite; a test that adds to them has to undo that
  // itself.
  static void SetUpTestSuite() {
    FormulaLibrary::instance().ReadNamespaces(
        qv::testing::ReadWholeFile(qv::testing::BuildPath("indicator_document")));
  }
  // A page opened as the chart opens it, on the chart's patterns and
  // colours.
  std::unique_ptr<PatternPageModel> Open(const std::string& name = "") {
    auto page = std::make_unique<PatternPageModel>(name);
    page->SetPatterns(chart.marks.GetPatterns());
    page->SetColors(chart.marks.GetColors());
    page->attach(&chart);
    // Must be set before Init, because Init focuses the first or the named item and reports it
    // straight away.
    page->on_focus = [this](const FormulaDefinition& d, std::optional<int> picture) {
      shown = d.name;
      shownPicture = picture;
    };
    page->Init();
    return page;
  }
  static std::shared_ptr<Formula> Make(const char* text) {
    return FormulaLibrary::instance().CreateFormula(text);
  }

  Chart chart;
  std::string shown;
  std::optional<int> shownPicture;
};

TEST_F(PatternPageModelTest, ThePageListsEveryPatternAndShowsTheFocusedOne) {
  auto page = Open();
  // 70 names in two columns make the 35 rows expected next.
  ASSERT_EQ(page->Definitions().size(), 70u);
  EXPECT_EQ(page->List().GetRowCount(), 35);
  EXPECT_EQ(shown, page->Definitions().front().name) << "the first item is focused";
  // The chart had the 22 defaults: exactly they are checked.
  EXPECT_EQ(page->List().GetCheckedNames().size(), 22u);
  EXPECT_TRUE(chart.calls.empty()) << "opening sends nothing";

  // Opened from a click on a label: that pattern, its description and
  // picture.
  auto hammer = Open("Hammer");
  EXPECT_EQ(shown, "CSP_HAMMER");
  EXPECT_EQ(shownPicture, 10040);
  EXPECT_EQ(hammer->GetFocused()->fullName, "Hammer");
  EXPECT_NE(hammer->GetFocused()->description.find("<b>Hammer</b>"), std::string::npos);
  // A name the library does not have leaves what is shown.
  hammer->List().SetFocusedName("No Such Pattern");
  EXPECT_EQ(shown, "CSP_HAMMER");
}

TEST_F(PatternPageModelTest, TheButtonsSendTheirListAtOnceAndTheDefaultsAreStoredAsNone) {
  chart.marks.SetPatterns({Make("CSP_HAMMER(10)"), Make("CSP_DOJI")});
  auto page = Open();
  // Doji comes first because the checked names follow the list, not the order in which the chart
  // got its patterns. The argument in CSP_HAMMER(10) does not keep it from matching the item
  // Hammer.
  EXPECT_EQ(page->List().GetCheckedNames(), (std::vector<std::string>{"Doji", "Hammer"}));

  // An empty selection is sent as an empty list, and the chart then answers GetPatterns with its
  // 22 defaults. Unticking everything therefore does not leave the chart without patterns.
  page->UncheckAll();
  EXPECT_EQ(chart.calls.back(), "patterns 0");
  EXPECT_TRUE(chart.marks.StoredPatterns().empty());
  EXPECT_EQ(chart.marks.GetPatterns().size(), 22u) << "no patterns chosen marks the defaults";

  page->CheckAll();
  EXPECT_EQ(chart.calls.back(), "patterns 70");
  EXPECT_EQ(chart.marks.StoredPatterns().size(), 70u);

  page->CheckDefaults();
  EXPECT_EQ(chart.calls.back(), "patterns 22");
  EXPECT_EQ(page->List().GetCheckedNames().size(), 22u);
  EXPECT_TRUE(chart.marks.StoredPatterns().empty()) << "the defaults are stored as none";
  EXPECT_TRUE(page->IsModified());
}

TEST_F(PatternPageModelTest, CancelSendsBackWhatTheChartHadAndApplyKeepsWhatWasApplied) {
  const CandlePatternColors given{0xC8008000, 0xC8FF0000, 0xC8FFFF00};
  chart.marks.SetColors(given);
  chart.marks.SetPatterns({Make("CSP_HAMMER(10)")});
  struct Case {
    const char* name;
    std::function<void(PatternPageModel&)> act;
    std::vector<std::string> atCancel;
  };
  // atCancel lists the calls that Cancel alone makes. After Apply nothing is modified, so Cancel
  // is silent; a colour picked after Apply makes it send again, and then it sends the state from
  // the opening, not the applied one.
  const Case cases[] = {
      {"no change", [](PatternPageModel&) {}, {}},
      {"a change",
       [](PatternPageModel& p) { p.List().OnCellClick(0, 0, false); },
       {"patterns 1", "colours C8008000 C8FF0000 C8FFFF00"}},
      {"apply",
       [](PatternPageModel& p) {
         p.List().OnCellClick(0, 0, false);
         p.Apply();
       },
       {}},
      {"apply, change",
       [](PatternPageModel& p) {
         p.List().OnCellClick(0, 0, false);
         p.Apply();
         p.ColorsPicked(0x0000FF, 0xFF0000, 0xFFFF00);
       },
       {"patterns 1", "colours C8008000 C8FF0000 C8FFFF00"}},
  };
  for (const Case& t : cases) {
    // The chart is shared by all cases and the previous one may have changed it, so each case
    // starts from the same pattern and colours.
    chart.marks.SetPatterns({Make("CSP_HAMMER(10)")});
    chart.marks.SetColors(given);
    auto page = Open();
    t.act(*page);
    // Drops the calls made by the action, leaving only those of Cancel to compare.
    chart.calls.clear();
    page->Cancel();
    EXPECT_EQ(chart.calls, t.atCancel) << t.name;
    if (!t.atCancel.empty()) {
      EXPECT_EQ(chart.marks.GetColors(), given) << t.name;
      ASSERT_EQ(chart.marks.StoredPatterns().size(), 1u) << t.name;
      // The argument 10 survives because Cancel returns the formulas the page was given, whereas
      // collecting the checked ones would compile them anew from their definitions.
      EXPECT_EQ(chart.marks.StoredPatterns()[0]->GetDescription(), "CSP_HAMMER(10)");
    }
  }
}

TEST_F(PatternPageModelTest, APickedColourIsOpaqueAndTheOthersKeepTheirAlpha) {
  chart.marks.SetColors({0xC8008000, 0x80FF0000, 0xFFFFFF00});
  auto page = Open();
  // Only the first colour differs from the given one, so it turns opaque as FF0000FF. The second
  // matches in its low 24 bits and keeps alpha 80, the third keeps FF.
  page->ColorsPicked(0x0000FF, 0xFF0000, 0xFFFF00);
  EXPECT_EQ(chart.calls, (std::vector<std::string>{"colours FF0000FF 80FF0000 FFFFFF00"}));
  EXPECT_EQ(chart.marks.StoredPatterns().size(), 0u) << "a colour does not recalculate";

  // OK after a colour change alone also sends the checked patterns.
  chart.calls.clear();
  page->Apply();
  EXPECT_EQ(chart.calls,
            (std::vector<std::string>{"patterns 22", "colours FF0000FF 80FF0000 FFFFFF00"}));
  chart.calls.clear();
  // The first Apply cleared the modified state, so the second returns before notifying.
  page->Apply();
  EXPECT_TRUE(chart.calls.empty()) << "nothing changed since";
}

TEST_F(PatternPageModelTest, APatternWithoutPictureClearsThePicture) {
  // GroupType 2 is the group the page lists, so the added pattern appears beside those read for
  // the suite; Hammer can still be focused below.
  FormulaLibrary::instance().ReadNamespaces(
      "<Namespaces><Namespace Name=\"My Patterns\" GroupType=\"2\">"
      "<Program Name=\"MY_PATTERN\"><FullName>My Pattern</FullName>"
      "<Description>Mine</Description><Code>Mine : CSP_DOJI;</Code></Program>"
      "</Namespace></Namespaces>");
  auto page = Open("My Pattern");
  EXPECT_EQ(shown, "MY_PATTERN");
  // The page passes on an empty picture id rather than skipping the call, so no earlier picture
  // stays on show.
  EXPECT_FALSE(shownPicture);
  page->List().SetFocusedName("Hammer");
  EXPECT_EQ(shownPicture, 10040);
  // The library outlives this test, so the same namespace name is read again, now empty and with
  // type 7, which Init passes over.
  FormulaLibrary::instance().ReadNamespaces(
      "<Namespaces><Namespace Name=\"My Patterns\" GroupType=\"7\"></Namespace></Namespaces>");
}

}  // namespace
