/*
 * Checks the volume bands and colours through real template files in a temporary home. Each test
 * writes or omits the "Default" template, loads it with a fresh manager, and compares bands,
 * colours or the file's text after a save. Instrument codes get their currency from a small table
 * in the fixture. Because the colours are global, they are reset around each test, while bands and
 * listeners belong to each test's own managers.
 */
#include "qv_orbisk/portfolio/volume_distribute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/file_text.h"

namespace {

namespace fs = std::filesystem;

// Assigns through the returned references, which changes the one set of colours shared by every
// manager.
void ResetColors() {
  for (int i = 0; i < 4; ++i) {
    get_volume_color(i) = get_default_volume_color(i);
    get_trade_summary_color(i) = get_default_trade_summary_color(i);
  }
}

class VolumeDistributeTest : public qv::testing::TemplateHomeTest {
 protected:
  void SetUp() override {
    TemplateHomeTest::SetUp();
    ResetColors();
    // The currency source captures the fixture, so TearDown must replace it before the fixture is
    // gone. A code not in the table gives empty text.
    CCurrencyManager::instance().SetCurrencyTextSource([this](const std::string& code) {
      const auto it = currencies_.find(code);
      return it == currencies_.end() ? std::string() : it->second;
    });
  }
  void TearDown() override {
    CCurrencyManager::instance().SetCurrencyTextSource({});
    ResetColors();
    TemplateHomeTest::TearDown();
  }
  fs::path DefaultFile() { return KindFolder("VolumeDistributeSetting") / "Default.xml"; }
  void PutDefault(const std::string& inner) {
    fs::create_directories(DefaultFile().parent_path());
    qv::testing::WriteWholeFile(DefaultFile(), "<Setting>" + inner + "</Setting>");
  }

  // XYZ is a currency the manager does not know. CAD is known to it but is not among the ten
  // built-in ones, so the two take different paths in the lookup.
  std::map<std::string, std::string> currencies_ = {
      {"D05", "SGD"}, {"BBCA", "IDR"}, {"AAPL", "USD"}, {"ODD", "XYZ"}, {"CAD1", "CAD"}};
};

TEST_F(VolumeDistributeTest, FirstRunAndZeroSectionsGiveTheBuiltInItems) {
  for (const bool zero_sections : {false, true}) {
    SCOPED_TRACE(zero_sections ? "template without sections" : "no template");
    // The second pass has a template, but with one colour and no bands. The load succeeds and must
    // still fill in the built-in items.
    if (zero_sections) PutDefault("<VolumeColors morning_first_half=\"5\"/>");
    CVolumeDistributeManager manager;
    ASSERT_TRUE(manager.Load());
    const auto items = manager.GetItems();
    ASSERT_EQ(items.size(), 10u);
    const std::vector<std::string> codes = {"SGD", "MYR", "THB", "IDR", "AUD",
                                            "USD", "JPY", "HKD", "CNY", "EUR"};
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].GetCurrency().second, codes[i]);
      const bool idr = codes[i] == "IDR";
      EXPECT_EQ(items[i].Value1(), idr ? 50000000.0 : 15000.0);
      EXPECT_EQ(items[i].Value2(), idr ? 150000000.0 : 50000.0);
      EXPECT_EQ(items[i].Value3(), idr ? 300000000.0 : 150000.0);
    }
    // The 5 comes from the file, so the second pass did read the template rather than fall back to
    // having none.
    EXPECT_EQ(get_volume_color(0), zero_sections ? 5u : 0x00FF0008u);
    EXPECT_EQ(get_trade_summary_color(3), 0x00009CFFu);
    EXPECT_EQ(manager.GetItemsForCurrency("BBCA"),
              (std::vector<double>{50000000.0, 150000000.0, 300000000.0}));
  }
}

