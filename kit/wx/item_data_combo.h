// Item data on a combo box of a dialog's layout: each item carries a text
// (an account code, an instrument code) beside the one it shows, and the
// box finds the item that begins with what the user typed.
#pragma once

#include <string>

class wxComboBox;

namespace kit {

class ItemDataCombo {
 public:
  explicit ItemDataCombo(wxComboBox* box = nullptr) : box_(box) {}

  wxComboBox* Box() const { return box_; }
  explicit operator bool() const { return box_ != nullptr; }

  // Adds an item showing `text` and keeping `data`; its index.
  int Append(const std::string& text, const std::string& data);
  void Clear();
  int GetCount() const;
  // The data of an item; empty outside the items.
  std::string GetItemData(int item) const;
  std::string GetItemText(int item) const;
  // The selected item, -1 for none (the user may have typed a text).
  int GetSelection() const;
  void SetSelection(int item);
  // The text the box shows (typed or selected).
  std::string GetText() const;

  // The first item whose text begins with `prefix`, ignoring case, looking
  // from item `start` to the last and then from the first: -1 when none.
  int FindPrefix(const std::string& prefix, int start = 0) const;

 private:
  wxComboBox* box_;
};

}  // namespace kit
