// The program's own property-grid items, shared by the chart's property
// pages and the scanner's criteria grid: colour swatches with their popup,
// level lists, spin numbers, choices stepped by a double-click, and line
// styles drawn as sample lines. They live in a CPropertyItemsGrid, which
// routes the clicks the toolkit grid does not give its items and shows a
// refused entry's message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include "kit/wx/scroll_bars.h"
#include "qv_orbisk/widgets/property_values.h"

class CCustomItemColor;
class wxBitmapButton;
class wxTextCtrl;

// The colours of one of the grid's paint themes.
struct PropertyGridPaint {
  wxColour caption, captionText, margin, line, cell, cellText, empty;
};
// Theme 4 is the property sheets' look, 7 the look of grouped members
// (captions in a band of their own); any other number is none (null), which
// leaves the toolkit's own colours.
const PropertyGridPaint* property_grid_paint(int theme);

class CPropertyItemsGrid : public kit::FitsItsScrollBars<wxPropertyGrid> {
 public:
  CPropertyItemsGrid(wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxPG_DEFAULT_STYLE);

  // How a refused entry's message reaches the user; a message box unless
  // set (tests record it).
  void SetErrorHandler(std::function<void(const std::string&)> handler) {
    onError_ = std::move(handler);
  }
  const std::string& LastError() const { return lastError_; }

  // The value area of a row in client coordinates.
  wxRect GetValueRect(wxPGProperty* property) const;
  // Tells the user why an entry in the row was refused.
  void ShowEntryError(wxPGProperty* property, const wxString& message) {
    DoShowPropertyError(property, message);
  }
  // The level row's caption editor now open (null: none).
  wxTextCtrl* GetCaptionEditor() const { return captionEditor_; }

  // An in-place button with a picture at the right end of a category's row,
  // kept there as the grid lays out and scrolls; its press reaches the grid's
  // parents as a button event of that id. One a category and id.
  wxBitmapButton* AddCategoryButton(wxPGProperty* category, int id, const wxBitmap& picture);
  // Drops a category's buttons (null: every category's) before the category
  // goes; a button whose press is being handled goes once that is done.
  void RemoveCategoryButtons(wxPGProperty* category);
  // The category whose button sent an event (null: none of them).
  wxPGProperty* CategoryOfButton(const wxObject* button) const;
  std::size_t CategoryButtonCount() const { return categoryButtons_.size(); }
  bool HasCategoryButton(wxPGProperty* category, int id) const;
  void PlaceCategoryButtons();

  // Paints the grid in a theme of property_grid_paint (another number: the
  // toolkit's colours). Plain categories keep the cells' look in every theme.
  void SetPaintTheme(int theme);
  int PaintTheme() const { return paintTheme_; }
  // Draws a category as an ordinary row: its caption in the cells' colours
  // and font, without the caption band.
  void SetPlainCategory(wxPGProperty* category);
  static bool IsPlainCategory(const wxPGProperty& category);

 protected:
  void DoShowPropertyError(wxPGProperty* property, const wxString& message) override;
  void DoHidePropertyError(wxPGProperty*) override {}

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnDoubleClick(wxPropertyGridEvent& event);

  void OnKeyDown(wxKeyEvent& event);
  void OpenCaptionEditor(wxPGProperty* row);
  void CloseCaptionEditor(bool apply);

  std::function<void(const std::string&)> onError_;
  std::string lastError_;
  std::vector<std::pair<wxPGProperty*, wxBitmapButton*>> categoryButtons_;
  wxTextCtrl* captionEditor_ = nullptr;
  wxPGProperty* editedRow_ = nullptr;
  int paintTheme_ = 0;
};

// A row of colour swatches; a click on one opens the colour popup for it
// (the drop-down button for the first). Its value text is the colours'
// hex forms joined by ";"; it is never typed.
class CCustomItemColor : public wxStringProperty {
 public:
  CCustomItemColor(const wxString& caption, std::vector<std::uint32_t> colors,
                   std::vector<std::uint32_t> defaultColors, std::vector<std::string> defaultNames,
                   const wxString& name = wxPG_LABEL);

  std::size_t GetCount() const { return colors_.size(); }
  // The no-colour value out of range.
  std::uint32_t GetColorAt(int i) const;
  void SetColorAt(std::uint32_t color, int i);  // no notice
  std::uint32_t GetDefaultColorAt(int i) const;
  std::string GetDefaultNameAt(int i) const;
  // A colour chosen in swatch i's popup: the no-colour value stands for the
  // swatch's default colour here; the grid's owner is told.
  virtual void OnColorPicked(std::uint32_t color, int i);
  // The swatches of a value area in client coordinates.
  std::vector<wxRect> SwatchRects(const wxRect& valueRect) const;
  void ShowColorPopup(int i);

  wxPGCellRenderer* GetCellRenderer(int column) const override;
  const wxPGEditor* DoGetEditorClass() const override;
  bool OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) override;

 protected:
  void Changed();
  std::vector<std::uint32_t> colors_;
  std::vector<std::uint32_t> defaults_;
  std::vector<std::string> names_;
};

// A date and time, shown and typed as "d-MMM-yyyy [hh:mm tt]" (5-Mar-2021
// [02:30 PM]) in the row's text field, the same on every desktop whatever
// its locale or zone. A text that does not read so is refused with a message
// naming the row, and the date stays as it was. The date is an OLE
// automation date (days since 30 December 1899); NaN is none, which shows
// nothing (an empty text typed makes it none again).
class CCustomItemDateTime : public wxStringProperty {
 public:
  CCustomItemDateTime(const wxString& caption, double date);
  double GetDateTimeValue() const { return date_; }
  // As the program sets it: the row shows the date, no notice.
  void SetDateTimeValue(double date);
  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
  bool ValidateValue(wxVariant& value, wxPGValidationInfo& info) const override;
  void OnSetValue() override;

