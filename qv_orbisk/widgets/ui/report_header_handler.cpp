/*
 * Builds the grid header's context menu, shows it and carries out the chosen command.
 * OnHeaderContextMenu is the main path: BuildMenu gathers the state of the columns and saved
 * views, TrackMenu returns the picked id, and RunCommand acts on the grid. Column and view
 * commands are a base value plus an index, so the order used to build the menu must match the
 * order used to run it. OnContextMenu is a separate way in, which brings the columns back when
 * none is visible.
 */
#include "qv_orbisk/widgets/ui/report_header_handler.h"

#include <string>

#include <wx/menu.h>

#include "kit/wx/menu_ids.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/widgets/column_layout.h"
#include "qv_orbisk/widgets/ui/column_chooser.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {
namespace {

namespace command_id = header_command;

// Names keep the list's order, because RunCommand loads a view by its index in that list.
std::vector<std::string> ViewNames(TemplateList& list) {
  std::vector<std::string> names;
  for (const auto& item : list.items) names.push_back(item->GetName());
  return names;
}

}  // namespace

ReportHeaderHandler::ReportHeaderHandler(ReportCtrl& grid) : grid_(grid) {}
ReportHeaderHandler::~ReportHeaderHandler() = default;

void ReportHeaderHandler::OnHeaderContextMenu(int item) {
  const std::vector<MenuEntry> entries = BuildMenu(item);
  if (entries.empty()) return;
  // The object that receives the menu's ids also turns the picked id back into a command, so it
  // has to live until tracking ends.
  kit::MenuIds ids;
  const std::unique_ptr<wxMenu> menu = MakePopupMenu(entries, ids);
  RunCommand(item, ids.Command(TrackMenu(*menu)));
}

std::vector<MenuEntry> ReportHeaderHandler::BuildMenu(int item) {
  const kit::ReportControl* c = grid_.GetControl();
  const kit::ReportColumnInfo* clicked = c ? c->FindColumn(item) : nullptr;
  // An item that matches no column gives an empty list, and the caller then shows no menu.
  if (!clicked) return {};
  HeaderMenuInput input;
  // Every column is entered, even one that is hidden or not listed in the menu. RunCommand takes a
  // column command as an index into this whole collection, so skipping one here would shift those
  // after it.
  for (int i = 0; i < c->GetColumnCount(); ++i) {
    const kit::ReportColumnInfo& column = *c->GetColumn(i);
    HeaderMenuColumn entry;
    entry.caption = column.caption;
    entry.menu_name = column.menu_name;
    entry.listed_in_menu = column.in_menu;
    entry.visible = column.visible;
    input.columns.push_back(std::move(entry));
  }
  const int visible_width_sum = grid_.GetShownColumnsWidth();
  input.clicked_alignment = static_cast<int>(clicked->alignment);
  input.auto_sizing = c->IsFitIntoView();
  input.client_width = c->GetBody()->GetClientSize().GetWidth();
  TemplateList views(grid_.GetSettingsName());
  grid_.GetTemplateGroup(views);
  input.views = ViewNames(views);
  input.can_save_as = input.can_organize = HasTemplateDialog();
  return BuildHeaderMenu(input, visible_width_sum);
}

