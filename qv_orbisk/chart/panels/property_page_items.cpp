/*
 * Builds the rows of a property page as a tree, reads and changes their values, and counts the
 * rows to be shown. The make functions return a detached row, which Add or AddCategory then takes
 * over; Add sets the parent pointer, so a category added through AddCategory has none. A choice
 * row keeps its chosen value and its text in step, because both setters write the two together.
 * The preferred height follows from the row count, which walks down through expanded rows.
 */
#include "qv_orbisk/chart/panels/property_page_items.h"

#include <cstdio>

namespace chart_panels {

// The child must not be null. The returned reference stays good as more rows are added, since the
// vector moves only the pointers and not the rows.
PageItem& PageItem::Add(std::unique_ptr<PageItem> child) {
  child->parent = this;
  children.push_back(std::move(child));
  return *children.back();
}

std::string PageItem::ValueText() const {
  switch (kind) {
    case PageItemKind::kChoice:
    case PageItemKind::kLineStyle:
      return text;
    case PageItemKind::kSpin:
    case PageItemKind::kDouble: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.*f", kind == PageItemKind::kSpin ? decimals : 6,
                    number);
      std::string out = buffer;
      // A free number loses its trailing zeros: 2.5 prints as "2.500000" and ends as "2.5", while
      // 3 goes through "3." to "3". The test for a point keeps the loop off text without one, such
      // as "inf".
      if (kind == PageItemKind::kDouble && out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
      }
      return out;
    }
    default:
      return text;
  }
}

bool PageItem::SetChoiceValue(int value) {
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // A choice past the end of choiceValues is worth its position, so with no values the third
    // choice is worth 2.
    const int worth = i < choiceValues.size() ? choiceValues[i] : static_cast<int>(i);
    if (worth != value) continue;
    choice = value;
    text = choices[i];
    return true;
  }
  return false;
}

bool PageItem::SetChoiceText(const std::string& value) {
  // The test comes before the decrement, so the unsigned index stops at 0 without wrapping.
  for (std::size_t i = choices.size(); i-- > 0;) {
    if (choices[i] != value) continue;
    choice = i < choiceValues.size() ? choiceValues[i] : static_cast<int>(i);
    text = value;
    return true;
  }
  return false;
}

PageItem* PageItem::FindChild(const std::string& wanted) const {
  for (const auto& child : children)
    if (child->caption == wanted) return child.get();
  return nullptr;
}

std::unique_ptr<PageItem> make_page_item(PageItemKind kind, std::string caption) {
  auto item = std::make_unique<PageItem>();
  item->kind = kind;
  item->caption = std::move(caption);
  return item;
}

std::unique_ptr<PageItem> make_choice_item(std::string caption, std::vector<std::string> choices,
                                           std::vector<int> values, int value) {
  auto item = make_page_item(PageItemKind::kChoice, std::move(caption));
  item->choices = std::move(choices);
  item->choiceValues = std::move(values);
  // An unknown value falls back to the choice worth 0, which need not be the first one.
  if (!item->SetChoiceValue(value) && !item->choices.empty()) item->SetChoiceValue(0);
  return item;
}

std::unique_ptr<PageItem> make_spin_item(std::string caption, double value, int decimals,
                                         double step, double minimum, double maximum) {
  auto item = make_page_item(PageItemKind::kSpin, std::move(caption));
  item->number = value;
  item->decimals = decimals;
  item->step = step;
  item->minimum = minimum;
  item->maximum = maximum;
  return item;
}

std::unique_ptr<PageItem> make_color_item(std::string caption, std::vector<std::uint32_t> colors,
                                          std::vector<std::uint32_t> defaults,
                                          std::vector<std::string> names) {
  auto item = make_page_item(PageItemKind::kColor, std::move(caption));
  item->colors = std::move(colors);
  item->defaultColors = std::move(defaults);
  item->swatchNames = std::move(names);
  return item;
}

PageItem& PageTree::AddCategory(const std::string& caption) {
  categories_.push_back(make_page_item(PageItemKind::kCategory, caption));
  return *categories_.back();
}

PageItem* PageTree::FindCategory(const std::string& caption) const {
  for (const auto& category : categories_)
    if (category->caption == caption) return category.get();
  return nullptr;
}

namespace {
int shown_rows_below(const PageItem& item) {
  // A collapsed row hides its whole subtree but is itself counted by the caller.
  if (!item.expanded) return 0;
  int rows = 0;
  for (const auto& child : item.children) {
    if (child->hidden) continue;
    rows += 1 + shown_rows_below(*child);
  }
  return rows;
}
}  // namespace

int PageTree::VisibleRowCount() const {
  int rows = 0;
  for (const auto& category : categories_) rows += 1 + shown_rows_below(*category);
  return rows;
}

int PageTree::PreferredHeight(int rowHeight) const {
  const int rows = VisibleRowCount();
  // Three shown rows of height 20 give 20 * 4 = 80.
  return rows > 0 ? rowHeight * (rows + 1) : 0;
}

}  // namespace chart_panels
