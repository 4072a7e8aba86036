/*
 * Keeps the indicator list and the property page in step with the chart, without their windows.
 * Acts on the rows are announced to the panel, which asks its owner to show or hide an indicator,
 * or puts the selected one on the page. The page is a tree of items built from the formula's
 * parameters and outputs; an edited item is turned back into a parameter value or an attribute
 * text, written to the formula and reported through the panel to the owner. The page also keeps
 * plain pointers to its items, so these must be cleared whenever the tree is.
 */
#include "qv_orbisk/chart/panels/indicator_panel_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/panels/default_formula_settings.h"
#include "qv_orbisk/chart/panels/drawing_panel_model.h"
#include "qv_orbisk/chart/panels/tool_panel_constants.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/widgets/property_values.h"

namespace chart_panels {

FormulaOutputs pane_outputs(const PanePtr& pane, const FormulaPtr& formula) {
  return pane && formula ? pane->GetFormulaOutputs(formula) : FormulaOutputs{};
}

// ---- the indicator list ------------------------------------------------------

namespace {
// A row without a formula counts as a main pane one, so rows for other panes are placed after it.
bool main_view(const FormulaPtr& formula) { return !formula || formula->IsMainView(); }
}  // namespace

int IndicatorInstanceRows::GetPreferredHeight() const {
  return instance_list_preferred_height(rowHeight_, static_cast<int>(rows_.size()));
}

void IndicatorInstanceRows::AnnounceHeight() {
  const int height = GetPreferredHeight();
  for_each([&](IndicatorInstanceListListener* l) { l->OnListHeightChanged(height); });
}

void IndicatorInstanceRows::AnnounceSelection() {
  static const FormulaRow kNone{{}, false, nullptr, nullptr};
  // The row is copied because a listener may change the list while it is being told. Without a
  // selection the listeners get null pointers and "unchecked", which the panel answers by emptying
  // the page.
  const FormulaRow row = IsValidIndex(selection_) ? rows_[selection_] : kNone;
  for_each([&](IndicatorInstanceListListener* l) {
    l->OnIndicatorSelected(row.pane, row.formula, row.checked);
  });
}

std::string IndicatorInstanceRows::MoveKey(const Row& row) const {
  std::string key = row.pane ? row.pane->GetName() : std::string();
  if (row.formula) key += row.formula->GetFullName();
  return key;
}

// Gives the row its place and returns it, or -1 without a formula. A main pane indicator ignores
// the position: it goes before the first greater name or the first indicator with its own pane, so
// EMA added to BAND, MA, RSI lands at 1. Others take the position, clamped to the list, and are
// then pushed past main pane rows: RSI asked for at 0 behind BAND and MA lands at 2.
int IndicatorInstanceRows::InsertItem(const PanePtr& pane, const FormulaPtr& formula, int position,
                                      bool checked) {
  if (!formula) return -1;
  const int count = static_cast<int>(rows_.size());
  int at = 0;
  if (formula->IsMainView()) {
    // Main pane indicators first, by short name in character order.
    const std::string name = formula->GetName();
    while (at < count) {
      const FormulaPtr& other = rows_[at].formula;
      if (other && (!other->IsMainView() || other->GetName() > name)) break;
      ++at;
    }
  } else {
    at = std::clamp(position, 0, count);
    while (at < count && main_view(rows_[at].formula)) ++at;
  }
  rows_.insert(rows_.begin() + at, Row{formula->GetDescription(), checked, formula, pane});
  // A row inserted at or above the selected one pushes it down, so the index moves along to keep
  // the same indicator selected. With no selection, -1 is below every place and stays.
  if (selection_ >= at) ++selection_;
  AnnounceHeight();
  return at;
}

void IndicatorInstanceRows::DeleteItem(int row) {
  if (!IsValidIndex(row)) return;
  // The copy keeps the pane and the formula alive and readable for the announcement after the row
  // is erased.
  const Row kept = rows_[row];
  rows_.erase(rows_.begin() + row);
  if (rows_.empty()) {
    selection_ = -1;
  } else {
    // The row that moved up into the gap is selected, or the new last one: after deleting row 2 of
    // three, min(2, 1) gives 1.
    selection_ = std::min(row, static_cast<int>(rows_.size()) - 1);
  }
  AnnounceHeight();
  for_each([&](IndicatorInstanceListListener* l) {
    // The indicator is announced as unchecked so that it leaves the chart. This comes before the
    // selection, whose announcement then puts the neighbour on the page.
    l->OnIndicatorChecked(kept.pane, kept.formula, false, nullptr);
  });
  AnnounceSelection();
}

// Moves a row by a step and stops at the ends: the first row does not go up, nor the last down.
// The selection is noted first because the move deletes and inserts the row, and deletion hands
// the selection to a neighbour.
void IndicatorInstanceRows::MoveItem(int row, int step) {
  if (!IsValidIndex(row)) return;
  const bool selected = row == selection_;
  int target = row + step;
  if (target < 0) return;
  if (target >= static_cast<int>(rows_.size())) {
    if (row == static_cast<int>(rows_.size()) - 1) return;
    target = -1;
  }
  MoveItemTo(row, target);
  // MoveItemTo has set target to the place where the row really landed, which can differ from the
  // one asked for, and the selection follows it there.
  if (selected && IsValidIndex(target)) selection_ = target;
}

// Moves by deleting the row and inserting it again, so the target counts in the list without the
// row: in MA, RSI, VOL, moving RSI to 2 leaves MA, VOL and appends RSI. A negative target is the
// end. A main pane indicator returns to its place by name whatever the target.
void IndicatorInstanceRows::MoveItemTo(int row, int& target) {
  if (!IsValidIndex(row) || row == target) return;
  const Row kept = rows_[row];
  const std::string key = MoveKey(kept);
  // This must come before DeleteItem, which takes the indicator off the chart: the panel passes
  // the key on so that the drawings can be kept across the move.
  for_each([&](IndicatorInstanceListListener* l) { l->OnIndicatorMoving(key, false); });
  DeleteItem(row);
  const int at = target < 0 ? static_cast<int>(rows_.size()) : target;
  target = InsertItem(kept.pane, kept.formula, at, kept.checked);
  if (!kept.checked) return;
  // The lookup uses the place where the row landed, so the pane reported is the one now below the
  // indicator.
  const PanePtr next = GetNextCheckedPanel(kept.formula, target);
  for_each([&](IndicatorInstanceListListener* l) {
    l->OnIndicatorChecked(kept.pane, kept.formula, true, next);
  });
  // The key is built again at this point because it contains the pane's name, read after the
  // listeners have shown the indicator once more.
  const std::string again = MoveKey(kept);
  for_each([&](IndicatorInstanceListListener* l) { l->OnIndicatorMoving(again, true); });
}

void IndicatorInstanceRows::Clear() {
  rows_.clear();
  selection_ = -1;
}

// An indicator already listed gets its pane and its check back and keeps its place; the selection
// is then left alone. A new one is inserted and selected without an announcement, which is why
// AddIndicator shows the page itself.
void IndicatorInstanceRows::AddFormula(const PanePtr& pane, const FormulaPtr& formula) {
  if (!formula) return;
  const int row = FindFormula(formula);
  if (row >= 0) {
    rows_[row].pane = pane;
    rows_[row].checked = true;
    return;
  }
  const int at =
      InsertItem(pane, formula, formula->IsMainView() ? 0 : static_cast<int>(rows_.size()), true);
  if (at >= 0) selection_ = at;
}

void IndicatorInstanceRows::RemoveFormula(const PanePtr& pane, const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (!formula || row < 0) return;
  // The row stays in the list, only unchecked, so the user can switch the indicator on again.
  // Announcing it as unchecked empties the page.
  rows_[row].checked = false;
  for_each([&](IndicatorInstanceListListener* l) { l->OnIndicatorSelected(pane, formula, false); });
}

void IndicatorInstanceRows::ReplaceFormula(const PanePtr& pane, const FormulaPtr& old,
                                           const FormulaPtr& replacement) {
  const int row = FindFormula(old);
  if (row < 0 || !replacement) return;
  // Only the pane and the formula are exchanged: the row keeps its place, its check and its text
  // until RefreshFormula writes the text anew.
  rows_[row].pane = pane;
  rows_[row].formula = replacement;
}

void IndicatorInstanceRows::SelectFormula(const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (row < 0) return;
  selection_ = row;
  AnnounceSelection();
}

void IndicatorInstanceRows::RefreshFormula(const PanePtr& pane, const FormulaPtr& formula) {
  const int row = FindFormula(formula);
  if (row < 0) return;
  rows_[row].pane = pane;
  // The description is read again after a change of parameters, so that the list shows the formula
  // as it now is.
  rows_[row].text = formula->GetDescription();
}

int IndicatorInstanceRows::FindFormula(const FormulaPtr& formula) const {
  if (!formula) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].formula == formula) return static_cast<int>(i);
  return -1;
}

