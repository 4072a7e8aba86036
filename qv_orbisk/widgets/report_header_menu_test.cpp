/*
 * Checks the header menu as data: each test fills a HeaderMenuInput, builds the menu and compares
 * texts, ids, check marks and enabled flags. Columns and Col make the input with harmless
 * defaults, so a test sets just the fields it is about. Sub picks a submenu by its exact text,
 * including any "&", and HasCommand looks for an id on one level. Sizes are asserted before
 * entries are indexed, because a missing submenu comes back empty.
 */
#include "qv_orbisk/widgets/report_header_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widget {
namespace {

using namespace header_command;

// A copy: the menus of the tests are temporaries.
MenuEntry Sub(const std::vector<MenuEntry>& menu, const std::string& text) {
  for (const MenuEntry& e : menu) {
    if (e.text == text) return e;
  }
  // ADD_FAILURE records the failure but does not stop the test, so the caller goes on with an
  // empty entry; its ASSERT_EQ on the size then ends the test before an index runs out of range.
  ADD_FAILURE() << "no submenu " << text;
  return {};
}

// Looks at the given level only; a command inside a submenu is found by passing that submenu's
// entries.
bool HasCommand(const std::vector<MenuEntry>& menu, int id) {
  for (const MenuEntry& e : menu) {
    if (e.id == id) return true;
  }
  return false;
}

// The defaults describe a visible, listed grid column without a menu name.
HeaderMenuColumn Col(std::string caption, std::string menu_name = "", bool report = true,
                     bool listed = true, bool visible = true) {
  HeaderMenuColumn c;
  c.caption = std::move(caption);
  c.menu_name = std::move(menu_name);
  c.is_report_column = report;
  c.listed_in_menu = listed;
  c.visible = visible;
  return c;
}

// Captions run C0, C1 and so on. The client width stays 0, so "Fit Columns into View" is not
// offered unless a test sets a width.
HeaderMenuInput Columns(std::size_t n) {
  HeaderMenuInput input;
  for (std::size_t i = 0; i < n; ++i) input.columns.push_back(Col("C" + std::to_string(i)));
  input.views = {"Default"};
  return input;
}

TEST(ReportHeaderMenu, MainMenuOrderAndTexts) {
  const std::vector<MenuEntry> menu = BuildHeaderMenu(Columns(2), 1000);
  std::vector<std::string> texts;
  // Separators have no text, so a dash stands for them and their places are compared along with
  // the rest.
  for (const MenuEntry& e : menu) texts.push_back(e.IsSeparator() ? "-" : e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Sort &Ascending", "Sort &Descending", "&Remove",
                                             "Alignment", "-", "Column Selection",
                                             "&Template Views", "-", "Best Fit All Columns"}));
  EXPECT_EQ(menu[0].id, kSortAscending);
  EXPECT_EQ(menu[1].id, kSortDescending);
  EXPECT_EQ(menu[2].id, kRemove);
  EXPECT_EQ(menu[8].id, kBestFitAll);
}

TEST(ReportHeaderMenu, ColumnChooserOnlyAboveEightColumns) {
  struct Case {
    std::size_t columns;
    bool chooser;
  } cases[] = {{1, false}, {8, false}, {9, true}};
  for (const Case& c : cases) {
    const MenuEntry selection = Sub(BuildHeaderMenu(Columns(c.columns), 0), "Column Selection");
    // The chooser brings its own separator, so the first column moves from index 0 to index 2.
    const std::size_t extra = c.chooser ? 2 : 0;
    ASSERT_EQ(selection.submenu.size(), c.columns + extra) << c.columns;
    EXPECT_EQ(HasCommand(selection.submenu, kColumnChooser), c.chooser) << c.columns;
    if (c.chooser) {
      EXPECT_EQ(selection.submenu[0].text, "Column Chooser");
      EXPECT_TRUE(selection.submenu[1].IsSeparator());
    }
    EXPECT_EQ(selection.submenu[extra].id, kFirstColumn);
    // The ids run on without a gap: nine columns end at 400 + 9 - 1 = 408.
    EXPECT_EQ(selection.submenu.back().id, kFirstColumn + static_cast<int>(c.columns) - 1);
  }
}

TEST(ReportHeaderMenu, ColumnEntryTexts) {
  struct Case {
    HeaderMenuColumn column;
    const char* text;
  } cases[] = {
      {Col(" ", "Arrow"), "[Arrow]"},  // " #Arrow", split by the grid
      {Col("P&L"), "P&&L"},            // shows as P&L
      {Col("  Price  "), "Price"},
      {Col("", "A&B"), "[A&&B]"},
      {Col("", "", false), ""},        // a toolkit column has no menu name
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnMenuText(c.column), c.text) << c.column.caption;
}

