// The road run of a main toolbar button's drop-down (a web-link globe's
// links, the layouts): the button's menu is dropped as a click on its arrow
// drops it, and once it is on the screen its entries are printed and the
// window with the menu over it, and its first entry's sub-menu opened from
// the keyboard, is pictured (<road>/toolbar-menu-ID.png); then the menu is
// closed as Escape closes it. A menu that offers nothing to
// choose (only "No links" or "Loading links...", greyed) fails the run.
#pragma once

#include <chrono>
#include <string>

class COrbiskMainFrame;
class wxMenu;

class SmokeToolbarMenu {
 public:
  enum class State { kWaiting, kShown, kFailed };

  SmokeToolbarMenu(COrbiskMainFrame& frame, int command, std::string road_dir,
                   std::chrono::seconds limit);

  // One step a tick (the ticks are timers, which go on while the menu is
  // down in the toolkit's own loop).
  State Check();
  // "toolbar menu ID: Charts (a, b) | Screens (c)".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kDrop, kShow, kPicture, kClose, kDone };
  State Fail(std::string problem);
  std::string Picture() const;

  COrbiskMainFrame& frame_;
  int command_;
  std::string road_dir_;
  std::chrono::steady_clock::time_point deadline_;
  Step step_ = Step::kDrop;
  int ticks_ = 0;
  // The first entry's sub-menu, opened for the picture.
  const wxMenu* sub_ = nullptr;
  std::string report_;
  std::string problem_;
};
