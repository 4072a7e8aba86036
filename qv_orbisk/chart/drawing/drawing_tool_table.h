// The chart's drawing tools as the user reaches them: one row per command
// 13001-13045 with the tool's registry key, its caption (with the Alt
// shortcut where it has one), its icon and the icon it shows while it is a
// favourite. The chart window's Alt shortcuts, the frame's tool commands and
// toolbar, the favourites dialog and the tool list of the drawing panel all
// read this one table. Five rows are commands rather than figures: the
// pointer, erase, erase all, undo and redo.
#pragma once

#include <span>
#include <string>

struct DrawingToolEntry {
  int command = 0;
  const char* key = "";
  const char* caption = "";
  int icon = 0;
  int favouriteIcon = 0;
};

inline constexpr int kFirstDrawingToolCommand = 13001;
inline constexpr int kLastDrawingToolCommand = 13045;
// The rows that are commands, not figures.
inline constexpr int kPointerToolCommand = 13001;
inline constexpr int kEraseToolCommand = 13042;
inline constexpr int kEraseAllToolCommand = 13043;
inline constexpr int kUndoToolCommand = 13044;
inline constexpr int kRedoToolCommand = 13045;

// Every row in command order.
std::span<const DrawingToolEntry> drawing_tool_table();
// The row of a command; nullptr outside the table.
const DrawingToolEntry* find_drawing_tool(int command);
// The tool key of a command; empty outside the table.
std::string drawing_tool_key(int command);
// The command of a tool key (case-sensitive); 0 when no row has it.
int drawing_tool_command(const std::string& key);
// Whether the row places a figure (the five command rows do not).
bool is_figure_tool(int command);
