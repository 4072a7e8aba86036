#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/channels/watchlist_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "peers/data_server/instrument_lists.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/template_store.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace qv::channels {
namespace {

namespace fs = std::filesystem;
using qv::testing::ReadWholeFile;
using qv::testing::WriteWholeFile;

// The store's root folder is asked for on each call, so the path follows whatever home the running
// test has set up.
fs::path kind_folder() {
  return fs::path(CTemplateGroupHelper::GetRootFolder()) / kChartTemplateKind;
}

// The code keeps its own suffix inside the file name: DYNAMIC_CHART.ALL is stored as
// DYNAMIC_CHART.ALL.xml.
std::string chart_file(const std::string& code) { return code + ".xml"; }

// Writes the text directly, past the template store, so a container already loaded does not learn
// of the new file. The symbol goes into the XML unescaped and must hold no quote, ampersand or
// angle bracket.
void write_chart(const fs::path& folder, const std::string& code, const std::string& symbol) {
  fs::create_directories(folder);
  WriteWholeFile(folder / chart_file(code),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting Symbol=\"" + symbol +
                     "\" Simplified=\"Yes\"/>\n");
}

ChartChannelSerilizer read_chart(const fs::path& path) {
  ChartChannelSerilizer chart;
  // DoPropExchange keeps the held value when the file lacks one, so this marker tells a file
  // without a Symbol attribute from one whose symbol is empty.
  chart.symbol = "<missing>";
  load_template_text(ReadWholeFile(path), chart);
  return chart;
}

// The file names of a folder, sorted.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  // This form of the iterator throws when the folder does not exist, so a missing folder fails the
  // test instead of passing as an empty list.
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> codes_of(const ChannelObject& folder) {
  std::vector<std::string> codes;
  for (const auto& child : folder) codes.push_back(child->code());
  return codes;
}

// Gives null when the child is of another channel type; the tests use the result without checking
// it.
ChartChannelPtr chart_at(const ChannelObject& folder, std::size_t i) {
  return std::dynamic_pointer_cast<ChartChannel>(folder.at(i));
}

// Puts the notices of one channel into a single list in order of arrival, so comparing the list
// checks their kind, number and order at once, and also that no other of these notices came.
class Recorder : public ChannelListener {
 public:
  void on_channel_removed() override { calls.push_back("removed"); }
  void on_children_changed() override { calls.push_back("children"); }
  void on_caption_changed(const std::string& caption) override {
    calls.push_back("caption:" + caption);
  }
  std::vector<std::string> calls;
};

// Chart files in a temporary data folder; the folder picker answers with
// `picked`, warnings are recorded.
class ChartChannelTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // The answer is read when the picker is called, not when it is installed, so a test may set
    // picked_ after load(). Left empty, it counts as a cancelled picker.
    shell_.browse_for_folder = [this] {
      ++picks_;
      return picked_;
    };
    // The warning box is set outside the fixture and this lambda holds `this`, so the previous one
    // is kept and put back in TearDown; otherwise a later warning would call into a destroyed
    // fixture.
    previous_box_ = set_warning_box([this](const std::string& text, const std::string& caption) {
      warnings_.push_back(caption + ": " + text);
    });
  }
  void TearDown() override {
    set_warning_box(std::move(previous_box_));
    TempHomeTest::TearDown();
  }

  // The container keeps references to instruments_ and shell_, so it must not outlive the fixture.
  // Tests hold it in a local variable, which goes first.
  std::shared_ptr<ChartContainerChannel> load() {
    return std::make_shared<ChartContainerChannel>(kChartContainerCode, "Charts", instruments_,
                                                   shell_);
  }

  fs::path other_folder(const std::string& name) const {
    const fs::path folder = Home() / name;
    fs::create_directories(folder);
    return folder;
  }

  data_module::InstrumentEngine instruments_;
  ChartChannelShell shell_;
  std::string picked_;
  int picks_ = 0;
  std::vector<std::string> warnings_;
  WarningBoxFunction previous_box_;
};

