// The alert page of the options sheet over the settings file, read again as
// at the next start.
#include "qv_orbisk/options/alert_options_page.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/sound.h"
#include "qv_orbisk/options/options_sheet_fixture.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using options_testing::OptionsSheetTest;

class AlertPageTest : public OptionsSheetTest {
 protected:
  std::filesystem::path File() const override { return file_.empty() ? OptionsSheetTest::File() : file_; }
  AlertSettings Stored() const {
    kit::ProfileStore again(File());
    auto px = again.OpenSection(AlertSettings::kSection, true);
    AlertSettings read;
    read.Load(*px);
    return read;
  }
  static wxCheckBox& Box(wxWindow& sheet, int id) { return Get<wxCheckBox>(sheet, id); }
  // A trigger range's pickers, from and to.
  static kit::TimeEdit From(wxWindow& sheet, int id) {
    return kit::TimeEdit(&Get<wxTimePickerCtrl>(sheet, id));
  }
  static kit::TimeEdit To(wxWindow& sheet, int id) {
    auto* picker =
        dynamic_cast<wxTimePickerCtrl*>(sheet.FindWindow(wxString(std::to_string(id) + "_to")));
    EXPECT_NE(picker, nullptr) << id;
    return kit::TimeEdit(picker);
  }
  static std::string Range(wxWindow& sheet, int id) {
    return From(sheet, id).GetDigits().value_or("none") + To(sheet, id).GetDigits().value_or("none");
  }
  // Keys as the user types them into a time picker.
  static void TypeTime(wxTimePickerCtrl& picker, const std::string& keys) {
    wxWindow* target = &picker;
    for (wxWindow* child : picker.GetChildren())
      if (dynamic_cast<wxTextCtrl*>(child)) target = child;
    for (char c : keys) {
      wxKeyEvent key(wxEVT_KEY_DOWN);
      key.m_keyCode = c;
      key.SetEventObject(target);
      target->GetEventHandler()->ProcessEvent(key);
    }
  }
  static kit::FileEdit File(wxWindow& sheet) {
    return kit::FileEdit(&Get<wxFilePickerCtrl>(sheet, CAlertOptions::kSoundFile));
  }
  static void Click(wxCheckBox& box, bool on) {
    box.SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box.GetId());
    click.SetEventObject(&box);
    click.SetInt(on);
    box.GetEventHandler()->ProcessEvent(click);
  }
  std::filesystem::path file_;
};

// The sound's controls follow the two boxes above them; the values the user
// confirms are back at the next start, eight digits a range.
TEST_F(AlertPageTest, TheSoundControlsFollowTheBoxesAndTheValuesSurviveARestart) {
  const bool ok = RunSheet(options_page::kAlert, [&](COptionsPropShts& sheet) {
    // A first start: the defaults.
    EXPECT_TRUE(Box(sheet, CAlertOptions::kEnableAlert).GetValue());
    EXPECT_TRUE(Box(sheet, CAlertOptions::kPlaySound).GetValue());
    EXPECT_EQ(File(sheet).GetFile(), AlertSettings::DefaultSoundFile());
    EXPECT_EQ(Range(sheet, CAlertOptions::kTriggerTime1), "00000000");
    EXPECT_EQ(Range(sheet, CAlertOptions::kTriggerTime2), "00000000");
    struct Case {
      bool enable, sound;
      bool sound_box_on, file_on;
    };
    const Case cases[] = {{true, true, true, true},
                          {true, false, true, false},
                          {false, true, false, false},
                          {false, false, false, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.enable) + std::to_string(c.sound));
      Click(Box(sheet, CAlertOptions::kPlaySound), c.sound);
      Click(Box(sheet, CAlertOptions::kEnableAlert), c.enable);
      EXPECT_EQ(Box(sheet, CAlertOptions::kPlaySound).IsEnabled(), c.sound_box_on);
      EXPECT_EQ(Box(sheet, CAlertOptions::kBringToFront).IsEnabled(), c.enable);
      EXPECT_EQ(sheet.FindWindow(CAlertOptions::kSoundFile)->IsEnabled(), c.file_on);
      EXPECT_EQ(sheet.FindWindow(CAlertOptions::kTestButton)->IsEnabled(), c.file_on);
    }
    Click(Box(sheet, CAlertOptions::kEnableAlert), true);
    Click(Box(sheet, CAlertOptions::kPlaySound), false);
    Click(Box(sheet, CAlertOptions::kBringToFront), false);
    // A name typed for a file that is not there (yet) is the one kept.
    Get<wxFilePickerCtrl>(sheet, CAlertOptions::kSoundFile).GetTextCtrl()->SetValue("/home/me/ding.wav");
    EXPECT_TRUE(From(sheet, CAlertOptions::kTriggerTime1).SetDigits("0930"));
    EXPECT_TRUE(To(sheet, CAlertOptions::kTriggerTime1).SetDigits("1145"));
    TypeTime(Get<wxTimePickerCtrl>(sheet, CAlertOptions::kTriggerTime2), "1400");
    EXPECT_TRUE(To(sheet, CAlertOptions::kTriggerTime2).SetDigits("1659"));
    gui::Flush();
    EXPECT_FALSE(sheet.FindWindow(CAlertOptions::kTestButton)->IsEnabled());
    EXPECT_FALSE(gui::SaveScreenshot(sheet, "options_alert").empty());
    Press(sheet, wxID_OK);
  });
  ASSERT_TRUE(ok);
  const AlertSettings read = Stored();
  EXPECT_TRUE(read.enable_alert);
  EXPECT_FALSE(read.play_sound);
  EXPECT_FALSE(read.bring_to_front);
  EXPECT_EQ(read.sound_file, "/home/me/ding.wav");
  EXPECT_EQ(read.trigger_time1, "09301145");
  EXPECT_EQ(read.trigger_time2, "14001659");
  EXPECT_NE(FileText().find("09301145"), std::string::npos);
}

