/*
 * Keeps the template dialog's working copy of a template list and decides what its controls show.
 * The constructor makes a row for each item; edits and deletions then change only those rows,
 * while the permission questions go to the item behind a row. Check is asked after each change and
 * touches nothing. ApplyOrganize finally compares the rows with the list and carries the
 * differences to the store. The rows refer to items by index, so the list must not be reordered or
 * shortened while the dialog is open.
 */
#include "qv_orbisk/session/template_config.h"

#include <algorithm>
#include <cctype>

#include "qv_orbisk/session/template_store.h"

// The backward search stops at the first non-blank found from the front, so a text of blanks only
// gives an empty string. The predicate takes unsigned char because std::isspace is undefined for
// negative values.
std::string trim_template_name(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), blank);
  return std::string(first, last.base());
}

// Names of different length are unequal, as both ends are given to std::equal.
bool same_template_name(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

TemplateConfig::TemplateConfig(TemplateList* list, Mode mode) : list_(list), mode_(mode) {
  int data = kRowDataBase;
  for (const auto& item : list_->items) rows_.push_back({item->GetName(), data++});
}

const char* TemplateConfig::Caption() const {
  return mode_ == Mode::kOrganize ? "Organize Templates ..." : "Save Template As ...";
}

// Null for a row past the end and for data outside the list, so the permission checks below can
// pass on any row number.
CTemplateItem* TemplateConfig::ItemOf(std::size_t row) const {
  if (row >= rows_.size()) return nullptr;
  const int index = rows_[row].data - kRowDataBase;
  if (index < 0 || static_cast<std::size_t>(index) >= list_->items.size()) return nullptr;
  return list_->items[static_cast<std::size_t>(index)].get();
}

bool TemplateConfig::CanSelect(std::size_t row) const {
  const CTemplateItem* item = ItemOf(row);
  return item != nullptr && item->HasPermission(CTemplateItem::kSave);
}

bool TemplateConfig::CanEdit(std::size_t row) const {
  const CTemplateItem* item = ItemOf(row);
  return mode_ == Mode::kOrganize && item != nullptr && item->HasPermission(CTemplateItem::kRename);
}

bool TemplateConfig::CanDelete(std::size_t row) const {
  const CTemplateItem* item = ItemOf(row);
  return mode_ == Mode::kOrganize && item != nullptr && item->HasPermission(CTemplateItem::kDelete);
}

void TemplateConfig::SetRowText(std::size_t row, std::string text) {
  if (row < rows_.size()) rows_[row].text = std::move(text);
}

// A row without the right to delete stays, which also keeps its template out of the deletions in
// ApplyOrganize.
void TemplateConfig::DeleteRow(std::size_t row) {
  if (CanDelete(row)) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
}

TemplateConfig::State TemplateConfig::Check(std::optional<std::size_t> selected,
                                            const std::string& name_box) const {
  State state;
  if (mode_ == Mode::kOrganize) {
    // True for no rows at all, so OK stays enabled after the last row is removed.
    const bool valid = std::all_of(rows_.begin(), rows_.end(),
                                   [](const Row& r) { return is_valid_template_name(r.text); });
    state.ok_label = "OK";
    state.ok_enabled = valid;
    state.warning_shown = !valid;
    state.delete_enabled = selected && CanDelete(*selected);
    return state;
  }
  const std::string name = trim_template_name(name_box);
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [&](const Row& r) { return same_template_name(r.text, name); });
  bool allowed = true;
  if (found == rows_.end()) {
    state.ok_label = "Save";
  } else {
    state.ok_label = "Overwrite";
    // Position in rows_, which ItemOf turns into the item. Overwriting needs the right to save; a
    // new name needs no item.
    const CTemplateItem* item = ItemOf(static_cast<std::size_t>(found - rows_.begin()));
    allowed = item != nullptr && item->HasPermission(CTemplateItem::kSave);
  }
  state.ok_enabled = is_valid_template_name(name) && allowed;
  // An empty name disables the button without a warning, since nothing wrong has been typed yet.
  state.warning_shown = !state.ok_enabled && !name.empty();
  return state;
}

// Names are not validated here; Check does that before OK can be pressed. The rows are out of date
// afterwards, because deletions shift the list.
std::vector<TemplateConfig::Refusal> TemplateConfig::ApplyOrganize() {
  std::vector<Refusal> refused;
  // Starts with the name of each item and loses those that still have a row; what remains was
  // deleted by the user.
  std::vector<std::string> left;
  for (const auto& item : list_->items) left.push_back(item->GetName());
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    CTemplateItem* item = ItemOf(row);
    const std::string& text = rows_[row].text;
    if (item == nullptr || text.empty()) continue;
    const std::string old_name = item->GetName();
    if (auto it = std::find(left.begin(), left.end(), old_name); it != left.end()) left.erase(it);
    if (text == old_name) continue;
    // Compares with the names as they are now, so earlier renames count: A to Z and then B to A
    // works, while swapping A and B is refused.
    const bool taken =
        std::any_of(list_->items.begin(), list_->items.end(), [&](const auto& other) {
          return other.get() != item && same_template_name(other->GetName(), text);
        });
    if (taken || !item->Rename(text)) refused.push_back({old_name, text});
  }
  // Last, because ItemOf needs the list's indexes unchanged during the renames.
  for (const std::string& name : left)
    if (!list_->Delete(name)) refused.push_back({name, ""});
  return refused;
}

std::string TemplateConfig::RefusalText(const std::vector<Refusal>& refusals) {
  std::string text = "These changes could not be made:";
  for (const Refusal& r : refusals) {
    if (r.new_name.empty())
      text += "\n- \"" + r.name + "\" was not deleted";
    else
      text += "\n- \"" + r.name + "\" was not renamed to \"" + r.new_name + "\"";
  }
  return text;
}