// The number is what stands between the 13 characters of "DYNAMIC_CHART" and the 4 of ".ALL".
// "DYNAMIC_CHARTx.ALL" leaves "x", which does not parse, and "OTHER" is too short; both count as
// 0, so the next number is 1.
TEST_F(ChartChannelTest, NewCodesFollowTheHighestNumberAndAnEmptyFolderGetsTheBareCode) {
  const struct {
    std::vector<std::string> saved;
    std::string next;
  } cases[] = {
      {{}, "DYNAMIC_CHART1.ALL"},  // the fresh chart made on loading is DYNAMIC_CHART.ALL
      {{"DYNAMIC_CHART.ALL", "DYNAMIC_CHART7.ALL"}, "DYNAMIC_CHART8.ALL"},
      {{"DYNAMIC_CHART.ALL"}, "DYNAMIC_CHART1.ALL"},
      {{"DYNAMIC_CHART12.ALL", "DYNAMIC_CHART3.ALL"}, "DYNAMIC_CHART13.ALL"},
      {{"DYNAMIC_CHARTx.ALL", "OTHER"}, "DYNAMIC_CHART1.ALL"},  // no number reads as 0
  };
  for (const auto& c : cases) {
    // Each case needs a folder of its own making; files left by the case before would raise the
    // highest number.
    fs::remove_all(kind_folder());
    for (const auto& code : c.saved) write_chart(kind_folder(), code, "A.SI");
    auto charts = load();
    SCOPED_TRACE(c.next);
    if (c.saved.empty()) {
      EXPECT_EQ(codes_of(*charts), std::vector<std::string>{"DYNAMIC_CHART.ALL"});
      EXPECT_TRUE(fs::exists(kind_folder() / "DYNAMIC_CHART.ALL.xml"));
    }
    // Asking for a code reserves nothing and writes no file. The bare code is given only while the
    // container has no child, so after the fresh chart the answer is already number 1.
    EXPECT_EQ(charts->make_new_chart_code(), c.next);
  }
}

// Sorted as text, DYNAMIC_CHART10.ALL would come before DYNAMIC_CHART2.ALL. The charts are sorted
// by the numbers 0, 2 and 10 instead, whatever order the folder listing has.
TEST_F(ChartChannelTest, LoadingCaptionsChartsWithTheirSymbolsInNumberOrder) {
  write_chart(kind_folder(), "DYNAMIC_CHART10.ALL", "C.SI");
  write_chart(kind_folder(), "DYNAMIC_CHART2.ALL", "B.SI");
  write_chart(kind_folder(), "DYNAMIC_CHART.ALL", "");
  auto charts = load();
  ASSERT_EQ(codes_of(*charts), (std::vector<std::string>{"DYNAMIC_CHART.ALL", "DYNAMIC_CHART2.ALL",
                                                         "DYNAMIC_CHART10.ALL"}));
  // Nothing is cached here, so the symbol stands in for the name.
  EXPECT_EQ(charts->at(0)->caption(), "Chart - ");
  EXPECT_EQ(charts->at(1)->caption(), "Chart - B.SI");
  EXPECT_EQ(chart_at(*charts, 2)->get_chart_data(), "C.SI");
  EXPECT_EQ(charts->at(2)->get_kind(), kChartKind);
  // With no short name cached, save_chart links the chart to the instrument engine so that it can
  // take the name later.
  EXPECT_TRUE(chart_at(*charts, 1)->waits_for_instruments());
}

// With 99 charts the size is still below the limit of 100, so one more is made, numbered 99 + 1.
// At 100 the size check refuses before a code is chosen or a file written.
TEST_F(ChartChannelTest, TheHundredthChartIsMadeAndTheNextShowsTheLimitBox) {
  for (int n = 1; n <= 99; ++n)
    write_chart(kind_folder(), "DYNAMIC_CHART" + std::to_string(n) + ".ALL", "A.SI");
  auto charts = load();
  ASSERT_EQ(charts->size(), 99u);
  Recorder recorder;
  charts->attach(&recorder);

  const ChartChannelPtr made = charts->create_chart_channel();
  EXPECT_EQ(made, chart_at(*charts, charts->size() - 1));
  EXPECT_EQ(charts->size(), 100u);
  EXPECT_EQ(charts->back()->code(), "DYNAMIC_CHART100.ALL");
  // A new chart does not pass through save_chart, so its caption has no separator and no symbol
  // part, unlike the "Chart - " of a loaded chart with an empty symbol.
  EXPECT_EQ(charts->back()->caption(), "Chart");
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART100.ALL.xml").symbol, "");
  EXPECT_TRUE(warnings_.empty());

  EXPECT_EQ(charts->create_chart_channel(), nullptr);
  EXPECT_EQ(charts->size(), 100u);
  EXPECT_EQ(warnings_,
            std::vector<std::string>{"Warning: Reach maximum number of available charts."});
  EXPECT_FALSE(fs::exists(kind_folder() / "DYNAMIC_CHART101.ALL.xml"));
  // The refused call returns before the notice, so the list holds only the one for chart 100.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"children"}));
}

