#include "qv_orbisk/widgets/report_header_menu.h"

namespace widget {
namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

MenuEntry Separator() { return {}; }
MenuEntry Command(int id, std::string text, bool checked = false, bool enabled = true) {
  return {id, std::move(text), checked, enabled, {}};
}
MenuEntry Submenu(std::string text, std::vector<MenuEntry> entries) {
  return {0, std::move(text), false, true, std::move(entries)};
}

}  // namespace

std::string ColumnMenuText(const HeaderMenuColumn& column) {
  std::string text = Trimmed(column.caption);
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
      Command(kAlignLeft, "Alight Left", input.clicked_alignment == 0),
      Command(kAlignRight, "Alight Right", input.clicked_alignment == 2),
      Command(kAlignCenter, "Alight Center", input.clicked_alignment == 1)};

  std::vector<MenuEntry> columns;
  if (input.columns.size() > kColumnChooserThreshold) {
    columns.push_back(Command(kColumnChooser, "Column Chooser"));
    columns.push_back(Separator());
  }
  for (std::size_t i = 0; i < input.columns.size(); ++i) {
    const HeaderMenuColumn& column = input.columns[i];
    if (column.is_report_column && !column.listed_in_menu) continue;
    columns.push_back(
        Command(kFirstColumn + static_cast<int>(i), ColumnMenuText(column), column.visible));
  }

  std::vector<MenuEntry> views = {Command(kSaveAsDefault, "&Save as Default"), Separator(),
                                  Command(kSaveAs, "Save as...", false, input.can_save_as),
                                  Command(kOrganize, "Organize...", false, input.can_organize),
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
  if (!input.auto_sizing && input.client_width * 1.05 > visible_width_sum) {
    menu.push_back(Command(kFitIntoView, "Fit Columns into View"));
  }
  return menu;
}

}  // namespace widget
