/*
 * Builds the menu entry for marking trades by volume and carries out what is chosen from it. The
 * threshold itself is not stored here: it is read through get_ each time it is needed and written
 * through set_, whether it comes from a preset or from the popup. Command ids tie the two halves
 * together, since the entry hands them out and OnCommand turns them back into presets.
 */
#include "qv_orbisk/widgets/ui/threshold_menu.h"

#include <optional>
#include <utility>

#include <wx/utils.h>

#include "kit/wx/number_popup.h"
#include "qv_orbisk/widgets/time_sales_book.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"

namespace widget {

namespace {

// The reference binds only to an array of exactly four, so changing the number of presets fails to
// compile until the count here is changed too.
constexpr const int (&kMarks)[4] = TimeSalesBook::kMarkThresholds;
constexpr int kMarkCount = 4;

// The preset the threshold equals, or -1.
int CheckedMark(int threshold) {
  for (int i = 0; i < kMarkCount; ++i) {
    if (kMarks[i] == threshold) return i;
  }
  return -1;
}

}  // namespace

ThresholdMenu::ThresholdMenu(int first_mark, int greater_than, Get get, Set set)
    : first_mark_(first_mark),
      greater_than_(greater_than),
      get_(std::move(get)),
      set_(std::move(set)) {}

MenuEntry ThresholdMenu::Entry(int volume_unit) const {
  const int threshold = get_();
  const int checked = CheckedMark(threshold);
  MenuEntry mark = MenuItem(0, "Mark...");
  for (int i = 0; i < kMarkCount; ++i) {
    mark.submenu.push_back(MenuItem(
        first_mark_ + i, TimeSalesBook::MarkCaption(kMarks[i], volume_unit), true, checked == i));
  }
  mark.submenu.push_back(MenuEntry{});
  // With no preset matching, the last entry carries the check mark and shows the current
  // threshold; otherwise it offers the plain caption.
  const std::string custom = checked < 0
                                 ? TimeSalesBook::MarkCaption(threshold, volume_unit) + "..."
                                 : std::string("Greater Than...");
  mark.submenu.push_back(MenuItem(greater_than_, custom, true, checked < 0));
  return mark;
}

bool ThresholdMenu::OnCommand(int id, wxWindow* parent) {
  if (id == greater_than_) {
    ShowPopup(parent);
    return true;
  }
  if (id >= first_mark_ && id < first_mark_ + kMarkCount) {
    // The id's distance from first_mark_ is the preset's index: first_mark_ + 2 sets kMarks[2].
    set_(kMarks[id - first_mark_]);
    return true;
  }
  return false;
}

bool ThresholdMenu::Accept(const std::string& text, std::string& note) {
  const std::optional<int> threshold = TimeSalesBook::ParseThreshold(text);
  if (!threshold) {
    note = TimeSalesBook::kThresholdNote;
    return false;
  }
  set_(*threshold);
  return true;
}

void ThresholdMenu::ShowPopup(wxWindow* parent) {
  if (!parent) return;
  if (popup_) popup_->Destroy();
  const int threshold = get_();
  // A preset is not repeated in the popup, which then starts from the default; a custom threshold
  // is offered again for editing.
  const std::string text = CheckedMark(threshold) >= 0
                               ? std::to_string(TimeSalesBook::kDefaultThreshold)
                               : std::to_string(threshold);
  popup_ = new kit::NumberPopup(
      parent, "Greater Than", text,
      [this](const std::string& typed, std::string& note) { return Accept(typed, note); });
  // The popup goes with its parent; the pointer must not outlive it.
  popup_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    e.Skip();
    // Destroy events also travel up from child windows, and a replaced popup may report its end
    // after the new one is stored. Only the current popup's own event may clear the pointer.
    if (e.GetEventObject() == popup_) popup_ = nullptr;
  });
  popup_->ShowAt(wxGetMousePosition());
}

}  // namespace widget
