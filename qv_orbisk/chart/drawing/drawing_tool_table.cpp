/*
 * Holds the fixed table of tool commands and answers lookups on it. A command is turned straight
 * into a row index, while a key is found by scanning the rows. The key lookup and the figure test
 * both build on the command lookup, so they share its range check. The table is constant, so the
 * lookups need no set-up call and change nothing.
 */
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"

#include <algorithm>
#include <array>

namespace {

// The favourite icons run 12349-12393 in an order of their own (the
// regression and Gann rows are crossed): they are given per row.
constexpr std::array<DrawingToolEntry, 45> kTools{{
    {13001, "Arrow", "Arrow", 10133, 12389},
    {13002, "ArrowLine", "Arrow Line (Alt + A)", 10131, 12349},
    {13003, "MultiLineSegment", "Multiline Segment (Alt + M)", 10114, 12350},
    {13004, "Line", "Line", 10115, 12351},
    {13005, "ParallelLine", "Parallel Line", 10111, 12352},
    {13006, "ParallelLineSegment", "Parallel Line Segment", 10172, 12353},
    {13007, "HorizontalLine", "Horizontal Line (Alt + N)", 10116, 12354},
    {13008, "VerticalLine", "Vertical Line", 10099, 12355},
    {13009, "PriceZone", "Price Zone", 10110, 12356},
    {13010, "FiboRetracement", "Fibonacci Retracement (Alt + R)", 10124, 12357},
    {13011, "FiboProjection", "Fibonacci Projection (Alt + P)", 10125, 12358},
    {13012, "FiboFan", "Fibonacci Fan", 10126, 12359},
    {13013, "FiboCircle", "Fibonacci Circle", 10127, 12360},
    {13014, "FiboArc", "Fibonacci Arc", 10181, 12361},
    {13015, "FiboTimeZone", "Fibonacci Time Zone", 10122, 12362},
    {13016, "FiboTimeExt", "Fibonacci Time Extension", 10123, 12363},
    {13017, "FiboTimeProjection", "Fibonacci Time Projection", 10176, 12364},
    {13018, "RegressionLinear", "Linear Regression", 10108, 12368},
    {13019, "RegressionStdChannel", "Standard Deviation Channel", 10104, 12369},
    {13020, "RegressionStdErrorChannel", "Standard Error Channel", 10103, 12370},
    {13021, "GannFan", "Gann Fan", 10121, 12365},
    {13022, "GannGrid", "Gann Grid", 10120, 12366},
    {13023, "AndrewPitchFork", "Andrew's Pitchfork", 10136, 12367},
    {13024, "EmptyRectangle", "Rectangle", 10118, 12371},
    {13025, "SolidRectangle", "Solid Rectangle (Alt + S)", 10106, 12372},
    {13026, "EmptyCircle", "Circle", 10119, 12373},
    {13027, "SolidCircle", "Solid Circle", 10107, 12374},
    {13028, "EmptyEllipse", "Ellipse", 10170, 12375},
    {13029, "SolidEllipse", "Solid Ellipse", 10171, 12376},
    {13030, "EmptyTriangle", "Triangle", 10117, 12377},
    {13031, "SolidTriangle", "Solid Triangle", 10105, 12378},
    {13032, "Arc", "Arc (Alt + C)", 10135, 12379},
    {13033, "Text", "Text (Alt + D)", 10102, 12380},
    {13034, "DataLabel", "Data Label", 10132, 12381},
    {13035, "AreaStats", "Area Statistic", 10134, 12382},
    {13036, "LineStats", "Line Statistic", 10173, 12383},
    {13037, "UpArrow", "Up Arrow", 10100, 12384},
    {13038, "DownArrow", "Down Arrow", 10130, 12385},
    {13039, "Midas", "Midas", 10112, 12386},
    {13040, "CycleBrackets", "Cycle Brackets", 10182, 12387},
    {13041, "SymmetricalTriangle", "Symmetrical Triangle", 10192, 12388},
    {13042, "Erase", "Erase (Alt + B)", 10129, 12390},
    {13043, "EraseAll", "Erase All", 10128, 12391},
    {13044, "Undo", "Undo (Alt + Z)", 10101, 12392},
    {13045, "Redo", "Redo (Alt + X)", 10109, 12393},
}};

// Together with the array size of 45 these pin both ends of the table to the command range. With a
// row missing, the last element would be default-filled with command 0 and the second check would
// stop the build. The rows between must be kept consecutive by hand, because the lookup relies on
// position alone.
static_assert(kTools.front().command == kFirstDrawingToolCommand);
static_assert(kTools.back().command == kLastDrawingToolCommand);

}  // namespace

// The span views the static array itself, so it stays valid for the whole run and copies no rows.
std::span<const DrawingToolEntry> drawing_tool_table() { return kTools; }

const DrawingToolEntry* find_drawing_tool(int command) {
  // The check keeps the index within 0 to 44. Command 13010 gives index 9, the "FiboRetracement"
  // row; 13046 would give 45, one past the end.
  if (command < kFirstDrawingToolCommand || command > kLastDrawingToolCommand) return nullptr;
  // The rows are consecutive commands.
  return &kTools[static_cast<std::size_t>(command - kFirstDrawingToolCommand)];
}

std::string drawing_tool_key(int command) {
  const DrawingToolEntry* entry = find_drawing_tool(command);
  return entry ? entry->key : std::string();
}

int drawing_tool_command(const std::string& key) {
  // Comparing a std::string with the row's char pointer compares the text, not the addresses. The
  // first match wins, so a key must stay unique for its command to be found again.
  const auto it = std::find_if(kTools.begin(), kTools.end(),
                               [&](const DrawingToolEntry& e) { return key == e.key; });
  // No row has command 0, so a caller can tell it from a real result.
  return it == kTools.end() ? 0 : it->command;
}

// The four commands from erase to redo close the table, so one upper bound excludes them all, and
// the pointer row is excluded by itself. That leaves 13002 to 13041. The table lookup is still
// needed: 12999 would pass both other comparisons. A new figure row has to go below the erase
// command to count as one.
bool is_figure_tool(int command) {
  return find_drawing_tool(command) != nullptr && command != kPointerToolCommand &&
         command < kEraseToolCommand;
}
