/*
 * Builds the right-click menu of a column header as a tree of plain entries, without touching a
 * window. BuildHeaderMenu fills the three submenus first and then moves them into the main list,
 * so their order on screen is set in one place. The small makers at the top keep the entry kinds
 * apart, and the column texts pass through TrimCaption and ColumnMenuText. Column and view ids
 * carry a position, so the caller must resolve them against the same lists it passed in.
 */
#include "qv_orbisk/widgets/report_header_menu.h"

namespace widget {
namespace {

// A default entry has id 0 and no text, which is just what IsSeparator tests.
MenuEntry Separator() { return {}; }
MenuEntry Command(int id, std::string text, bool enabled = true) {
  MenuEntry e;
  e.id = id;
  e.text = std::move(text);
  e.enabled = enabled;
  return e;
}
MenuEntry Check(int id, std::string text, bool checked) {
  MenuEntry e = Command(id, std::move(text));
  e.checkable = true;
  e.checked = checked;
  return e;
}
MenuEntry Submenu(std::string text, std::vector<MenuEntry> entries) {
  MenuEntry e;
  e.text = std::move(text);
  e.submenu = std::move(entries);
  return e;
}

}  // namespace

std::string_view TrimCaption(std::string_view caption) {
  const std::size_t first = caption.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // The last position exists here, since a non-blank was found: "  Price  " gives first 2, last 6
  // and a length of 5.
  return caption.substr(first, caption.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ColumnMenuText(const HeaderMenuColumn& column) {
  std::string text(TrimCaption(column.caption));
  if (text.empty() && column.is_report_column) text = "[" + column.menu_name + "]";
  std::string out;
  for (const char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

std::vector<MenuEntry> BuildHeaderMenu(const HeaderMenuInput& input, int visible_width_sum) {
  using namespace header_command;
  std::vector<MenuEntry> alignment = {
      // (Named in full: the cells' alignments have the same names.)
      Check(header_command::kAlignLeft, "Alight Left", input.clicked_alignment == 0),
      Check(header_command::kAlignRight, "Alight Right", input.clicked_alignment == 2),
      Check(header_command::kAlignCenter, "Alight Center", input.clicked_alignment == 1)};

  std::vector<MenuEntry> columns;
  if (input.columns.size() > kColumnChooserThreshold) {
    columns.push_back(Command(kColumnChooser, "Column Chooser"));
    columns.push_back(Separator());
  }
  for (std::size_t i = 0; i < input.columns.size(); ++i) {
    const HeaderMenuColumn& column = input.columns[i];
    // The index still advances past a skipped column, so ids keep the collection position: with
    // the second of four unlisted they are 400, 402 and 403.
    if (column.is_report_column && !column.listed_in_menu) continue;
    columns.push_back(
        Check(kFirstColumn + static_cast<int>(i), ColumnMenuText(column), column.visible));
  }

  std::vector<MenuEntry> views = {Command(kSaveAsDefault, "&Save as Default"), Separator(),
                                  Command(kSaveAs, "Save as...", input.can_save_as),
                                  Command(kOrganize, "Organize...", input.can_organize),
                                  Separator()};
  for (std::size_t i = 0; i < input.views.size(); ++i) {
    views.push_back(Command(kFirstView + static_cast<int>(i),
                            "&" + std::to_string(i + 1) + " " + input.views[i]));
  }

  std::vector<MenuEntry> menu = {Command(kSortAscending, "Sort &Ascending"),
                                 Command(kSortDescending, "Sort &Descending"),
                                 Command(kRemove, "&Remove"),
                                 Submenu("Alignment", std::move(alignment)),
                                 Separator(),
                                 Submenu("Column Selection", std::move(columns)),
                                 Submenu("&Template Views", std::move(views)),
                                 Separator(),
                                 Command(kBestFitAll, "Best Fit All Columns")};
  // The comparison is strict: a client width of 1000 gives 1050, which offers the entry at a sum
  // of 1049 but not at 1050.
  if (!input.auto_sizing && input.client_width * 1.05 > visible_width_sum) {
    menu.push_back(Command(kFitIntoView, "Fit Columns into View"));
  }
  return menu;
}

}  // namespace widget