// An import fills the charts up to the limit and leaves the other files out,
// with one limit box; at the limit already it imports nothing.
TEST_F(ChartChannelTest, AnImportStopsAtTheHundredthChartWithOneLimitBox) {
  for (int n = 1; n <= 98; ++n)
    write_chart(kind_folder(), "DYNAMIC_CHART" + std::to_string(n) + ".ALL", "A.SI");
  const fs::path in = other_folder("incoming");
  for (const char* name : {"a", "b", "c", "d"}) write_chart(in, name, "B.SI");
  auto charts = load();
  picked_ = in.string();
  // The size is checked before each file: a and b bring 98 charts to 100, then c meets the limit,
  // shows the box and ends the loop, so d causes no second box.
  charts->import_charts();
  EXPECT_EQ(charts->size(), 100u);
  EXPECT_EQ(charts->back()->code(), "DYNAMIC_CHART100.ALL");
  EXPECT_FALSE(fs::exists(kind_folder() / "DYNAMIC_CHART101.ALL.xml"));
  EXPECT_EQ(warnings_,
            std::vector<std::string>{"Warning: Reach maximum number of available charts."});

  // Here the very first file meets the limit, which adds one more box and no chart.
  charts->import_charts();
  EXPECT_EQ(charts->size(), 100u);
  EXPECT_EQ(warnings_.size(), 2u);
}

TEST_F(ChartChannelTest, DeletingTheLastChartDeletesItsFileAndMakesAFreshOne) {
  write_chart(kind_folder(), "DYNAMIC_CHART4.ALL", "A.SI");
  write_chart(kind_folder(), "DYNAMIC_CHART5.ALL", "B.SI");
  auto charts = load();
  Recorder on_chart;
  Recorder on_folder;
  const ChartChannelPtr first = chart_at(*charts, 0);
  first->attach(&on_chart);
  charts->attach(&on_folder);

  // A null chart returns at once, without a notice to the folder; the notices counted at the end
  // rely on this.
  charts->delete_chart_channel(nullptr);
  charts->delete_chart_channel(first);
  EXPECT_EQ(on_chart.calls, std::vector<std::string>{"removed"});
  EXPECT_EQ(codes_of(*charts), std::vector<std::string>{"DYNAMIC_CHART5.ALL"});
  EXPECT_EQ(files_in(kind_folder()), std::vector<std::string>{"DYNAMIC_CHART5.ALL.xml"});

  // Removing the last chart empties the container, so create_chart_channel runs inside the
  // deletion and sends its own notice before the deletion sends the other.
  charts->delete_chart_channel(chart_at(*charts, 0));
  ASSERT_EQ(charts->size(), 1u);
  // The deleted chart had number 5, but the new code is chosen when the container is already
  // empty, so it is the bare one.
  EXPECT_EQ(charts->at(0)->code(), "DYNAMIC_CHART.ALL");
  EXPECT_EQ(charts->at(0)->caption(), "Chart");
  EXPECT_EQ(files_in(kind_folder()), std::vector<std::string>{"DYNAMIC_CHART.ALL.xml"});
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART.ALL.xml").symbol, "");
  // One notice for each deletion, and one for the fresh chart.
  EXPECT_EQ(on_folder.calls, (std::vector<std::string>{"children", "children", "children"}));
}

