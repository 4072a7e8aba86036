/*
 * Keeps the rows of a panel that lists drawings and carries changes between that list, the view
 * and the owner. The rows hold text, check state, selection and a pending rename, and report user
 * actions to listeners; the panel model is such a listener and turns the reports into calls on
 * owner and view. News of drawings added, removed or selected elsewhere enters through the model,
 * which updates the rows first and then the view. The selected row decides which drawing property
 * edits and style templates act on.
 */
#include "qv_orbisk/chart/panels/drawing_panel_model.h"

#include <algorithm>

#include "qv_orbisk/chart/drawing/default_object_settings.h"
#include "qv_orbisk/session/template_store.h"

// An empty list still gets the minimum number of rows and a long one stops growing at the maximum.
// With rows 20 high and 3 rows within the limits, the result is 62.
int instance_list_preferred_height(int rowHeight, int rowCount) {
  return rowHeight * std::clamp(rowCount, kInstanceListMinRows, kInstanceListMaxRows) + 2;
}

// Right and bottom edges are exclusive, so adjoining rows never claim the same pixel. For a row at
// x 0, 100 wide and 20 high with a check box of 16, the check box zone is 0 to 17, text 18 to 79
// and delete 80 to 99. Delete is tested before the check box and wins where a narrow row makes
// them overlap.
InstanceRowZone instance_row_zone(const InstanceRowBox& row, int x, int y, int checkBoxWidth,
                                  bool deleteButtons) {
  if (x < row.x || x >= row.x + row.width || y < row.y || y >= row.y + row.height)
    return InstanceRowZone::kOutside;
  if (deleteButtons && x >= row.x + row.width - row.height) return InstanceRowZone::kDelete;
  if (x - row.x < checkBoxWidth + 2) return InstanceRowZone::kCheckBox;
  return InstanceRowZone::kText;
}

// The editor lies between the check box zone and the square kept for the delete button, and sticks
// out by the margin above and below. With the row of 100 by 20 at x 0, check box 16 and margin 2,
// it starts at 20, is 58 wide and 24 high. A row too narrow gives width 0, not a negative one.
InstanceRowBox instance_rename_box(const InstanceRowBox& row, int checkBoxWidth, int margin) {
  InstanceRowBox box = row;
  const int left = row.x + checkBoxWidth + 2 + margin;
  const int right = row.x + row.width - row.height - margin;
  box.x = left;
  box.width = std::max(0, right - left);
  box.y = row.y - margin;
  box.height = row.height + 2 * margin;
  return box;
}

// ---- rows ------------------------------------------------------------------

int DrawObjInstanceRows::GetPreferredHeight() const {
  return instance_list_preferred_height(rowHeight_, static_cast<int>(rows_.size()));
}

void DrawObjInstanceRows::AnnounceHeight() {
  const int height = GetPreferredHeight();
  for_each([&](DrawObjInstanceListListener* l) { l->OnListHeightChanged(height); });
}

