/*
 * Saves a generated picture under various names and looks at what is on the disk afterwards. The
 * first test asks both the contents and wxWidgets' loader whether each format came out; the second
 * goes through refusals and checks that each gives a reason and leaves no new file, or the old
 * one. Every test works in the folder its fixture provides.
 */
#include "kit/wx/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/image.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What the system's `file` says of a file's contents.

// A picture with more colours than a GIF palette holds.
wxImage Gradient() {
  // Red reaches 238 and green 236, so neither overflows a byte, and each pair of them occurs once:
  // 120 x 60 gives 7200 colours, far above the 256 of a GIF. That makes the GIF case go through
  // the reduction.
  wxImage image(120, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      image.SetRGB(x, y, static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 4),
                   static_cast<unsigned char>((x + y) % 256));
  return image;
}

class ImageFileTest : public qv::testing::TempFolderTest {};

TEST_F(ImageFileTest, EachExtensionWritesItsFormatThroughATemporaryName) {
  struct Case {
    const char* name;
    const char* kind;
  };
  // "chart.png" and "chart.PNG" must be two files for the count of five below, which needs a file
  // system that tells case apart.
  const Case cases[] = {{"chart.png", "PNG image data, 120 x 60"},
                        {"chart.PNG", "PNG image data"},
                        {"chart.jpg", "JPEG image data"},
                        {"chart.jpeg", "JPEG image data"},
                        {"chart.gif", "GIF image data"}};
  for (const Case& c : cases) {
    const fs::path path = Folder() / c.name;
    EXPECT_EQ(kit::SaveImageFile(Gradient(), path), "") << c.name;
    EXPECT_NE(qv::testing::FileKind(path).find(c.kind), std::string::npos) << c.name << ": " << qv::testing::FileKind(path);
    // The picture reads back at its size.
    wxImage back;
    // The handler that the save found or added stays registered, and LoadFile picks it up from the
    // same list.
    EXPECT_TRUE(back.LoadFile(path.string())) << c.name;
    EXPECT_EQ(back.GetWidth(), 120);
  }
  // Nothing but the pictures is left: no temporary file.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder())) ++files;
  EXPECT_EQ(files, 5);
}

TEST_F(ImageFileTest, AFileThatCannotBeWrittenLeavesNothingAndSaysWhy) {
  const fs::path unknown = Folder() / "chart.tiff";
  const std::string noFormat = kit::SaveImageFile(Gradient(), unknown);
  EXPECT_NE(noFormat.find("names no image format"), std::string::npos) << noFormat;
  EXPECT_FALSE(fs::exists(unknown));

  // Without a dot the extension is empty, which is refused like an unknown one.
  const fs::path noExtension = Folder() / "chart";
  EXPECT_NE(kit::SaveImageFile(Gradient(), noExtension), "");
  EXPECT_FALSE(fs::exists(noExtension));

  const fs::path missingFolder = Folder() / "no such folder" / "chart.png";
  const std::string missing = kit::SaveImageFile(Gradient(), missingFolder);
  EXPECT_NE(missing, "");
  EXPECT_FALSE(fs::exists(missingFolder));

  // The name is a good one here, so the refusal comes from the picture check that follows the
  // extension check.
  const fs::path empty = Folder() / "empty.png";
  EXPECT_EQ(kit::SaveImageFile(wxImage(), empty), "there is no picture to save");
  EXPECT_FALSE(fs::exists(empty));

  // A read-only folder (root ignores the mode, so only when it holds).
  const fs::path locked = Folder() / "locked";
  fs::create_directory(locked);
  // The execute bit stays so that the folder can still be searched: without it the exists check
  // below could not look inside.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (access(locked.c_str(), W_OK) != 0) {
    const std::string refused = kit::SaveImageFile(Gradient(), locked / "chart.png");
    EXPECT_NE(refused, "");
    EXPECT_FALSE(fs::exists(locked / "chart.png"));
  }
  // Write access is given back so that the folder can be removed afterwards.
  fs::permissions(locked, fs::perms::owner_all);

  // An old picture stays whole when the new one cannot be encoded.
  const fs::path kept = Folder() / "kept.png";
  ASSERT_EQ(kit::SaveImageFile(Gradient(), kept), "");
  // The refused save returns before anything is written, and an unchanged size is taken as the
  // sign of that.
  const auto size = fs::file_size(kept);
  EXPECT_NE(kit::SaveImageFile(wxImage(), kept), "");
  EXPECT_EQ(fs::file_size(kept), size);
}

}  // namespace