TEST_F(ChartChannelTest, TheChartListKeepingFiveTwoAndNineLeavesChartsOneTwoAndThree) {
  for (int n = 1; n <= 10; ++n)
    write_chart(kind_folder(), "DYNAMIC_CHART" + std::to_string(n) + ".ALL",
                "S" + std::to_string(n) + ".SI");
  auto charts = load();
  Recorder on_old;
  chart_at(*charts, 0)->attach(&on_old);  // not kept

  // The other seven files are deleted first. Then 5, 2 and 9 are renamed to "0", "1" and "2", and
  // from there to charts 1, 2 and 3. Chart 2 gets its old code back, a case where old and new
  // names overlap. The symbols were made from the old numbers, so they show which file ended up
  // where.
  charts->apply_chart_list_changes(
      {"DYNAMIC_CHART5.ALL", "DYNAMIC_CHART2.ALL", "DYNAMIC_CHART9.ALL"});
  // Kept charts are told the same: the container drops all its chart objects and builds new ones
  // from the renamed files, so a pointer taken before the call no longer belongs to the folder.
  EXPECT_EQ(on_old.calls, std::vector<std::string>{"removed"});
  EXPECT_EQ(files_in(kind_folder()),
            (std::vector<std::string>{"DYNAMIC_CHART1.ALL.xml", "DYNAMIC_CHART2.ALL.xml",
                                      "DYNAMIC_CHART3.ALL.xml"}));
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART1.ALL.xml").symbol, "S5.SI");
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART2.ALL.xml").symbol, "S2.SI");
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART3.ALL.xml").symbol, "S9.SI");
  ASSERT_EQ(codes_of(*charts), (std::vector<std::string>{"DYNAMIC_CHART1.ALL", "DYNAMIC_CHART2.ALL",
                                                         "DYNAMIC_CHART3.ALL"}));
  EXPECT_EQ(chart_at(*charts, 0)->get_chart_data(), "S5.SI");
  EXPECT_EQ(charts->at(2)->caption(), "Chart - S9.SI");

  // Keeping none leaves one fresh chart.
  charts->apply_chart_list_changes({});
  EXPECT_EQ(codes_of(*charts), std::vector<std::string>{"DYNAMIC_CHART.ALL"});
  EXPECT_EQ(files_in(kind_folder()), std::vector<std::string>{"DYNAMIC_CHART.ALL.xml"});
}

TEST_F(ChartChannelTest, TheSameSymbolSavedTwiceWritesTheFileOnce) {
  // No file was written beforehand, so loading itself makes the chart and its file, with an empty
  // symbol.
  auto charts = load();
  const ChartChannelPtr chart = chart_at(*charts, 0);
  const fs::path file = kind_folder() / "DYNAMIC_CHART.ALL.xml";
  const auto inode = [&file] {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
  };
  // Every write replaces the file through a temporary one, so the file is
  // another one after each write.
  const auto before = inode();
  chart->save_chart("A.SI");
  const auto written = inode();
  // The temporary file exists beside the old one until it takes its place, so the two cannot share
  // an inode number.
  EXPECT_NE(written, before);
  chart->save_chart("A.SI");
  // The second call finds the symbol already stored and returns before the update, so the file
  // stays the same one.
  EXPECT_EQ(inode(), written);
  EXPECT_EQ(read_chart(file).symbol, "A.SI");
  EXPECT_EQ(chart->caption(), "Chart - A.SI");
}

// What the chart window keeps in the file beside the symbol.
constexpr const char* kChartState =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Setting Symbol=\"A.SI\" Simplified=\"No\" Period=\"5\">\n"
    "  <Panel Height=\"120\"><Study Name=\"MA\" Param=\"20\"/></Panel>\n"
    "  <Drawing Kind=\"TrendLine\" X1=\"3\"/>\n"
    "</Setting>\n";

// Cuts the attribute together with the space before it, so two texts that differ only in the
// symbol become equal and everything else, white space included, is compared exactly.
std::string without_symbol(const std::string& text) {
  return std::regex_replace(text, std::regex(" Symbol=\"[^\"]*\""), "");
}