void ReportHeaderHandler::RunCommand(int item, int command) {
  kit::ReportControl* c = grid_.GetControl();
  if (!c) return;
  // The column is looked up again instead of being passed on from BuildMenu. It may be null, so
  // the sort, remove and alignment commands test it first.
  const kit::ReportColumnInfo* clicked = c->FindColumn(item);
  switch (command) {
    case command_id::kSortAscending:
    case command_id::kSortDescending:
      if (clicked && clicked->sortable) {
        // The new order holds just this column and replaces the previous one; the second value is
        // true for ascending. Populate then fills the grid by it.
        c->SetSortOrder({{item, command == command_id::kSortAscending}});
        grid_.Populate();
      }
      return;
    case command_id::kRemove:
      if (clicked) {
        c->SetColumnVisible(item, false);
        grid_.Populate();
      }
      return;
    case command_id::kAlignLeft:
    case command_id::kAlignRight:
    case command_id::kAlignCenter:
      if (clicked) {
        c->SetColumnAlignment(item, command == command_id::kAlignLeft ? kit::ReportAlignment::Left
                                    : command == command_id::kAlignRight
                                        ? kit::ReportAlignment::Right
                                        : kit::ReportAlignment::Center);
      }
      return;
    case command_id::kColumnChooser:
      ShowColumnChooser();
      return;
    case command_id::kBestFitAll:
      BestFitAll();
      return;
    case command_id::kFitIntoView:
      c->SetFitIntoView(true);
      return;
    case command_id::kSaveAs:
    case command_id::kOrganize: {
      TemplateList views(grid_.GetSettingsName());
      grid_.GetTemplateGroup(views);
      // The helper works on the local list through a pointer, so the list must stay alive until
      // the dialog call returns.
      CTemplateGroupHelper helper(&views, "", get_template_extension());
      if (command == command_id::kSaveAs)
        helper.SaveAsDialog(&grid_);
      else
        helper.Organize();
      return;
    }
    case command_id::kSaveAsDefault: {
      TemplateList views(grid_.GetSettingsName());
      grid_.GetTemplateGroup(views);
      // The first view in the group serves as the default and is overwritten with the grid's
      // present state. An empty group leaves nothing to save to.
      if (!views.items.empty()) views.items.front()->Save(&grid_);
      return;
    }
    default:
      break;
  }
  // The upper bound is the current column count. With three columns, kFirstColumn + 1 flips the
  // column at index 1, while kFirstColumn + 3 is no column command and goes on to the view test.
  if (command >= command_id::kFirstColumn &&
      command < command_id::kFirstColumn + c->GetColumnCount()) {
    const kit::ReportColumnInfo& column = *c->GetColumn(command - command_id::kFirstColumn);
    c->SetColumnVisible(column.item, !column.visible);
    grid_.RefreshAppearance();
    grid_.Populate();
    grid_.OnColumnsChanged();
  } else if (command >= command_id::kFirstView) {
    // A view the list no longer has does nothing.
    TemplateList views(grid_.GetSettingsName());
    // The group is read afresh, so the index is checked against the views that exist now. With two
    // views, kFirstView + 1 loads the second and kFirstView + 2 is ignored.
    grid_.GetTemplateGroup(views);
    const auto n = static_cast<std::size_t>(command - command_id::kFirstView);
    if (n < views.items.size()) {
      grid_.LoadTemplateView(n, true);
      grid_.OnColumnsChanged();
    }
  }
}

// Needs an existing control, which RunCommand has checked before calling.
void ReportHeaderHandler::BestFitAll() {
  kit::ReportControl& c = *grid_.GetControl();
  // Fit-into-view is switched off first, so the widths are set to the content and not to the space
  // available.
  c.SetFitIntoView(false);
  std::vector<int> items;
  for (int i = 0; i < c.GetColumnCount(); ++i) items.push_back(c.GetColumn(i)->item);
  grid_.FitColumnsToContent(items, false);
}

// With no column visible there is no header cell to click, and BuildMenu needs a clicked column. A
// context click in the body is therefore the way back to the default layout; when at least one
// column is visible it changes nothing.
void ReportHeaderHandler::OnContextMenu(const wxPoint& screen_point) {
  const kit::ReportControl* c = grid_.GetControl();
  if (!c) return;
  wxWindow* body = c->GetBody();
  // wxDefaultPosition is what wx reports when the menu is asked for from the keyboard. It has no
  // real place on the screen, so it counts as inside.
  const bool inside = screen_point == wxDefaultPosition ||
                      wxRect(body->GetClientSize()).Contains(body->ScreenToClient(screen_point));
  if (!inside) return;
  std::vector<LayoutColumn> columns;
  for (int i = 0; i < c->GetColumnCount(); ++i) {
    columns.push_back({c->GetColumn(i)->item, c->GetColumn(i)->visible, 0});
  }
  if (HasNoVisibleColumn(columns)) grid_.ApplyColumnLayout(grid_.GetDefaultLayout());
}

void ReportHeaderHandler::ShowColumnChooser() {
  kit::ReportControl* c = grid_.GetControl();
  if (!c) return;
  // Created on first use and then kept, so later calls show the same chooser.
  if (!chooser_) chooser_ = std::make_unique<ColumnChooser>();
  chooser_->Show(*c);
}

int ReportHeaderHandler::TrackMenu(wxMenu& menu) {
  // An installed tracker stands in for the popup, and its result is returned unchanged.
  if (tracker_) return tracker_(menu);
  const int chosen = grid_.GetControl()->GetHeader()->GetPopupMenuSelectionFromUser(menu);
  // wx returns wxID_NONE when the menu is dismissed without a choice; callers get 0 instead.
  return chosen == wxID_NONE ? 0 : chosen;
}

}  // namespace widget
