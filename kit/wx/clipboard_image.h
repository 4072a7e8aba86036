#pragma once
// Putting a picture on the system clipboard as a bitmap, for the charts'
// "Copy Image": the picture is drawn off-screen at the window's size first.

class wxImage;

namespace kit {

// True when the clipboard took the picture; false for an empty picture or a
// clipboard that could not be opened (nothing else is reported).
bool CopyImageToClipboard(const wxImage& image);

// The bitmap now on the clipboard, or an invalid image when there is none.
wxImage ClipboardImage();

}  // namespace kit
