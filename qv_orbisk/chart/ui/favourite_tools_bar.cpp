/*
 * Reads the favourites off the toolbar's buttons and edits them in place, so a change shows in the
 * next query. Toggle and SetTools add through Append, while Exchange stores what Tools reads or
 * passes the loaded list to SetTools. Separators and commands outside the tool table are passed
 * over, so SetTools leaves them on the bar.
 */
#include "qv_orbisk/chart/ui/favourite_tools_bar.h"

#include <algorithm>

#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/frame/favourite_tools.h"

bool FavouriteToolsBar::Exists() const { return bars_.GetToolBar(kBar) != nullptr; }

std::vector<int> FavouriteToolsBar::Tools() const {
  std::vector<int> tools;
  wxAuiToolBar* bar = bars_.GetToolBar(kBar);
  if (!bar) return tools;
  for (std::size_t i = 0; i < bar->GetToolCount(); ++i) {
    const wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
    if (item && item->GetKind() != wxITEM_SEPARATOR && find_drawing_tool(item->GetId()))
      tools.push_back(item->GetId());
  }
  return tools;
}

bool FavouriteToolsBar::Has(int command) const {
  const std::vector<int> tools = Tools();
  return std::find(tools.begin(), tools.end(), command) != tools.end();
}

bool FavouriteToolsBar::Append(int command) {
  const DrawingToolEntry* tool = find_drawing_tool(command);
  if (!tool) return false;
  // An icon-only button, its caption the tooltip, as the defaults are.
  kit::ToolBarItem item;
  item.id = command;
  item.label = tool->caption;
  return bars_.AppendButton(kBar, item);
}

void FavouriteToolsBar::SetTools(const std::vector<int>& tools) {
  if (!Exists()) return;
  // Tools() returns a separate list, so removing buttons does not disturb this loop.
  for (int command : Tools()) bars_.RemoveButton(kBar, command);
  for (int command : tools) Append(command);
}

bool FavouriteToolsBar::Toggle(int command) {
  if (!Exists() || !find_drawing_tool(command)) return false;
  // The removal doubles as the presence test: success means the tool was on the bar and is now
  // off.
  if (bars_.RemoveButton(kBar, command)) return false;
  return Append(command);
}

void FavouriteToolsBar::Exchange(kit::PropExchange& px) {
  // Without the bar, storing writes nothing rather than an empty list.
  if (!Exists()) return;
  if (px.IsStoring()) {
    write_favourite_tools(px, Tools());
    return;
  }
  SetTools(read_favourite_tools(px).value_or(default_favourite_tools()));
}
