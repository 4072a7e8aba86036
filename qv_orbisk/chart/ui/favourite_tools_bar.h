// The favourite drawing tools as the chart frame's "Drawing" bar (21) shows
// them: its buttons after "Favourites" (12320), in the user's order, which
// the user changes by dragging them. The favourites dialog puts tools on the
// bar and takes them off; the frame's settings keep them
// ("FavouriteDrawingTools"). A view over the frame's command bars: it keeps
// nothing of its own, and a frame without the bar has no favourites.
#pragma once

#include <vector>

namespace kit {
class CommandBars;
class PropExchange;
}  // namespace kit

class FavouriteToolsBar {
 public:
  static constexpr int kBar = 21;
  static constexpr int kFavourites = 12320;

  explicit FavouriteToolsBar(kit::CommandBars& bars) : bars_(bars) {}

  bool Exists() const;
  // The tools' commands in bar order.
  std::vector<int> Tools() const;
  bool Has(int command) const;
  // Puts the tools after "Favourites" in place of those there (commands
  // outside the tool table, and repeats, are left out).
  void SetTools(const std::vector<int>& tools);
  // A tool on the bar is taken off (false); another is appended at the
  // end (true). Nothing changes for a command outside the tool table, or
  // without the bar (false).
  bool Toggle(int command);
  // Loading puts the stored tools on the bar, the default ones for a
  // document without them; storing writes those on the bar.
  void Exchange(kit::PropExchange& px);

 private:
  bool Append(int command);

  kit::CommandBars& bars_;
};
