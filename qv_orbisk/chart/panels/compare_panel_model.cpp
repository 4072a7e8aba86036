/*
 * Keeps the list of compared instruments in step with two settings pages and passes the user's
 * edits on to the chart. The list reports checks and selections to its listeners; the panel is one
 * of them, and turns a check into a show or hide call on its owner and a selection into freshly
 * filled style and reference pages. Style edits are written to a formula's output first and then
 * reported back through the panel, which refreshes the row and asks for a redraw. Reference edits
 * go to the pane of the selected row, and only while that row is checked. The list's last row is a
 * chooser without a formula, so item counts and searches stop before it.
 */
#include "qv_orbisk/chart/panels/compare_panel_model.h"

#include <algorithm>

#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/panels/tool_panel_constants.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/widgets/property_values.h"

namespace chart_panels {

namespace {
constexpr const char* kMainName = "MAIN";
constexpr const char* kCompareName = "Compare";
}  // namespace

// ---- the comparison list -------------------------------------------------------

std::string CompInstanceRows::GetRowText(const PanePtr& pane, const FormulaPtr& formula) const {
  // Tries three sources in turn: the name attached to the first output, the instrument that output
  // was read from, then the formula's call text. Only the first output counts, and without one the
  // text is empty.
  const FormulaOutputs outputs = outputsOf_(pane, formula);
  if (outputs.empty() || !outputs.front()) return {};
  const auto& objects = outputs.front()->attributeObjects;
  const auto it = objects.find(attribute_object::kInstrumentName);
  // The pointer form of any_cast gives null when the stored value is not a std::string, so an
  // unexpected type falls through to the next source instead of throwing.
  const auto* text = it == objects.end() ? nullptr : std::any_cast<std::string>(&it->second);
  if (text && !text->empty()) return *text;
  // A series that does not carry its instrument's name (another
  // instrument's close read by a script, as a comparison is) is named by
  // the instrument it was read from, its code while its name is not known;
  // only a series of no known instrument by its call: a row is never blank.
  if (const std::shared_ptr<DataProvider>& source = outputs.front()->sourceProvider) {
    // The order matters: the code is used only while the name is empty.
    for (const int key : {DataProvider::kName, DataProvider::kCode}) {
      std::string named = source->GetText(key);
      if (!named.empty()) return named;
    }
  }
  return formula->GetDescription();
}

// Sends a copy of the selected row, so a listener that changes the list cannot pull the row away
// in the middle of the loop. With no valid selection the listeners get null pointers and an
// unchecked state, which empties the pages.
void CompInstanceRows::AnnounceSelection() {
  static const FormulaRow kNone{{}, false, nullptr, nullptr};
  const FormulaRow row = IsValidIndex(selection_) ? rows_[selection_] : kNone;
  for_each([&](CompInstanceListListener* l) {
    l->OnComparisonSelected(row.pane, row.formula, row.checked);
  });
}

// A formula already listed is checked again and given its new pane, with the selection left alone;
// a new one is appended and selected. Nothing is announced here, so the caller shows the pages
// itself, as ComparePanelModel::AddComparison does.
void CompInstanceRows::AddFormula(const PanePtr& pane, const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (row >= 0) {
    rows_[row].pane = pane;
    rows_[row].checked = true;
    return;
  }
  const int added = AppendComparison(pane, formula);
  if (IsValidIndex(added)) selection_ = added;
}

// Returns the row used, or -1 for a null pane or formula. The chooser row is created before that
// check, so even a refused call leaves it in an empty list.
int CompInstanceRows::AppendComparison(const PanePtr& pane, const FormulaPtr& formula) {
  if (rows_.empty()) rows_.push_back(Row{kChooserRowText, false, nullptr, nullptr});
  if (!pane || !formula) return -1;
  // A later main formula takes over row 0 instead of adding a row. The old text stays until
  // RefreshMainRow reads the new one.
  if (ItemCount() > 0 && formula->GetName() == kMainName) {
    rows_[0].formula = formula;
    rows_[0].pane = pane;
    return 0;
  }
  // ItemCount leaves out the chooser and so equals its index; inserting there pushes it down. With
  // the main row and the chooser, the count is 1: the comparison lands at 1 and the chooser moves
  // to 2.
  const int at = ItemCount();
  rows_.insert(rows_.begin() + at, Row{GetRowText(pane, formula), true, formula, pane});
  if (selection_ >= at) ++selection_;
  return at;
}

// Unchecks the row but keeps it in the list. Listeners hear of an unchecked selection rather than
// of a check change, so the pages empty and the owner is not asked to hide the formula.
void CompInstanceRows::RemoveFormula(const PanePtr& pane, const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (!formula || row < 0) return;
  rows_[row].checked = false;
  for_each([&](CompInstanceListListener* l) { l->OnComparisonSelected(pane, formula, false); });
}

// Stores the pane as well as the text, so later reference and redraw calls reach the pane the
// formula is on now.
void CompInstanceRows::RefreshFormula(const PanePtr& pane, const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (row < 0) return;
  rows_[row].pane = pane;
  const std::string text = GetRowText(pane, formula);
  if (rows_[row].text != text) rows_[row].text = text;
}

// Follows a main formula replaced by AppendComparison. The row is checked again only when its text
// changed; an unchanged text returns early.
void CompInstanceRows::RefreshMainRow() {
  if (ItemCount() <= 0 || !rows_[0].formula || !rows_[0].pane) return;
  const std::string text = GetRowText(rows_[0].pane, rows_[0].formula);
  if (rows_[0].text == text) return;
  rows_[0].text = text;
  rows_[0].checked = true;
}

// An unknown formula changes nothing and announces nothing, so the pages keep what they show.
void CompInstanceRows::SelectFormula(const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (row < 0) return;
  selection_ = row;
  AnnounceSelection();
}

// Matches by pointer identity, not by name: two comparisons may share the name "Compare" and still
// be separate rows. Null gives -1.
int CompInstanceRows::FindFormula(const FormulaPtr& formula) const {
  if (!formula) return -1;
  for (int i = 0; i < ItemCount(); ++i)
    if (rows_[i].formula == formula) return i;
  return -1;
}

// On false the two output arguments stay untouched, so callers that start with null pointers still
// hold null.
bool CompInstanceRows::GetCheckedItem(int row, PanePtr& pane, FormulaPtr& formula) const {
  if (!IsValidIndex(row) || !rows_[row].checked) return false;
  pane = rows_[row].pane;
  formula = rows_[row].formula;
  return true;
}

// Unchecked rows count too: clearing the box of the only comparison keeps the relative scale, and
// deleting its row is what resets it.
bool CompInstanceRows::HasNoComparison() const {
  for (int i = 0; i < ItemCount(); ++i)
    if (rows_[i].formula && rows_[i].formula->GetName() == kCompareName) return false;
  return true;
}

// Drops the chooser row as well and tells no listener; the next AppendComparison puts the chooser
// back.
void CompInstanceRows::RemoveAllItems() {
  rows_.clear();
  selection_ = -1;
}

// The selection stays at the same index, which now holds the following row, and steps back if that
// is the chooser. From main, A1, B2, chooser: deleting 1 selects B2 at 1; deleting 2 leaves the
// chooser at 2, so the selection becomes 1.
void CompInstanceRows::DeleteItem(int row) {
  if (!IsValidIndex(row)) return;
  const Row kept = rows_[row];
  rows_.erase(rows_.begin() + row);
  if (rows_.size() >= 2) {
    selection_ = row;
    if (IsChooserRow(selection_)) --selection_;
  } else {
    selection_ = -1;
  }
  // Runs after the erase because the panel answers by calling HasNoComparison, which must no
  // longer see this row. The copy keeps the pane and formula alive for the listeners.
  for_each([&](CompInstanceListListener* l) {
    l->OnComparisonChecked(kept.pane, kept.formula, false, nullptr);
  });
  AnnounceSelection();
}

// Moves the selection to the row without announcing it; the pages follow when OnSelChange or
// SelectFormula announces.
void CompInstanceRows::OnCheckChange(int row, bool checked) {
  if (!IsValidIndex(row) || IsFixedItem(row)) return;
  selection_ = row;
  rows_[row].checked = checked;
  // Copied before the loop, since a listener may change the list and leave references into the
  // rows dangling.
  const PanePtr pane = rows_[row].pane;
  const FormulaPtr formula = rows_[row].formula;
  for_each([&](CompInstanceListListener* l) {
    l->OnComparisonChecked(pane, formula, checked, nullptr);
  });
}

void CompInstanceRows::OnSelChange(int row) {
  // The chooser row opens the search box and is never selected.
  if (IsChooserRow(row)) return;
  // An index outside the list clears the selection, and the announcement then empties the pages.
  selection_ = IsValidIndex(row) ? row : -1;
  AnnounceSelection();
}

void CompInstanceRows::OnDeleteRequest(int row) {
  if (IsFixedItem(row) || IsChooserRow(row)) return;
  DeleteItem(row);
}

void CompInstanceRows::OnCounterChosen(const std::string& code, bool marketAllowed) {
  if (code.empty() || !marketAllowed) return;
  for_each([&](CompInstanceListListener* l) { l->OnCounterChosen(code); });
}

// ---- the comparison style page -------------------------------------------------

const std::vector<StockStyleChoice>& stock_style_choices() {
  // The value is what an output's stockStyle holds, and the keyword is what gets applied to choose
  // it: "OHLC Bars" is 0 and OHLCBARS. The values do not follow the display order, so a position
  // in this table must not be used as a style.
  static const std::vector<StockStyleChoice> choices = {
      {"Candlestick", 2, 10165, "CANDLE"},
      {"OHLC Bars", 0, 10166, "OHLCBARS"},
      {"Line", 1, 10143, "CLINE"},
      {"Mountain", 3, 10140, "CMOUNTAIN"},
      {"Heikin-Ashi", 4, 10145, "HEIKINASHICANDLE"},
      {"Hollow Solid Candlestick", 5, 10144, "HOLLOWSOLIDCANDLE"},
  };
  return choices;
}

namespace {
// Must equal the value of "OHLC Bars" in the table above, since RefreshValues picks the colour
// pair by it.
constexpr int kOhlcBars = 0;
}  // namespace

// Adds five rows for an output, all under one category. RefreshValues finds them by position, 0
// visibility to 4 line weight, so a change in the order of the add calls must be made there too.
void CompProperties::Rebuild() {
  const FormulaOutputs outputs = Outputs();
  if (outputs.empty()) return;
  PageItem& category = page_.AddCategory(CaptionComponents);
  std::vector<std::string> styleTexts;
  std::vector<int> styleValues;
  for (const StockStyleChoice& choice : stock_style_choices()) {
    styleTexts.push_back(choice.text);
    styleValues.push_back(choice.value);
  }
  for (const auto& output : outputs) {
    if (!output) continue;
    const VisualAttribute& attribute = output->visualAttribute;
    category.text = output->name;
    std::vector<PageItem*> block;
    // Tags the row with its output's name, which OnItemChanged needs to write back to the right
    // output, and keeps its address for RefreshValues. The rows are held by unique_ptr, so the
    // addresses survive further additions.
    auto add = [&](std::unique_ptr<PageItem> item) {
      item->block = output->name;
      block.push_back(&category.Add(std::move(item)));
    };
    add(make_choice_item(CaptionVisibility, {VisibilityChoices[0], VisibilityChoices[1]}, {0, 1},
                         attribute.visible ? 1 : 0));
    add(make_choice_item(CaptionStockStyles, styleTexts, styleValues, attribute.stockStyle));
    add(make_color_item("Line Color", {attribute.color.argb}, {attribute.color.argb},
                        {"Line Color"}));
    add(make_color_item(CaptionUpDownColor, {attribute.upColor.argb, attribute.downColor.argb},
                        {kNoColor, kNoColor}, {"Up Color", "Down Color"}));
    add(make_spin_item(CaptionLineWeight, attribute.width, 1, 0.5, -32768, 32767));
    blocks_.push_back(std::move(block));
  }
  category.expanded = true;
}

// Writes new values into the existing rows instead of rebuilding, so pointers to the rows stay
// good.
void CompProperties::RefreshValues() {
  if (!formula_ || page_.Empty()) return;
  const FormulaOutputs outputs = Outputs();
  for (std::size_t i = 0; i < outputs.size() && i < blocks_.size(); ++i) {
    if (!outputs[i]) continue;
    const VisualAttribute& attribute = outputs[i]->visualAttribute;
    std::vector<PageItem*>& items = blocks_[i];
    items[0]->SetChoiceValue(attribute.visible ? 1 : 0);
    items[1]->SetChoiceValue(attribute.stockStyle);
    items[2]->colors = {attribute.color.argb};
    // The caption is more than a label: OnItemChanged chooses between the candle and the bar
    // colour keywords by it, so caption and colours must switch together.
    if (attribute.stockStyle != kOhlcBars) {
      items[3]->caption = CaptionUpDownColor;
      items[3]->colors = {attribute.upColor.argb, attribute.downColor.argb};
    } else {
      items[3]->caption = CaptionUpDownBarColor;
      items[3]->colors = {attribute.upBarColor.argb, attribute.downBarColor.argb};
    }
    items[4]->number = attribute.width;
  }
}

// Turns an edited row into attribute text for its output, choosing the keyword by the row's
// caption. A row outside the components category, or any edit while no formula is shown, is
// ignored.
void CompProperties::OnItemChanged(PageItem& item) {
  if (!formula_) return;
  const PageItem* category = item.parent;
  while (category && category->caption != CaptionComponents) category = category->parent;
  if (!category) return;
  // The block the row belongs to names its output: with several outputs the
  // category's text names only the last one.
  const std::string& name = item.block;
  if (item.caption == CaptionVisibility) {
    Apply(name, item.choice == 1 ? "VISIBLE" : "INVISIBLE");
  } else if (item.caption == CaptionLineWeight) {
    Apply(name, "WIDTH" + item.ValueText());
  } else if (item.caption == "Line Color") {
    // The colour index is cleared first, so the chosen colour does not stand beside an old index.
    ClearColorIndex(name);
    Apply(name, "COLOR#" + widget::FormatColorHex(item.colors.at(0)));
  } else if (item.caption == CaptionUpDownColor) {
    // Both colours are written even if one changed, each with its own notification; at() throws if
    // the row holds fewer than two.
    Apply(name, "UPCOLOR#" + widget::FormatColorHex(item.colors.at(0)));
    Apply(name, "DOWNCOLOR#" + widget::FormatColorHex(item.colors.at(1)));
  } else if (item.caption == CaptionUpDownBarColor) {
    Apply(name, "UPBARCOLOR#" + widget::FormatColorHex(item.colors.at(0)));
    Apply(name, "DOWNBARCOLOR#" + widget::FormatColorHex(item.colors.at(1)));
  } else if (item.caption == CaptionStockStyles) {
    // Matched by the display text, so a text missing from the table applies nothing.
    for (const StockStyleChoice& choice : stock_style_choices())
      if (item.text == choice.text) Apply(name, choice.keyword);
  }
}

// The attribute is written before the owner hears of it, because the owner's answer refreshes the
// row and requests a redraw from the new state.
void CompProperties::Apply(const std::string& name, const std::string& text) {
  ApplyOutputAttribute(name, text);
  owner_.OnComparisonChanged(formula_);
}

// ---- the reference settings -----------------------------------------------------

void CompReferenceSettings::SetReferenceValue(double value) {
  // The page is rebuilt from nothing, so items found through FindItem earlier must be looked up
  // again.
  page_.Clear();
  PageItem& category = page_.AddCategory("Settings");
  auto scale = make_choice_item("Vertical Scale", {"Percentage (%)"}, {0}, 0);
  scale->id = kVerticalScaleItem;
  category.Add(std::move(scale));
  // NaN never compares equal, even to itself, so the automatic reference has to be detected with
  // isnan.
  const bool custom = !std::isnan(value);
  auto price = make_choice_item("Reference Price", {"Auto", "Custom"}, {0, 1}, custom ? 1 : 0);
  price->id = kReferencePriceItem;
  category.Add(std::move(price));
  auto date = make_page_item(PageItemKind::kDateTime, "Date/Time");
  date->id = kReferenceDateItem;
  date->number = value;
  date->rowHeight = 25;
  // The row exists even in automatic mode, so switching to "Custom" only has to unhide it. Its
  // number is then NaN until a date is entered.
  date->hidden = !custom;
  category.Add(std::move(date));
  category.expanded = true;
}

// Searches the categories and their direct children only; an unknown id gives null.
PageItem* CompReferenceSettings::FindItem(int id) const {
  for (const auto& category : page_.Categories()) {
    if (category->id == id) return category.get();
    for (const auto& child : category->children)
      if (child->id == id) return child.get();
  }
  return nullptr;
}

// An empty result means nothing to report, while NaN is a real report: back to automatic. Choosing
// "Custom" reports whatever the date row holds at that moment.
std::optional<double> CompReferenceSettings::OnItemChanged(PageItem& item) {
  if (item.id == kReferencePriceItem) {
    PageItem* date = FindItem(kReferenceDateItem);
    if (!date) return std::nullopt;
    date->hidden = item.choice == 0;
    return item.choice == 0 ? kAutoReference : date->number;
  }
  if (item.id == kReferenceDateItem) return item.number;
  return std::nullopt;
}

// ---- the panel ------------------------------------------------------------------

ComparePanelModel::ComparePanelModel(ComparePanelOwner& owner, ComparePanelView& view,
                                     OutputsOf outputs)
    : owner_(owner), view_(view), rows_(outputs), properties_(*this, outputs) {
  // Selections and checks reach the panel only through this registration; the destructor undoes it
  // while the list still exists.
  rows_.attach(this);
  reference_.SetReferenceValue(kAutoReference);
}

ComparePanelModel::~ComparePanelModel() { rows_.detach(this); }

// SetFormula comes first because the height is measured from the page it leaves behind. A null
// formula gives an empty page.
void ComparePanelModel::ShowStyle(const FormulaPtr& formula, const PanePtr& pane) {
  const bool rebuilt = properties_.SetFormula(formula, pane);
  view_.ShowPage(kComparePropertiesGroup, rebuilt);
  view_.RequestGroupHeight(kComparePropertiesGroup,
                           properties_.Page().PreferredHeight(pageRowHeight_));
}

// The page is built anew each time, hence the fixed true; a null pane shows the automatic
// reference.
void ComparePanelModel::ShowReference(const PanePtr& pane) {
  reference_.SetReferenceValue(pane ? pane->GetReferenceValue() : kAutoReference);
  view_.ShowPage(kCompareReferenceGroup, true);
  view_.RequestGroupHeight(kCompareReferenceGroup,
                           reference_.Page().PreferredHeight(pageRowHeight_));
}

// Shows both pages directly, since adding a row announces no selection.
void ComparePanelModel::AddComparison(const PanePtr& pane, const FormulaPtr& formula) {
  rows_.AddFormula(pane, formula);
  ShowStyle(formula, pane);
  ShowReference(pane);
}

// Row 0 has its own refresh, so the loop starts at 1. Only the style page is renewed; the
// reference page keeps its rows and any entry in them.
void ComparePanelModel::Refresh() {
  rows_.RefreshMainRow();
  // A comparison's name comes with its first calculation over the other
  // instrument's bars, after its row was added.
  for (int row = 1; row < rows_.ItemCount(); ++row)
    if (const FormulaRow& item = rows_.Rows()[row]; item.pane && item.formula)
      rows_.RefreshFormula(item.pane, item.formula);
  PanePtr pane;
  FormulaPtr formula;
  if (rows_.GetCheckedItem(rows_.GetSelection(), pane, formula)) ShowStyle(formula, pane);
}

void ComparePanelModel::OnReferenceItemChanged(PageItem& item) {
  const std::optional<double> value = reference_.OnItemChanged(item);
  // Only this row shows or hides the date row and so changes the page's height.
  if (item.id == kReferencePriceItem)
    view_.RequestGroupHeight(kCompareReferenceGroup,
                             reference_.Page().PreferredHeight(pageRowHeight_));
  if (value) OnReferenceValueChanged(*value);
}

void ComparePanelModel::OnReferenceValueChanged(double value) {
  PanePtr pane;
  FormulaPtr formula;
  // With nothing selected, or the selected row unchecked, the value is dropped.
  if (!rows_.GetCheckedItem(rows_.GetSelection(), pane, formula) || !pane) return;
  // Stored before the recalculation, which is requested so that the pane's figures follow the new
  // reference.
  pane->SetReferenceValue(value);
  owner_.RecalculatePanel(pane);
}

void ComparePanelModel::OnComparisonChecked(const PanePtr& pane, const FormulaPtr& formula,
                                            bool checked, const PanePtr& nextPane) {
  owner_.ShowIndicator(pane, formula, checked, nextPane);
  // Asked after the owner has handled the formula. The scale is reset when the last comparison is
  // gone, not when it is merely unchecked.
  if (rows_.HasNoComparison()) owner_.ResetRelativeScale();
}

void ComparePanelModel::OnComparisonSelected(const PanePtr& pane, const FormulaPtr& formula,
                                             bool checked) {
  // An unchecked row counts as no selection for both pages: empty style rows and an automatic
  // reference.
  ShowStyle(checked ? formula : nullptr, checked ? pane : nullptr);
  ShowReference(checked ? pane : nullptr);
}

void ComparePanelModel::OnComparisonChanged(const FormulaPtr& formula) {
  const int row = rows_.FindFormula(formula);
  PanePtr pane;
  FormulaPtr shown;
  // The style page reports only a formula, so its pane is taken from the row. An unlisted formula
  // gives row -1 and ends here, as does an unchecked row.
  if (!rows_.GetCheckedItem(row, pane, shown) || !pane) return;
  rows_.RefreshFormula(pane, formula);
  owner_.OnFormulaAttributesChanged(pane, formula);
}

}  // namespace chart_panels
