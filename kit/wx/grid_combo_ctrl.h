// A combo box whose drop-down is one of the kit's report grids instead of a
// list: the owner makes the grid, feeds it rows and decides what a choice
// is; the combo owns the typing, the keys, the opening and closing of the
// drop-down, and hands a choice to its owner window as a typed event.
#pragma once

#include <functional>
#include <string>

#include <wx/combo.h>
#include <wx/event.h>
#include <wx/weakref.h>

namespace kit {

class ReportControl;

// A choice made in a grid combo, sent to the combo's owner window at once
// (the message 9 of the Windows design, whose two heap texts become these
// two values): who sends it ("StockSearch") and what was chosen.
class GridComboChoiceEvent : public wxCommandEvent {
 public:
  GridComboChoiceEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
  GridComboChoiceEvent(wxEventType type, int id, std::string kind, std::string value)
      : wxCommandEvent(type, id), kind_(std::move(kind)), value_(std::move(value)) {}
  wxEvent* Clone() const override { return new GridComboChoiceEvent(*this); }

  const std::string& GetKind() const { return kind_; }
  const std::string& GetValue() const { return value_; }

 private:
  std::string kind_;
  std::string value_;
};

wxDECLARE_EVENT(EVT_GRID_COMBO_CHOICE, GridComboChoiceEvent);

class GridComboCtrl : public wxComboCtrl {
 public:
  // The window message number the choice stands for.
  static constexpr int kChoiceMessage = 9;
  // Makes the drop-down's grid as a child of the drop-down window.
  using MakeGrid = std::function<ReportControl*(wxWindow* parent)>;

  // What the owner does at each step of the user's; empty hooks do nothing.
  struct Hooks {
    // The text was typed or deleted (not when the program set it).
    std::function<void(const std::string& text)> text_changed;
    // Enter: choose what the drop-down points at.
    std::function<void()> choose;
    // Up (-1) or Down (+1) moved the drop-down's focused row.
    std::function<void(int step)> moved;
    // The drop-down opened.
    std::function<void()> opened;
    // The keyboard focus left the combo and its drop-down.
    std::function<void()> focus_lost;
    // Escape while the drop-down is closed (an in-place combo closes).
    std::function<void()> escape;
  };

  GridComboCtrl() = default;
  ~GridComboCtrl() override;

  // The drop-down is at least `popup_width` and at most `popup_height`
  // 96-dpi pixels; false when the window or the grid cannot be made.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
              MakeGrid make_grid, int popup_width = 400, int popup_height = 250);

  ReportControl* GetGrid() const;
  // The drop-down's size when it opens, in screen pixels.
  wxSize GetDropDownSize() const;
  Hooks& hooks() { return hooks_; }

  // The window that hears choices: the one set, else the parent.
  void SetOwnerWindow(wxWindow* owner) { owner_ = owner; }
  wxWindow* GetOwnerWindow() const;
  // Hands a choice to the owner window now; true when it was handled there.
  bool SendChoice(const std::string& kind, const std::string& value);

  // The box's text (UTF-8); setting it tells no hook.
  std::string GetText() const;
  void SetText(const std::string& text);
  void SelectAllText();
  void CaretToEnd();

  void Open();
  void Close();
  bool IsOpen() const { return IsPopupShown(); }
  // The drop-down window's screen rectangle while it is open, empty else.
  wxRect GetPopupScreenRect() const;
  // Destroys the drop-down and its grid now; owners whose grid object dies
  // before the combo call it first.
  void DestroyDropDown();

 protected:
  // The box's button, F4 and Alt+Down open and close the drop-down here.
  void ShowPopup() override;
  void HidePopup(bool generateEvent = false) override;

 private:
  void OnKey(wxKeyEvent& event);
  void OnText(wxCommandEvent& event);
  void OnTextFocusLost(wxFocusEvent& event);
  void CheckFocus();
  bool Owns(const wxWindow* window) const;

  Hooks hooks_;
  wxWeakRef<wxWindow> drop_down_;
  wxWeakRef<ReportControl> grid_;
  wxWeakRef<wxWindow> owner_;
  int popup_width_ = 400;
  int popup_height_ = 250;
};

}  // namespace kit
