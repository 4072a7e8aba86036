/*
 * Sends a picture through the system clipboard and back, replacing whatever the clipboard held.
 */
#include "kit/wx/clipboard_image.h"

#include <gtest/gtest.h>

#include <wx/image.h>

namespace kit {
namespace {

TEST(ClipboardImage, APictureComesBackPixelForPixel) {
  wxImage image(31, 17);
  image.SetRGB(wxRect(0, 0, 31, 17), 10, 20, 30);
  // One odd pixel off centre reveals a flipped or shifted copy, which the plain fill would hide.
  image.SetRGB(5, 7, 250, 0, 0);
  ASSERT_TRUE(CopyImageToClipboard(image));
  const wxImage back = ClipboardImage();
  ASSERT_TRUE(back.IsOk());
  EXPECT_EQ(back.GetSize(), image.GetSize());
  EXPECT_EQ(back.GetRed(5, 7), 250);
  EXPECT_EQ(back.GetBlue(0, 0), 30);
}

TEST(ClipboardImage, AnEmptyPictureIsRefused) {
  EXPECT_FALSE(CopyImageToClipboard(wxImage()));
}

}  // namespace
}  // namespace kit
