/*
 * Builds chart themes from three layers: the defaults of a fresh ChartTheme, a table of built-in
 * names that overrides part of them, and the values saved in the template store. load_chart_theme
 * runs the layers in that order, and a saved theme applies its own reference theme before its
 * stored colours. Loading and saving share DoPropExchange, so the direction of the exchange object
 * decides which way values flow. Whatever changes the background must be followed by
 * UpdateComplementColor, since the complement is derived and not stored. Saving or removing a
 * theme ends by telling the attached listeners.
 */
#include "qv_orbisk/chart/canvas/chart_theme.h"

#include <wx/font.h>
#include <wx/settings.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/session/template_store.h"

namespace {

// The default for a stored CustomFontDesc only; a theme that is not loaded takes the font of the
// appearance settings.
constexpr const char* kDefaultFontText = "-11,0,0,0,400,0,0,0,0,3,2,1,34,Tahoma,0";

struct NamedColor {
  std::uint8_t red, green, blue;
  // Here the id serves only to pick out black (9900) and white (9939), which
  // complement_named_color skips.
  int nameId;
};

// The colours of the drawing colour pickers, with the string ids of their names.
constexpr NamedColor kNamedColors[] = {
    {0, 0, 0, 9900},     {255, 255, 255, 9939}, {128, 128, 128, 9915}, {192, 192, 192, 9931},
    {128, 0, 0, 9908},   {255, 0, 0, 9916},     {128, 128, 0, 9910},   {255, 255, 0, 9926},
    {0, 128, 0, 9911},   {0, 255, 0, 9927},     {0, 128, 128, 9912},   {0, 255, 255, 9928},
    {0, 0, 128, 9905},   {0, 0, 255, 9913},     {128, 0, 128, 9922},   {255, 0, 255, 9924},
    {255, 204, 0, 9925}, {255, 255, 153, 9934}, {0, 204, 255, 9929},   {153, 204, 255, 9937},
    {51, 51, 153, 9906}, {204, 153, 255, 9938}, {153, 51, 0, 9901},    {255, 102, 0, 9909},
};

// Red goes into the low byte: (255, 204, 0) gives 0x0000CCFF. Nothing is masked, so each part must
// already lie in 0 to 255.
constexpr std::uint32_t rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b) << 16;
}

// What a built-in name changes; an absent value or an empty list keeps the
// current one.
struct BuiltInTheme {
  // The table fills the members by position. A new member belongs at the end, where existing rows
  // leave it at its default; one put in between would shift the values after it.
  ArgbColor separator = 0, background = 0, up = 0, down = 0, upBar = 0, downBar = 0, upBorder = 0,
            downBorder = 0;
  std::vector<ArgbColor> lineColors, indexedColors;
  ArgbColor axis = 0, label = 0, grid = 0, selection = 0, crosshair = 0;
  bool viewModes = false;  // value marker mode 0 and crosshair style 3
};

const std::vector<ArgbColor> kDarkIndexedColors = {0xFFD3D3D3, 0xFFFFA07A, 0xFF00FF00, 0xFF9370DB};

