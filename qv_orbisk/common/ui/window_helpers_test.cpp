/*
 * Checks placement texts against a real frame and runs the folder picker as a modal dialog. The
 * placement tests cover a round trip and the texts that must be refused. The picker tests work
 * with folders created under Home(), and show how an accepted folder becomes the starting point of
 * the next dialog.
 */
#include "qv_orbisk/common/ui/window_helpers.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "qv_orbisk/common/base64_coding.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

TEST(WindowPlacementTest, PlacementRoundTripsAsText) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "placement", wxPoint(100, 80), wxSize(300, 200));
  ASSERT_TRUE(gui::ShowAndWait(*frame));
  // Taken after the frame is shown, since the window manager may not grant the requested position
  // and size.
  const wxRect placed = frame->GetRect();
  const std::string text = window_placement_to_base64(frame);
  CBase64Coding::Bytes bytes;
  CBase64Coding().DecodeText(text, bytes);
  EXPECT_EQ(bytes.size(), 44u);
  // The record opens with its own length, whose low byte comes first.
  EXPECT_EQ(bytes[0], 44);

  // Moves the frame away, so that restoring has something to change.
  frame->SetSize(wxRect(10, 10, 120, 90));
  ASSERT_TRUE(restore_window_placement_from_base64(frame, text));
  // The window system may apply the new rectangle later, so the test waits for it.
  ASSERT_TRUE(gui::RunUntil([&] { return frame->GetRect() == placed; }));
  // A rectangle the window is to go back to reads the same way.
  const wxRect back(60, 50, 240, 160);
  EXPECT_TRUE(restore_window_placement_from_base64(frame, window_placement_to_base64(back, false)));
  EXPECT_TRUE(gui::RunUntil([&] { return frame->GetRect() == back; }));
  frame->Destroy();
}

TEST(WindowPlacementTest, TextsOfOtherLengthsOrEmptyRectanglesChangeNothing) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "placement", wxPoint(50, 50), wxSize(200, 150));
  const wxRect before = frame->GetRect();
  const auto encode = [](CBase64Coding::Bytes bytes) {
    std::string text;
    CBase64Coding().EncodeBytesToText(bytes, text);
    return text;
  };
  // Right length but all edges zero, so only the empty rectangle can cause the refusal.
  CBase64Coding::Bytes emptyRect(44, 0);
  emptyRect[0] = 44;
  // A rectangle from the far left to the far right: its width fits no int.
  CBase64Coding::Bytes hugeRect = emptyRect;
  // Left, top, right, bottom. They are the record's fields 7 to 10, so their bytes start at 7 * 4
  // = 28.
  const std::int32_t huge[4] = {INT32_MIN, 0, INT32_MAX, 100};
  for (int f = 0; f < 4; ++f)
    for (int b = 0; b < 4; ++b)
      hugeRect[28 + 4 * f + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(huge[f]) >> (8 * b));
  // The lengths 43 and 45 lie just either side of the one accepted.
  for (const std::string& text :
       {std::string(), std::string("not base64!"), encode(CBase64Coding::Bytes(43, 1)),
        encode(CBase64Coding::Bytes(45, 1)), encode(emptyRect), encode(hugeRect)}) {
    EXPECT_FALSE(restore_window_placement_from_base64(frame, text)) << text;
  }
  EXPECT_FALSE(restore_window_placement_from_base64(nullptr, encode(emptyRect)));
  EXPECT_EQ(window_placement_to_base64(nullptr), "");
  EXPECT_EQ(frame->GetRect(), before);
  frame->Destroy();
}

// The base fixture supplies Home(), under which the tests create their folders.
class FolderPickerTest : public qv::testing::TempHomeTest {};

TEST_F(FolderPickerTest, PickedFolderIsAnsweredAndCancelAnswersNothing) {
  const auto folder = Home() / "charts";
  std::filesystem::create_directory(folder);
  struct Case {
    int button;
    std::string answer;
  } cases[] = {{wxID_OK, folder.string()}, {wxID_CANCEL, ""}};
  for (const auto& c : cases) {
    // A starting value that neither case expects shows that the answer was really assigned.
    std::string picked = "unset";
    gui::RunModal(
        [&] {
          picked = browse_for_folder("Choose the chart folder", nullptr);
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<FolderPicker>();
          ASSERT_NE(dialog, nullptr);
          // Done in both cases, so Cancel has a valid path to discard.
          dialog->SetPath(folder.string());
          if (c.button == wxID_OK) gui::SaveScreenshot(*dialog, "folder_picker");
          auto* button = dialog->FindWindow(c.button);
          ASSERT_NE(button, nullptr);
          wxCommandEvent click(wxEVT_BUTTON, c.button);
          click.SetEventObject(button);
          // Goes through the dialog's own button handler, so OK passes the existing-folder check.
          button->HandleWindowEvent(click);
        });
    EXPECT_EQ(picked, c.answer);
  }
}

TEST_F(FolderPickerTest, ImportAndExportStartInTheDocumentsThenWhereTheUserLastChose) {
  // Not the program's own folder: the user's documents, until a choice.
  const auto documents = Home() / "documents";
  std::filesystem::create_directory(documents);
  const auto chosen = Home() / "charts";
  std::filesystem::create_directory(chosen);
  // Neither the file nor its folder exists, so "gone" is remembered but passed over on reading.
  // The call also replaces whatever an earlier test left in the process-wide folder.
  remember_import_export_folder((Home() / "gone" / "file.qvl").string());
  EXPECT_EQ(import_export_folder(), documents.string()) << "a folder that is no more";
  std::vector<std::string> started;
  // The first round opens in the documents folder and accepts "charts"; the second must then open
  // in "charts".
  for (int i = 0; i < 2; ++i) {
    gui::RunModal(
        [&] {
          browse_for_folder("Export Charts", nullptr);
          return 0;
        },
        [&] {
          auto* dialog = gui::WaitForModal<FolderPicker>();
          ASSERT_NE(dialog, nullptr);
          EXPECT_EQ(dialog->GetTitle(), "Export Charts");
          // Read before SetPath below overwrites the starting folder.
          started.push_back(dialog->Path());
          dialog->SetPath(chosen.string());
          // Ends the dialog directly, without the button handler; browse_for_folder() still reads
          // and remembers the path.
          dialog->EndModal(wxID_OK);
        });
  }
  EXPECT_EQ(started, (std::vector<std::string>{documents.string(), chosen.string()}));
  // A chosen file's folder counts too.
  remember_import_export_folder((documents / "mine.qvl").string());
  // No file "mine.qvl" was created: a path that is not a folder counts by its parent.
  EXPECT_EQ(import_export_folder(), documents.string());
}

}  // namespace