std::vector<IndicatorItemState> IndicatorInstanceRows::GetItems() const {
  std::vector<IndicatorItemState> items;
  items.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    items.push_back({rows_[i].formula, rows_[i].pane,
                     GetNextCheckedPanel(rows_[i].formula, static_cast<int>(i)), rows_[i].checked});
  return items;
}

// Gives the pane and formula of a checked row. On false both arguments are left as they were, and
// on true the formula can still be null, so callers test it where they need it.
bool IndicatorInstanceRows::GetCheckedItem(int row, PanePtr& pane, FormulaPtr& formula) const {
  if (!IsValidIndex(row) || !rows_[row].checked) return false;
  pane = rows_[row].pane;
  formula = rows_[row].formula;
  return true;
}

// Finds the first checked row below and returns its pane. With RSI checked, VOL unchecked and a
// third one checked, RSI gets the third one's pane. Null means that no checked row follows, or
// that the indicator lives in the main pane and has no place among the others.
PanePtr IndicatorInstanceRows::GetNextCheckedPanel(const FormulaPtr& formula, int row) const {
  if (main_view(formula)) return nullptr;
  for (int i = row + 1; i < static_cast<int>(rows_.size()); ++i)
    if (rows_[i].checked) return rows_[i].pane;
  return nullptr;
}

std::string IndicatorInstanceRows::GetToolTip(int row) const {
  if (!IsValidIndex(row) || !rows_[row].formula) return {};
  std::string text = rows_[row].formula->GetFullName();
  // The text is cut by bytes, not characters, to at most 79.
  if (text.size() > 79) text.resize(79);
  return text;
}