TEST_F(ChartChannelTest, TheChartLayoutSurvivesASymbolChangeAnExportAndAnImport) {
  fs::create_directories(kind_folder());
  WriteWholeFile(kind_folder() / "DYNAMIC_CHART3.ALL.xml", kChartState);
  auto charts = load();
  const ChartChannelPtr chart = chart_at(*charts, 0);
  chart->save_chart("B.SI");
  const std::string saved = ReadWholeFile(kind_folder() / "DYNAMIC_CHART3.ALL.xml");
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART3.ALL.xml").symbol, "B.SI");
  // A fresh ChartChannelSerilizer holds "Yes", so "No" can only come from the file: the symbol
  // update left the other attribute alone.
  EXPECT_EQ(read_chart(kind_folder() / "DYNAMIC_CHART3.ALL.xml").simplified, "No");
  EXPECT_EQ(without_symbol(saved), without_symbol(kChartState));

  ChannelRepository repository;
  // The export looks for the container by its code in the repository and does nothing when it is
  // not there.
  repository.add_root(charts);
  const fs::path out = other_folder("exported");
  picked_ = out.string();
  export_saved_charts(repository, shell_);
  EXPECT_EQ(files_in(out), std::vector<std::string>{"DYNAMIC_CHART3.ALL.xml"});
  EXPECT_EQ(without_symbol(ReadWholeFile(out / "DYNAMIC_CHART3.ALL.xml")),
            without_symbol(kChartState));

  // picked_ still names the export folder, so the file just exported comes back in. Its own name
  // does not count: the chart gets the highest number plus one, here 4, and chart 3 is not
  // overwritten.
  charts->import_charts();
  ASSERT_EQ(codes_of(*charts),
            (std::vector<std::string>{"DYNAMIC_CHART3.ALL", "DYNAMIC_CHART4.ALL"}));
  EXPECT_EQ(chart_at(*charts, 1)->get_chart_data(), "B.SI");
  EXPECT_EQ(without_symbol(ReadWholeFile(kind_folder() / "DYNAMIC_CHART4.ALL.xml")),
            without_symbol(kChartState));
}

TEST_F(ChartChannelTest, ImportTakesTheVisibleChartFilesAndGivesAnUnreadableOneAnEmptyChart) {
  const fs::path in = other_folder("incoming");
  write_chart(in, "b", "B.SI");
  write_chart(in, "a", "A.SI");
  write_chart(in, ".hidden", "H.SI");
  WriteWholeFile(in / "broken.xml", "<Setting Symbol=");
  WriteWholeFile(in / "notes.txt", "<Setting Symbol=\"T.SI\"/>");
  // A folder whose name ends like a chart file passes the name check and must be left out by the
  // regular-file check.
  fs::create_directories(in / "folder.xml");
  write_chart(in, "locked", "L.SI");
  // With no write bit set, the import opens the source for loading only; its content must still
  // arrive.
  fs::permissions(in / "locked.xml", fs::perms::owner_read);

  write_chart(kind_folder(), "DYNAMIC_CHART2.ALL", "Z.SI");
  auto charts = load();
  Recorder on_folder;
  charts->attach(&on_folder);
  picked_ = in.string();
  charts->import_charts();

  // The accepted paths are sorted before codes are given, so a, b, broken and locked become 3 to 6
  // after the existing chart 2.
  ASSERT_EQ(codes_of(*charts), (std::vector<std::string>{"DYNAMIC_CHART2.ALL", "DYNAMIC_CHART3.ALL",
                                                         "DYNAMIC_CHART4.ALL", "DYNAMIC_CHART5.ALL",
                                                         "DYNAMIC_CHART6.ALL"}));
  const char* symbols[] = {"Z.SI", "A.SI", "B.SI", "", "L.SI"};  // a, b, broken, locked
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(chart_at(*charts, i)->get_chart_data(), symbols[i]) << i;
    EXPECT_EQ(read_chart(kind_folder() / chart_file(charts->at(i)->code())).symbol, symbols[i]);
  }
  // make_chart sends no notice to the folder; import_charts sends a single one after its loop,
  // however many files came in.
  EXPECT_EQ(on_folder.calls, std::vector<std::string>{"children"});
  EXPECT_EQ(picks_, 1);
}