// WhiteGreen and Custom have no entry, so InitFromName leaves the colours as they are for them; on
// a fresh theme those are the member defaults.
const std::map<std::string, BuiltInTheme>& BuiltInThemes() {
  static const std::map<std::string, BuiltInTheme> themes = [] {
    std::map<std::string, BuiltInTheme> t;
    // Sets only the background, rise and fall, bar and border colours; the zeros and empty lists
    // leave the rest alone.
    t["WhiteBlack"] = {0,          0xFFF5F5F5, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF000000,
                       0xFF000000, 0xFF000000, {},         {},         0,          0,
                       0,          0,          0,          false};

    t["BlackWhite"] = {
        0xFF323232,
        0xFF000000,
        0xFFFFFFFF,
        0xFF000000,
        0xFFFFFFFF,
        0xFF808080,
        0xFFFFFFFF,
        0xFFFFFFFF,
        {0xFFFFFFFF, 0xFFFFFF00, 0xFFADD8E6, 0xFFF08080, 0xFFD3D3D3, 0xFFFFB6C1, 0xFF808000},
        {0xFFF5F5F5, 0xFFFFA07A, 0xFF00FF00, 0xFF9370DB},
        0xFFFFFFFF,
        0xFFFFFFFF,
        0x78646464,
        0x80A580C2,
        0xFFFFFFFF,
        true};

    // The no-colour borders are not 0, so Take writes them and they replace borders an earlier
    // theme had set. The selection is 0 and stays as it was.
    t["LightGreen"] = {0xFFF0FFF0,
                       0xFFE6F5E6,
                       0xFF008000,
                       0xFFFF0000,
                       0xFF008000,
                       0xFFFF0000,
                       kNoArgbColor,
                       kNoArgbColor,
                       {0xFFFFA500, 0xFF0000FF, 0xFFF08080, 0xFFD3D3D3, 0xFFFFB6C1, 0xFF808000},
                       {},
                       0xFF000000,
                       0xFF000000,
                       0x64646464,
                       0,
                       0xFFA9A9A9,
                       true};

    t["BlackGreen"] = {
        0xFF323232,
        0xFF000000,
        0xFF2E8B57,
        0xFFFF0000,
        0xFF2E8B57,
        0xFFFF0000,
        kNoArgbColor,
        kNoArgbColor,
        {0xFFADFF2F, 0xFFEE82EE, 0xFFF08080, 0xFFD3D3D3, 0xFFFFB6C1, 0xFF808000, 0xFFFFFFFF},
        kDarkIndexedColors,
        0xFFFFFFFF,
        0xFFFFFFFF,
        0x80323232,
        0x80A580C2,
        0xFFFFFFFF,
        true};

    t["BlackRed"] = {0xFFFF0000,
                     0xFF000000,
                     0xFF00FF00,
                     0xFFFF0000,
                     0xFF00FF00,
                     0xFFFF0000,
                     kNoArgbColor,
                     kNoArgbColor,
                     {0xFF9696BE, 0xFF20B2AA, 0xFFCD5C5C, 0xFF90EE90, 0xFFFFA500, 0xFFFFEFD5},
                     kDarkIndexedColors,
                     0xFFFF0000,
                     0xFFFFFFFF,
                     0x80323232,
                     0x806060FF,
                     0xFFFF0000,
                     true};
    return t;
  }();
  return themes;
}

// Sets the member when the table gives a value. The no-colour value is a
// value of the table (the borders of the green and red themes); 0 is not.
void Take(ArgbColor& member, ArgbColor value) {
  if (value != 0) member = value;
}

kit::FontRecord SystemTitleFont() {
  return kit::FromWxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
}

// An empty or unreadable description falls back to the system's default GUI font, so callers get a
// usable record either way.
kit::FontRecord FontFromText(const std::string& text) {
  CAutoFont font;
  if (!text.empty() && font.FromText(text)) return font.GetLogFont();
  return SystemTitleFont();
}

// The exchange of one colour as a stored RGB value. A missing key keeps the
// colour the reference theme gave.
void ExchangeColor(kit::PropExchange& px, const char* key, ArgbColor& color) {
  // Storing goes through a local copy, so the theme's own colour keeps its alpha. The stored form
  // has none, and a loaded colour is therefore opaque.
  if (px.IsStoring()) {
    std::uint32_t value = argb_to_rgb(color);
    px.Exchange(key, value);
  } else if (px.HasValue(key)) {
    std::uint32_t value = 0;
    px.Exchange(key, value);
    color = rgb_to_argb(value);
  }
}

// The theme keeps its switches as int but they are exchanged as bool. The value is written back in
// both directions, so any non-zero setting becomes 1 even when storing.
void ExchangeSwitch(kit::PropExchange& px, const char* key, int& value, bool def) {
  bool on = value != 0;
  px.Exchange(key, on, def);
  value = on ? 1 : 0;
}

// The theme list: the saved themes, then the built-in names that have none.
struct ThemeList {
  TemplateList list{ChartThemeDatabase::kTemplateKind};
  // The helper points at the list beside it, so the list must be declared first, and a copy of
  // this struct would still point at the original's list.
  CTemplateGroupHelper helper{&list, "", get_template_extension()};

  ThemeList() {
    helper.Enumerate();
    for (const std::string& name : ChartThemeDatabase::BuiltInThemeNames()) {
      // A name that Enumerate already found keeps its saved item, so no name is listed twice.
      if (list.Find(name) != list.items.end()) continue;
      if (auto item = helper.CreateNamedItem(name, CTemplateItem::kAll)) {
        list.items.push_back(std::move(item));
      }
    }
  }
};

}  // namespace

