/*
 * Drives the appearance manager against an in-memory settings tree and the global theme colour
 * table. The fixture installs its store as the application settings before each test, so Load and
 * Save work on the same section nodes that a test fills and inspects. The skin tests write small
 * style files to a temporary folder or hand ini text straight to the parser. The colour table and
 * the settings pointer outlive a manager object, so the fixture resets both around its tests.
 */
#include "qv_orbisk/session/appearance_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A settings store in memory that keeps the order of the "Enable" writes.
class RecordingStore : public kit::SettingsStore {
 public:
  class Exchange : public kit::MemoryPropExchange {
   public:
    // The vector belongs to the store and is held by plain pointer, so the store must outlive the
    // exchanges it opens.
    Exchange(std::shared_ptr<kit::PropNode> node, bool loading, std::vector<bool>* enables)
        : MemoryPropExchange(std::move(node), loading), enables_(enables) {}

   protected:
    void WriteValue(std::string_view key, const kit::PropValue& value) override {
      // The key alone is compared, not its section, and a value that is not a bool goes
      // unrecorded. Both kinds are still passed on below, or a later load would not find them.
      if (key == "Enable" && std::holds_alternative<bool>(value))
        enables_->push_back(std::get<bool>(value));
      MemoryPropExchange::WriteValue(key, value);
    }

   private:
    std::vector<bool>* enables_;
  };

  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view section, bool loading) override {
    // The node is kept in the map and shared with each exchange for that section, so what one
    // manager saves is there when the next one loads.
    auto& node = sections[std::string(section)];
    if (!node) node = std::make_shared<kit::PropNode>();
    return std::make_unique<Exchange>(node, loading, &enables);
  }
  bool Flush() override { return true; }

  std::map<std::string, std::shared_ptr<kit::PropNode>> sections;
  std::vector<bool> enables;
};

class AppearanceTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    reset_theme_colors();
    kit::SetApplicationSettings(&store_);
  }
  void TearDown() override {
    // The store is a member of the fixture, so the global pointer has to be withdrawn before the
    // fixture is destroyed.
    kit::SetApplicationSettings(nullptr);
    reset_theme_colors();
    TempFolderTest::TearDown();
  }
  // Creates the node on demand just as OpenSection does, so a test can fill the section before a
  // manager has opened it.
  kit::PropNode& Theme() {
    auto& node = store_.sections["Theme"];
    if (!node) node = std::make_shared<kit::PropNode>();
    return *node;
  }

  RecordingStore store_;
};

TEST_F(AppearanceTest, ThemeRoundTripsWithDefaultsAndCorrections) {
  // A section without colours: the defaults, and the constant entries stay.
  get_theme_color(0) = 0x123456;
  // Both values are over their limits: 300 must come back as 120, and 40 characters must be cut to
  // 30.
  Theme().values["WaterMarkTransparent"] = 300LL;
  Theme().values["WaterMarkContent"] = std::string(40, 'w');
  CAppearanceManagerImpl loaded;
  loaded.Load();
  for (int n = 1; n < 22; ++n) EXPECT_EQ(get_theme_color(n), get_default_theme_color(n)) << n;
  EXPECT_EQ(get_theme_color(0), 0x123456u) << "entry 0 is never read";
  EXPECT_EQ(loaded.GetWaterMarkTransparency(), 120);
  EXPECT_EQ(loaded.GetWaterMarkContent(), std::string(30, 'w'));
  EXPECT_TRUE(loaded.IsReportVerticalLine());
  EXPECT_FALSE(loaded.IsAdvanceDocking());
  EXPECT_EQ(loaded.GetBrowserZoomFactor(), 1.0);
  std::string font;
  loaded.GetCustomFont(font);
  EXPECT_EQ(font, CAppearanceManagerImpl::kDefaultCustomFont);

  // Stored: 21 colour keys and the water-mark colour, never 0, 22 or 23.
  get_theme_color(5) = 0x010203;
  // Entry 22 is changed in memory only. After the reset below it must show its default again,
  // which proves it was not stored.
  get_theme_color(22) = 0xABCDEF;
  loaded.SetWaterMarkColor(0x445566);
  loaded.SetAdvanceDocking(true);
  loaded.SetWaterMarkContent("Zoë's chart");
  loaded.Save();
  const auto& colors = *Theme().sections.at("OrbiskColors");
  // Entries 1 to 21 plus the water-mark colour make 22 keys, so an extra entry slipping into the
  // section would show in the count.
  EXPECT_EQ(colors.values.size(), 22u);
  EXPECT_EQ(std::get<long long>(colors.values.at("color_price_up")), 0x010203);
  EXPECT_EQ(std::get<long long>(colors.values.at("water_mark_color")), 0x445566);
  // Wipes the colours in memory, so that 0x010203 can come back only from the stored section.
  reset_theme_colors();
  CAppearanceManagerImpl again;
  again.Load();
  EXPECT_EQ(get_theme_color(5), 0x010203u);
  EXPECT_EQ(get_theme_color(22), get_default_theme_color(22));
  EXPECT_EQ(again.GetWaterMarkColor(), 0x445566u);
  EXPECT_TRUE(again.IsAdvanceDocking());
  EXPECT_EQ(again.GetWaterMarkContent(), "Zoë's chart");
}

