// How the terminal looks: the colour table every grid, label and chart reads,
// the report grids' font and line options, the docking style, the browser
// zoom, the chart water mark and the chosen skin. Kept in the settings
// section "Theme" (colours in its sub-section "OrbiskColors").
//
// Skins: the themes folder is listed by our own reader (a skin file is read
// as its "Themes.ini" text), and ApplyTheme records the chosen skin, scheme
// and size; nothing here loads or draws a skin.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "qv_orbisk/common/theme_color_table.h"

namespace kit {
class PropExchange;
}

struct ThemeScheme {
  std::string ini_file;
  std::string color_scheme;
  std::string size;
  bool operator==(const ThemeScheme&) const = default;
};

struct ThemeResource {
  std::vector<ThemeScheme> schemes;
  std::string path;          // full path of the skin file
  std::string display_name;  // the file name without its extension
};

class CAppearanceManagerImpl {
 public:
  static constexpr const char* kSection = "Theme";
  static constexpr const char* kColorSection = "OrbiskColors";
  static constexpr int kWaterMarkMaximum = 30;
  static constexpr int kDefaultTransparency = 120;
  static constexpr ThemeColor kDefaultWaterMarkColor = 0x999999;
  static constexpr const char* kDefaultCustomFont = "-11,0,0,0,400,0,0,0,0,3,2,1,34,Tahoma,0";
  static constexpr const char* kDefaultWaterMarkFont = "-36,0,0,0,400,0,0,0,0,3,2,1,34,Tahoma,0";

  static CAppearanceManagerImpl& instance();
  CAppearanceManagerImpl() = default;

  // The "Theme" section of the application's settings; Load ignores errors.
  void Load();
  void Save();
  void DoPropExchange(kit::PropExchange& px);

  bool IsThemeEnabled() const { return theme_enabled_; }
  void SetThemeEnabled(bool on) { theme_enabled_ = on; }
  bool IsReportHorizontalLine() const { return horizontal_lines_; }
  void SetReportHorizontalLine(bool on) { horizontal_lines_ = on; }
  bool IsReportVerticalLine() const { return vertical_lines_; }
  void SetReportVerticalLine(bool on) { vertical_lines_ = on; }
  // Kept as the number it is stored as: grids keep their selection when they
  // lose the focus only while it is exactly 1.
  bool IsReportAlwayHighlight() const { return always_highlight_ == 1; }
  void SetReportAlwayHighlight(bool on) { always_highlight_ = on ? 1 : 0; }
  bool IsReportFreezeColumns() const { return freeze_columns_; }
  void SetReportFreezeColumns(bool on) { freeze_columns_ = on; }
  bool IsAdvanceDocking() const { return advance_docking_; }
  void SetAdvanceDocking(bool on) { advance_docking_ = on; }
  double GetBrowserZoomFactor() const { return zoom_; }
  void SetBrowserZoomFactor(double zoom) { zoom_ = zoom; }
  ThemeColor GetWaterMarkColor() const { return water_mark_color_; }
  void SetWaterMarkColor(ThemeColor color) { water_mark_color_ = color; }
  static ThemeColor GetDefaultWaterMarkColor() { return kDefaultWaterMarkColor; }
  const std::string& GetWaterMarkContent() const { return water_mark_content_; }
  void SetWaterMarkContent(std::string text) { water_mark_content_ = std::move(text); }
  int GetWaterMarkTransparency() const { return water_mark_transparency_; }
  void SetWaterMarkTransparency(int alpha) { water_mark_transparency_ = alpha; }

  // Font descriptions in the font record's text form.
  void GetCustomFont(std::string& description) const { description = custom_font_; }
  void SetCustomFont(const std::string& description) { custom_font_ = description; }
  void GetWaterMarkFont(std::string& description) const { description = water_mark_font_; }
  void SetWaterMarkFont(const std::string& description) { water_mark_font_ = description; }

  const std::string& GetResourcePath() const { return resource_path_; }
  const std::string& GetColorScheme() const { return color_scheme_; }
  const std::string& GetTextSize() const { return text_size_; }
  const std::vector<ThemeResource>& GetThemes() const { return themes_; }
  // The skin entry the last ApplyTheme chose; empty texts when none.
  const std::string& GetAppliedSkin() const { return applied_skin_; }
  const ThemeScheme& GetAppliedScheme() const { return applied_scheme_; }

  // The program's folder + "themes/", unless set otherwise.
  std::string GetThemesFolder() const;
  void SetThemesFolder(std::string folder) { themes_folder_ = std::move(folder); }

  // Records the skin entry of that path, scheme and size (see the header).
  void ApplyTheme(const std::string& skin_path, const std::string& color_scheme,
                  const std::string& size);
  // Skin files (".msstyles", ".cjstyles") of the folder, sub-folders only
  // with descend, into the themes list.
  void EnumerateThemes(const std::string& folder, bool descend);
  void LoadThemePackage(const std::string& skin_path);
  // Reads the "Themes.ini" text of one skin; a skin with entries joins the list.
  void ReadThemesIni(const std::string& text, const std::string& skin_path,
                     const std::string& display_name);

  // Has every window re-apply the settings, through the refresher the window
  // layer installed (session/ui); nothing while none is.
  void RefreshAllWindows();
  static void SetWindowRefresher(std::function<void()> refresher);

 private:
  void WriteEnable(bool on);

  std::vector<ThemeResource> themes_;
  std::string water_mark_content_;
  int water_mark_transparency_ = kDefaultTransparency;
  std::string resource_path_;
  std::string color_scheme_;
  std::string text_size_;
  std::string custom_font_ = kDefaultCustomFont;
  bool theme_enabled_ = false;
  bool vertical_lines_ = true;
  bool horizontal_lines_ = true;
  int always_highlight_ = 1;
  bool freeze_columns_ = true;
  bool advance_docking_ = false;
  double zoom_ = 1.0;
  std::string water_mark_font_ = kDefaultWaterMarkFont;
  ThemeColor water_mark_color_ = kDefaultWaterMarkColor;
  std::string themes_folder_;
  std::string applied_skin_;
  ThemeScheme applied_scheme_;
};