void IndicatorInstanceRows::OnCheckChange(int row, bool checked) {
  if (!IsValidIndex(row)) return;
  selection_ = row;
  rows_[row].checked = checked;
  const Row& item = rows_[row];
  const PanePtr next = GetNextCheckedPanel(item.formula, row);
  // The pane and formula are copied out of the row before the announcement: a listener can add or
  // remove rows, after which the reference to this one would no longer hold.
  const PanePtr pane = item.pane;
  const FormulaPtr formula = item.formula;
  for_each([&](IndicatorInstanceListListener* l) {
    l->OnIndicatorChecked(pane, formula, checked, next);
  });
}

void IndicatorInstanceRows::OnSelChange(int row) {
  // An index outside the list becomes "no selection" and is still announced, so the page empties.
  selection_ = IsValidIndex(row) ? row : -1;
  AnnounceSelection();
}

// Stores and restores only the unchecked rows that have a formula. On loading, the visible rows
// should already be there, because each saved place counts all rows: with A, h, B, k and h and k
// hidden, 1 and 3 are saved, and inserting them in that order into A, B gives the old list again.
void IndicatorInstanceRows::DoPropExchange(kit::PropExchange& px, FormulaLibrary& library) {
  auto section = px.GetSection(kSection);
  if (!section) return;
  auto list = section->GetEnumerator(kEntry);
  if (px.IsStoring()) {
    std::size_t hidden = 0;
    for (const Row& row : rows_)
      if (!row.checked && row.formula) ++hidden;
    // The list wants its number of entries before the first is written, hence the counting pass
    // ahead of the writing one.
    list.Begin(hidden);
    std::size_t entry = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      Row& row = rows_[i];
      if (row.checked || !row.formula) continue;
      auto item = list.Item(entry++);
      int pos = static_cast<int>(i);
      item->Exchange("Pos", pos, -1);
      item->Exchange("Text", row.text);
      row.formula->DoPropExchange(*item);
    }
    return;
  }
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto item = list.Item(i);
    if (!item) continue;
    int pos = -1;
    std::string text;
    item->Exchange("Pos", pos, -1);
    item->Exchange("Text", text);
    FormulaPtr formula = library.CreateFormula(text);
    // An entry whose text the library cannot turn into a formula is passed over and the rest are
    // still loaded.
    if (!formula) continue;
    formula->DoPropExchange(*item);
    // A place past the rows (rows the chart no longer shows) is the end, so
    // the hidden indicator is not lost.
    const int at =
        pos < 0 || pos > static_cast<int>(rows_.size()) ? static_cast<int>(rows_.size()) : pos;
    // The row comes in unchecked and without a pane; AddFormula fills in both when the chart shows
    // the indicator.
    rows_.insert(rows_.begin() + at, Row{text, false, formula, nullptr});
    if (selection_ >= at) ++selection_;
  }
  AnnounceHeight();
}

// ---- the indicator property page ---------------------------------------------

bool is_shown_output_kind(int kind) {
  // Rebuild and RefreshValues both filter the outputs with this test. They pair blocks with
  // outputs by order, so the two must leave out the same kinds.
  switch (kind) {
    case kDrawColorStick:
    case kDrawVolStick:
    case kDrawIcon:
    case kDrawFillRgn:
    case kDrawLine:
    case kDrawVertLine:
    case kDrawSegmentLine:
    case kDrawVolumeOverPrice:
    case kDrawShape:
      return true;
    default:
      return false;
  }
}

std::string reference_time_attribute(const char* keyword, double date) {
  char buffer[64];
  // Eight decimals of a day are finer than a millisecond. A time of 45000.5 becomes the keyword
  // followed by 45000.50000000, and a cleared one the keyword followed by 0.00000000.
  std::snprintf(buffer, sizeof buffer, "%s%.8f", keyword, date);
  return buffer;
}

namespace {
bool is_signal(int kind) { return kind == kDrawIcon || kind == kDrawShape; }
bool has_colors(int kind) { return !is_signal(kind); }
bool has_shift(int kind) {
  return kind == kDrawColorStick || kind == kDrawVolStick || kind == kDrawLine ||
         kind == kDrawVertLine || kind == kDrawSegmentLine;
}
bool has_line(int kind) {
  return kind == kDrawLine || kind == kDrawVertLine || kind == kDrawSegmentLine;
}
// Crossed and circled dots, which the five pen styles cannot show.
bool line_style_hidden(int style) { return style == 5 || style == 7; }

// A reference time this close to zero means that none is set. The limit fits the eight decimals
// with which the times are written.
bool is_zero_time(double t) { return std::fabs(t) < 1e-8; }

double now_ole_utc() { return ole_date::from_time_t_utc(std::time(nullptr)); }

std::vector<std::string> visibility_choices() {
  return {VisibilityChoices[0], VisibilityChoices[1]};
}

std::unique_ptr<PageItem> make_visibility(std::string caption, bool visible) {
  return make_choice_item(std::move(caption), visibility_choices(), {0, 1}, visible ? 1 : 0);
}

std::unique_ptr<PageItem> make_line_style(int style) {
  auto item = make_page_item(PageItemKind::kLineStyle, "Line Style");
  for (const char* name : widget::kLineStyleNames) item->choices.push_back(name);
  item->choice = style;
  // Only styles 0 to 4 have a name; a higher one keeps its number in choice and shows no text.
  item->text = style >= 0 && style < 5 ? widget::kLineStyleNames[style] : "";
  item->hidden = line_style_hidden(style);
  return item;
}

std::vector<std::string> script_names(const VisualAttribute& attribute) {
  std::vector<std::string> names;
  for (const auto& [name, text] : attribute.colorScripts) names.push_back(name);
  return names;
}

// Exactly one of the two colour rows is visible where both exist: the single colour for the
// default script, the up and down colours for any other script.
void place_colour_rows(PageItem& block, const std::string& scriptName) {
  const bool byScript = scriptName != DefaultColorScriptName;
  PageItem* style = block.FindChild(CaptionColorStyle);
  if (!style) return;
  PageItem* line = style->FindChild("Line Color");
  PageItem* upDown = style->FindChild(CaptionUpDownColor);
  if (line && upDown) {
    line->hidden = byScript;
    upDown->hidden = !byScript;
  }
}

std::unique_ptr<PageItem> make_date(const char* caption, double date) {
  auto item = make_page_item(PageItemKind::kDate, caption);
  // An unset date holds the present time while hidden, so a switch to "Custom" starts from a
  // usable date instead of zero.
  item->number = is_zero_time(date) ? now_ole_utc() : date;
  item->hidden = is_zero_time(date);
  return item;
}
}  // namespace

