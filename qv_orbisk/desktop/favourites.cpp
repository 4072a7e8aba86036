/*
 * Turns a folder into two sorted lists. list_favourites walks the entries once, takes sub-folders
 * as they are, and passes each ".url" file through ReadSmallFile and shortcut_url, keeping it only
 * if the address found is a web address. Failures show as empty results, not exceptions from the
 * file system calls that take an error code. Sorting comes last, after the limit has been applied.
 */
#include "qv_orbisk/desktop/favourites.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/common/url_escape.h"

namespace qv2 {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool EndsWithUrl(const std::string& name) {
  return name.size() > 4 && equal_ignoring_case(std::string_view(name).substr(name.size() - 4), ".url");
}

std::string ReadSmallFile(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error || size > kMaxShortcutFileSize) return {};
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // Keeps what was really read: a file that cannot be opened gives an empty text, and one that
  // shrank since its size was taken gives no trailing zeros.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// Sorted by the folded caption, equal ones in their arrival order.
template <class Entry>
void SortByCaption(std::vector<Entry>& entries) {
  std::vector<std::pair<std::string, Entry>> keyed;
  keyed.reserve(entries.size());
  // The key is computed from the caption before the entry is moved, since std::move is only a cast
  // until the pair is built.
  for (auto& entry : entries) keyed.emplace_back(fold_case_utf8(entry.caption), std::move(entry));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

}  // namespace

std::string shortcut_url(std::string_view text) {
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A header without its closing bracket ends the current section, and the test for npos must
      // come first because the substr length is computed from close.
      const std::size_t close = line.find(']');
      in_section = close != std::string_view::npos &&
                   equal_ignoring_case(Trim(line.substr(1, close - 1)), "InternetShortcut");
      continue;
    }
    if (!in_section) continue;
    const std::size_t equals = line.find('=');
    // The first "=" splits the line, so one inside the address, as in "page?x=1", stays in the
    // value.
    if (equals == std::string_view::npos || !equal_ignoring_case(Trim(line.substr(0, equals)), "URL"))
      continue;
    const std::string_view value = Trim(line.substr(equals + 1));
    return value.size() > kMaxShortcutUrlLength ? std::string() : std::string(value);
  }
  return {};
}

FavouriteListing list_favourites(const std::filesystem::path& folder) {
  FavouriteListing listing;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return listing;
  std::size_t seen = 0;
  // Only listed entries count, folders and links together. The walk has no set order, so in a
  // larger folder the directory decides which 500 appear.
  for (const std::filesystem::directory_iterator end; it != end && seen < kMaxFavouritesPerFolder;
       it.increment(error)) {
    if (error) break;
    const std::filesystem::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code kind_error;
    if (entry.is_directory(kind_error)) {
      ++seen;
      listing.folders.push_back({name, entry.path()});
      continue;
    }
    if (!entry.is_regular_file(kind_error) || !EndsWithUrl(name)) continue;
    std::string url = shortcut_url(ReadSmallFile(entry.path()));
    if (!is_web_address(url)) continue;
    ++seen;
    listing.links.push_back({name.substr(0, name.size() - 4), std::move(url), entry.path()});
  }
  SortByCaption(listing.folders);
  SortByCaption(listing.links);
  return listing;
}

}  // namespace qv2
