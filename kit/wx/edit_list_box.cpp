/*
 * Builds a one-column list under an optional bar with a hint and a Delete button, and lets the
 * owner's hooks decide what happens to its rows. A finished in-place edit ends in RenameRow and
 * the button in DeleteRow, so changes by hand and by code meet the same checks; only then does the
 * control change and changed_ get called. An unset hook or test permits. Rows are named by index,
 * which shifts after a deletion, while the item data stays with its row.
 */
#include "kit/wx/edit_list_box.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace kit {

namespace {
wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
}  // namespace

EditListBox::EditListBox(wxWindow* parent, wxWindowID id, bool editable, const std::string& hint)
    : wxPanel(parent, id), editable_(editable) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Nothing owns bar until column takes it, hence the delete when it goes unused.
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  if (editable_ || !hint.empty())
    bar->Add(new wxStaticText(this, wxID_ANY, ToWx(hint)), 1, wxALIGN_CENTER_VERTICAL);
  if (editable_) {
    delete_button_ = new wxButton(this, wxID_DELETE, "Delete");
    // The button starts disabled and no selection handler here enables it; that is left to
    // EnableDelete.
    delete_button_->Disable();
    delete_button_->Bind(wxEVT_BUTTON, &EditListBox::OnDeleteButton, this);
    bar->Add(delete_button_, 0, wxLEFT, 6);
  }
  // A pick-only list without a hint has nothing above it.
  if (editable_ || !hint.empty())
    column->Add(bar, 0, wxEXPAND | wxBOTTOM, 4);
  else
    delete bar;
  long style = wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_THEME;
  if (editable_) style |= wxLC_EDIT_LABELS;
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(260, 160), style);
  list_->AppendColumn("");
  column->Add(list_, 1, wxEXPAND);
  SetSizer(column);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &EditListBox::OnSelected, this);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &EditListBox::OnActivated, this);
  list_->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, &EditListBox::OnBeginEdit, this);
  list_->Bind(wxEVT_LIST_END_LABEL_EDIT, &EditListBox::OnEndEdit, this);
  list_->Bind(wxEVT_SIZE, &EditListBox::OnSize, this);
}

void EditListBox::Append(const std::string& text, long data) {
  const long row = list_->InsertItem(list_->GetItemCount(), ToWx(text));
  list_->SetItemData(row, data);
}

long EditListBox::GetCount() const { return list_->GetItemCount(); }

std::string EditListBox::GetText(long row) const { return list_->GetItemText(row).utf8_string(); }

long EditListBox::GetData(long row) const { return static_cast<long>(list_->GetItemData(row)); }

long EditListBox::GetSelection() const {
  return list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

bool EditListBox::Select(long row) {
  if (row < 0 || row >= GetCount() || (may_select_ && !may_select_(row))) return false;
  list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                      wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  return true;
}

bool EditListBox::EditRow(long row) {
  if (!editable_ || row < 0 || row >= GetCount() || (may_edit_ && !may_edit_(row))) return false;
  return list_->EditLabel(row) != nullptr;
}

void EditListBox::EndEdit() {
  // False means not cancelled, so the typed text goes on to OnEndEdit and the rename hook.
  if (list_->GetEditControl()) list_->EndEditLabel(false);
}

bool EditListBox::RenameRow(long row, const std::string& text) {
  if (!editable_ || row < 0 || row >= GetCount() || (may_edit_ && !may_edit_(row))) return false;
  // The hook runs before the label changes, so a refusal leaves nothing to undo, and GetText still
  // gives the old name inside it.
  if (rename_ && !rename_(row, text)) return false;
  list_->SetItemText(row, ToWx(text));
  Notify();
  return true;
}

bool EditListBox::DeleteRow(long row) {
  if (!editable_ || row < 0 || row >= GetCount()) return false;
  // The hook is asked while the row is still there, so it can read its text and data by this
  // index.
  if (delete_ && !delete_(row)) return false;
  list_->DeleteItem(row);
  Notify();
  return true;
}

void EditListBox::EnableDelete(bool enable) {
  if (delete_button_) delete_button_->Enable(enable);
}

bool EditListBox::IsDeleteEnabled() const { return delete_button_ && delete_button_->IsEnabled(); }

void EditListBox::OnSelected(wxListEvent& event) {
  // A row the owner keeps from being picked is let go again at once.
  if (may_select_ && !may_select_(event.GetIndex())) {
    // Only the selected bit is in the mask, so the focus stays; returning here keeps changed_ from
    // hearing of a refused pick.
    list_->SetItemState(event.GetIndex(), 0, wxLIST_STATE_SELECTED);
    return;
  }
  Notify();
}

void EditListBox::OnActivated(wxListEvent& event) { EditRow(event.GetIndex()); }

void EditListBox::OnBeginEdit(wxListEvent& event) {
  // Covers edits the control starts by itself, which do not pass through EditRow.
  if (!editable_ || (may_edit_ && !may_edit_(event.GetIndex()))) event.Veto();
}

void EditListBox::OnEndEdit(wxListEvent& event) {
  if (event.IsEditCancelled()) return;
  // The control writes the label itself unless vetoed; RenameRow already has.
  event.Veto();
  RenameRow(event.GetIndex(), event.GetLabel().utf8_string());
}

// With nothing selected GetSelection gives -1, which DeleteRow turns down before asking the hook.
void EditListBox::OnDeleteButton(wxCommandEvent&) { DeleteRow(GetSelection()); }

void EditListBox::OnSize(wxSizeEvent& event) {
  list_->SetColumnWidth(0, list_->GetClientSize().GetWidth());
  event.Skip();
}

void EditListBox::Notify() {
  if (changed_) changed_();
}

}  // namespace kit