// Puts a formula on the page and returns true when the set of rows changed, so the caller must lay
// the page out again. Empty outputs clear the page, and clearing an already empty one returns
// false. The same formula in the same pane only has its values refreshed, which keeps the items
// and their expanded state. The index is cleared with the page because it points into it.
bool FormulaPropertyPage::SetFormula(const FormulaPtr& formula, const PanePtr& pane) {
  const FormulaOutputs outputs = formula && pane ? outputsOf_(pane, formula) : FormulaOutputs{};
  if (outputs.empty()) {
    const bool had = !page_.Empty() || formula_;
    page_.Clear();
    ClearIndex();
    formula_.reset();
    pane_.reset();
    return had;
  }
  if (formula == formula_ && pane == pane_) {
    RefreshValues();
    return false;
  }
  formula_ = formula;
  pane_ = pane;
  page_.Clear();
  ClearIndex();
  Rebuild();
  return true;
}

void FormulaPropertyPage::ApplyOutputAttribute(const std::string& name, const std::string& text) {
  for (const auto& output : Outputs()) {
    if (!output || output->name != name) continue;
    output->SetAttributes(text);
    // The formula gets a copy of its own of the output's attributes, so the change is held by the
    // formula as well as by the output now on the pane. Only the first output of that name is
    // changed.
    formula_->SetVisualAttribute(name, std::make_shared<VisualAttribute>(output->visualAttribute));
    return;
  }
}

// Must run before the colour is applied: ApplyOutputAttribute copies the output's attributes to
// the formula, and a colour index cleared later would live on in that copy.
void FormulaPropertyPage::ClearColorIndex(const std::string& name) {
  for (const auto& output : Outputs())
    if (output && output->name == name) output->visualAttribute.colorIndex = -1;
}

IndicatorProperties::IndicatorProperties(IndicatorPropertiesOwner& owner, OutputsOf outputs)
    : FormulaPropertyPage(std::move(outputs)),
      owner_(owner),
      store_([](const FormulaPtr& formula) { DefaultFmlSetting::instance().SaveFrom(formula); }) {}