TEST_F(ChartChannelTest, ACancelledPickerEndsImportAndExport) {
  write_chart(kind_folder(), "DYNAMIC_CHART1.ALL", "A.SI");
  write_chart(kind_folder(), "DYNAMIC_CHART2.ALL", "");
  auto charts = load();
  // One file more than charts: an import would drop the charts without a symbol.
  write_chart(kind_folder(), "DYNAMIC_CHART3.ALL", "C.SI");
  picked_.clear();
  charts->import_charts();
  EXPECT_EQ(codes_of(*charts),
            (std::vector<std::string>{"DYNAMIC_CHART1.ALL", "DYNAMIC_CHART2.ALL"}));

  ChannelRepository repository;
  repository.add_root(charts);
  export_saved_charts(repository, shell_);
  // One pick is the import's and one the export's: both had to ask before they could learn of the
  // cancellation.
  EXPECT_EQ(picks_, 2);
  // Without a folder the copies would land in the current folder.
  EXPECT_FALSE(fs::exists(fs::current_path() / "DYNAMIC_CHART1.ALL.xml"));

  // Without the "Charts" folder in the tree the export asks nothing.
  export_saved_charts(ChannelRepository(), shell_);
  EXPECT_EQ(picks_, 2);
}

// Captions from the instrument cache, filled by the stand-in's lists.
class ChartCaptionTest : public data_module::testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    peers::add_instrument_lists(*server_, {{"SI", 3, 0}});
    server_->upsert_record(0, {{30, std::string("CHT.SI")},
                               {31, std::string("Chart Test Holdings Limited")},
                               {32, std::string("CHART TEST")},
                               {34, std::string("SGD")},
                               {36, std::string("S")}});
    // Instruments are not loaded at this point, so a chart built by the test starts without a
    // cached name, and the test decides when the list arrives.
    go_live({.data_privileges = data_module::testing::data_bits({0, 16}),
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1)},
             .load_instruments = false,
             .online = false});
  }

  // This fixture does not derive from TempHomeTest, so it brings its own temporary home; as a
  // member it is in place before SetUp runs.
  qv::testing::ScopedTempHome home_;
};

TEST_F(ChartCaptionTest, TheSymbolStandsInUntilTheMarketListBringsTheName) {
  write_chart(kind_folder(), "DYNAMIC_CHART1.ALL", "CHT.SI");
  auto charts = std::make_shared<ChartContainerChannel>(kChartContainerCode, "Charts",
                                                        mediator_.instrument_engine());
  const ChartChannelPtr chart = chart_at(*charts, 0);
  Recorder recorder;
  chart->attach(&recorder);
  EXPECT_EQ(chart->caption(), "Chart - CHT.SI");
  ASSERT_TRUE(chart->waits_for_instruments());
  const fs::path file = kind_folder() / "DYNAMIC_CHART1.ALL.xml";
  const std::string before = ReadWholeFile(file);

  // A market's list that arrives late is told to the listeners.
  mediator_.instrument_engine().load_market_types(qv::SI);
  // The list arrives asynchronously, so the test waits for the first notice before it looks at the
  // caption.
  ASSERT_TRUE(run_until([&] { return !recorder.calls.empty(); }));
  EXPECT_EQ(chart->caption(), "Chart - CHART TEST");
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"caption:Chart - CHART TEST"});
  // Once a name is found, save_chart unlinks the chart, so later lists no longer reach it.
  EXPECT_FALSE(chart->waits_for_instruments());
  // The arriving name runs save_chart again with the same symbol; it equals the stored one, so
  // only the caption changes and the file is not written.
  EXPECT_EQ(ReadWholeFile(file), before);

  // A caption the user gave keeps its part before " - ".
  chart->rename("Banks - old");
  // The caption is cut at the first " - ", so "Banks - old" keeps "Banks" and only the part behind
  // it is replaced.
  chart->save_chart(peers::generated_instrument_code("SI", 1));
  EXPECT_EQ(chart->caption(), "Banks - " + peers::generated_instrument_code("SI", 1));
}

}  // namespace
}  // namespace qv::channels