// Rows are matched by object identity, not by name; -1 stands for an empty pointer or an object
// not listed.
int DrawObjInstanceRows::FindRow(const DrawingObjectPtr& object) const {
  if (!object) return -1;
  const auto found = std::find_if(rows_.begin(), rows_.end(),
                                  [&](const Row& row) { return row.object == object; });
  return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// The new row is selected without a selection report to the listeners; they hear only of the
// height, and the caller shows the object itself.
void DrawObjInstanceRows::AddObject(const DrawingObjectPtr& object) {
  if (!object) return;
  rows_.push_back({object->GetInstanceName(), object->IsVisible(), object});
  selection_ = static_cast<int>(rows_.size()) - 1;
  AnnounceHeight();
}

void DrawObjInstanceRows::RemoveObject(const DrawingObjectPtr& object, bool reselect) {
  const int row = FindRow(object);
  if (row < 0) return;
  rows_.erase(rows_.begin() + row);
  // A rename of this or a later row would land on another drawing.
  if (renameRow_ >= row) renameRow_ = -1;
  // Indices above the gap move down by one: with row 3 selected, removing row 1 leaves the
  // selection at 2, still on the same drawing.
  if (selection_ == row) {
    selection_ = -1;
  } else if (selection_ > row) {
    --selection_;
  }
  // Selects the row that moved into the gap, or the new last row when the last one went: removing
  // row 2 of 3 selects row 1. This goes through OnSelChange, so listeners are told, and comes
  // after the erase so that they see final indices.
  if (reselect && !rows_.empty()) {
    OnSelChange(std::min(row, static_cast<int>(rows_.size()) - 1));
  }
  AnnounceHeight();
}

// Listeners hear nothing of this, neither a new height nor a lost selection.
void DrawObjInstanceRows::RemoveAllObjects() {
  rows_.clear();
  selection_ = -1;
  renameRow_ = -1;
}

// Besides taking over name and visibility, this makes the row the selected one, without telling
// listeners.
void DrawObjInstanceRows::RefreshObject(const DrawingObjectPtr& object) {
  const int row = FindRow(object);
  if (row < 0) return;
  rows_[row].text = object->GetInstanceName();
  rows_[row].checked = object->IsVisible();
  selection_ = row;
}

DrawingObjectPtr DrawObjInstanceRows::GetSelectedObject() const {
  return Valid(selection_) ? rows_[selection_].object : nullptr;
}

void DrawObjInstanceRows::OnCheckChange(int row, bool checked) {
  if (!Valid(row)) return;
  selection_ = row;
  rows_[row].checked = checked;
  // A copy of the pointer is passed on, since a listener that removes the row would leave a
  // reference into the rows dangling.
  const DrawingObjectPtr object = rows_[row].object;
  for_each([&](DrawObjInstanceListListener* l) { l->OnObjectChecked(object, checked); });
}

void DrawObjInstanceRows::OnSelChange(int row) {
  if (!Valid(row)) return;
  selection_ = row;
  const DrawingObjectPtr object = rows_[row].object;
  const bool checked = rows_[row].checked;
  for_each([&](DrawObjInstanceListListener* l) { l->OnObjectSelected(object, checked); });
}

// The row stays for now; it goes when the removal is reported back through OnObjectRemoved.
void DrawObjInstanceRows::OnDeleteRequest(int row) {
  if (!Valid(row)) return;
  const DrawingObjectPtr object = rows_[row].object;
  for_each([&](DrawObjInstanceListListener* l) { l->OnObjectDeleteRequest(object); });
}

bool DrawObjInstanceRows::BeginRename(int row) {
  if (!Valid(row)) return false;
  renameRow_ = row;
  const DrawingObjectPtr object = rows_[row].object;
  for_each([&](DrawObjInstanceListListener* l) { l->OnRenameBegin(object); });
  // No drawing counts as selected during a rename, so a property edit aimed at the selection does
  // nothing until EndRename selects the row again.
  selection_ = -1;
  return true;
}

void DrawObjInstanceRows::EndRename(const std::string& text) {
  const int row = renameRow_;
  // Cleared before anything else, so a second EndRename for the same edit finds no row and leaves
  // the name alone.
  renameRow_ = -1;
  if (!Valid(row)) return;
  rows_[row].text = text;
  const DrawingObjectPtr object = rows_[row].object;
  // The name has to change before OnRenameEnd is sent, because the model closes the owner's
  // modification there, having opened it in OnRenameBegin.
  object->SetInstanceName(text);
  for_each([&](DrawObjInstanceListListener* l) { l->OnRenameEnd(object); });
  selection_ = row;
}

// ---- panel -----------------------------------------------------------------

DrawingPanelModel::DrawingPanelModel(DrawingPanelOwner& owner, DrawingPanelView& view)
    : owner_(owner), view_(view) {
  rows_.attach(this);
}

DrawingPanelModel::~DrawingPanelModel() { rows_.detach(this); }

void DrawingPanelModel::Show(const DrawingObjectPtr& object) {
  view_.ShowObject(object);
  if (object) view_.EnableSaveDefault(object->IsVisible());
}

void DrawingPanelModel::OnObjectAdded(const DrawingObjectPtr& object, bool interactive) {
  if (!object) return;
  // A drawing made by the user without a colour of its own takes the view's line colour, if there
  // is one. This precedes Show, so the view gets the final colour.
  if (interactive && object->IsColorUnset()) {
    if (const std::optional<std::uint32_t> color = view_.GetLineColor())
      object->SetProperty(kLineColorProperty, PropertyValue(*color));
  }
  rows_.AddObject(object);
  Show(object);
}

void DrawingPanelModel::OnObjectChanged(const DrawingObjectPtr& object) {
  view_.ShowObject(object);
}

// While rows remain, a reselection comes back through the two-argument OnObjectSelected and shows
// the next drawing. Only when the last row is gone is the view emptied, the pointer tool chosen
// and the mouse state reset.
void DrawingPanelModel::OnObjectRemoved(const DrawingObjectPtr& object, bool reselect) {
  rows_.RemoveObject(object, reselect);
  if (!rows_.Rows().empty()) return;
  view_.ShowObject(nullptr);
  view_.SelectPointer();
  owner_.ResetMouseState();
}

// Takes a selection made outside the list. RefreshObject sends no report, so the owner is not
// asked to select the same drawing again.
void DrawingPanelModel::OnObjectSelected(const DrawingObjectPtr& object) {
  rows_.RefreshObject(object);
  Show(object);
}

void DrawingPanelModel::OnPropertyChanged(const std::string& name, const PropertyValue& value) {
  OnPropertyChanged(rows_.GetSelectedObject(), name, value);
}

void DrawingPanelModel::OnPropertyChanged(const DrawingObjectPtr& object, const std::string& name,
                                          const PropertyValue& value) {
  if (!object) return;
  owner_.BeginModifyDrawingObject(object);
  object->SetProperty(name, value);
  owner_.EndModifyDrawingObject(object);
  // The edited drawing need not be the selected one; the view is then left on what it shows.
  if (object == rows_.GetSelectedObject()) view_.ShowObject(object);
}

void DrawingPanelModel::OnObjectChecked(const DrawingObjectPtr& object, bool visible) {
  view_.ShowObject(object);
  owner_.BeginModifyDrawingObject(object);
  object->SetVisible(visible);
  view_.EnableSaveDefault(visible);
  owner_.EndModifyDrawingObject(object);
  // The grid shows a drawing only while it is visible.
  view_.ShowObject(object);
}

void DrawingPanelModel::OnObjectSelected(const DrawingObjectPtr& object, bool checked) {
  Show(object);
  // A drawing with its check off is shown in the panel but not selected through the owner.
  if (checked) owner_.SelectDrawingObject(object);
}

void DrawingPanelModel::OnObjectDeleteRequest(const DrawingObjectPtr& object) {
  owner_.DeleteDrawingObject(object);
}

void DrawingPanelModel::OnRenameBegin(const DrawingObjectPtr& object) {
  owner_.BeginModifyDrawingObject(object);
}

void DrawingPanelModel::OnRenameEnd(const DrawingObjectPtr& object) {
  owner_.EndModifyDrawingObject(object);
}

void DrawingPanelModel::OnListHeightChanged(int preferredHeight) {
  view_.RequestGroupHeight(kDrawingInstancesGroup, preferredHeight);
}

// ---- style templates -------------------------------------------------------

namespace {

// The templates of a tool in the store's order.
struct ToolTemplates {
  explicit ToolTemplates(const std::string& toolKey)
      : list(DefaultDrawObjSetting::kTemplateKind),
        group(&list, toolKey, get_template_extension()) {
    group.Enumerate();
  }
  // Members are initialised in declaration order, and the group is given the address of the list,
  // so the list has to stay first.
  TemplateList list;
  CTemplateGroupHelper group;
};

DrawingObjectPtr shown_visible(const DrawObjInstanceRows& rows) {
  DrawingObjectPtr object = rows.GetSelectedObject();
  return object && object->IsVisible() ? object : nullptr;
}

}  // namespace

// Hidden drawings get names too; the visibility condition is added by BuildTemplateMenu.
std::vector<std::string> DrawingPanelModel::TemplateNames() const {
  const DrawingObjectPtr object = rows_.GetSelectedObject();
  if (!object || object->GetTypeKey().empty()) return {};
  ToolTemplates templates(object->GetTypeKey());
  std::vector<std::string> names;
  for (const auto& item : templates.list.items) names.push_back(item->GetName());
  return names;
}

std::vector<DrawingTemplateMenuEntry> DrawingPanelModel::BuildTemplateMenu() const {
  if (!shown_visible(rows_)) return {};
  std::vector<DrawingTemplateMenuEntry> menu = {
      {kTemplateSaveDefault, "Save as Default", true}, {0, "", true},
      {kTemplateSaveAs, "Save as...", false},          {0, "", true},
      {kTemplateOrganize, "Organize...", false},       {0, "", true},
  };
  const std::vector<std::string> names = TemplateNames();
  // Ids count from kFirstTemplateEntry and labels from 1, so the third template has that id plus 2
  // and the label "&3 " with its name.
  for (std::size_t i = 0; i < names.size(); ++i)
    menu.push_back({kFirstTemplateEntry + static_cast<int>(i),
                    "&" + std::to_string(i + 1) + " " + names[i], true});
  return menu;
}

bool DrawingPanelModel::OnTemplateChoice(int id) {
  const DrawingObjectPtr object = shown_visible(rows_);
  if (!object || object->GetTypeKey().empty()) return false;
  // The templates are enumerated afresh, so an id picks the same template as in the menu only
  // while the store yields the same order.
  ToolTemplates templates(object->GetTypeKey());
  if (id == kTemplateSaveDefault)
    return templates.group.SaveAs(object.get(), kDefaultStyleTemplate) != nullptr;
  const int index = id - kFirstTemplateEntry;
  if (index < 0 || index >= static_cast<int>(templates.list.items.size())) return false;
  // A style moves nothing: the points the template brings are put back.
  const std::vector<ValuePoint> points = object->GetValuePoints();
  const bool loaded = templates.list.items[index]->Load(object.get());
  // Only positions present both before and after loading are restored: with 2 points before and 3
  // from the template, the first two go back and the third stays.
  for (std::size_t i = 0; i < points.size() && i < object->GetValuePoints().size(); ++i)
    object->SetValuePoint(static_cast<int>(i), points[i]);
  // View and chart are refreshed even when loading failed; the caller learns of the failure from
  // the result.
  view_.ShowObject(object);
  owner_.RedrawChart();
  return loaded;
}
