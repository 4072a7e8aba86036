/*
 * Drives a click on one announcement's unit in the toolbar strip and follows the window that it
 * opens. Check first waits for live strips, closes old pop-ups and repaints, and pictures the
 * frame and clicks a tick later. The click is tied to its window by serial_, which is drawn before
 * the events and used for both probe look-ups afterwards. Painting and picturing fall in separate
 * ticks, for the frame and for the opened window alike.
 */
#include "qv_orbisk/road/smoke_strip_click.h"

#include <algorithm>
#include <filesystem>

#include <wx/toplevel.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/desktop/ui/announcement_dlg.h"
#include "qv_orbisk/desktop/ui/display_container.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/road/road_run.h"

namespace {

void SavePicture(wxWindow& window, const std::string& file) {
  if (file.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a folder that cannot be made from throwing here.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  save_window_picture(window, file);
}

// Raised and painted whole, for a picture a tick later.
void Repaint(wxWindow& top) {
  top.Raise();
  top.Layout();
  top.Refresh();
  // Refresh only marks the window for painting; Update has the pending paint done at once.
  top.Update();
}

}  // namespace

SmokeStripClick::SmokeStripClick(COrbiskMainFrame& frame, std::int64_t announcement,
                                 std::string frame_picture, std::string picture,
                                 std::chrono::seconds limit)
    : frame_(frame),
      announcement_(announcement),
      frame_picture_(std::move(frame_picture)),
      picture_(std::move(picture)),
      deadline_(std::chrono::steady_clock::now() + limit) {}

SmokeStripClick::State SmokeStripClick::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

// On false, missing holds the first condition that failed, worded so that Check can pass it
// straight to Fail once the deadline is over.
bool SmokeStripClick::StripsLive(std::string& missing) const {
  qv2::CDisplayContainer* channel = frame_.channel_strip();
  qv2::CDisplayContainer* announcements = frame_.announcement_strip();
  if (!channel || !announcements) {
    missing = "the toolbar has no display strips";
    return false;
  }
  bool priced = false;
  for (const auto& unit : channel->tape().units()) {
    // An unchecked cast: it relies on the top counters' tape holding CDisplayUnit objects and
    // nothing else.
    const auto& shown = static_cast<const qv2::CDisplayUnit&>(*unit);
    if (shown.IsVisible() && shown.price() > 0 && !shown.short_name().empty()) priced = true;
  }
  if (!priced) {
    missing = "the top counters' strip shows no priced unit (" +
              std::to_string(channel->tape().GetUnitCount()) + " units)";
    return false;
  }
  auto* units = announcements->tape_as<qv2::AnnouncementUnits>();
  const auto unit = units ? units->UnitOf(announcement_) : nullptr;
  if (!unit) {
    missing = "the announcement strip shows no announcement " + std::to_string(announcement_);
    return false;
  }
  // In view, with room to click on, and drawn at its width.
  const qv2::UnitRect& rect = unit->GetRect();
  const int width = announcements->GetClientSize().x;
  // At least 8 pixels from the unit's left edge must lie inside the strip. On a strip 400 wide a
  // left of 392 passes, while 395 fails because 403 is beyond the width.
  if (!unit->IsVisible() || rect.width() == 100 || rect.left < 0 || rect.left + 8 > width) {
    missing = "the announcement's unit is not in view";
    return false;
  }
  return true;
}

void SmokeStripClick::ClosePopups() {
  // Each as its close box closes it.
  for (wxWindow* top : wxTopLevelWindows) {
    // The cast yields null for other top-level windows, so the main frame and unrelated dialogs
    // are left alone.
    auto* popup = dynamic_cast<qv2::AnnouncementDlg*>(top);
    if (popup && popup->IsShown()) popup->Close();
  }
}

bool SmokeStripClick::ClickUnit() {
  qv2::CDisplayContainer* strip = frame_.announcement_strip();
  auto* units = strip ? strip->tape_as<qv2::AnnouncementUnits>() : nullptr;
  const auto unit = units ? units->UnitOf(announcement_) : nullptr;
  if (!unit) return false;
  // The pointer resting on the strip holds it: the unit stays under it
  // between the press and the release.
  const qv2::UnitRect& rect = unit->GetRect();
  // Aims at the middle of the visible part, not of the whole unit. With left 350 and width 100 on
  // a strip 400 wide, right is cut to 400 and the click lands at x 375.
  const int right = std::min(rect.left + rect.width(), strip->GetClientSize().x);
  const wxPoint at((std::max(rect.left, 0) + right) / 2, strip->GetClientSize().y / 2);
  serial_ = qv2::NextRoadProbeSerial();
  for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent click(type);
    click.SetPosition(at);
    click.SetEventObject(strip);
    // ProcessEvent runs the handlers before it returns, so press and release are both dealt with
    // at the same point within this call. The real pointer does not move.
    strip->GetEventHandler()->ProcessEvent(click);
  }
  return true;
}

