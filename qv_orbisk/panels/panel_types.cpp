/*
 * Turns a panel type code into the settings of a new panelet. plan_panel joins two constant
 * tables, one with icons and names and one with the type to create, sizes, flag changes and the
 * right needed, and checks that right against the user's privileges. It touches no panelet;
 * apply_panel_plan later writes the plan into one. A code without a recipe still gives a plan,
 * marked as no access, so callers have an icon and a caption to show.
 */
#include "qv_orbisk/panels/panel_types.h"

#include <algorithm>
#include <array>

#include "qv_orbisk/panels/panelet.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

// Found by code and not by position, so the rows need not be in code order: 13 stands after 20.
// The array size has to follow the number of rows, since missing ones would be filled with zeros.
constexpr std::array<PanelTypeRow, 29> kRows = {{
    {1239, 0, "Caption"},
    {1235, 1, "Quick View"},
    {1237, 2, "Quick Info Line"},
    {1127, 3, "Time & Sales"},
    {1123, 4, "Trade Summary Matrix"},
    {1120, 5, "Volume Distribution Chart"},
    {1122, 6, "Trade Summary Chart"},
    {1165, 7, "Intraday Chart"},
    {1236, 8, "Stock Frame"},
    {1146, 9, "News"},
    {1166, 10, "Channel Navigator"},
    {1138, 11, "Quote Movement"},
    {1148, 12, "Market Depth"},
    {1238, 14, "General Frame"},
    {1236, 15, "General Stock Frame"},
    {1238, 16, "General Frame"},
    {1236, 17, "Chart Frame"},
    {1238, 19, "General Frame"},
    {1247, 20, "Mini Internet Browser"},
    {1157, 13, "Fact Sheet Frame"},
    {1157, 24, "Wizard"},
    {1157, 25, "Wizard"},
    {1248, 29, "Intraday Market Ticker"},
    {1162, 30, "Dynamic Charts"},
    {1162, 31, "Dynamic Charts (Linked)"},
    {1236, 32, "Power Chart Frame"},
    {1229, 33, "Market Screener"},
    {1118, 34, "Stock Listings"},
    {4023, 35, "Trade System"},
}};

constexpr PanelTypeRow kDefaultRow = {1155, 36, "UnknownPane"};

constexpr unsigned kDrop = Panelet::kDropTarget;
// A width of zero makes apply_panel_plan set no default size.
constexpr kit::PaneSize kOwn{0, 0};

// The frames of codes 8, 17 and 32 are stored as the general stock frame
// (15) and the multiple-container frame (19) as the configurable frame (16):
// their saved inner layout restores their panes.
constexpr std::array<PanelRecipe, 28> kRecipes = {{
    {0, 0, kOwn, true, Panelet::kNoTabGroup | Panelet::kCaptionLocked | Panelet::kNoCaption, 0,
     PanelRight::kNone},
    {1, 1, kOwn, false, Panelet::kNoTabGroup, 0, PanelRight::kNone},
    {2, 2, kOwn, false, Panelet::kNoTabGroup, 0, PanelRight::kNone},
    {3, 3, {350, 260}, false, 0, 0, PanelRight::kNone},
    {4, 4, {720, 400}, false, 0, 0, PanelRight::kNone},
    {5, 5, {420, 280}, false, 0, 0, PanelRight::kNone},
    {6, 6, {420, 280}, false, 0, 0, PanelRight::kNone},
    {7, 7, {420, 280}, false, 0, 0, PanelRight::kNone},
    {8, 15, kOwn, false, Panelet::kPlainTitle, kDrop, PanelRight::kNone},
    {9, 9, {400, 320}, false, 0, kDrop, PanelRight::kNone},
    {10, 10, {230, 400}, false, 0, 0, PanelRight::kNone},
    {11, 11, {520, 300}, false, 0, 0, PanelRight::kQuoteMovement},
    {12, 12, {350, 400}, false, 0, 0, PanelRight::kNone},
    {13, 13, kOwn, false, 0, 0, PanelRight::kNone},
    {14, 14, {640, 480}, false, 0, kDrop, PanelRight::kNone},
    {15, 15, {640, 480}, false, 0, kDrop, PanelRight::kNone},
    {16, 16, {640, 480}, false, 0, kDrop, PanelRight::kNone},
    {17, 15, {420, 400}, false, 0, kDrop, PanelRight::kNone},
    {19, 16, {800, 400}, false, 0, kDrop, PanelRight::kNone},
    {24, 24, kOwn, false, 0, kDrop, PanelRight::kNone},
    {25, 25, kOwn, false, 0, kDrop, PanelRight::kNone},
    {29, 29, {360, 460}, false, 0, kDrop, PanelRight::kNone},
    {30, 30, {800, 600}, false, 0, 0, PanelRight::kCustomScript},
    {31, 31, {420, 300}, false, 0, 0, PanelRight::kCustomScript},
    {32, 15, {700, 480}, false, 0, kDrop, PanelRight::kNone},
    {33, 33, {900, 600}, false, 0, 0, PanelRight::kNone},
    {34, 34, {200, 300}, false, 0, 0, PanelRight::kNone},
    {35, 35, {1200, 700}, false, 0, 0, PanelRight::kNone},
}};

