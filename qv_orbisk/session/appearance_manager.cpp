/*
 * Keeps the look of the terminal, moves it to and from the settings store, and finds and selects
 * skins. Load and Save both run DoPropExchange, which on loading with themes enabled also lists
 * the themes folder and applies the stored skin. Listing passes each skin file through
 * LoadThemePackage to ReadThemesIni, which fills themes_; ApplyTheme then searches that list, so
 * it has to be filled first. Colours live in the shared colour table, not in this class, and the
 * window refresher is shared by the whole program under its own lock.
 */
#include "qv_orbisk/session/appearance_manager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/standard_folders.h"
#include "qv_orbisk/common/text_encoding.h"
#include "qv_orbisk/session/user_privileges.h"

namespace fs = std::filesystem;

namespace {

// The stored entries in the order they are exchanged; 0, 22 and 23 are not stored.
struct ColorKey {
  // Number of the colour in the table, used for both its current and its default value.
  int entry;
  const char* key;
};
// The numbers do not follow the row order (4 comes before 3, 16 before 15), so each key has to
// stay paired with its own number.
constexpr ColorKey kColorKeys[] = {
    {4, "bk_color_odd"},
    {3, "bk_color_even"},
    {1, "color_text"},
    {2, "bk_color_text"},
    {5, "color_price_up"},
    {6, "color_price_down"},
    {7, "color_price_no_change"},
    {8, "bk_color_price_up"},
    {9, "bk_color_price_down"},
    {10, "bk_color_price_no_change"},
    {11, "color_buy_up"},
    {12, "color_sell_down"},
    {13, "bk_color_buy_up"},
    {14, "bk_color_sell_down"},
    {16, "bk_color_recently_changed"},
    {15, "bk_color_significant"},
    {17, "bk_color_volume_changed"},
    {18, "bk_color_selection"},
    {19, "bk_color_chart"},
    {20, "bk_color_chart_odd"},
    {21, "bk_color_chart_even"},
};

// Guards g_refresher, which may be replaced while another thread asks for a refresh.
std::mutex g_refresher_lock;
std::function<void()> g_refresher;

// The casts are needed because std::tolower is undefined for negative char values, which bytes
// above 127 can be. An empty lead matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view lead) {
  if (text.size() < lead.size()) return false;
  for (std::size_t i = 0; i < lead.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(lead[i])))
      return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// Removes blanks and tabs at the front; trailing ones stay part of the value.
std::string TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return std::string(text.substr(i));
}

// The first `limit` characters of UTF-8 text (a broken byte counts as one).
std::string FirstCharacters(const std::string& text, std::size_t limit) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < limit && pos < text.size(); ++n)
    decode_utf8_char(text, pos, Utf8Check::shape_only);
  return text.substr(0, pos);
}

}  // namespace

CAppearanceManagerImpl& CAppearanceManagerImpl::instance() {
  // Created on first use and never deleted, so it can still be used while other static objects are
  // destroyed at exit.
  static CAppearanceManagerImpl* const manager = new CAppearanceManagerImpl;
  return *manager;
}

void CAppearanceManagerImpl::Load() {
  try {
    // If the exchange throws midway, the values already read stay and the remaining members keep
    // what they had.
    auto px = kit::ApplicationSettings().OpenSection(kSection, true);
    DoPropExchange(*px);
  } catch (...) {
  }
}

void CAppearanceManagerImpl::Save() {
  try {
    kit::SettingsStore& store = kit::ApplicationSettings();
    auto px = store.OpenSection(kSection, false);
    DoPropExchange(*px);
    // Releases the section before the store is flushed.
    px.reset();
    store.Flush();
  } catch (...) {
  }
}