TEST(ReportHeaderMenu, ColumnEntriesCheckedWhenVisibleAndUnlistedLeftOut) {
  HeaderMenuInput input;
  input.columns = {Col("A", "", true, true, true),
                   Col("B", "", true, false, true),    // not listed
                   Col("C", "", false, false, false),  // toolkit column: always listed
                   Col("D", "", true, true, false)};
  const MenuEntry selection = Sub(BuildHeaderMenu(input, 0), "Column Selection");
  ASSERT_EQ(selection.submenu.size(), 3u);
  // B is left out but keeps its position, so C and D still have ids 402 and 403 rather than moving
  // up.
  EXPECT_EQ(selection.submenu[0].id, kFirstColumn + 0);
  EXPECT_TRUE(selection.submenu[0].checked);
  EXPECT_EQ(selection.submenu[1].id, kFirstColumn + 2);
  EXPECT_FALSE(selection.submenu[1].checked);
  EXPECT_EQ(selection.submenu[2].id, kFirstColumn + 3);
  EXPECT_FALSE(selection.submenu[2].checked);
}

TEST(ReportHeaderMenu, AlignmentCheck) {
  struct Case {
    int alignment;
    int checked_id;
  } cases[] = {{0, kAlignLeft}, {1, kAlignCenter}, {2, kAlignRight}};
  for (const Case& c : cases) {
    HeaderMenuInput input = Columns(1);
    input.clicked_alignment = c.alignment;
    const MenuEntry alignment = Sub(BuildHeaderMenu(input, 0), "Alignment");
    ASSERT_EQ(alignment.submenu.size(), 3u);
    EXPECT_EQ(alignment.submenu[0].text, "Alight Left");
    EXPECT_EQ(alignment.submenu[1].text, "Alight Right");
    EXPECT_EQ(alignment.submenu[2].text, "Alight Center");
    for (const MenuEntry& e : alignment.submenu) {
      // Comparing the flag of each entry also proves that the other two are unchecked.
      EXPECT_EQ(e.checked, e.id == c.checked_id) << c.alignment << " " << e.text;
    }
  }
}

TEST(ReportHeaderMenu, FitColumnsIntoViewOnlyWhenItCanHelp) {
  struct Case {
    bool auto_sizing;
    int client_width;
    int widths;
    bool offered;
  } cases[] = {
      {false, 1000, 1049, true},   // 1050 > 1049
      {false, 1000, 1050, false},  // not greater
      {false, 1000, 200, true},
      {true, 1000, 200, false},    // the header fits already
      {true, 1000, 5000, false},
  };
  for (const Case& c : cases) {
    HeaderMenuInput input = Columns(2);
    input.auto_sizing = c.auto_sizing;
    input.client_width = c.client_width;
    const std::vector<MenuEntry> menu = BuildHeaderMenu(input, c.widths);
    EXPECT_EQ(HasCommand(menu, kFitIntoView), c.offered) << c.client_width << " " << c.widths;
    if (c.offered) {
      // The entry is appended after the fixed ones, so it has to be the last.
      EXPECT_EQ(menu.back().text, "Fit Columns into View");
    }
  }
}

TEST(ReportHeaderMenu, TemplateViewsListTheViewsNumberedFromOne) {
  HeaderMenuInput input = Columns(1);
  input.views = {"Default", "Wide", "Mine"};
  const MenuEntry views = Sub(BuildHeaderMenu(input, 0), "&Template Views");
  // Five fixed entries, two of them separators, and the three views make eight.
  ASSERT_EQ(views.submenu.size(), 8u);
  EXPECT_EQ(views.submenu[0].id, kSaveAsDefault);
  EXPECT_EQ(views.submenu[0].text, "&Save as Default");
  EXPECT_TRUE(views.submenu[1].IsSeparator());
  EXPECT_EQ(views.submenu[2].text, "Save as...");
  // The input leaves can_save_as and can_organize at false, so both commands are present but
  // disabled.
  EXPECT_FALSE(views.submenu[2].enabled);
  EXPECT_EQ(views.submenu[3].text, "Organize...");
  EXPECT_FALSE(views.submenu[3].enabled);
  EXPECT_TRUE(views.submenu[4].IsSeparator());
  EXPECT_EQ(views.submenu[5].text, "&1 Default");
  // Ids count from 0 while the shown numbers count from 1, so "&3 Mine" has id 10002.
  EXPECT_EQ(views.submenu[5].id, kFirstView);
  EXPECT_EQ(views.submenu[7].text, "&3 Mine");
  EXPECT_EQ(views.submenu[7].id, kFirstView + 2);
}

}  // namespace
}  // namespace widget
