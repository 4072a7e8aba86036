// The alert page of the options sheet over the settings section "Alert".
#pragma once

#include <array>

#include "kit/wx/file_edit.h"
#include "kit/wx/time_edit.h"
#include "qv_orbisk/options/options_pages.h"
#include "qv_orbisk/session/alert_settings.h"

class wxCheckBox;

namespace qv2 {

class CAlertOptions : public COptionsPage {
 public:
  static constexpr int kLayout = 1297;
  static constexpr int kEnableAlert = 2207;
  static constexpr int kPlaySound = 2204;
  static constexpr int kBringToFront = 2215;
  static constexpr int kSoundFile = 2151;
  static constexpr int kDefaultSoundButton = 2047;
  static constexpr int kTestButton = 2077;
  // Each trigger range is two time pickers: the one of this id (from) and
  // the one named "<id>_to" (to).
  static constexpr int kTriggerTime1 = 2124;
  static constexpr int kTriggerTime2 = 2123;

  explicit CAlertOptions(COptionsPropShts& sheet);

  // A trigger range whose pickers give no two times of the day is refused,
  // naming its field; nothing is written then.
  bool CanApply() override;
  // All six values into the section, written at once; a failed write is
  // told in an "Error" box.
  void OnApply() override;

 private:
  void UpdateEnabling();
  void PlayTest();

  wxCheckBox* enable_ = nullptr;
  wxCheckBox* sound_ = nullptr;
  wxCheckBox* front_ = nullptr;
  kit::FileEdit file_;
  struct TriggerRange {
    const char* name;
    kit::TimeEdit from;
    kit::TimeEdit to;
    // The eight stored digits; none when a picker holds no time.
    std::optional<std::string> Digits() const;
  };
  std::array<TriggerRange, 2> ranges_{
      {{"Trigger time 1", kit::TimeEdit(), kit::TimeEdit()}, {"Trigger time 2", kit::TimeEdit(), kit::TimeEdit()}}};
  bool ready_ = false;
};

}  // namespace qv2