// Serves loading and storing alike, so the corrections of the water mark and of the enabled flag
// apply in both directions.
void CAppearanceManagerImpl::DoPropExchange(kit::PropExchange& px) {
  px.Exchange("Enable", theme_enabled_, false);
  px.Exchange("ColorScheme", color_scheme_);
  px.Exchange("TextSize", text_size_);
  px.Exchange("ResourcePath", resource_path_);
  px.Exchange("ReportHorizontalLine", horizontal_lines_, true);
  px.Exchange("ReportVerticalLine", vertical_lines_, true);
  px.Exchange("ReportAlwayHighlight", always_highlight_, 1);
  px.Exchange("ReportFreezeColumns", freeze_columns_, true);
  px.Exchange("AdvanceDocking", advance_docking_, false);
  px.Exchange("BrowserZoomFactor", zoom_, 1.0);
  // Has to come before the skin is applied below, which depends on this flag.
  if (!UserPrivileges::AlwaysTrue()) theme_enabled_ = false;
  px.Exchange("CustomFontDesc", custom_font_, kDefaultCustomFont);
  {
    auto colors = px.GetSection(kColorSection);
    // Loading writes into the colour table through get_theme_color, so it affects every reader of
    // the table.
    for (const auto& [entry, key] : kColorKeys)
      colors->Exchange(key, get_theme_color(entry), get_default_theme_color(entry));
    colors->Exchange("water_mark_color", water_mark_color_, kDefaultWaterMarkColor);
  }
  px.Exchange("WaterMarkFontDesc", water_mark_font_, kDefaultWaterMarkFont);
  px.Exchange("WaterMarkContent", water_mark_content_);
  px.Exchange("WaterMarkTransparent", water_mark_transparency_, kDefaultTransparency);
  water_mark_content_ = FirstCharacters(water_mark_content_, kWaterMarkMaximum);
  // Out of range gives the default, not the nearest limit: 300 becomes 120, not 255.
  if (water_mark_transparency_ < 0 || water_mark_transparency_ > 255)
    water_mark_transparency_ = kDefaultTransparency;
  if (px.IsLoading() && theme_enabled_) {
    // Emptied first, because EnumerateThemes appends and a second load would list each skin twice.
    themes_.clear();
    const std::string folder = GetThemesFolder();
    EnumerateThemes(folder, false);
    ApplyTheme(folder + resource_path_, color_scheme_, text_size_);
  }
}

std::string CAppearanceManagerImpl::GetThemesFolder() const {
  // A folder set by SetThemesFolder is returned as it is. It needs its own closing slash, since
  // DoPropExchange joins the file name directly to it.
  if (!themes_folder_.empty()) return themes_folder_;
  return (kit::ProgramFilesFolder() / "themes").string() + "/";
}

void CAppearanceManagerImpl::WriteEnable(bool on) {
  try {
    kit::SettingsStore& store = kit::ApplicationSettings();
    auto px = store.OpenSection(kSection, false);
    // Exchange needs a variable it can write to; theme_enabled_ itself is left alone, so the
    // stored flag can differ from it for a while.
    bool value = on;
    px->Exchange("Enable", value);
    px.reset();
    store.Flush();
  } catch (...) {
  }
}

void CAppearanceManagerImpl::ApplyTheme(const std::string& skin_path,
                                        const std::string& color_scheme,
                                        const std::string& size) {
  if (!theme_enabled_) return;
  const ThemeResource* found = nullptr;
  for (const auto& resource : themes_)
    if (EqualsNoCase(resource.path, skin_path)) {
      found = &resource;
      break;
    }
  const std::string folder = GetThemesFolder();
  if (found) {
    // Kept relative to the themes folder, as DoPropExchange puts the folder in front again: with
    // "/app/themes/", the path "/app/themes/Blue.msstyles" is stored as "Blue.msstyles". The cut
    // goes by length, so skin_path has to start with that folder.
    resource_path_ = skin_path.size() >= folder.size() ? skin_path.substr(folder.size()) : "";
    color_scheme_ = color_scheme;
    text_size_ = size;
  } else {
    // DoPropExchange passes these members as the arguments, so clearing them empties color_scheme
    // and size as well; the code below reads those only when a skin was found.
    resource_path_.clear();
    color_scheme_.clear();
    text_size_.clear();
  }
  // Disabled while a skin is being taken, so that a failure on the way
  // leaves the next start without it.
  WriteEnable(false);
  applied_skin_.clear();
  applied_scheme_ = ThemeScheme{};
  if (found) {
    for (const auto& scheme : found->schemes) {
      // Scheme and size must match exactly, unlike the path, which ignores case. An empty size
      // takes the first entry of that scheme.
      if (scheme.color_scheme == color_scheme && (size.empty() || scheme.size == size)) {
        applied_skin_ = found->path;
        applied_scheme_ = scheme;
        break;
      }
    }
  }
  // Restores the stored flag; it was on, or the method would have returned at the top.
  WriteEnable(true);
}

