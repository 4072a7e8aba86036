#pragma once
// The docking arrangement of a window's panes as the docking library keeps it
// in a layout ("layout2|name=...;caption=...;state=...;dir=...|...|
// dock_size(d,l,r)=n|"), checked as a whole before any of it is applied: a
// damaged arrangement would otherwise be taken in part, its unknown panes
// dropped and its broken numbers read as 0, and the panes come back re-docked.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Empty when every part of the arrangement is read whole: the "layout2"
// header, every pane named, known (`known` says so) and given once, each of
// the `required` panes among them, every field one the library writes with a
// number in its range, every dock size in range; else what is wrong.
std::string DockingPerspectiveProblem(std::string_view perspective,
                                      const std::function<bool(std::string_view name)>& known,
                                      const std::vector<std::string>& required = {});

}  // namespace kit
