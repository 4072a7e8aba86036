/*
 * Checks that a file entry gives back exactly the text it shows, whether set by code or typed, and
 * that Exists holds only for a plain file on disk. One table of cases runs through the same picker
 * in turn, so each starts from the text the one before it left. The picker is a real one in a
 * shown frame, so the toolkit's own events reach OnChanged.
 */
#include "kit/wx/file_edit.h"

#include <gtest/gtest.h>

#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <fstream>
#include <string>

#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace {

namespace gui = qv::testing::gui;

class FileEditTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "Files");
    picker_ = new wxFilePickerCtrl(frame_, wxID_ANY, "", "Please choose a file",
                                   "Sound Files (*.wav)|*.wav|All Files (*.*)|*.*",
                                   wxDefaultPosition, wxDefaultSize,
                                   wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
    edit_ = kit::FileEdit(picker_);
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    // Destroying a frame is deferred, so the flush lets it finish before the temporary folder
    // goes.
    gui::Flush();
    TempFolderTest::TearDown();
  }
  wxFrame* frame_ = nullptr;
  wxFilePickerCtrl* picker_ = nullptr;
  kit::FileEdit edit_;
};

// What the entry gives is what it shows: a name set or typed, of a file
// that is there or not (the toolkit's picker keeps the last existing one).
TEST_F(FileEditTest, TheNameIsWhatTheEntryShowsTypedOrSet) {
  int changes = 0;
  edit_.OnChanged([&] { ++changes; });
  const std::string there = WriteFile("ding.wav", "RIFF");
  const std::string missing = (Folder() / "gone.wav").string();
  // No such file is written, so the shell characters must come back as plain text and the name
  // count as missing.
  const std::string odd = (Folder() / "x.wav; touch ran").string();
  struct Case {
    const char* what;
    std::string name;
    bool typed;
    bool exists;
  } cases[] = {
      {"set, there", there, false, true},
      {"typed, missing", missing, true, false},
      {"typed, there", there, true, true},
      {"set, missing", missing, false, false},
      {"a shell's characters, typed", odd, true, false},
      {"empty", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = changes;
    if (c.typed) {
      picker_->GetTextCtrl()->SetValue(wxString::FromUTF8(c.name));
      // Greater, not one more, because a typed name of an existing file may be reported twice.
      EXPECT_GT(changes, before);
    } else {
      edit_.SetFile(c.name);
      EXPECT_EQ(changes, before);
    }
    EXPECT_EQ(edit_.GetFile(), c.name);
    EXPECT_EQ(edit_.Exists(), c.exists);
  }
  // A folder is no file.
  edit_.SetFile(Folder().string());
  EXPECT_FALSE(edit_.Exists());
}

}  // namespace
