/*
 * Turns a wxImage into the bytes of a PNG, JPEG or GIF file and puts them in place of whatever the
 * path held. SaveImageFile gets the format from the extension, finds or registers the encoder,
 * encodes into memory and hands the bytes to ReplaceFileContents last. Each earlier failure
 * returns its reason before the disk is touched.
 */
#include "kit/wx/image_file.h"

#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/quantize.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "kit/file_replace.h"

namespace kit {

namespace {

// wxWidgets keeps one handler list for the whole program and owns what is added to it. A handler
// is added only when none is found, so repeated saves don't pile up duplicates.
wxImageHandler* HandlerFor(wxBitmapType type) {
  if (wxImageHandler* handler = wxImage::FindHandler(type)) return handler;
  switch (type) {
    case wxBITMAP_TYPE_PNG: wxImage::AddHandler(new wxPNGHandler); break;
    case wxBITMAP_TYPE_JPEG: wxImage::AddHandler(new wxJPEGHandler); break;
    case wxBITMAP_TYPE_GIF: wxImage::AddHandler(new wxGIFHandler); break;
    default: return nullptr;
  }
  return wxImage::FindHandler(type);
}

// Takes its argument by value because it lowers the case in place: ".PNG" becomes ".png". The
// leading dot is part of the comparison, and an empty extension is invalid.
wxBitmapType TypeOf(std::string extension) {
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return wxBITMAP_TYPE_PNG;
  if (extension == ".jpg" || extension == ".jpeg") return wxBITMAP_TYPE_JPEG;
  if (extension == ".gif") return wxBITMAP_TYPE_GIF;
  return wxBITMAP_TYPE_INVALID;
}

}  // namespace

std::string SaveImageFile(const wxImage& image, const std::filesystem::path& path) {
  const wxBitmapType type = TypeOf(path.extension().string());
  if (type == wxBITMAP_TYPE_INVALID)
    return "\"" + path.filename().string() + "\" names no image format (.png, .jpg, .gif)";
  if (!image.IsOk()) return "there is no picture to save";
  wxImageHandler* handler = HandlerFor(type);
  if (!handler) return "no encoder for " + path.extension().string();
  // A copy that shares its pixels until changed; the JPEG option set below therefore doesn't reach
  // the caller's image.
  wxImage picture = image;
  // The GIF encoder takes at most 256 colours: a chart is reduced to a
  // palette of its own first.
  if (type == wxBITMAP_TYPE_GIF) {
    wxImage reduced;
    if (!wxQuantize::Quantize(image, reduced, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
      return "the picture could not be reduced to 256 colours";
    picture = reduced;
  }
  if (type == wxBITMAP_TYPE_JPEG) picture.SetOption(wxIMAGE_OPTION_QUALITY, 90);
  wxMemoryOutputStream out;
  {
    // The encoders report through the log; the reason is ours to give.
    wxLogNull quiet;
    if (!handler->SaveFile(&picture, out, false))
      return "the " + path.extension().string() + " encoder failed";
  }
  // The view points into the stream's own buffer, so `out` must outlive the write at the end.
  const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
  const std::string_view bytes(static_cast<const char*>(buffer->GetBufferStart()),
                               static_cast<std::size_t>(out.GetSize()));
  if (bytes.empty()) return "the " + path.extension().string() + " encoder wrote nothing";
  return ReplaceFileContents(path, bytes, 0644);
}

}  // namespace kit
