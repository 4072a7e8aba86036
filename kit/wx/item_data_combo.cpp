/*
 * Wraps a wxComboBox that it doesn't own, storing a second string with each item and searching the
 * shown texts by prefix. Strings are UTF-8 outside and wxString inside. Without a box the calls do
 * nothing or answer empty, 0 or -1, mostly by way of GetCount being 0.
 */
#include "kit/wx/item_data_combo.h"

#include <wx/clntdata.h>
#include <wx/combobox.h>

namespace kit {

int ItemDataCombo::Append(const std::string& text, const std::string& data) {
  if (!box_) return -1;
  // The box takes ownership of the data object and deletes it with its item, so Clear needs no
  // loop of its own.
  return box_->Append(wxString::FromUTF8(text), new wxStringClientData(wxString::FromUTF8(data)));
}

void ItemDataCombo::Clear() {
  if (box_) box_->Clear();
}

int ItemDataCombo::GetCount() const { return box_ ? static_cast<int>(box_->GetCount()) : 0; }

std::string ItemDataCombo::GetItemData(int item) const {
  // The range check also covers a missing box, and the last test keeps GetClientObject from being
  // asked on a box that holds no such objects.
  if (item < 0 || item >= GetCount() || !box_->HasClientObjectData()) return {};
  const auto* data = static_cast<wxStringClientData*>(box_->GetClientObject(item));
  return data ? data->GetData().utf8_string() : std::string();
}

std::string ItemDataCombo::GetItemText(int item) const {
  if (item < 0 || item >= GetCount()) return {};
  return box_->GetString(item).utf8_string();
}

int ItemDataCombo::GetSelection() const { return box_ ? box_->GetSelection() : -1; }

void ItemDataCombo::SetSelection(int item) {
  // Negative values pass on purpose of the test: -1 clears the selection.
  if (box_ && item < GetCount()) box_->SetSelection(item);
}

std::string ItemDataCombo::GetText() const {
  return box_ ? box_->GetValue().utf8_string() : std::string();
}

int ItemDataCombo::FindPrefix(const std::string& prefix, int start) const {
  const int count = GetCount();
  if (count == 0) return -1;
  const wxString wanted = wxString::FromUTF8(prefix).Lower();
  // A start outside the items counts as 0. With three items and start 2 the loop then visits 2, 0,
  // 1, each once; an empty prefix matches the start item itself.
  if (start < 0 || start >= count) start = 0;
  for (int n = 0; n < count; ++n) {
    const int item = (start + n) % count;
    if (box_->GetString(item).Lower().StartsWith(wanted)) return item;
  }
  return -1;
}

}  // namespace kit