 private:
  double date_;
};

// A level list: one row a level, ascending, captioned with its value and
// showing its colour, and the placeholder row "-" on which a new level is
// typed. A row's caption is edited by a double-click (Enter or Esc applies,
// leaving the row does not); Delete removes the selected row's level. A
// caption that is no number is refused with a message naming the list.
class CCustomItemChilds : public wxStringProperty {
 public:
  CCustomItemChilds(const wxString& caption, std::uint32_t defaultColor, bool integers);

  void SetDoubleLevels(std::vector<widget::LevelList::DoubleLevel> levels, std::uint32_t color);
  void SetIntLevels(std::vector<widget::LevelList::IntLevel> levels, std::uint32_t color);
  std::vector<widget::LevelList::DoubleLevel> GetDoubleLevels() const {
    return levels_.GetDoubleLevels();
  }
  std::vector<widget::LevelList::IntLevel> GetIntLevels() const { return levels_.GetIntLevels(); }
  const widget::LevelList& Levels() const { return levels_; }

  // A caption typed for row i: refused (false, with the message) unless a
  // number; an empty text removes the level. The rows are built again and
  // the grid's owner is told.
  bool SetLevelText(const std::string& text, std::size_t i);
  void SetLevelColor(std::uint32_t color, std::size_t i);
  bool IsIntegers() const { return integers_; }

 private:
  void Rebuild();
  void Changed();

  widget::LevelList levels_;
  bool integers_;
};

class CCustomItemChildColor : public CCustomItemColor {
 public:
  CCustomItemChildColor(CCustomItemChilds& list, std::size_t row);
  CCustomItemChilds& List() const { return *list_; }
  std::size_t Row() const { return row_; }
  void OnColorPicked(std::uint32_t color, int i) override;

 private:
  CCustomItemChilds* list_;
  std::size_t row_;
};

// The popup of a colour swatch: the default button ("Default (name)") and
// a palette; it owns itself.
class CCustomItemColorPopup;
CCustomItemColorPopup* OpenColorPopup(CCustomItemColor& item, int swatch, const wxPoint& at);
// The popup now open, for tests and the screenshot (null: none).
CCustomItemColorPopup* CurrentColorPopup();
struct ColorPopupState {
  int swatch = -1;
  std::uint32_t color = 0;
  std::uint32_t defaultColor = 0;
  std::string defaultLabel;
};
ColorPopupState GetPopupState(const CCustomItemColorPopup& popup);
// As the user's pick: the default button, or a palette colour.
void PickPopupDefault(CCustomItemColorPopup& popup);
void PickPopupColor(CCustomItemColorPopup& popup, std::uint32_t argb);
void CloseColorPopup(CCustomItemColorPopup& popup);

// A number with a fixed count of decimals in a range, with a spin button.
// The program's -32768 or 32767 shows "-" (no value); a user's entry is
// clamped, shown and kept as a number, and text that is no number is refused
// with a message naming the row.
class CCustomItemSpin : public wxFloatProperty {
 public:
  CCustomItemSpin(const wxString& caption, double value, int decimals, double step, int minimum,
                  int maximum);

  void SetDouble(double value);  // as the program sets it
  double GetNumber() const { return number_; }
  bool IsMissing() const { return missing_; }
  const widget::SpinRange& Range() const { return range_; }
  // One click of the spin button, as the user's change.
  void Step(int delta);

  wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
  bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
  bool ValidateValue(wxVariant& value, wxPGValidationInfo& info) const override;
  void OnSetValue() override;
  // A read-only item has a plain text box and no spin button.
  const wxPGEditor* DoGetEditorClass() const override;
  // None: the toolkit's character filter would refuse letters in a message
  // box of its own, before the row's message.
  wxValidator* DoGetValidator() const override { return nullptr; }

 private:
  widget::SpinRange range_;
  double number_ = 0;
  bool missing_ = false;
  bool byProgram_ = false;
};

// A choice whose value steps to the next on a double-click on the value.
class CustomItemEnum : public wxEnumProperty {
 public:
  CustomItemEnum(const wxString& caption, int value);
  // The next choice, wrapping from the last to the first.
  void SelectNextConstraint();
};

// Choices from a list of texts, each worth its position; the current text,
// when among them, chooses (the last match wins).
class CStringItemsEnum : public CustomItemEnum {
 public:
  CStringItemsEnum(const wxString& caption, int initial, const std::string& current,
                   const std::vector<std::string>& choices);
};

// The five pen styles, shown as sample lines: the value as a line alone, each
// choice of the drop-down list with its sample line before its name (the
// item draws its own pictures, which the other choice items leave to the
// grid).
class CCustomItemLineStyle : public CustomItemEnum {
 public:
  CCustomItemLineStyle(const wxString& caption, int style);
  static int GetLineStyleValue(const CCustomItemLineStyle& item);
  wxPGCellRenderer* GetCellRenderer(int column) const override;
  wxSize OnMeasureImage(int item = -1) const override;
  void OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData& paint) override;
};

// A nested item's indent: its parent's, one more under a category, and the
// extra levels; nothing for an item without a parent. Items under it follow.
void SetItemIndent(wxPGProperty& item, int extra);
// The caption in the system's title font, bold and upright, in grey text.
void SetCaptionBold(wxPGProperty& item);
