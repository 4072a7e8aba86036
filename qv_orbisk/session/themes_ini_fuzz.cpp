// Any skin package's "Themes.ini": read without crashing; a skin joins the
// list at most once, and each of its schemes names an ".ini" file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/session/appearance_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CAppearanceManagerImpl manager;
  manager.ReadThemesIni(std::string(reinterpret_cast<const char*>(data), size),
                        "/skins/Office.msstyles", "Office");
  if (manager.GetThemes().size() > 1) std::abort();
  for (const ThemeResource& theme : manager.GetThemes()) {
    if (theme.schemes.empty() || theme.path != "/skins/Office.msstyles") std::abort();
    for (const ThemeScheme& scheme : theme.schemes)
      if (!scheme.ini_file.ends_with(".ini")) std::abort();
  }
  return 0;
}