SmokeStripClick::State SmokeStripClick::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kOpened : State::kFailed;
  // One deadline, set at construction, serves the strips and the opened window together; time
  // spent waiting for the first is gone for the second.
  const bool late = std::chrono::steady_clock::now() > deadline_;
  switch (step_) {
    case Step::kWaitForStrips: {
      std::string missing;
      if (!StripsLive(missing)) return late ? Fail(missing) : State::kWaiting;
      ClosePopups();
      Repaint(frame_);
      step_ = Step::kFramePainted;
      return State::kWaiting;
    }
    case Step::kFramePainted: {
      // The pop-up gone, the strips as they ran at that tick.
      std::string missing;
      if (!StripsLive(missing)) {
        // Scrolled out of reach meanwhile: wait for it to come round.
        step_ = Step::kWaitForStrips;
        // Going back a step means that pop-ups are closed and the frame is repainted again before
        // the next try at a picture.
        return late ? Fail(missing) : State::kWaiting;
      }
      SavePicture(frame_, frame_picture_);
      if (!ClickUnit()) return Fail("the announcement's unit went from the strip");
      step_ = Step::kClicked;
      return State::kWaiting;
    }
    case Step::kClicked: {
      const qv2::RoadProbe* opened = qv2::FindRoadProbe(serial_, "announcement");
      // The probe's callbacks may be empty, so ready is tested before it is called. A probe that
      // is there but not ready yet counts as not opened and keeps the wait going.
      if (!opened || !opened->ready || !opened->ready() || !opened->window)
        return late ? Fail("a click on the announcement's unit opened no announcement")
                    : State::kWaiting;
      wxWindow& top = *wxGetTopLevelParent(opened->window);
      const RoadFaceWatch::State face = face_.Check(top, opened->name);
      // This wait does not look at the deadline; it ends when face_ reports something other than
      // waiting.
      if (face == RoadFaceWatch::State::kWaiting) return State::kWaiting;
      if (face == RoadFaceWatch::State::kFailed) return Fail(face_.problem());
      Repaint(top);
      step_ = Step::kWindowPainted;
      return State::kWaiting;
    }
    case Step::kWindowPainted: {
      // Looked up afresh, not kept from the last tick, because the window may have closed in
      // between.
      const qv2::RoadProbe* opened = qv2::FindRoadProbe(serial_, "announcement");
      if (!opened || !opened->window) return Fail("the announcement closed before its picture");
      SavePicture(*wxGetTopLevelParent(opened->window), picture_);
      // Set before the fault check, so that the failure text can begin with what the window
      // reported.
      report_ = opened->report ? opened->report() : opened->name;
      // What it shows is checked once it is pictured, as for a window the
      // run opens itself.
      if (const std::string fault = opened->fault ? opened->fault() : std::string(); !fault.empty())
        return Fail(report_ + ": " + fault);
      step_ = Step::kDone;
      return State::kOpened;
    }
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