// An hour past 23 never reaches the settings: a stored one is shown as the
// default range, and one typed is no hour the picker takes (the "5" of
// "25" starts the hour again); what is written is eight digits of the day.
TEST_F(AlertPageTest, AnHourPast23IsRefusedAndOnlyTimesOfTheDayAreWritten) {
  {
    kit::ProfileStore store(File());
    store.WriteString(AlertSettings::kSection, "TriggerTime1", "25002600");
    store.WriteString(AlertSettings::kSection, "TriggerTime2", "09001000");
    ASSERT_TRUE(store.Flush());
  }
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  const bool ok = RunSheet(options_page::kAlert, [&](COptionsPropShts& sheet) {
    EXPECT_EQ(Range(sheet, CAlertOptions::kTriggerTime1), "00000000");
    EXPECT_EQ(Range(sheet, CAlertOptions::kTriggerTime2), "09001000");
    EXPECT_FALSE(From(sheet, CAlertOptions::kTriggerTime2).SetDigits("2500"));
    TypeTime(Get<wxTimePickerCtrl>(sheet, CAlertOptions::kTriggerTime2), "25");
    EXPECT_EQ(Range(sheet, CAlertOptions::kTriggerTime2), "05001000");
    Press(sheet, wxID_OK);
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Stored().trigger_time1, "00000000");
  EXPECT_EQ(Stored().trigger_time2, "05001000");
  EXPECT_EQ(FileText().find("2500"), std::string::npos);
}

TEST_F(AlertPageTest, AFailedWriteIsToldInAnErrorBox) {
  // A file where the settings' folder should be: the folder cannot be made.
  std::ofstream(Folder() / "taken") << "a file";
  file_ = Folder() / "taken" / "settings.ini";
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  EXPECT_TRUE(RunSheet(options_page::kAlert, [&](COptionsPropShts& sheet) { Press(sheet, wxID_OK); }));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, kit::kErrorCaption);
  EXPECT_EQ(boxes.Shown()[0].text, "The alert settings could not be saved.");
}

// The test button plays the edit's file through the sound player, a name
// with a shell's characters as a plain name; nothing is run.
TEST_F(AlertPageTest, TheTestButtonOnlyPlaysTheFile) {
  kit::ScopedSoundRecorder sounds;
  const std::string odd = (Folder() / "x.wav; touch ran").string();
  RunSheet(options_page::kAlert, [&](COptionsPropShts& sheet) {
    File(sheet).SetFile(odd);
    Press(sheet, CAlertOptions::kTestButton);
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{odd});
  EXPECT_FALSE(std::filesystem::exists(Folder() / "ran"));
  EXPECT_FALSE(std::filesystem::exists(File()));
}

}  // namespace
}  // namespace qv2
