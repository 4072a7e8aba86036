// The rows of a chart property page as data: what each row is (a category,
// a number with a spin, a choice, colour swatches, a date...), its caption,
// value and state, and its parent. The pages' rules build and read these;
// the windows in chart/ui make one grid row of each and copy the user's
// entries back, so every rule of a page runs and is tested without a grid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chart_panels {

enum class PageItemKind {
  kCategory,
  kSpin,       // a number with decimals, a step and a range
  kDouble,     // a real number typed freely
  kText,       // a text typed freely
  kChoice,     // one of `choices`, each worth `choiceValues` (its position when empty)
  kLineStyle,  // one of the five pen styles, worth the style number
  kColor,      // swatches
  kDate,       // a date (OLE automation date)
  kDateTime,   // a date and time with pickers over the row
};

struct PageItem {
  PageItemKind kind = PageItemKind::kText;
  std::string caption;
  std::string description;
  // The output (block) the row belongs to; empty for parameters and
  // settings.
  std::string block;
  int id = 0;
  // kText: the text; kChoice: the current choice's text; kSpin, kDouble:
  // what the user typed, when the row was typed in (read instead of the
  // number, so that an entry that is no number can be refused).
  std::string text;
  // kSpin, kDouble: the value; kDate, kDateTime: the date.
  double number = 0;
  int decimals = 0;
  double step = 1;
  double minimum = 0;
  double maximum = 0;
  std::vector<std::string> choices;
  std::vector<int> choiceValues;
  // kChoice, kLineStyle: the chosen value.
  int choice = 0;
  std::vector<std::uint32_t> colors;
  std::vector<std::uint32_t> defaultColors;
  std::vector<std::string> swatchNames;
  // The editor takes any number: the page's rules check the entry (a
  // parameter's range is refused, not clamped).
  bool freeEntry = false;
  // A row height of its own in pixels at 96 dpi (0: the grid's).
  int rowHeight = 0;
  bool hidden = false;
  bool bold = false;
  bool expanded = false;
  int indent = 0;

  PageItem* parent = nullptr;
  std::vector<std::unique_ptr<PageItem>> children;

  // Takes the row as the last child.
  PageItem& Add(std::unique_ptr<PageItem> child);
  // The value as the grid shows it as text: the choice's text, the number
  // with its decimals, the text.
  std::string ValueText() const;
  // Picks the choice of that value (the first); false, unchanged, for none.
  bool SetChoiceValue(int value);
  // Picks the choice of that text (the last match, as a grid's choice list
  // reads a text); false, unchanged, for none.
  bool SetChoiceText(const std::string& text);
  // The first child with that caption, looked for among the children only.
  PageItem* FindChild(const std::string& caption) const;
};

std::unique_ptr<PageItem> make_page_item(PageItemKind kind, std::string caption);
std::unique_ptr<PageItem> make_choice_item(std::string caption, std::vector<std::string> choices,
                                           std::vector<int> values, int value);
std::unique_ptr<PageItem> make_spin_item(std::string caption, double value, int decimals,
                                         double step, double minimum, double maximum);
std::unique_ptr<PageItem> make_color_item(std::string caption, std::vector<std::uint32_t> colors,
                                          std::vector<std::uint32_t> defaults,
                                          std::vector<std::string> names);

// A page's rows: its categories in order, each with its rows below.
class PageTree {
 public:
  PageItem& AddCategory(const std::string& caption);
  void Clear() { categories_.clear(); }
  bool Empty() const { return categories_.empty(); }
  const std::vector<std::unique_ptr<PageItem>>& Categories() const { return categories_; }
  PageItem* FindCategory(const std::string& caption) const;
  // The rows the grid shows: every category, and the rows that are not
  // hidden under expanded parents.
  int VisibleRowCount() const;
  // The height a page asks of its group: the row height times the shown
  // rows plus one; 0 for a page without rows.
  int PreferredHeight(int rowHeight) const;

 private:
  std::vector<std::unique_ptr<PageItem>> categories_;
};

}  // namespace chart_panels
