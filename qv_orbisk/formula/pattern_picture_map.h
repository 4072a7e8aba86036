// The explanatory picture of each candlestick pattern: the resource id of a
// bitmap of the resource bundle by the pattern's name (its library
// definition's and built-in function's name, exact case). The pictures are
// drawn by the bundle's build from the patterns' test bars, on a magenta
// background that is shown transparent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Magenta, the pictures' background, as 0xRRGGBB.
inline constexpr unsigned kPatternPictureMask = 0xFF00FF;

// The 70 rows, ids 10001 to 10069 (10044 unused), 10183 and 10184.
const std::map<std::string, int, std::less<>>& PatternPictureMap();
// The id of a name; nothing for a name that is not in the table.
std::optional<int> FindPatternPicture(std::string_view name);
