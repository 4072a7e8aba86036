// The report grid's header menu as data: what the window half shows on a
// right click of a column header, with the command of each entry. Built
// anew for every click from the grid's columns and saved views.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace widget {

namespace header_command {
inline constexpr int kRemove = 1;
inline constexpr int kSortAscending = 2;
inline constexpr int kSortDescending = 3;
inline constexpr int kFitIntoView = 7;
inline constexpr int kBestFitAll = 8;
inline constexpr int kAlignLeft = 201;
inline constexpr int kAlignRight = 202;
inline constexpr int kAlignCenter = 203;
inline constexpr int kColumnChooser = 204;
inline constexpr int kFirstColumn = 400;  // + position in the collection
inline constexpr int kSaveAsDefault = 600;
inline constexpr int kSaveAs = 1001;
inline constexpr int kOrganize = 1002;
inline constexpr int kFirstView = 10000;  // + position in the view list
}  // namespace header_command

struct MenuEntry {
  int id = 0;  // 0 for a separator or a submenu
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool checkable = false;  // shows a check mark when checked
  std::vector<MenuEntry> submenu;
  bool IsSeparator() const { return id == 0 && text.empty(); }
};

// A column of the collection as the menu sees it.
struct HeaderMenuColumn {
  std::string caption;          // the header caption
  std::string menu_name;        // the menu's name when the header shows none
  bool is_report_column = true; // one of the grid's own columns
  bool listed_in_menu = true;
  bool visible = true;
};

struct HeaderMenuInput {
  std::vector<HeaderMenuColumn> columns;
  int clicked_alignment = 0;  // the clicked column's: left 0, centre 1, right 2
  bool auto_sizing = false;   // the header fits the columns into the view
  int client_width = 0;
  std::vector<std::string> views;  // "Default" first
  // Saving under a new name and organising need the template dialog; while
  // none is installed they show disabled.
  bool can_save_as = false;
  bool can_organize = false;
};

// Columns above this count get the column chooser entry.
inline constexpr std::size_t kColumnChooserThreshold = 8;

// A header caption without its surrounding blanks, as the menu and the
// export list it.
std::string_view TrimCaption(std::string_view caption);

// The text of a column's entry: the trimmed caption, or "[" menu name "]"
// for a grid column without one; every "&" doubled, so that it shows as is.
std::string ColumnMenuText(const HeaderMenuColumn& column);

// The menu for a right click of a column header. "Fit Columns into View"
// is offered only while the header does not fit the columns already and the
// client width x 1.05 exceeds the sum of the visible columns' widths.
std::vector<MenuEntry> BuildHeaderMenu(const HeaderMenuInput& input, int visible_width_sum);

}  // namespace widget
