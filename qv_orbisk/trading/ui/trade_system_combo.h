// A combo box of the order list's "Search" bar: its list and its edit field
// tell the owner window what was chosen or typed (Enter) as one typed event,
// kit::GridComboChoiceEvent, whose kind is the box's name and whose value is
// the text. The items keep item data through kit::ItemDataCombo.
#pragma once

#include <string>

#include <wx/weakref.h>

#include "kit/wx/item_data_combo.h"

class wxComboBox;
class wxCommandEvent;
class wxWindow;

namespace trading {

class CTradeSystemComboBox {
 public:
  CTradeSystemComboBox() = default;
  ~CTradeSystemComboBox();
  CTradeSystemComboBox(const CTradeSystemComboBox&) = delete;
  CTradeSystemComboBox& operator=(const CTradeSystemComboBox&) = delete;

  // Makes the box as a child of `parent` (200 wide, its list up to 250 high),
  // telling `owner` what it chooses; false when the window cannot be made.
  bool CreateCombo(wxWindow* parent, int id, wxWindow* owner);
  wxComboBox* Box() const { return box_.get(); }
  kit::ItemDataCombo Items() const { return kit::ItemDataCombo(box_.get()); }

  // A box that is not editable offers only its list; it stays white.
  void SetEditable(bool editable);
  bool IsEditable() const;
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& GetName() const { return name_; }
  std::string GetText() const;
  // Shows the text without telling the owner.
  void SetText(const std::string& text);

 private:
  void OnSelect(wxCommandEvent& event);
  void OnEnter(wxCommandEvent& event);
  void Send(const std::string& text);

  wxWeakRef<wxComboBox> box_;
  wxWeakRef<wxWindow> owner_;
  std::string name_;
};

}  // namespace trading
