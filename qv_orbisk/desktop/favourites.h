// The user's favourite web pages: a folder of Internet shortcut files
// (".url", section "InternetShortcut", key "URL"), listed as a menu lists
// them: the sub-folders first, then the links, each in the order of their
// names ignoring case (equal names as they came). Hidden entries (names that
// begin with a dot) and other files are skipped, and so are shortcuts to
// anything but an http or https page (a "file:" link opens nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv2 {

struct FavouriteLink {
  std::string caption;  // the file name less ".url"
  std::string url;
  std::filesystem::path file;
};

struct FavouriteFolder {
  std::string caption;
  std::filesystem::path path;
};

struct FavouriteListing {
  std::vector<FavouriteFolder> folders;
  std::vector<FavouriteLink> links;
};

// A menu lists no more than this of one folder; a larger folder shows its
// first entries.
inline constexpr std::size_t kMaxFavouritesPerFolder = 500;
// Shortcut files larger than this are no shortcuts.
inline constexpr std::uintmax_t kMaxShortcutFileSize = 64 * 1024;
inline constexpr std::size_t kMaxShortcutUrlLength = 2048;

// The entries of one folder (not of its sub-folders); none when it cannot be
// read.
FavouriteListing list_favourites(const std::filesystem::path& folder);

// The "URL" of the "InternetShortcut" section of a shortcut's text (section
// and key in any letter case, blanks around the value dropped); empty when
// there is none or it is longer than kMaxShortcutUrlLength.
std::string shortcut_url(std::string_view text);

}  // namespace qv2
