#include "kit/wx/clipboard_image.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imagpng.h>

namespace kit {
namespace {

// The toolkit hands bitmaps to other programs as PNG.
void EnsurePngHandler() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

}  // namespace

bool CopyImageToClipboard(const wxImage& image) {
  if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  EnsurePngHandler();
  wxClipboardLocker lock(wxTheClipboard);
  if (!lock) return false;
  wxTheClipboard->Clear();
  // The clipboard owns the data object from here on.
  return wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
}

wxImage ClipboardImage() {
  EnsurePngHandler();
  wxClipboardLocker lock(wxTheClipboard);
  if (!lock || !wxTheClipboard->IsSupported(wxDF_BITMAP)) return {};
  wxBitmapDataObject data;
  if (!wxTheClipboard->GetData(data)) return {};
  return data.GetBitmap().ConvertToImage();
}

}  // namespace kit
