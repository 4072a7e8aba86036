// The alert page of the options sheet over the settings section "Alert".
#pragma once

#include "qv_orbisk/options/options_pages.h"
#include "qv_orbisk/session/alert_settings.h"

class wxCheckBox;
class wxFilePickerCtrl;
class wxTextCtrl;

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
  static constexpr int kTriggerTime1 = 2124;
  static constexpr int kTriggerTime2 = 2123;

  explicit CAlertOptions(COptionsPropShts& sheet);

  // A trigger time that is no two times of the day is refused, naming its
  // field; nothing is written then.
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
  wxFilePickerCtrl* file_ = nullptr;
  wxTextCtrl* time1_ = nullptr;
  wxTextCtrl* time2_ = nullptr;
};

}  // namespace qv2
