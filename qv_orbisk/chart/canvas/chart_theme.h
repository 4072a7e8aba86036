// Chart themes: the colours, fonts and display switches a chart draws with,
// the seven built-in themes, and the database of saved themes (template kind
// "ChartTheme") that tells every attached listener about a saved theme.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/font_record.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/common/serializable_ui.h"

class CAutoFont;
class wxFont;

// Chart colours are 32-bit ARGB; stored themes and colour pickers use RGB
// values with red in the low byte (0x00BBGGRR).
using ArgbColor = std::uint32_t;
// The no-colour value of themes and output attributes: transparent white.
inline constexpr ArgbColor kNoArgbColor = 0x00FFFFFFu;

// Opaque ARGB of an RGB value, and back (the alpha is dropped).
ArgbColor rgb_to_argb(std::uint32_t rgb);
std::uint32_t argb_to_rgb(ArgbColor argb);

// The named colour (black and white left out) nearest to the complement of
// an RGB colour, as RGB; ties keep the earlier colour of the table.
std::uint32_t complement_named_color(std::uint32_t rgb);

struct ChartTheme : SerializableUI {
  // Font slots.
  static constexpr unsigned kRegularFont = 0;
  static constexpr unsigned kBoldFont = 1;

  ArgbColor BackgroundColor = 0xFFF5F5F5;
  ArgbColor UpColor = 0xFF008000;
  ArgbColor DownColor = 0xFFFF0000;
  ArgbColor UpBarColor = 0xFF008000;
  ArgbColor DownBarColor = 0xFFFF0000;
  ArgbColor UpBorderColor = kNoArgbColor;
  ArgbColor DownBorderColor = kNoArgbColor;
  // Given in turn to indicator outputs without a colour of their own.
  std::vector<ArgbColor> LineColors = {0xFF0000FF, 0xFFFF0000, 0xFF008000, 0xFF000000,
                                       0xFFFFA500, 0xFFA9A9A9, 0xFF00CED1};
  // Entry k modulo the count colours an output whose script asks for index k.
  std::vector<ArgbColor> IndexedColors = {0xFF080808, 0xFFBC8F8F, 0xFF808000, 0x640600E0};
  std::vector<ArgbColor> MarkerColors = {0xFFE971A3, 0xFF6BB200, 0xFF0088C3, 0xFF860394,
                                         0xFF783600, 0xFF940303, 0xFF37C200};
  std::vector<ArgbColor> InsiderColors = {0xFF00CC00, 0xFFCC0000, 0xFF0088C3};
  ArgbColor AxisColor = 0xFF000000;
  ArgbColor LabelColor = 0xFF000000;
  ArgbColor SeparatorColor = 0xFFD3D3D3;
  ArgbColor CrosshairColor = 0xFF745B74;
  // Contrasts with the background; new drawing objects take it.
  ArgbColor ComplementColor = 0xFF800000;
  // Regular font first, then the same font in bold; shared by copies until
  // one of them is given a new font.
  std::vector<std::shared_ptr<CAutoFont>> Fonts;
  int TopBorder = 1;
  int HideLabel = 0;
  int HideValue = 0;
  int TrucLableValue = 1;
  int HideName = 0;
  float RowHeight = 15;
  float LineWidth = 1;
  ArgbColor GridColor = 0x60CDCDCD;
  ArgbColor SelectionColor = 0x804180C2;
  // Bit 0: vertical grid lines; bit 1: horizontal grid lines.
  int GridMode = 0;
  // 0: the last value of each output marked on the value axis; 1: the value
  // under the cursor; 2: no marks.
  int ValueMarkerMode = 0;
  // Bit 0: vertical crosshair line; bit 1: horizontal line.
  int CrosshairStyle = 3;
  float TimeAxisGap = 5;
  float ValueAxisWidth = 49.5f;
  float Spacing = 4;
  std::string RefThemeName = "WhiteGreen";
  std::string Name;

  // The fonts come from the appearance settings' custom font.
  ChartTheme();
  ChartTheme(const ChartTheme&) = default;
  ChartTheme& operator=(const ChartTheme&) = default;
  ~ChartTheme() override;

  // The stored form: the font, the reference theme, five colours and the
  // caption switches. Loading starts from the reference theme's defaults.
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // The built-in defaults of a theme name over the current values; unknown
  // names change only RefThemeName.
  void InitFromName(const std::string& name);
  void UpdateComplementColor();

  kit::FontRecord GetLogFont() const;
  // New regular and bold fonts, and the sizes derived from their height.
  void SetLogFont(const kit::FontRecord& record);
  // The font of the slot (modulo the number of fonts), made once per theme.
  std::shared_ptr<const wxFont> GetFont(unsigned index) const;

 private:
  mutable std::vector<std::shared_ptr<const wxFont>> fontCache_;
};

// Told when a theme was saved, so that open charts take its colours.
class CChartThemeListener : public LinkableObject<0> {
 public:
  virtual ~CChartThemeListener() = default;
  virtual void OnThemeChanged(const std::string& name, std::shared_ptr<ChartTheme> theme) = 0;
};

// The saved themes of the template store and the built-in names. It keeps
// no themes: every call reads the store's folder again.
class ChartThemeDatabase : public SubjectSourceImpl<CChartThemeListener> {
 public:
  static constexpr const char* kTemplateKind = "ChartTheme";

  static ChartThemeDatabase& instance();

  // The built-in names in their order.
  static const std::vector<std::string>& BuiltInThemeNames();
  // The theme new panes, axes and canvases start with.
  static std::string GetDefaultThemeName() { return "BlackGreen"; }

  // Every saved theme in the store's order, then each built-in name without
  // a saved file.
  std::vector<std::string> GetThemeNames();
  // The built-in defaults of the name overlaid with its saved theme.
  std::shared_ptr<ChartTheme> load_chart_theme(const std::string& name);
  // Stores the theme under the name and tells the listeners. False, and no
  // listener told, when the store could not write it.
  bool SaveTheme(const std::string& name, const std::shared_ptr<ChartTheme>& theme);
  // Whether the store holds a saved theme of the name (a built-in name may
  // have none).
  bool HasSavedTheme(const std::string& name);
  // Removes the saved theme of the name and tells the listeners of the theme
  // the name now loads (its built-in defaults). False, and no listener told,
  // when there was none or it could not be removed.
  bool RemoveTheme(const std::string& name);
  void NotifyThemeChanged(const std::string& name, const std::shared_ptr<ChartTheme>& theme);
};

// A theme of the default name, as new panes and axes start with.
std::shared_ptr<ChartTheme> load_default_chart_theme();
