#include "kit/wx/grid_combo_ctrl.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/popupwin.h>
#include <wx/textctrl.h>

#include "kit/wx/report_control.h"

namespace kit {

wxDEFINE_EVENT(EVT_GRID_COMBO_CHOICE, GridComboChoiceEvent);

namespace {

// The toolkit's combo wants a popup interface of its own; the drop-down here
// is not one (see Create), so the interface is a stand-in that is never made.
class GridStandIn : public wxComboPopup {
 public:
  bool Create(wxWindow*) override { return false; }
  bool LazyCreate() override { return true; }
  // The toolkit hands keys to it while the drop-down shows.
  wxWindow* GetControl() override { return control.get(); }
  wxString GetStringValue() const override { return m_combo ? m_combo->GetValue() : wxString(); }

  wxWeakRef<wxWindow> control;
};

}  // namespace

GridComboCtrl::~GridComboCtrl() { DestroyDropDown(); }

bool GridComboCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, MakeGrid make_grid, int popup_width, int popup_height) {
  if (!wxComboCtrl::Create(parent, id, wxEmptyString, pos, size, style | wxTE_PROCESS_ENTER))
    return false;
  auto* stand_in = new GridStandIn();
  SetPopupControl(stand_in);
  popup_width_ = popup_width;
  popup_height_ = popup_height;
  // The drop-down is a popup window of its own rather than the toolkit's
  // combo popup: that one takes the keyboard while it shows (a grab), and
  // here the user types on into the box while the drop-down follows.
  drop_down_ = new wxPopupWindow(this, wxBORDER_SIMPLE);
  grid_ = make_grid ? make_grid(drop_down_) : nullptr;
  if (!grid_) return false;
  stand_in->control = grid_.get();
  drop_down_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    if (grid_ && drop_down_) grid_->SetSize(drop_down_->GetClientSize());
  });
  Bind(wxEVT_KEY_DOWN, &GridComboCtrl::OnKey, this);
  Bind(wxEVT_TEXT, &GridComboCtrl::OnText, this);
  if (wxTextCtrl* text = GetTextCtrl()) {
    // The box's keys are the combo's alone: the toolkit's own routing would
    // hand them to its popup while the drop-down shows, and the user could
    // not type on.
    wxComboCtrlBase* base = this;
    text->Unbind(wxEVT_KEY_DOWN, &GridComboCtrl::OnTextKey, base);
    text->Unbind(wxEVT_CHAR, &GridComboCtrl::OnTextKey, base);
    text->Unbind(wxEVT_KEY_UP, &GridComboCtrl::OnTextKey, base);
    text->Bind(wxEVT_KEY_DOWN, &GridComboCtrl::OnKey, this);
    text->Bind(wxEVT_KILL_FOCUS, &GridComboCtrl::OnTextFocusLost, this);
  }
  return true;
}

ReportControl* GridComboCtrl::GetGrid() const { return grid_.get(); }

wxWindow* GridComboCtrl::GetOwnerWindow() const {
  if (owner_) return owner_.get();
  return GetParent();
}

bool GridComboCtrl::SendChoice(const std::string& kind, const std::string& value) {
  wxWindow* owner = GetOwnerWindow();
  if (!owner) return false;
  GridComboChoiceEvent event(EVT_GRID_COMBO_CHOICE, GetId(), kind, value);
  event.SetEventObject(this);
  return owner->GetEventHandler()->ProcessEvent(event);
}

std::string GridComboCtrl::GetText() const { return GetValue().utf8_string(); }

void GridComboCtrl::SetText(const std::string& text) { ChangeValue(wxString::FromUTF8(text)); }

void GridComboCtrl::SelectAllText() { SelectAll(); }

void GridComboCtrl::CaretToEnd() { SetInsertionPointEnd(); }

void GridComboCtrl::DestroyDropDown() {
  if (drop_down_) drop_down_->Destroy();
  drop_down_ = nullptr;
  grid_ = nullptr;
  m_popupWinState = Hidden;
}