// Builds the tree: a row for each parameter that can be edited, then a block of rows for each
// shown output. Pointers to the items are kept in parameterItems_ and blocks_ so that
// RefreshValues can write new values without building again.
void IndicatorProperties::Rebuild() {
  const FormulaParams params = formula_->GetParameters();
  if (!params.empty()) {
    PageItem& category = page_.AddCategory(CaptionParameters);
    for (const FormulaParam& param : params) {
      // The default goes in first and stands if GetParameter leaves the value untouched.
      ParameterValue value{param.name, param.defaultValue};
      formula_->GetParameter(value);
      std::unique_ptr<PageItem> item;
      if (param.type == FormulaParam::kInteger) {
        item = make_spin_item(param.name, to_int(value.value), 0, 1, to_int(param.minimum),
                              to_int(param.maximum));
      } else if (param.type == FormulaParam::kDouble) {
        item = make_page_item(PageItemKind::kDouble, param.name);
        item->number = to_double(value.value);
        item->minimum = to_double(param.minimum);
        item->maximum = to_double(param.maximum);
      } else if (param.type == FormulaParam::kText && param.options.empty()) {
        item = make_page_item(PageItemKind::kText, param.name);
        item->text = to_text(value.value);
      } else if (param.type == FormulaParam::kText) {
        item = make_choice_item(param.name, param.options, {}, 0);
        item->SetChoiceText(to_text(value.value));
      } else {
        continue;
      }
      // The user may type into the row, so its text can be anything; ApplyParameter parses it and
      // checks the range.
      item->freeEntry = true;
      parameterItems_.push_back(&category.Add(std::move(item)));
    }
    category.expanded = true;
  }
  const FormulaOutputs outputs = Outputs();
  if (outputs.empty()) return;
  PageItem& components = page_.AddCategory(CaptionComponents);
  PageItem* signals = nullptr;
  for (const auto& output : outputs) {
    if (!output || !is_shown_output_kind(output->drawKind)) continue;
    const int kind = output->drawKind;
    const VisualAttribute& attribute = output->visualAttribute;
    PageItem* category = &components;
    if (is_signal(kind)) {
      // The signals category is made on the first icon or shape output, so a formula without
      // signals does not show an empty one.
      if (!signals) {
        signals = &page_.AddCategory(CaptionSignals);
        signals->expanded = true;
      }
      category = signals;
    }
    Block block{output->name, {}};
    // A named output's visibility row carries the name as its caption and is the parent of its
    // other rows. An unnamed output has no such heading: its rows sit directly in the category.
    // OnItemChanged relies on this shape to find the output's name.
    const bool named = !output->name.empty();
    PageItem& visibility =
        category->Add(make_visibility(named ? output->name : CaptionVisibility, attribute.visible));
    if (named) visibility.description = CaptionVisibility;
    PageItem& parent = named ? visibility : *category;
    block.items.push_back(&visibility);
    auto add = [&](std::unique_ptr<PageItem> item) -> PageItem& {
      item->block = output->name;
      PageItem& added = parent.Add(std::move(item));
      block.items.push_back(&added);
      return added;
    };
    visibility.block = output->name;
    if (has_shift(kind))
      add(make_spin_item(CaptionHorizontalShift, attribute.horizontalDisplacement, 0, 1, -100,
                         100));
    if (has_line(kind)) {
      add(make_spin_item(CaptionLineWeight, attribute.width, 1, 0.5, 0, 100));
      add(make_line_style(attribute.lineStyle));
    }
    // AddColorItems puts its rows straight into the parent, not through add, so the rows from this
    // index on are entered in the block afterwards, together with their children.
    const std::size_t before = parent.children.size();
    if (has_colors(kind)) AddColorItems(*output, parent, named);
    for (std::size_t i = before; i < parent.children.size(); ++i) {
      PageItem& item = *parent.children[i];
      item.block = output->name;
      block.items.push_back(&item);
      for (auto& child : item.children) {
        child->block = output->name;
        block.items.push_back(child.get());
      }
    }
    if (named && kind != kDrawIcon) {
      visibility.indent = 1;
      visibility.bold = true;
    }
    if (kind == kDrawVolumeOverPrice) {
      add(make_choice_item(CaptionDateTime, {"Auto", "Custom"}, {0, 1},
                           is_zero_time(attribute.refStartTime) ? 0 : 1));
      add(make_date(CaptionStartDateTime, attribute.refStartTime));
      add(make_date(CaptionEndDateTime, attribute.refEndTime));
    }
    if (attribute.visible) parent.expanded = true;
    blocks_.push_back(std::move(block));
  }
  components.expanded = true;
}

// Adds one colour row for an output without colour scripts. With scripts it adds a chooser holding
// the up and down colours and, for lines and filled regions, the single colour too; the script's
// name decides which of them is hidden.
void IndicatorProperties::AddColorItems(const FormulaData& output, PageItem& parent, bool named) {
  const VisualAttribute& attribute = output.visualAttribute;
  const int kind = output.drawKind;
  const std::vector<std::string> names = script_names(attribute);
  if (names.empty()) {
    parent.Add(make_color_item("Line Color", {attribute.color.argb}, {kNoColor}, {"Line Color"}));
    return;
  }
  auto style = make_choice_item(CaptionColorStyle, names, {}, 0);
  style->SetChoiceText(attribute.colorScriptName);
  style->indent = named ? 2 : 1;
  PageItem& added = parent.Add(std::move(style));
  added.Add(make_color_item(CaptionUpDownColor, {attribute.upColor.argb, attribute.downColor.argb},
                            {kNoColor, kNoColor}, {"Up Color", "Down Color"}));
  if (kind == kDrawFillRgn || kind == kDrawLine)
    added.Add(make_color_item("Line Color", {attribute.color.argb}, {kNoColor}, {"Line Color"}));
  const bool byScript = attribute.colorScriptName != DefaultColorScriptName;
  if (PageItem* line = added.FindChild("Line Color")) line->hidden = byScript;
  added.FindChild(CaptionUpDownColor)->hidden = !byScript;
  if (attribute.visible) added.expanded = true;
}

// Writes the colours into the rows that exist. Which rows those are was settled by AddColorItems:
// with a script chooser the colours are its children, without one the colour row stands in the
// block itself.
void IndicatorProperties::RefreshColorItems(const FormulaData& output, PageItem& block) {
  const VisualAttribute& attribute = output.visualAttribute;
  PageItem* style = block.FindChild(CaptionColorStyle);
  if (style) {
    style->SetChoiceText(attribute.colorScriptName);
    if (PageItem* upDown = style->FindChild(CaptionUpDownColor))
      upDown->colors = {attribute.upColor.argb, attribute.downColor.argb};
    if (PageItem* line = style->FindChild("Line Color")) line->colors = {attribute.color.argb};
    place_colour_rows(block, attribute.colorScriptName);
  } else if (PageItem* line = block.FindChild("Line Color")) {
    line->colors = {attribute.color.argb};
  }
}

