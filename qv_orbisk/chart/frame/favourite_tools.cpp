/*
 * Supplies the default favourites and moves a list of command ids to and from a property exchange.
 * Reading and writing both look ids up in the drawing tool table, but only reading drops repeats.
 */
#include "qv_orbisk/chart/frame/favourite_tools.h"

#include <algorithm>
#include <string>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"

namespace {

// Written to each stored list and also the lowest version the reader accepts, so raising it makes
// the reader refuse lists stored before.
constexpr int kVersion = 2;

}  // namespace

const std::vector<int>& default_favourite_tools() {
  static const std::vector<int> tools = {13001, 13004, 13003, 13005, 13007, 13008,
                                         13033, 13042, 13043, 13044, 13045};
  return tools;
}

std::optional<std::vector<int>> read_favourite_tools(kit::PropExchange& px) {
  int version = 0;
  px.Exchange("Version", version, 0);
  // A missing "Version" reads as 0 and ends here too. No value differs from an empty vector, which
  // is a stored list without tools.
  if (version < kVersion) return std::nullopt;
  std::vector<int> tools;
  kit::PropEnumerator list = px.GetEnumerator("DrawingTool");
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto item = list.Item(i);
    if (!item) continue;
    int id = 0;
    item->Exchange("ID", id, 0);
    // The first occurrence keeps its place: 13010, 0, 13010, 13002 gives 13010, 13002.
    if (!find_drawing_tool(id) || std::find(tools.begin(), tools.end(), id) != tools.end())
      continue;
    tools.push_back(id);
  }
  return tools;
}

void write_favourite_tools(kit::PropExchange& px, const std::vector<int>& tools) {
  int version = kVersion;
  px.Exchange("Version", version);
  std::vector<const DrawingToolEntry*> rows;
  for (int id : tools)
    if (const DrawingToolEntry* tool = find_drawing_tool(id)) rows.push_back(tool);
  // One entry per tool: the list holds no empty entries that a reader could
  // take for a tool of id 0.
  kit::PropEnumerator list = px.GetEnumerator("DrawingTool");
  // Begin needs the final count, so unknown ids were filtered out beforehand.
  list.Begin(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto item = list.Item(i);
    if (!item) continue;
    std::string caption = rows[i]->caption;
    int id = rows[i]->command;
    item->Exchange("Caption", caption);
    item->Exchange("ID", id);
  }
}