wxSize GridComboCtrl::GetDropDownSize() const {
  return {std::max(GetSize().x, FromDIP(popup_width_)), FromDIP(popup_height_)};
}

void GridComboCtrl::ShowPopup() {
  if (!drop_down_ || IsPopupShown()) return;
  const wxSize size = GetDropDownSize();
  const wxRect box = GetScreenRect();
  const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(this) == wxNOT_FOUND
                                      ? 0u
                                      : static_cast<unsigned>(wxDisplay::GetFromWindow(this)))
                            .GetClientArea();
  wxPoint at(box.x, box.GetBottom() + 1);
  // Above the box when there is no room below it; kept on the screen.
  if (at.y + size.y > screen.GetBottom() && box.y - size.y >= screen.y) at.y = box.y - size.y;
  at.x = std::max(screen.x, std::min(at.x, screen.GetRight() + 1 - size.x));
  drop_down_->SetSize(wxRect(at, size));
  grid_->SetSize(drop_down_->GetClientSize());
  drop_down_->Show();
  m_popupWinState = Visible;
  if (hooks_.opened) hooks_.opened();
}

void GridComboCtrl::HidePopup(bool /*generateEvent*/) {
  if (!IsPopupShown()) return;
  m_popupWinState = Hidden;
  if (drop_down_) drop_down_->Hide();
}

void GridComboCtrl::Open() {
  if (!IsPopupShown()) wxComboCtrl::Popup();
}

void GridComboCtrl::Close() {
  if (!IsPopupShown()) return;
  const bool focus_in_drop_down = Owns(FindFocus()) && FindFocus() != GetTextCtrl();
  HidePopup(true);
  // A click in the drop-down took the focus there: it goes back to the box.
  if (focus_in_drop_down && GetTextCtrl()) GetTextCtrl()->SetFocus();
}

wxRect GridComboCtrl::GetPopupScreenRect() const {
  if (!IsPopupShown() || !drop_down_) return {};
  return drop_down_->GetScreenRect();
}

void GridComboCtrl::OnKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      if (hooks_.choose) hooks_.choose();
      return;
    case WXK_UP:
    case WXK_DOWN: {
      if (event.AltDown()) break;  // the toolkit's drop-down toggle
      const int step = event.GetKeyCode() == WXK_UP ? -1 : 1;
      Open();
      ReportControl* grid = GetGrid();
      if (grid && grid->GetRowCount() > 0) {
        const int focused = grid->GetFocusedRow();
        const int next = focused < 0 ? 0 : std::clamp(focused + step, 0, grid->GetRowCount() - 1);
        grid->SelectRows({next});
        grid->SetFocusedRow(next);
        grid->EnsureVisible(next);
      }
      if (hooks_.moved) hooks_.moved(step);
      return;
    }
    case WXK_ESCAPE:
      if (IsPopupShown()) {
        Close();
        return;
      }
      if (hooks_.escape) {
        hooks_.escape();
        return;
      }
      break;
    default:
      break;
  }
  event.Skip();
}

void GridComboCtrl::OnText(wxCommandEvent& event) {
  event.Skip();
  if (hooks_.text_changed) hooks_.text_changed(GetText());
}

void GridComboCtrl::OnTextFocusLost(wxFocusEvent& event) {
  event.Skip();
  // A click into the drop-down moves the focus there for a moment: whether
  // the focus really left is known once it has arrived.
  CallAfter(&GridComboCtrl::CheckFocus);
}

bool GridComboCtrl::Owns(const wxWindow* window) const {
  const wxWindow* popup = drop_down_.get();
  for (; window; window = window->GetParent()) {
    if (window == this || (popup && window == popup)) return true;
  }
  return false;
}

void GridComboCtrl::CheckFocus() {
  if (Owns(FindFocus())) return;
  Close();
  if (hooks_.focus_lost) hooks_.focus_lost();
}

}  // namespace kit