// Writes the current values into the existing rows, which must have been built for this same
// formula. Each item's kind decides whether the number, the choice or the text is set.
void IndicatorProperties::RefreshValues() {
  if (!formula_ || page_.Empty()) return;
  const FormulaParams params = formula_->GetParameters();
  for (std::size_t i = 0; i < params.size() && i < parameterItems_.size(); ++i) {
    ParameterValue value{params[i].name, params[i].defaultValue};
    formula_->GetParameter(value);
    PageItem& item = *parameterItems_[i];
    if (item.kind == PageItemKind::kSpin || item.kind == PageItemKind::kDouble)
      item.number = to_double(value.value);
    else if (item.kind == PageItemKind::kChoice)
      item.SetChoiceText(to_text(value.value));
    else
      item.text = to_text(value.value);
  }
  // Counts shown outputs only, so the nth shown output meets the nth block as Rebuild made them.
  // Outputs beyond the known blocks are left out.
  std::size_t next = 0;
  for (const auto& output : Outputs()) {
    if (!output || !is_shown_output_kind(output->drawKind)) continue;
    if (next >= blocks_.size()) break;
    Block& block = blocks_[next++];
    const VisualAttribute& attribute = output->visualAttribute;
    // Rebuild enters the visibility row first in each block, so front() is that row and a block is
    // never empty.
    PageItem& visibility = *block.items.front();
    visibility.SetChoiceValue(attribute.visible ? 1 : 0);
    PageItem& parent = output->name.empty() ? *visibility.parent : visibility;
    // The block's own rows: an unnamed output's share the category.
    auto own = [&block](const char* caption) -> PageItem* {
      // The search stays within the block because several unnamed outputs can share a category,
      // where a search by caption could return another output's row.
      for (PageItem* item : block.items)
        if (item->caption == caption) return item;
      return nullptr;
    };
    if (PageItem* shift = own(CaptionHorizontalShift))
      shift->number = attribute.horizontalDisplacement;
    if (PageItem* weight = own(CaptionLineWeight)) weight->number = attribute.width;
    if (PageItem* style = own("Line Style")) {
      style->choice = attribute.lineStyle;
      style->text = attribute.lineStyle >= 0 && attribute.lineStyle < 5
                        ? widget::kLineStyleNames[attribute.lineStyle]
                        : "";
      style->hidden = line_style_hidden(attribute.lineStyle);
    }
    if (PageItem* start = own(CaptionStartDateTime))
      start->number = is_zero_time(attribute.refStartTime) ? now_ole_utc() : attribute.refStartTime;
    if (PageItem* end = own(CaptionEndDateTime))
      end->number = is_zero_time(attribute.refEndTime) ? now_ole_utc() : attribute.refEndTime;
    if (has_colors(output->drawKind)) RefreshColorItems(*output, parent);
  }
}