TEST_F(AppearanceTest, UnknownStoredSkinIsDroppedAndEnableWrittenOffThenOn) {
  fs::create_directories(Folder() / "themes" / "sub");
  qv::testing::WriteWholeFile(Folder() / "themes" / "Blue.cjstyles",
                              "[File.Normal]\nColorSchemes=Blue\nSizes=Normal\n");
  qv::testing::WriteWholeFile(Folder() / "themes" / "sub" / "Deep.msstyles",
                              "[File.Deep]\nColorSchemes=Deep\nSizes=Normal\n");
  qv::testing::WriteWholeFile(Folder() / "themes" / "notes.txt", "[File.X]\n");
  Theme().values["Enable"] = true;
  // No such file is in the folder. The scheme and size are dropped along with the path, although
  // Blue.cjstyles does offer "Blue" and "Normal".
  Theme().values["ResourcePath"] = std::string("Gone.cjstyles");
  Theme().values["ColorScheme"] = std::string("Blue");
  Theme().values["TextSize"] = std::string("Normal");
  CAppearanceManagerImpl manager;
  // Set before Load, which checks the stored skin against the files found there.
  manager.SetThemesFolder((Folder() / "themes").string() + "/");
  manager.Load();
  EXPECT_EQ(manager.GetResourcePath(), "");
  EXPECT_EQ(manager.GetColorScheme(), "");
  EXPECT_EQ(manager.GetTextSize(), "");
  EXPECT_EQ(manager.GetAppliedSkin(), "");
  // The stored value would show only the last write; the recorded list also proves that false came
  // before true.
  EXPECT_EQ(store_.enables, (std::vector<bool>{false, true}));
  ASSERT_EQ(manager.GetThemes().size(), 1u) << "the sub-folder is not searched at start-up";
  EXPECT_EQ(manager.GetThemes()[0].display_name, "Blue");

  // A known skin is recorded with its entry, relative to the themes folder.
  manager.ApplyTheme((Folder() / "themes" / "BLUE.cjstyles").string(), "Blue", "");
  EXPECT_EQ(manager.GetResourcePath(), "BLUE.cjstyles");
  // The call gave no size, so "Normal" was taken from the skin's entry. The file on disk is spelt
  // "Blue.cjstyles", so the match ignores letter case while the path keeps the caller's spelling.
  EXPECT_EQ(manager.GetAppliedScheme(), (ThemeScheme{"Normal.ini", "Blue", "Normal"}));
  manager.EnumerateThemes((Folder() / "themes").string() + "/", true);
  EXPECT_EQ(manager.GetThemes().size(), 3u) << "with descent the sub-folder's skin is found";
}