void CAppearanceManagerImpl::EnumerateThemes(const std::string& folder, bool descend) {
  std::error_code ec;
  std::vector<fs::path> entries;
  // The error code form does not throw for a missing or unreadable folder; the loop just ends.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  // Directory order is unspecified, so sorting keeps the list the same from run to run.
  std::sort(entries.begin(), entries.end());
  for (const auto& path : entries) {
    if (fs::is_directory(path, ec)) {
      if (descend) EnumerateThemes(path.string() + "/", true);
      continue;
    }
    const std::string name = path.filename().string();
    // Both extensions are nine characters long; a shorter name would make the subtraction below
    // wrap around.
    if (name.size() < 9) continue;
    const std::string tail = name.substr(name.size() - 9);
    if (EqualsNoCase(tail, ".msstyles") || EqualsNoCase(tail, ".cjstyles"))
      LoadThemePackage(path.string());
  }
}

void CAppearanceManagerImpl::LoadThemePackage(const std::string& skin_path) {
  // A failure drops this one skin and lets the listing go on with the next file.
  try {
    std::ifstream file(skin_path, std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    const std::string display = fs::path(skin_path).stem().string().substr(0, 256);
    ReadThemesIni(text.str(), skin_path, display);
  } catch (...) {
  }
}

// Goes through the text line by line and collects one entry from each "[file" section. For
// example, "[file.Blue]" followed by "ColorSchemes=NormalBlue" and "Sizes=NormalSize" gives
// Blue.ini, NormalBlue, NormalSize; the two keys may come in either order.
void CAppearanceManagerImpl::ReadThemesIni(const std::string& text, const std::string& skin_path,
                                           const std::string& display_name) {
  ThemeResource resource;
  resource.path = skin_path;
  resource.display_name = display_name;
  try {
    bool in_file = false;
    std::string ini, scheme, size;
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
      // The file is read as binary, so a Windows line end leaves its carriage return here.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      const std::string line = TrimLeft(raw);
      if (line.empty() || line[0] == ';' || (line.size() > 1 && line[1] == ';')) continue;
      if (StartsWithNoCase(line, "[file")) {
        in_file = true;
        // Drops the six characters of "[file." and the closing bracket. The length test keeps a
        // short line such as "[file" from throwing in substr and losing the whole skin.
        ini = line.size() > 7 ? line.substr(6, line.size() - 7) + ".ini" : ".ini";
        scheme.clear();
        size.clear();
        continue;
      }
      if (line[0] == '[') {
        in_file = false;
        scheme.clear();
        size.clear();
        continue;
      }
      const auto eq = line.find('=');
      if (!in_file || eq == std::string::npos || eq < 1) continue;
      if (StartsWithNoCase(line, "ColorSchemes"))
        scheme = TrimLeft(line.substr(eq + 1));
      else if (StartsWithNoCase(line, "Sizes"))
        size = TrimLeft(line.substr(eq + 1));
      if (!scheme.empty() && !size.empty()) {
        resource.schemes.push_back({ini, scheme, size});
        // Closes the section after its first complete pair; later keys are ignored until another
        // "[file" line.
        in_file = false;
        scheme.clear();
        size.clear();
      }
    }
  } catch (...) {
    // Leaves without adding the skin, so a half-read one does not reach the list.
    return;
  }
  if (!resource.schemes.empty()) themes_.push_back(std::move(resource));
}

void CAppearanceManagerImpl::RefreshAllWindows() {
  std::function<void()> refresher;
  {
    std::lock_guard lock(g_refresher_lock);
    // Copied under the lock and called after it is released, so a refresher may itself call
    // SetWindowRefresher without a deadlock.
    refresher = g_refresher;
  }
  if (refresher) refresher();
}

void CAppearanceManagerImpl::SetWindowRefresher(std::function<void()> refresher) {
  std::lock_guard lock(g_refresher_lock);
  // Replaces the earlier refresher; an empty function turns refreshing off.
  g_refresher = std::move(refresher);
}
