// The chart frame's drawing panel, "Drawing Toolkit" (option-bar item
// 12091): the tool palette with its colour picker, the list of the chart's
// drawings (a box for visibility, a delete square, rename in place by a
// double-click on the text) and the property grid of the selected drawing,
// whose caption button saves and applies the tool's styles. What the panel
// decides is DrawingPanelModel's (chart/panels); these are its windows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "kit/wx/check_list_box.h"
#include "kit/wx/window_messages.h"
#include "qv_orbisk/chart/panels/drawing_panel_model.h"
#include "qv_orbisk/widgets/ui/task_panels.h"

class CPropertyItemsGrid;
namespace kit {
class CommandIcons;
}
class wxPGProperty;
class wxPropertyGridEvent;
class wxStaticText;
class wxTextCtrl;
class wxBitmapButton;

// A picture of the resource bundle (none without a bundle or the picture).
wxBitmap task_panel_picture(int id);
// The icons of the chart task panels' caption buttons ("Save as default
// properties", 12231).
const kit::CommandIcons& task_panel_icons();

// The owner-drawn check list of the instance lists: rows on the theme's
// alternating backgrounds ("bk_color_even", "bk_color_odd",
// "bk_color_selection" for the selected row, "color_text"), a delete square
// (picture 10149) at each row's right end when built with them, message 3708
// (the row) posted on a release over a square, fixed rows without box or
// square.
class CInstanceListBox : public kit::CheckListBox {
 public:
  static constexpr unsigned kDeleteRequest = 3708;
  static constexpr int kDeletePicture = 10149;

  CInstanceListBox(wxWindow* parent, wxWindowID id, bool showDeleteButtons);

  int GetPreferredHeight() const;
  bool HasDeleteButtons() const { return showDeleteButtons_; }
  InstanceRowZone ZoneAt(int row, const wxPoint& point) const;
  bool HitDeleteButton(int row, const wxPoint& point) const {
    return ZoneAt(row, point) == InstanceRowZone::kDelete;
  }
  // The background a row is drawn on.
  wxColour RowBackground(int row) const;
  // Shows a list's rows ({text, checked} each) and its selection as they
  // are now, writing only what differs.
  template <class Row>
  void SyncRows(const std::vector<Row>& rows, int selection) {
    while (GetCount() > static_cast<int>(rows.size())) Delete(GetCount() - 1);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (i >= GetCount()) {
        Append(rows[i].text, rows[i].checked);
        continue;
      }
      if (GetString(i) != rows[i].text) SetString(i, rows[i].text);
      if (IsChecked(i) != rows[i].checked) Check(i, rows[i].checked);
    }
    if (GetSelection() != selection) SetSelection(selection);
  }

 protected:
  void DrawRow(wxDC& dc, const wxRect& rect, int row) const override;
  void OnDoubleClickAt(const wxPoint& point) override;
  kit::WindowMessageMap messages_{*this};

 private:
  void OnLeftUp(wxMouseEvent& event);

  bool showDeleteButtons_;
  wxBitmap deletePicture_;
};

// The drawing-object list: the rows of a DrawObjInstanceRows shown and the
// user's acts handed to it. The rename editor is a text box over the row;
// Enter or leaving it applies, a resize or the wheel end it, a press on the
// scroll bar or border drops it.
class CDrawObjInstanceList : public CInstanceListBox {
 public:
  CDrawObjInstanceList(wxWindow* parent, wxWindowID id, DrawObjInstanceRows& rows);
  ~CDrawObjInstanceList() override;

  // Shows the rows as they are now.
  void Sync();
  wxTextCtrl* RenameEditor() const { return editor_; }
  // Ends an open rename with the editor's text.
  void EndRename();

 protected:
  void OnDoubleClickAt(const wxPoint& point) override;

 private:
  void DropEditor();

  DrawObjInstanceRows& rows_;
  wxTextCtrl* editor_ = nullptr;
};

// The palette's colour picker: 24 swatches in two rows and the large button
// with the chosen colour. A swatch click only marks the pending colour; the
// large button makes it the user option "DefaultColourOfDrawingTools".
class CDrawObjColorPicker : public wxPanel {
 public:
  static constexpr int kControlId = 12025;
  static constexpr int kLargeButtonId = 8001;
  static constexpr int kSwatchCount = 24;
  struct Swatch {
    std::uint32_t rgb;  // 0xRRGGBB
    int id;
  };
  static const Swatch kSwatches[kSwatchCount];

  CDrawObjColorPicker(wxWindow* parent, wxWindowID id);

  std::uint32_t GetColor() const;  // ARGB, alpha 255
  // The colour (alpha dropped) becomes the pending one and the option; its
  // swatches are marked and the large button shows it.
  void SetColor(std::uint32_t argb);
  // The swatches marked now (positions 0..23).
  std::vector<int> SelectedSwatches() const;
  // As the user's clicks.
  void ClickSwatch(int position);
  void ClickLargeButton();

 private:
  void Mark();
  void PaintSwatch(wxDC& dc, int position) const;
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  wxRect SwatchRect(int position) const;
  wxRect LargeRect() const;

  std::uint32_t pending_ = 0;  // 0xRRGGBB
  std::uint32_t shown_ = 0;    // what the large button shows
};

// The tool palette: the 45 tool buttons of the drawing-tool table in an icon
// grid (the pointer first, highlighted), then the colour picker.
class CDrawObjList : public wxPanel {
 public:
  static constexpr int kToolsGroup = 0;
  static constexpr int kColorGroup = 1;
  static constexpr unsigned kSizeMessage = 4937;