// The caption strip: any width, one fixed height.
constexpr kit::PaneSize kCaptionMinTrack{26, 26};
constexpr kit::PaneSize kCaptionMaxTrack{2048, 26};

}  // namespace

std::span<const PanelTypeRow> panel_type_rows() { return kRows; }
const PanelTypeRow& default_panel_type_row() { return kDefaultRow; }

// Does not fail: an unlisted code such as 18 gets the default row, whose own code is 36 and not
// the one asked for.
const PanelTypeRow& lookup_panel_type(int code) {
  auto it = std::find_if(kRows.begin(), kRows.end(),
                         [code](const PanelTypeRow& row) { return row.code == code; });
  return it == kRows.end() ? kDefaultRow : *it;
}

// Null means that the code cannot be planned as a normal panel. Having a name is not enough: 20
// has a row in the type table but no recipe here. A pointer that is returned stays valid, as it
// points into the constant table.
const PanelRecipe* find_panel_recipe(int code) {
  auto it = std::find_if(kRecipes.begin(), kRecipes.end(),
                         [code](const PanelRecipe& recipe) { return recipe.code == code; });
  return it == kRecipes.end() ? nullptr : &*it;
}

// A new right needs a case of its own here, because a value without one ends at true.
bool has_panel_right(PanelRight right, const UserPrivileges& privileges) {
  switch (right) {
    case PanelRight::kQuoteMovement:
      return privileges.HasPrivilege12();
    case PanelRight::kCustomScript:
      return privileges.HasCustomScriptPrivilege();
    case PanelRight::kNone:
      break;
  }
  return true;
}

PanelPlan plan_panel(int code, unsigned flags, const UserPrivileges& privileges) {
  PanelPlan plan;
  plan.code = code;
  plan.recipe = find_panel_recipe(code);
  // Set before the recipe is applied, so that a recipe is able to take the caption menu away
  // again.
  plan.flags = flags | Panelet::kCaptionMenu;
  if (plan.recipe) {
    plan.no_access = !has_panel_right(plan.recipe->right, privileges);
    // The no-access panel stands in under the requested code.
    plan.type = plan.no_access ? code : plan.recipe->stored_type;
    // Removal comes first, so a flag named in both masks ends up set.
    plan.flags = (plan.flags & ~plan.recipe->remove_flags) | plan.recipe->add_flags;
  } else {
    // No recipe, so the requested code is kept as the type and the caller's flags gain only the
    // caption menu.
    plan.no_access = true;
    plan.type = code;
  }
  // Looked up by the requested code, not the stored type: 32 is created as type 15 but is still
  // titled "Power Chart Frame".
  const PanelTypeRow& row = lookup_panel_type(code);
  // Keeps the low 16 bits; the ids in the table are smaller and pass unchanged.
  plan.icon = row.icon_id & 0xFFFF;
  plan.caption = row.name;
  return plan;
}

// Sizes depend on the recipe, while icon, caption and flags are set without one too. A plan
// without access keeps its recipe, so code 30 gets 800 by 600 even when the right is missing.
void apply_panel_plan(Panelet& panelet, const PanelPlan& plan) {
  if (plan.recipe) {
    // Track limits and a default size exclude each other; only the recipe of code 0 asks for the
    // limits.
    if (plan.recipe->track_sizes) {
      panelet.set_min_track_size(kCaptionMinTrack);
      panelet.set_max_track_size(kCaptionMaxTrack);
    } else if (plan.recipe->default_size.cx > 0) {
      panelet.set_default_size(plan.recipe->default_size);
    }
  }
  panelet.set_icon(plan.icon);
  panelet.set_caption(plan.caption);
  panelet.set_flags(plan.flags);
}