TEST_F(AppearanceTest, ThemesIniReading) {
  struct Case {
    const char* what;
    const char* ini;
    std::vector<ThemeScheme> schemes;
  };
  // In the second case "[FILE.A]" matches in spite of its capitals and gives "A.ini". "Large" is
  // held until "Green" completes the pair, blanks are trimmed, and "Red" comes too late to count.
  const std::vector<Case> cases = {
      {"one section", "[File.NormalBlue]\nColorSchemes=Blue\nSizes=Normal\n",
       {{"NormalBlue.ini", "Blue", "Normal"}}},
      {"sizes before schemes, second scheme ignored",
       "[FILE.A]\n  Sizes = Large\ncolorschemes=  Green\nColorSchemes=Red\n",
       {{"A.ini", "Green", "Large"}}},
      {"two sections, comments, CR LF",
       "; comment\r\n[File.A]\r\nColorSchemes=One\r\nSizes=S\r\n[File.B]\r\nColorSchemes=Two\r\n"
       "Sizes=M\r\n",
       {{"A.ini", "One", "S"}, {"B.ini", "Two", "M"}}},
      {"another section ends a file section", "[File.A]\nColorSchemes=One\n[Other]\nSizes=S\n", {}},
      {"keys outside a file section", "ColorSchemes=One\nSizes=S\n", {}},
      {"no equals sign", "[File.A]\nColorSchemes One\nSizes S\n", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    CAppearanceManagerImpl manager;
    manager.ReadThemesIni(c.ini, "/skins/x.cjstyles", "x");
    // A scheme needs both a colour scheme and a size from the same section. Text that yields none
    // must add no theme at all, rather than a theme with an empty list.
    if (c.schemes.empty()) {
      EXPECT_TRUE(manager.GetThemes().empty()) << c.what;
    } else {
      ASSERT_EQ(manager.GetThemes().size(), 1u) << c.what;
      EXPECT_EQ(manager.GetThemes()[0].schemes, c.schemes) << c.what;
    }
  }
}

TEST(ThemeColors, HelpersTable) {
  struct Shift {
    ThemeColor color;
    int amount;
    ThemeColor lighter;
    ThemeColor darker;
  };
  // Each channel moves by itself and stops at 0 or 255, with no carry into its neighbour. 0xF0 +
  // 20 is 260 and becomes 0xFF, 0xF0 - 20 is 0xDC, and 0x00FF01 lightened by 1 is 0x01FF02.
  for (const auto& s : {Shift{0xF0F0F0, 20, 0xFFFFFF, 0xDCDCDC}, Shift{0x101010, 20, 0x242424, 0},
                        Shift{0x00FF01, 1, 0x01FF02, 0x00FE00}, Shift{0x808080, 999, 0xFFFFFF, 0},
                        Shift{0x123456, 0, 0x123456, 0x123456}}) {
    EXPECT_EQ(lighten_color(s.color, s.amount), s.lighter) << std::hex << s.color;
    EXPECT_EQ(darken_color(s.color, s.amount), s.darker) << std::hex << s.color;
  }
  struct Near {
    ThemeColor a, b;
    int limit;
    bool near;
  };
  // The channel differences are added up and the limit itself still counts as near: 1 + 1 + 1 = 3
  // passes with limit 3 but not 2, and red against blue gives 510, just over 509.
  for (const auto& n : {Near{0x000000, 0x010101, 3, true}, Near{0x000000, 0x010101, 2, false},
                        Near{0xFF0000, 0x000000, 255, true}, Near{0xFF0000, 0x0000FF, 509, false}})
    EXPECT_EQ(is_color_near(n.a, n.b, n.limit), n.near) << std::hex << n.a << " " << n.b;
  EXPECT_EQ(get_default_theme_color(22), 0x00C800u);
  EXPECT_EQ(get_default_theme_color(3), 0xFAE6E6u);
}

TEST(Appearance, RefreshAllWindowsRunsTheInstalledRefresher) {
  int calls = 0;
  CAppearanceManagerImpl::SetWindowRefresher([&] { ++calls; });
  CAppearanceManagerImpl::instance().RefreshAllWindows();
  // The installed lambda refers to the local counter, so it must be removed before the test ends.
  // The empty function also checks that a refresh with nothing installed does nothing.
  CAppearanceManagerImpl::SetWindowRefresher({});
  CAppearanceManagerImpl::instance().RefreshAllWindows();
  EXPECT_EQ(calls, 1);
}

}  // namespace
