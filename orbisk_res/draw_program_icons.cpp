// Draws the program's icons for the desktop's icon theme from the program's
// own picture (the window and tray picture of the bundle):
//   draw_program_icons <picture.png> <folder> <name> <size>...
// writes <folder>/<size>x<size>/apps/<name>.png for each size, the layout of
// share/icons/hicolor/. Exit 1 with the reason when the picture cannot be
// read or an icon cannot be written.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: draw_program_icons <picture.png> <folder> <name> <size>...\n";
    return 2;
  }
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    std::cerr << "draw_program_icons: the toolkit did not start\n";
    return 1;
  }
  wxLogNull quiet;
  wxInitAllImageHandlers();
  wxImage picture;
  if (!picture.LoadFile(wxString::FromUTF8(argv[1]), wxBITMAP_TYPE_PNG) || !picture.IsOk()) {
    std::cerr << "draw_program_icons: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::filesystem::path folder = argv[2];
  const std::string name = argv[3];
  for (int i = 4; i < argc; ++i) {
    const std::string_view text(argv[i]);
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end != text.data() + text.size() || size < 8 || size > 1024) {
      std::cerr << "draw_program_icons: no icon size: " << text << "\n";
      return 2;
    }
    const std::string square = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path file = folder / square / "apps" / (name + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Box averaging where it shrinks, bicubic where it grows.
    const wxImage icon = picture.Scale(size, size, wxIMAGE_QUALITY_HIGH);
    if (!icon.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
      std::cerr << "draw_program_icons: cannot write " << file << "\n";
      return 1;
    }
  }
  return 0;
}