  CDrawObjList(wxWindow* parent, wxWindowID id, DrawingPanelOwner& owner);

  void EnableTools(bool enable);
  std::optional<std::uint32_t> GetLineColor() const;
  void SetLineColor(std::uint32_t argb);
  // Highlights the first button of the key (case-sensitive); nothing without.
  void SelectTool(const std::string& key);
  void SelectPointer();
  int GetHighlighted() const;
  // The command's picture on its button (a favourite's, say).
  void SetToolIcon(int iconId, int commandId);
  // The picture the command's button shows (0: not a tool of the palette).
  int ToolIcon(int commandId) const;
  int ContentHeight() const;
  kit::TaskPanel& Panel() { return *panel_; }
  CDrawObjColorPicker* Picker() const { return picker_; }
  // As the user's click on a button.
  void Click(int commandId);

 private:
  DrawingPanelOwner& owner_;
  kit::TaskPanel* panel_ = nullptr;
  CDrawObjColorPicker* picker_ = nullptr;
  std::map<int, int> icons_;  // command -> picture shown
};

// The property page: one row a property of the shown drawing, the editor by
// the property's kind; a user's change goes to the model as (name, value).
class CDrawObjProperties : public wxPanel {
 public:
  static constexpr int kGridId = 12024;

  CDrawObjProperties(wxWindow* parent, wxWindowID id, DrawingPanelModel& model,
                     DrawingPanelView& view);

  // The drawing again refreshes the rows; another rebuilds them; null or a
  // hidden drawing empties the grid. The page's height is asked each time.
  void SetObject(const DrawingObjectPtr& object);
  const DrawingObjectPtr& GetObject() const { return object_; }
  CPropertyItemsGrid& Grid() { return *grid_; }
  // The row of a property (the caption for the choices); null: none.
  wxPGProperty* Row(const std::string& caption) const;
  int ContentHeight() const;
  // What a change of the row sends; none for a row that is not a property's.
  std::optional<std::pair<std::string, PropertyValue>> ValueOf(wxPGProperty* row) const;
  // The drawing's text, five lines tall under the grid's rows (the grid's
  // rows are all one line high); shown only for a drawing with a text.
  static constexpr int kTextLines = 5;
  wxTextCtrl& TextBox() const { return *text_; }
  bool HasTextBox() const { return !textName_.empty(); }
  // What the user typed goes to the drawing as one step; nothing when the
  // text did not change.
  void CommitText();
  // The model goes before the page: nothing is sent after.
  void StopSending() { sending_ = false; }

 private:
  void Rebuild();
  void Refresh();
  void Arrange(const wxSize& size);
  int TextBoxHeight() const;
  void ShowText(const std::string& name, const PropertyValue* value);
  void OnChanged(wxPropertyGridEvent& event);

  DrawingPanelModel& model_;
  DrawingPanelView& view_;
  CPropertyItemsGrid* grid_ = nullptr;
  DrawingObjectPtr object_;
  std::vector<wxPGProperty*> rows_;
  std::vector<PropertyValue> values_;  // what the rows show, in their order
  wxStaticText* textLabel_ = nullptr;
  wxTextCtrl* text_ = nullptr;
  std::string textName_;   // the text property's name; empty: no text box
  std::string textShown_;  // the drawing's text the box was given
  bool sending_ = true;
};

class CDrawObjTaskPanel : public CToolbarTaskPanel, public DrawingPanelView {
 public:
  CDrawObjTaskPanel(wxWindow* parent, wxWindowID id, DrawingPanelOwner& owner);
  ~CDrawObjTaskPanel() override;

  DrawingPanelModel& Model() { return *model_; }
  CDrawObjList& Tools() { return *tools_; }
  CDrawObjInstanceList& Instances() { return *list_; }
  CDrawObjProperties& Properties() { return *properties_; }

  // The frame's reports and requests.
  void ClearObjects();
  void OnObjectAdded(const DrawingObjectPtr& object, bool interactive);
  void OnObjectChanged(const DrawingObjectPtr& object);
  void OnObjectRemoved(const DrawingObjectPtr& object, bool reselect);
  void OnObjectSelected(const DrawingObjectPtr& object);
  // 0 pointer, 1 drawing with the tool, 2 erase.
  void OnDrawingModeChanged(int mode, const std::string& toolKey);
  void SetLineColor(std::uint32_t argb) { tools_->SetLineColor(argb); }
  void EnableDrawing(bool enable);
  void SetToolIcon(int iconId, int commandId) { tools_->SetToolIcon(iconId, commandId); }

  // The template menu of the caption button, as the user's choice of an id.
  void ChooseTemplate(int id);
  // The menu the button shows now (for the road run's report).
  std::vector<DrawingTemplateMenuEntry> TemplateMenu() const { return model_->BuildTemplateMenu(); }

  // DrawingPanelView
  std::optional<std::uint32_t> GetLineColor() const override { return tools_->GetLineColor(); }
  void SelectPointer() override { tools_->SelectPointer(); }
  void ShowObject(const DrawingObjectPtr& object) override;
  void EnableSaveDefault(bool enable) override;
  void RequestGroupHeight(int group, int height) override {
    CToolbarTaskPanel::RequestGroupHeight(group, height);
  }

 private:
  void OnTemplateButton();
  void Sync();

  DrawingPanelOwner& owner_;
  std::unique_ptr<DrawingPanelModel> model_;
  CDrawObjList* tools_ = nullptr;
  CDrawObjInstanceList* list_ = nullptr;
  CDrawObjProperties* properties_ = nullptr;
};