// Finds out what an edited item means by walking up its ancestors until one is a known category or
// the colour style row. A colour under "MA1" with scripts meets the colour style row first, and
// its parent gives the name; without scripts the walk goes on to the components category. Only a
// refused parameter returns a message.
std::optional<std::string> IndicatorProperties::OnItemChanged(PageItem& item) {
  if (!formula_) return std::nullopt;
  // An item directly below a category belongs to an output without a name, so the category's own
  // caption must not be taken for one.
  auto output_of = [](const PageItem& parent, const char* category) {
    return parent.caption == category ? std::string() : parent.caption;
  };
  for (PageItem* ancestor = item.parent; ancestor; ancestor = ancestor->parent) {
    const std::string& caption = ancestor->caption;
    const bool isVisibility =
        item.caption == CaptionVisibility || item.description == CaptionVisibility;
    const std::string visibilityText = item.choice == 1 ? "VISIBLE" : "INVISIBLE";
    if (caption == CaptionParameters) return ApplyParameter(item);
    if (caption == CaptionSignals) {
      if (!isVisibility) continue;
      // On a named output the visibility row is itself the heading, so its caption is the name; on
      // an unnamed one the caption is the plain visibility label.
      const std::string name = item.caption != CaptionVisibility
                                   ? item.caption
                                   : output_of(*item.parent, CaptionSignals);
      Apply(name, visibilityText);
      return std::nullopt;
    }
    if (caption == CaptionComponents) {
      const std::string name = output_of(*item.parent, CaptionComponents);
      if (item.caption == CaptionLineWeight) {
        Apply(name, "WIDTH" + item.ValueText());
      } else if (item.caption == "Line Color") {
        // The index goes first so that the copy Apply makes for the formula holds the chosen
        // colour without it.
        ClearColorIndex(name);
        Apply(name, "COLOR#" + widget::FormatColorHex(item.colors.at(0)));
      } else if (isVisibility) {
        Apply(item.caption != CaptionVisibility ? item.caption : name, visibilityText);
      } else if (item.caption == CaptionHorizontalShift) {
        Apply(name, "HORIZONTALDISPLACEMENT" + item.ValueText());
      } else if (item.caption == "Line Style") {
        Apply(name, item.text);
      } else if (item.caption == CaptionColorStyle) {
        Apply(name, "COLORSCRIPTNAME" + item.text);
      } else if (item.caption == CaptionDateTime) {
        const bool custom = item.choice == 1;
        // Both texts are made before either is applied, since Apply calls the owner and the page's
        // rows may be refreshed meanwhile. "Auto" writes zero for both times, which reads back as
        // unset, while the date rows keep their numbers for a later "Custom".
        std::string texts[2];
        const char* captions[2] = {CaptionStartDateTime, CaptionEndDateTime};
        const char* keywords[2] = {"REFSTARTTIME", "REFENDTIME"};
        for (int i = 0; i < 2; ++i) {
          PageItem* date = item.parent->FindChild(captions[i]);
          if (!date) continue;
          date->hidden = !custom;
          texts[i] = reference_time_attribute(keywords[i], custom ? date->number : 0.0);
        }
        Apply(name, texts[0]);
        Apply(name, texts[1]);
      } else if (item.caption == CaptionStartDateTime) {
        Apply(name, reference_time_attribute("REFSTARTTIME", item.number));
      } else if (item.caption == CaptionEndDateTime) {
        Apply(name, reference_time_attribute("REFENDTIME", item.number));
      } else {
        continue;
      }
      return std::nullopt;
    }
    if (caption == CaptionColorStyle) {
      const std::string name = output_of(*ancestor->parent, CaptionComponents);
      if (item.caption == CaptionUpDownColor) {
        Apply(name, "UPCOLOR#" + widget::FormatColorHex(item.colors.at(0)));
        Apply(name, "DOWNCOLOR#" + widget::FormatColorHex(item.colors.at(1)));
      } else if (item.caption == "Line Color") {
        ClearColorIndex(name);
        Apply(name, "COLOR#" + widget::FormatColorHex(item.colors.at(0)));
      } else {
        continue;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Checks the entry, writes it to the formula and has the chart calculated again. A refusal returns
// the message for the user, puts the old number back and leaves the formula and the owner
// untouched.
std::optional<std::string> IndicatorProperties::ApplyParameter(PageItem& item) {
  const FormulaParams params = formula_->GetParameters();
  const auto param = std::find_if(params.begin(), params.end(),
                                  [&](const FormulaParam& p) { return p.name == item.caption; });
  if (param != params.end()) {
    ParameterValue old{param->name, param->defaultValue};
    formula_->GetParameter(old);
    FormulaValue value;
    if (param->type == FormulaParam::kText) {
      value = item.text;
    } else {
      // What the row holds: the number the user entered (a spin's), or the
      // text typed into a free row.
      std::optional<double> number;
      if (!item.text.empty())
        number = widget::ParseNumberEntry(item.text);
      else if (std::isfinite(item.number))
        number = item.number;
      // The text has been read and is dropped, so that the next edit of the number is not hidden
      // by it.
      item.text.clear();
      const double low = to_double(param->minimum), high = to_double(param->maximum);
      // Limits count only when the lower one is below the upper one; two equal limits, such as 0
      // and 0, mean no range. For N with 1 to 250, an entry of 300 is refused with "takes a number
      // from 1 to 250".
      const bool ranged = low < high;
      auto restore = [&] { item.number = to_double(old.value); };
      if (!number) {
        restore();
        return "\"" + param->name + "\" takes a number.";
      }
      if (ranged && (*number < low || *number > high)) {
        restore();
        char range[96];
        if (param->type == FormulaParam::kInteger)
          std::snprintf(range, sizeof range, "%d to %d", to_int(param->minimum),
                        to_int(param->maximum));
        else
          std::snprintf(range, sizeof range, "%g to %g", low, high);
        return "\"" + param->name + "\" takes a number from " + range + ".";
      }
      item.number = *number;
      // An integer parameter is rounded to the nearest whole number after the range check, so 10.6
      // becomes 11 while 250.4 is already refused against a limit of 250.
      if (param->type == FormulaParam::kInteger)
        value = static_cast<int>(std::lround(*number));
      else
        value = *number;
    }
    formula_->SetParameter({param->name, value});
  }
  owner_.OnFormulaParametersChanged(formula_);
  return std::nullopt;
}

// The attribute is written before the owner is told, so whatever the owner reads or draws in
// answer has the new value.
void IndicatorProperties::Apply(const std::string& name, const std::string& text) {
  ApplyOutputAttribute(name, text);
  owner_.OnFormulaAttributesChanged(formula_);
}

bool IndicatorProperties::SaveAsDefault() {
  if (!formula_) return false;
  store_(formula_);
  return true;
}

// ---- the panel ------------------------------------------------------------------

IndicatorPanelModel::IndicatorPanelModel(IndicatorPanelOwner& owner, IndicatorPanelView& view,
                                         OutputsOf outputs)
    : owner_(owner), view_(view), properties_(*this, std::move(outputs)) {
  rows_.attach(this);
}

// Detaching in the destructor's body happens before the members are destroyed, so the rows cannot
// announce anything to a half destroyed panel.
IndicatorPanelModel::~IndicatorPanelModel() { rows_.detach(this); }

// The view is told whether the rows are new or only their values. The height is asked for only
// with new rows, so a change of values does not resize the group.
void IndicatorPanelModel::Show(const FormulaPtr& formula, const PanePtr& pane) {
  const bool rebuilt = properties_.SetFormula(formula, pane);
  view_.ShowPage(rebuilt);
  if (rebuilt) UpdatePageHeight();
}

void IndicatorPanelModel::UpdatePageHeight() {
  view_.RequestGroupHeight(kIndicatorPropertiesGroup,
                           properties_.Page().PreferredHeight(pageRowHeight_));
}

void IndicatorPanelModel::AddIndicator(const PanePtr& pane, const FormulaPtr& formula) {
  rows_.AddFormula(pane, formula);
  Show(formula, pane);
}

void IndicatorPanelModel::RemoveIndicator(const PanePtr& pane, const FormulaPtr& formula) {
  // No page is shown from here: the list announces the row as unchecked, and OnIndicatorSelected
  // empties the page in answer.
  rows_.RemoveFormula(pane, formula);
}

void IndicatorPanelModel::ReplaceIndicator(const PanePtr& pane, const FormulaPtr& old,
                                           const FormulaPtr& replacement) {
  rows_.ReplaceFormula(pane, old, replacement);
  Show(replacement, pane);
}

// Brings the page in line with the selected row; with no selection, or an unchecked one, the page
// is emptied.
void IndicatorPanelModel::RefreshProperties() {
  PanePtr pane;
  FormulaPtr formula;
  if (rows_.GetCheckedItem(rows_.GetSelection(), pane, formula))
    Show(formula, pane);
  else
    Show(nullptr, nullptr);
}

void IndicatorPanelModel::OnCommand(int id) {
  // The row can be -1 when nothing is selected; DeleteItem and MoveItem both ignore an index
  // outside the list.
  const int row = rows_.GetSelection();
  switch (id) {
    case kIndicatorDelete:
      rows_.DeleteItem(row);
      break;
    case kIndicatorMoveUp:
      rows_.MoveItem(row, -1);
      break;
    case kIndicatorMoveDown:
      rows_.MoveItem(row, +1);
      break;
    default:
      break;
  }
}

bool IndicatorPanelModel::IsEditEnabled() const {
  PanePtr pane;
  FormulaPtr formula;
  return owner_.HasCustomScriptPrivilege() &&
         rows_.GetCheckedItem(rows_.GetSelection(), pane, formula) && formula &&
         formula->IsEditable();
}

// Follows a formula that was saved, renamed or removed in the script dialog. Rows under the old
// name go when the name changed or the formula was removed; when it was saved under the same name
// they stay. An empty new name ends it there, otherwise the name is noted for OnFormulaChosen and
// the instances are rebuilt.
void IndicatorPanelModel::OnFormulaListChanged(const std::string& oldName,
                                               const std::string& newName, bool remove) {
  if (newName != oldName || remove) {
    // Goes from the last row to the first, so deleting one does not shift the rows still to be
    // looked at.
    for (int row = static_cast<int>(rows_.Rows().size()); row-- > 0;) {
      const FormulaPtr& formula = rows_.Rows()[row].formula;
      if (formula && formula->GetName() == oldName) rows_.DeleteItem(row);
    }
  }
  std::erase(savedInDialog_, oldName);
  if (newName.empty()) return;
  // Erasing before appending keeps each name in the list once, however often it is saved.
  std::erase(savedInDialog_, newName);
  savedInDialog_.push_back(newName);
  owner_.RebuildFormulaInstances(newName);
}

void IndicatorPanelModel::OnFormulaChosen(const std::string& name) {
  // The name is taken out of the list as it is looked up, so the note serves one choice only.
  const bool saved = std::erase(savedInDialog_, name) > 0;
  const auto& rows = rows_.Rows();
  const bool onChart = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
    return row.formula && row.formula->GetName() == name;
  });
  // The instances on the chart were already rebuilt when the formula was saved, so this choice
  // must not add a second one. Choosing the name again later does add it.
  if (saved && onChart) return;
  owner_.AddFormula(name);
}

std::optional<std::string> IndicatorPanelModel::OnItemChanged(PageItem& item) {
  // The caption is read before the change is applied, as the item may not survive it. Switching
  // between "Auto" and "Custom" hides or shows the two date rows without a rebuild, so the height
  // has to be asked for here.
  const bool dateMode = item.caption == CaptionDateTime;
  std::optional<std::string> refused = properties_.OnItemChanged(item);
  if (dateMode) UpdatePageHeight();
  return refused;
}

void IndicatorPanelModel::OnIndicatorChecked(const PanePtr& pane, const FormulaPtr& formula,
                                             bool checked, const PanePtr& nextCheckedPane) {
  owner_.ShowIndicator(pane, formula, checked, nextCheckedPane);
}

void IndicatorPanelModel::OnIndicatorSelected(const PanePtr& pane, const FormulaPtr& formula,
                                              bool checked) {
  if (!checked)
    Show(nullptr, nullptr);
  else
    Show(formula, pane);
}

void IndicatorPanelModel::OnListHeightChanged(int preferredHeight) {
  // Until the toolbar's height is known the sum would be too small, so no height is requested.
  if (toolbarHeight_ <= 0) return;
  view_.RequestGroupHeight(kIndicatorListGroup, toolbarHeight_ + preferredHeight);
}

void IndicatorPanelModel::OnIndicatorMoving(const std::string& key, bool done) {
  owner_.KeepDrawingsAcrossMove(key, done);
}

// Rewrites the row's text and returns its pane, or null when the formula has no row or an
// unchecked one. Both callers below then leave the owner alone, as there is nothing on the chart
// to update.
PanePtr IndicatorPanelModel::RefreshShownRow(const FormulaPtr& formula) {
  PanePtr pane;
  FormulaPtr shown;
  if (!rows_.GetCheckedItem(rows_.FindFormula(formula), pane, shown)) return nullptr;
  rows_.RefreshFormula(pane, formula);
  return pane;
}

void IndicatorPanelModel::OnFormulaParametersChanged(const FormulaPtr& formula) {
  // Parameters change the calculated values, so the pane is calculated again; a change of
  // attributes, below, is only reported as such.
  if (const PanePtr pane = RefreshShownRow(formula)) owner_.RecalculatePanel(pane, formula);
}

void IndicatorPanelModel::OnFormulaAttributesChanged(const FormulaPtr& formula) {
  if (const PanePtr pane = RefreshShownRow(formula))
    owner_.OnFormulaAttributesChanged(pane, formula);
}

}  // namespace chart_panels