TEST_F(VolumeDistributeTest, StoredItemsReadCodesWriteLettersAndEightDecimals) {
  // The currency may be stored as a code or as a letter: the first two items both become S/SGD,
  // and neither is dropped as a duplicate. XYZ becomes the unnamed "OTHERS".
  PutDefault(
      "<VolumeValue Currency=\"SGD\" Value1=\"1.5\" Value2=\"2\" Value3=\"3\"/>"
      "<VolumeValue Currency=\"S\" Value1=\"9\" Value2=\"9\" Value3=\"9\"/>"
      "<VolumeValue Currency=\"XYZ\" Value1=\"7\"/>");
  CVolumeDistributeManager manager;
  manager.Load();
  const auto items = manager.GetItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].GetCurrency(), (CurrencyPair{"S", "SGD"}));
  EXPECT_EQ(items[2].GetCurrency(), (CurrencyPair{"", "OTHERS"}));
  EXPECT_EQ(items[2].Value2(), 50000.0) << "a missing value takes its default";
  struct Case {
    const char* code;
    std::vector<double> values;
  };
  // NOT-CACHED has no currency text at all and ends up with the same unknown currency as ODD, so
  // both find the XYZ item. CAD1 does not, because CAD has a letter of its own and no stored item.
  for (const auto& c : {Case{"D05", {1.5, 2, 3}},           // the first of two SGD items
                        Case{"ODD", {7, 50000, 150000}},    // unknown matches unknown
                        Case{"NOT-CACHED", {7, 50000, 150000}},
                        Case{"AAPL", {15000, 50000, 150000}},  // no USD item
                        Case{"CAD1", {15000, 50000, 150000}}})
    EXPECT_EQ(manager.GetItemsForCurrency(c.code), c.values) << c.code;

  manager.SetItems({VolumeDistributeItem({"S", "SGD"}, 15000.0, 50000.0, 150000.0)});
  get_trade_summary_color(1) = 0x123456;
  ASSERT_TRUE(manager.Save());
  const std::string text = qv::testing::ReadWholeFile(DefaultFile());
  EXPECT_NE(text.find("Currency=\"S\""), std::string::npos) << text;
  EXPECT_NE(text.find("Value1=\"15000.00000000\""), std::string::npos) << text;
  // Colours are written in decimal: 0x123456 is 1193046.
  EXPECT_NE(text.find("value1_to_value2=\"1193046\""), std::string::npos) << text;
  // Puts the global colour back to its default, so that the value checked below can only have come
  // from the file.
  ResetColors();
  CVolumeDistributeManager again;
  again.Load();
  ASSERT_EQ(again.GetItems().size(), 1u);
  EXPECT_EQ(again.GetItems()[0], manager.GetItems()[0]);
  EXPECT_EQ(get_trade_summary_color(1), 0x123456u);
}

// A stored template that does not read gives the default bands for the run,
// and the save at the exit loses nothing of it: the user's bands are kept
// aside as they were, not replaced by what a failed read left.
TEST_F(VolumeDistributeTest, AStoredTemplateThatDoesNotReadIsKeptAtTheSave) {
  const std::string whole =
      "<Setting><VolumeValue Currency=\"S\" Value1=\"1\" Value2=\"2\" Value3=\"3\"/>"
      "<VolumeColors morning_first_half=\"5\"/></Setting>";
  // The first text is XML cut off halfway. The second contains a zero byte, so its length of 6 is
  // given; without it the string would end after three bytes.
  for (const std::string& stored :
       {whole.substr(0, whole.size() / 2), std::string("\x13\x9c\xf7\x00<\xff", 6)}) {
    fs::create_directories(DefaultFile().parent_path());
    qv::testing::WriteWholeFile(DefaultFile(), stored);
    CVolumeDistributeManager manager;
    ASSERT_TRUE(manager.Load());
    // The file's bands of 1, 2, 3 must not show through in part: a failed read gives the plain
    // defaults.
    EXPECT_EQ(manager.GetItemsForCurrency("D05"), (std::vector<double>{15000, 50000, 150000}));
    ASSERT_TRUE(manager.Save());
    // The damaged file is kept aside whole, never written over.
    EXPECT_EQ(qv::testing::ReadAsideCopy(DefaultFile()), stored);
  }
  // Once it reads again, saves go through.
  qv::testing::WriteWholeFile(DefaultFile(), whole);
  // A new manager reads the whole file, so its saves are not held back as those of the managers
  // above were.
  CVolumeDistributeManager manager;
  manager.Load();
  manager.SetItems({VolumeDistributeItem({"S", "SGD"}, 4, 5, 6)});
  manager.Save();
  EXPECT_NE(qv::testing::ReadWholeFile(DefaultFile()).find("Value1=\"4.00000000\""),
            std::string::npos);
}

TEST_F(VolumeDistributeTest, ListenersAreToldInAttachOrder) {
  struct Listener : CColorPickerListener {
    // Both listeners write to one shared log, which makes the order between them visible.
    Listener(std::vector<std::pair<char, int>>& log, char name) : log_(log), name_(name) {}
    int OnColorPickerChanged(int code) override {
      log_.emplace_back(name_, code);
      return 0;
    }
    std::vector<std::pair<char, int>>& log_;
    char name_;
  };
  std::vector<std::pair<char, int>> log;
  Listener a(log, 'a'), b(log, 'b');
  CVolumeDistributeManager manager;
  manager.attach(&a);
  manager.attach(&b);
  manager.attach(&a);  // moves it to the end, never twice
  manager.NotifyListeners(CColorPickerListener::kColorsChanged);
  manager.NotifyListeners(CColorPickerListener::kThresholdsChanged);
  // Attaching a again put it behind b, so each notification reaches b first. The first code goes
  // to both listeners before the second is sent.
  EXPECT_EQ(log, (std::vector<std::pair<char, int>>{{'b', 0}, {'a', 0}, {'b', 1}, {'a', 1}}));
  manager.detach(&b);
  log.clear();
  manager.NotifyListeners(0);
  EXPECT_EQ(log, (std::vector<std::pair<char, int>>{{'a', 0}}));
}

}  // namespace
