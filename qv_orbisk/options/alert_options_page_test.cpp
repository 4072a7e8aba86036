// The alert page of the options sheet over the settings file, read again as
// at the next start.
#include "qv_orbisk/options/alert_options_page.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>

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
  static wxTextCtrl& Text(wxWindow& sheet, int id) { return Get<wxTextCtrl>(sheet, id); }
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
    EXPECT_EQ(Get<wxFilePickerCtrl>(sheet, CAlertOptions::kSoundFile).GetPath(),
              AlertSettings::DefaultSoundFile());
    EXPECT_EQ(Text(sheet, CAlertOptions::kTriggerTime1).GetValue(), "00:00 - 00:00");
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
    Get<wxFilePickerCtrl>(sheet, CAlertOptions::kSoundFile).SetPath("/home/me/ding.wav");
    Text(sheet, CAlertOptions::kTriggerTime1).SetValue("09:30 - 11:45");
    Text(sheet, CAlertOptions::kTriggerTime2).SetValue("14:00 - 16:59");
    gui::Flush();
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

TEST_F(AlertPageTest, AnHourPast23IsRefusedNamingItsFieldAndNothingIsWritten) {
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  const bool ok = RunSheet(options_page::kAlert, [&](COptionsPropShts& sheet) {
    Text(sheet, CAlertOptions::kTriggerTime2).SetValue("25:00 - 10:00");
    Press(sheet, wxID_OK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, kit::kWarningCaption);
    EXPECT_NE(boxes.Shown()[0].text.find("Trigger time 2"), std::string::npos);
    EXPECT_TRUE(sheet.IsModal());
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(File()));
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
    Get<wxFilePickerCtrl>(sheet, CAlertOptions::kSoundFile).SetPath(odd);
    Press(sheet, CAlertOptions::kTestButton);
    Press(sheet, wxID_CANCEL);
  });
  EXPECT_EQ(sounds.Played(), std::vector<std::string>{odd});
  EXPECT_FALSE(std::filesystem::exists(Folder() / "ran"));
  EXPECT_FALSE(std::filesystem::exists(File()));
}

}  // namespace
}  // namespace qv2
