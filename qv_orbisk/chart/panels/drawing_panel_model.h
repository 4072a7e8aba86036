// What the chart frame's drawing panel ("Drawing Toolkit") decides, without
// its windows: the rows of the drawing-object list (one a drawing, its name
// and visibility, the selection and the in-place rename) with what they tell
// their listener, the list's preferred height and the zones of a row, and the
// panel itself: a drawing added takes the palette's colour while it has none
// of its own, each property edit and each visibility toggle is one undoable
// step through the frame, the "Save as default properties" button follows
// the shown drawing's visibility, and the per-tool style templates of the
// template store are listed, saved and applied. The windows in chart/ui show
// this and hand the user's acts to it. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/common/link_object_container.h"

// ---- the instance list's rows ---------------------------------------------

// Rows a list shows at least and at most before it scrolls.
inline constexpr int kInstanceListMinRows = 5;
inline constexpr int kInstanceListMaxRows = 15;
// The row count clamped to 5..15, times the row height, plus 2 for the border.
int instance_list_preferred_height(int rowHeight, int rowCount);

// A row's rectangle in the list's client coordinates.
struct InstanceRowBox {
  int x = 0, y = 0, width = 0, height = 0;
};
enum class InstanceRowZone { kOutside, kCheckBox, kText, kDelete };
// Where a point falls in a row: the check box zone (less than the box's width
// + 2 from the row's left edge), the delete square at the right end (as wide
// as the row is high; only with delete buttons), else the text.
InstanceRowZone instance_row_zone(const InstanceRowBox& row, int x, int y, int checkBoxWidth,
                                  bool deleteButtons);
// The rename editor's rectangle over a row: clear of the check box and the
// delete square, 2 (scaled) narrower at each side and 2 taller above and below.
InstanceRowBox instance_rename_box(const InstanceRowBox& row, int checkBoxWidth, int margin);

// What the drawing-object list tells the panel, in the order of its slots.
class DrawObjInstanceListListener : public LinkableObject<0> {
 public:
  virtual ~DrawObjInstanceListListener() = default;
  // The user toggled the drawing's box; visible is the new state.
  virtual void OnObjectChecked(const DrawingObjectPtr& object, bool visible) = 0;
  virtual void OnObjectSelected(const DrawingObjectPtr& object, bool checked) = 0;
  // The delete square: the row stays until the chart reports the drawing gone.
  virtual void OnObjectDeleteRequest(const DrawingObjectPtr& object) = 0;
  // Before the editor opens, and after the new name is the drawing's.
  virtual void OnRenameBegin(const DrawingObjectPtr& object) = 0;
  virtual void OnRenameEnd(const DrawingObjectPtr& object) = 0;
  virtual void OnListHeightChanged(int preferredHeight) = 0;
};

// The drawing-object list's rows, one a drawing in the order they came; the
// text is the drawing's name when the row was written, the check its
// visibility. Selections the program makes are not announced; the user's are.
class DrawObjInstanceRows : public SubjectSourceImpl<DrawObjInstanceListListener> {
 public:
  struct Row {
    std::string text;
    bool checked = true;
    DrawingObjectPtr object;
  };

  // The height a row has on screen (the preferred height's unit).
  void SetRowHeight(int height) { rowHeight_ = height; }
  int GetRowHeight() const { return rowHeight_; }
  int GetPreferredHeight() const;

  // Appends the drawing's row, selects it and announces the height.
  void AddObject(const DrawingObjectPtr& object);
  // Takes the drawing's row away (pointer identity; nothing without one); with
  // `reselect` the row now at its place, or the last, is selected and
  // announced. The height is announced in every case of a removal.
  void RemoveObject(const DrawingObjectPtr& object, bool reselect);
  // Empties the list without a word.
  void RemoveAllObjects();
  // The drawing's row written again from its name and visibility, selected.
  void RefreshObject(const DrawingObjectPtr& object);
  DrawingObjectPtr GetSelectedObject() const;
  int GetSelection() const { return selection_; }
  int FindRow(const DrawingObjectPtr& object) const;
  const std::vector<Row>& Rows() const { return rows_; }

  // The user's acts on the rows.
  // The box of a row clicked or toggled from the keyboard: the row becomes
  // the selection, takes the state and is announced as checked.
  void OnCheckChange(int row, bool checked);
  // A row the user selected (-1: none, announced as nothing).
  void OnSelChange(int row);
  void OnDeleteRequest(int row);
  // The list's size changed: the height is announced.
  void OnResize() { AnnounceHeight(); }

  // Rename: begins on the selected row (false for none); announces the
  // begin and leaves no row selected while the editor is open.
  bool BeginRename(int row);
  bool IsRenaming() const { return renameRow_ >= 0; }
  int RenamingRow() const { return renameRow_; }
  // The editor's text becomes the row's and the drawing's name, the row keeps
  // its check, the end is announced and the row selected again. A row that
  // is gone meanwhile gets nothing.
  void EndRename(const std::string& text);
  // The editor went without an answer (a press outside the rows).
  void ForgetRename() { renameRow_ = -1; }

 private:
  void AnnounceHeight();
  bool Valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

