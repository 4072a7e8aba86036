// The "Mark..." part of a trade list's right-click menu: four preset volume
// thresholds, a "Greater Than" entry that opens a popup for any other, and
// what choosing each does. The list holds one and tells it how to read and
// set its threshold.
#pragma once

#include <functional>
#include <string>

#include "qv_orbisk/widgets/report_header_menu.h"

class wxWindow;

namespace kit {
class NumberPopup;
}

namespace widget {

class ThresholdMenu {
 public:
  using Get = std::function<int()>;
  // Sets the threshold and redraws what it marks.
  using Set = std::function<void(int threshold)>;

  // The presets take the commands first_mark .. first_mark + 3.
  ThresholdMenu(int first_mark, int greater_than, Get get, Set set);

  // The "Mark..." entry with its submenu, captions in lots of volume_unit.
  MenuEntry Entry(int volume_unit) const;
  // Carries out one of its commands (the popup opens over parent); false
  // for a command that is not its own.
  bool OnCommand(int id, wxWindow* parent);
  // What the popup's Enter does with its text: a number sets the threshold;
  // another text is refused with the note.
  bool Accept(const std::string& text, std::string& note);
  // The "Greater Than" popup while it is open.
  kit::NumberPopup* popup() const { return popup_; }

 private:
  void ShowPopup(wxWindow* parent);

  int first_mark_;
  int greater_than_;
  Get get_;
  Set set_;
  kit::NumberPopup* popup_ = nullptr;
};

}  // namespace widget
