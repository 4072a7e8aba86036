// The user's favourite drawing tools: the commands the chart frame's
// "Drawing" bar shows after its "Favourites" button, in the user's order.
// They travel in the frame's settings as the "FavouriteDrawingTools"
// section: "Version" 2 and a "DrawingTool" list of sections, each with the
// tool's "Caption" and "ID". A document before version 2 (or without the
// section) gives the default favourites.
#pragma once

#include <optional>
#include <vector>

namespace kit {
class PropExchange;
}

// The "Drawing" bar of a fresh profile: Arrow, Line, Multiline Segment,
// Parallel Line, Horizontal Line, Vertical Line, Text, Erase, Erase All,
// Undo and Redo.
const std::vector<int>& default_favourite_tools();

// The stored favourites in their order; none for a document before version
// 2. Entries whose "ID" is no drawing tool, and a tool listed a second
// time, are left out, so a damaged list never puts a stray button on the
// bar.
std::optional<std::vector<int>> read_favourite_tools(kit::PropExchange& px);
// Stores the tools (commands outside the tool table are left out), each
// with its caption from the tool table.
void write_favourite_tools(kit::PropExchange& px, const std::vector<int>& tools);