  std::vector<Row> rows_;
  int selection_ = -1;
  int renameRow_ = -1;
  int rowHeight_ = 16;
};

// ---- the panel -------------------------------------------------------------

// What the panel asks of the chart frame (each tool button and list act
// reaches the frame through it). Each does nothing unless overridden: a
// panel without a chart (a benchmark's) needs none of them.
class DrawingPanelOwner {
 public:
  virtual ~DrawingPanelOwner() = default;
  virtual void BeginDrawing(const std::string& /*toolKey*/) {}
  virtual void BeginErase() {}
  virtual void EraseAll() {}
  virtual void Undo() {}
  virtual void Redo() {}
  virtual void ResetMouseState() {}
  virtual void SelectDrawingObject(const DrawingObjectPtr& /*object*/) {}
  virtual void DeleteDrawingObject(const DrawingObjectPtr& /*object*/) {}
  virtual void BeginModifyDrawingObject(const DrawingObjectPtr& /*object*/) {}
  virtual void EndModifyDrawingObject(const DrawingObjectPtr& /*object*/) {}
  // A drawing changed outside the undo history (a style template loaded).
  virtual void RedrawChart() {}
};

// What the panel's windows show for it.
class DrawingPanelView {
 public:
  virtual ~DrawingPanelView() = default;
  // The palette's colour (ARGB, opaque); none while the palette has no window.
  virtual std::optional<std::uint32_t> GetLineColor() const = 0;
  virtual void SelectPointer() = 0;
  // The property grid shows the drawing (null: nothing).
  virtual void ShowObject(const DrawingObjectPtr& object) = 0;
  // "Save as default properties" (12231) enabled or not.
  virtual void EnableSaveDefault(bool enable) = 0;
  virtual void RequestGroupHeight(int group, int height) = 0;
};

// Group indices of the panel.
inline constexpr int kDrawingToolsGroup = 0;
inline constexpr int kDrawingInstancesGroup = 1;
inline constexpr int kDrawingPropertiesGroup = 2;
// The properties group's caption button and its menu.
inline constexpr int kSaveDefaultCommand = 12231;
inline constexpr int kTemplateSaveDefault = 50000;
inline constexpr int kTemplateSaveAs = 50001;
inline constexpr int kTemplateOrganize = 50002;
inline constexpr int kFirstTemplateEntry = 50003;
inline constexpr const char* kDefaultStyleTemplate = "Default";

struct DrawingTemplateMenuEntry {
  int id = 0;  // 0: a separator
  std::string text;
  bool enabled = true;
};

class DrawingPanelModel : public DrawObjInstanceListListener {
 public:
  DrawingPanelModel(DrawingPanelOwner& owner, DrawingPanelView& view);
  ~DrawingPanelModel() override;
  DrawingPanelModel(const DrawingPanelModel&) = delete;
  DrawingPanelModel& operator=(const DrawingPanelModel&) = delete;

  DrawObjInstanceRows& Rows() { return rows_; }
  const DrawObjInstanceRows& Rows() const { return rows_; }

  // The chart's reports.
  void ClearObjects() { rows_.RemoveAllObjects(); }
  // `interactive`: drawn by the user or brought back by undo or redo, not
  // loaded with the chart.
  void OnObjectAdded(const DrawingObjectPtr& object, bool interactive);
  void OnObjectChanged(const DrawingObjectPtr& object);
  void OnObjectRemoved(const DrawingObjectPtr& object, bool reselect);
  void OnObjectSelected(const DrawingObjectPtr& object);

  // A property edited in the grid: one undoable step on the selected drawing.
  void OnPropertyChanged(const std::string& name, const PropertyValue& value);
  // The same on the drawing an editor was opened for, which another may have
  // replaced as the selected one meanwhile (then the grid is left as it is).
  void OnPropertyChanged(const DrawingObjectPtr& object, const std::string& name,
                         const PropertyValue& value);

  // The style templates of the selected drawing's tool, in the store's order;
  // empty without a shown drawing.
  std::vector<std::string> TemplateNames() const;
  // The menu of the caption button: empty when the button does nothing (no
  // selected drawing, or a hidden one). "Save as..." and "Organize..." wait
  // for the template store's dialogs and are shown disabled.
  std::vector<DrawingTemplateMenuEntry> BuildTemplateMenu() const;
  // A choice of that menu (anything else does nothing): "Save as Default"
  // makes the drawing's style its tool's "Default"; an entry loads that
  // template's style into the drawing (its points stay). True when done.
  bool OnTemplateChoice(int id);

  // DrawObjInstanceListListener
  void OnObjectChecked(const DrawingObjectPtr& object, bool visible) override;
  void OnObjectSelected(const DrawingObjectPtr& object, bool checked) override;
  void OnObjectDeleteRequest(const DrawingObjectPtr& object) override;
  void OnRenameBegin(const DrawingObjectPtr& object) override;
  void OnRenameEnd(const DrawingObjectPtr& object) override;
  void OnListHeightChanged(int preferredHeight) override;

 private:
  void Show(const DrawingObjectPtr& object);

  DrawingPanelOwner& owner_;
  DrawingPanelView& view_;
  DrawObjInstanceRows rows_;
};