// Swaps red and blue and sets full alpha: 0x000000FF, pure red, becomes 0xFFFF0000.
ArgbColor rgb_to_argb(std::uint32_t value) {
  const std::uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

std::uint32_t argb_to_rgb(ArgbColor argb) {
  const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return rgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
}

std::uint32_t complement_named_color(std::uint32_t value) {
  const int r = 255 - static_cast<int>(value & 0xFF);
  const int g = 255 - static_cast<int>((value >> 8) & 0xFF);
  const int b = 255 - static_cast<int>((value >> 16) & 0xFF);
  double best = std::numeric_limits<double>::max();
  std::uint32_t result = 0;
  for (const NamedColor& c : kNamedColors) {
    if (c.nameId == 9900 || c.nameId == 9939) continue;
    const double dr = c.red - r, dg = c.green - g, db = c.blue - b;
    const double distance = std::sqrt(dr * dr + dg * dg + db * db);
    if (best > distance) {
      best = distance;
      result = rgb(c.red, c.green, c.blue);
    }
  }
  return result;
}

ChartTheme::ChartTheme() {
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  SetLogFont(FontFromText(description));
  // Four pixels at 96 DPI, scaled with the screen: 6 at 144 DPI.
  Spacing = 4.0f * static_cast<float>(CAutoFont::ScreenDpi()) / 96.0f;
  UpdateComplementColor();
}

ChartTheme::~ChartTheme() = default;

void ChartTheme::UpdateComplementColor() {
  ComplementColor = rgb_to_argb(complement_named_color(argb_to_rgb(BackgroundColor)));
}

// Overlays the current values and does not reset them, so the result depends on what the theme
// held before. Start from a new ChartTheme to get the plain built-in look.
void ChartTheme::InitFromName(const std::string& name) {
  RefThemeName = name;
  const auto& themes = BuiltInThemes();
  if (const auto it = themes.find(name); it != themes.end()) {
    const BuiltInTheme& t = it->second;
    Take(SeparatorColor, t.separator);
    Take(BackgroundColor, t.background);
    Take(UpColor, t.up);
    Take(DownColor, t.down);
    Take(UpBarColor, t.upBar);
    Take(DownBarColor, t.downBar);
    Take(UpBorderColor, t.upBorder);
    Take(DownBorderColor, t.downBorder);
    if (!t.lineColors.empty()) LineColors = t.lineColors;
    if (!t.indexedColors.empty()) IndexedColors = t.indexedColors;
    Take(AxisColor, t.axis);
    Take(LabelColor, t.label);
    Take(GridColor, t.grid);
    Take(SelectionColor, t.selection);
    Take(CrosshairColor, t.crosshair);
    if (t.viewModes) {
      ValueMarkerMode = 0;
      CrosshairStyle = 3;
    }
  }
  // Runs for names without an entry too, as the caller may have changed the background beforehand.
  UpdateComplementColor();
}

kit::FontRecord ChartTheme::GetLogFont() const {
  if (!Fonts.empty() && Fonts.front()) return Fonts.front()->GetLogFont();
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  return FontFromText(description);
}

// Makes new font objects instead of changing the old ones, because copies of the theme may share
// those.
void ChartTheme::SetLogFont(const kit::FontRecord& record) {
  auto regular = std::make_shared<CAutoFont>(record);
  auto bold = std::make_shared<CAutoFont>(record);
  bold->SetBold(true);
  Fonts = {regular, bold};
  // Drops the fonts GetFont made from the old record; otherwise it would go on returning them.
  fontCache_.assign(Fonts.size(), nullptr);
  // The height may be negative, hence abs. A height of 11 gives rows of 15, a value axis of 49.5
  // and a time axis gap of 5; the integer division raises the gap to 7 only from height 15 on.
  const int h = std::abs(regular->GetFontHeight());
  RowHeight = static_cast<float>(h) + 4.0f;
  ValueAxisWidth = static_cast<float>(h) * 4.5f;
  TimeAxisGap = static_cast<float>(2 * (h / 15)) + 5.0f;
}

// Any index is valid while there are fonts: with two, index 3 gives the bold one. The cache
// notices only a changed number of fonts, so replace fonts through SetLogFont. A returned font
// outlives a later change, as the caller shares its ownership.
std::shared_ptr<const wxFont> ChartTheme::GetFont(unsigned index) const {
  if (Fonts.empty()) return std::make_shared<wxFont>(kit::ToWxFont(GetLogFont()));
  const unsigned i = index % Fonts.size();
  if (fontCache_.size() != Fonts.size()) fontCache_.resize(Fonts.size());
  if (!fontCache_[i]) fontCache_[i] = std::make_shared<wxFont>(Fonts[i]->Font());
  return fontCache_[i];
}

void ChartTheme::DoPropExchange(kit::PropExchange& px, int) {
  std::string fontText;
  if (px.IsStoring() && !Fonts.empty() && Fonts.front()) fontText = Fonts.front()->ToText();
  px.Exchange("CustomFontDesc", fontText, kDefaultFontText);
  px.Exchange("RefThemeName", RefThemeName, "WhiteGreen");
  // Must come after the reference name is read and before the colours, because it would overwrite
  // colours already loaded.
  if (px.IsLoading()) InitFromName(RefThemeName);
  ExchangeColor(px, "BackgroundColor", BackgroundColor);
  ExchangeColor(px, "AxisColor", AxisColor);
  ExchangeColor(px, "GridColor", GridColor);
  ExchangeColor(px, "CrosshairColor", CrosshairColor);
  ExchangeColor(px, "LabelColor", LabelColor);
  // InitFromName derived the complement from the reference background, so it is derived again once
  // the stored background is in. SetLogFont also recomputes the row and axis sizes.
  if (px.IsLoading()) {
    UpdateComplementColor();
    SetLogFont(FontFromText(fontText));
  }
  ExchangeSwitch(px, "HideName", HideName, false);
  ExchangeSwitch(px, "HideLabel", HideLabel, false);
  ExchangeSwitch(px, "HideValue", HideValue, false);
  ExchangeSwitch(px, "TrucLableValue", TrucLableValue, true);
  ExchangeSwitch(px, "TopBorder", TopBorder, true);
}

ChartThemeDatabase& ChartThemeDatabase::instance() {
  static ChartThemeDatabase database;
  return database;
}

const std::vector<std::string>& ChartThemeDatabase::BuiltInThemeNames() {
  static const std::vector<std::string> names = {
      "WhiteBlack", "WhiteGreen", "LightGreen", "BlackWhite", "BlackGreen", "BlackRed", "Custom"};
  return names;
}

std::vector<std::string> ChartThemeDatabase::GetThemeNames() {
  ThemeList themes;
  std::vector<std::string> names;
  for (const auto& item : themes.list.items) names.push_back(item->GetName());
  return names;
}

std::shared_ptr<ChartTheme> ChartThemeDatabase::load_chart_theme(const std::string& name) {
  ThemeList themes;
  // A fresh theme, since InitFromName keeps whatever a name does not set. If a saved theme is
  // loaded, InitFromName runs a second time with the stored reference name, over what this name
  // left.
  auto theme = std::make_shared<ChartTheme>();
  theme->InitFromName(name);
  if (const auto it = themes.list.Find(name); it != themes.list.items.end()) {
    SerializableUIAdapter adapter([&theme](kit::PropExchange& px) {
      theme->DoPropExchange(px, SerializableUI::kTemplateMode);
    });
    (*it)->Load(&adapter);
  }
  // The name is not part of the stored form, so it is set here.
  theme->Name = name;
  return theme;
}

bool ChartThemeDatabase::SaveTheme(const std::string& name,
                                   const std::shared_ptr<ChartTheme>& theme) {
  if (!theme) return false;
  // The caller may have edited the background, and the listeners receive this very object.
  theme->UpdateComplementColor();
  ThemeList themes;
  SerializableUIAdapter adapter([&theme](kit::PropExchange& px) {
    theme->DoPropExchange(px, SerializableUI::kTemplateMode);
  });
  if (!themes.helper.SaveAs(&adapter, name)) return false;
  NotifyThemeChanged(name, theme);
  return true;
}

bool ChartThemeDatabase::HasSavedTheme(const std::string& name) {
  // A plain list instead of ThemeList, which would also find built-in names that have no saved
  // theme.
  TemplateList list{kTemplateKind};
  CTemplateGroupHelper helper{&list, "", get_template_extension()};
  helper.Enumerate();
  return list.Find(name) != list.items.end();
}

bool ChartThemeDatabase::RemoveTheme(const std::string& name) {
  TemplateList list{kTemplateKind};
  CTemplateGroupHelper helper{&list, "", get_template_extension()};
  helper.Enumerate();
  if (!list.Delete(name)) return false;
  // Loaded after the deletion, so that the listeners get the theme without its saved values.
  NotifyThemeChanged(name, load_chart_theme(name));
  return true;
}

void ChartThemeDatabase::NotifyThemeChanged(const std::string& name,
                                            const std::shared_ptr<ChartTheme>& theme) {
  for_each([&](CChartThemeListener* listener) { listener->OnThemeChanged(name, theme); });
}

// Each call returns a new object, so changing it does not affect other panes.
std::shared_ptr<ChartTheme> load_default_chart_theme() {
  return ChartThemeDatabase::instance().load_chart_theme(ChartThemeDatabase::GetDefaultThemeName());
}
