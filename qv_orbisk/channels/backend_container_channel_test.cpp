#include "qv_orbisk/channels/backend_container_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "peers/data_server/folder_domains.h"
#include "peers/data_server/instrument_lists.h"
#include "qv_orbisk/channels/channels_test_fixture.h"
#include "qv_orbisk/channels/instrument_channels.h"
#include "qv_orbisk/channels/manual_channel.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

using data_module::InstrumentGroupRecord;
using data_module::testing::data_bits;
using testing::HeardListener;
using Records = std::deque<InstrumentGroupRecord>;

// Fills only the fields that the folders' expectations depend on; the others keep their defaults.
// The description is plain text for a category list but the column template for a partner scan,
// and the tags are what the technical scan folders filter on.
InstrumentGroupRecord category(const std::string& name, CodeList items,
                               const std::string& description = "", const std::string& tags = "") {
  InstrumentGroupRecord r;
  r.name = name;
  r.items = std::move(items);
  r.description = description;
  r.tag_list = tags;
  return r;
}

// Hands the records over without any subscription. Kind 3 stands for a complete set, which is what
// allows a syncing folder to sweep; no case here loses a list through kinds 0, 1 or 2.
void deliver(BackendContainerChannel& folder, const Records& records, int kind) {
  folder.on_records(records.begin(), records.end(), kind);
}

// "caption [code] (flags)" of every channel below `folder`, depth first.
std::vector<std::string> tree(const ChannelObject& folder, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (const ChannelPtr& child : folder) {
    std::string line = indent + child->caption() + " [" + child->code() + "]";
    // Flags are printed only when set, so an expected line without round brackets also asserts
    // that the channel has none.
    if (child->flags() != 0) line += " (" + std::to_string(child->flags()) + ")";
    lines.push_back(line);
    // Each level adds two blanks, so the expected texts check the nesting as well as the order.
    for (const std::string& below : tree(*child, indent + "  ")) lines.push_back(below);
  }
  return lines;
}

// Partner feature bits 40 (first study) and 41 (bands), the technical scans
// (14), and real-time Singapore data unless a test takes it away.
std::string partner_features() {
  // The string holds one character per feature, at the index of the feature's bit number.
  std::string features(64, '0');
  for (const int bit : {10, 14, 40, 41}) features[bit] = '1';
  return features;
}

// The instrument cache of five Singapore instruments, the channel-category
// rows of the stand-in, and the channels subscribing through the fixture's
// mediator.
class ServerCategoryTest : public testing::ChannelMediatorTest<data_module::testing::MediatorTest> {
 protected:
  // The rows are added before go_live so that the instrument load finds them. The closing
  // set_real_time also puts the partner feature string in place, which the go_live options do not
  // carry.
  void SetUp() override {
    ChannelMediatorTest::SetUp();
    peers::add_instrument_lists(*server_, {{"SI", 5, 0}});
    peers::add_folder_domains(*server_);
    peers::add_channel_categories(*server_, "SI");
    go_live({.data_privileges = data_bits({0, 16}),
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1)},
             .load_instruments = true});
    set_real_time(true);
  }

  // Replaces all privileges at once. Turning real time off swaps data bit 0 for bit 2 and keeps
  // bit 16, and the partner features stay the same either way.
  static void set_real_time(bool on) {
    UserPrivileges::instance().SetPrivileges(partner_features(),
                                             on ? data_bits({0, 16}) : data_bits({2, 16}), "");
  }

  // With the five instruments added by SetUp, n runs from 0 to 4.
  std::string si(std::size_t n) const { return peers::generated_instrument_code("SI", n); }
};

TEST_F(ServerCategoryTest, FlatNamesMakeListsThatAreFoundAgainIgnoringCase) {
  // The word "Warrant" becomes the code prefix "_Warrant_", and the ending of the folder's own
  // code closes the code of each list, so the record "Call" is found as "_Warrant_Call.SI".
  CategoryContainerChannel warrants("TOP_WARRANTS_FOLDER.SI", "[sg] Top Warrants", "Warrant",
                                    false);
  EXPECT_EQ(warrants.caption_prefix(), "[sg] ");
  EXPECT_EQ(warrants.code_prefix(), "_Warrant_");
  HeardListener listener;
  // The qualified call runs the base class's attach itself and no override of it, so this case
  // hears changes while its records come from deliver alone.
  warrants.SubscribableChannel::attach(&listener);

  // The second record has no name, so no list is made for it although its instrument is known, and
  // the folder ends with one child.
  deliver(warrants,
          {category("Call", {si(1), "NOPE.SI", si(2)}, "Calls", "T1"), category("", {si(3)})}, 0);
  ASSERT_EQ(warrants.size(), 1u);
  auto call = std::dynamic_pointer_cast<ManualContentChannel>(warrants.at(0));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->code(), "_Warrant_Call.SI");
  EXPECT_EQ(call->caption(), "[sg] Call");
  EXPECT_EQ(call->contents(), (CodeList{si(1), si(2)}));  // codes the cache does not know drop
  EXPECT_EQ(call->description(), "Calls");
  EXPECT_EQ(call->extra_text(), "T1");
  EXPECT_EQ(listener.children_changed, 1);

  // Another letter case reuses the list and only replaces its entries.
  deliver(warrants, {category("CALL", {si(4)})}, 1);
  ASSERT_EQ(warrants.size(), 1u);
  EXPECT_EQ(warrants.at(0), call);
  EXPECT_EQ(call->contents(), CodeList{si(4)});
  EXPECT_EQ(call->caption(), "[sg] Call");
  // New entries for an existing list are no change to the folder's children, so the count stays at
  // one.
  EXPECT_EQ(listener.children_changed, 1);

  // A caption without a blank after its first character gives no prefix.
  const struct {
    const char* caption;
    const char* prefix;
  } prefixes[] = {{"Indices", ""}, {" Indices", ""}, {"[my] Top Warrants", "[my] "}};
  // The prefix runs up to and including the first blank that is not the first character: "[my] Top
  // Warrants" gives "[my] ", while " Indices" has only its leading blank and gives nothing.
  for (const auto& p : prefixes)
    EXPECT_EQ(CategoryContainerChannel("X.SI", p.caption, "Index", false).caption_prefix(),
              p.prefix);
  warrants.SubscribableChannel::detach(&listener);
}

TEST_F(ServerCategoryTest, GroupedNamesMakeTheirFolderAndFourPartsOnlyTheFolder) {
  CategoryContainerChannel folder("CATEGORY_FOLDER.SI", "[sg] Categories", "Category", true);
  // The text before the first colon names a group folder, whose code is the folder's code with the
  // group's name put directly behind it. A second part makes a list in that group, and a third
  // makes a list below the two-part one, captioned with its last part only. With four parts only
  // the group "Energy" appears and the entry si(4) is stored nowhere. A leading colon leaves no
  // group name, so ":Odd" counts as a flat name.
  deliver(folder,
          {category("Bank:Local", {si(1)}), category("Bank:Local:Small", {si(2)}),
           category("Bank:Foreign", {si(3)}), category("Energy:Oil:Offshore:Rigs", {si(4)}),
           category(":Odd", {si(0)})},
          3);
  // The two-part lists carry flag 1 whether or not they have a list below them: Bank:Foreign has
  // none and is flagged all the same.
  EXPECT_EQ(tree(folder), (std::vector<std::string>{
                              "Bank [CATEGORY_FOLDER.SIBank]",
                              "  [sg] Bank:Local [_Category_Bank:Local.SI] (1)",
                              "    [sg] Small [_Category_Bank:Local:Small.SI]",
                              "  [sg] Bank:Foreign [_Category_Bank:Foreign.SI] (1)",
                              "Energy [CATEGORY_FOLDER.SIEnergy]",
                              "[sg] :Odd [_Category_:Odd.SI]",
                          }));
  // The lookup goes down through the levels: this list stands three below the folder it is asked
  // from.
  const ChannelPtr small = folder.find_channel("_Category_Bank:Local:Small.SI");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->contents(), CodeList{si(2)});
}

TEST_F(ServerCategoryTest, ATechnicalScanFolderWithoutRealTimeKeepsOnlyUntaggedScans) {
  // The two scans differ in their tag, and that alone decides which of them survives without
  // real-time data.
  const Records scans = {category("Golden Cross", {si(1)}),
                         category("Breakout", {si(2)}, "", "RT")};
  for (const bool real_time : {true, false}) {
    SCOPED_TRACE(real_time);
    set_real_time(real_time);
    // Each round uses a new folder, so the second cannot start with lists left by the first. The
    // word itself begins with an underscore, which is why the codes below begin with two.
    CategoryContainerChannel folder("TASCANNER_FOLDER.SI", "[sg] TA Market Scanner",
                                    "_TAMarketScan", true);
    deliver(folder, scans, 3);
    std::vector<std::string> expected = {"[sg] Golden Cross [__TAMarketScan_Golden Cross.SI]"};
    if (real_time) expected.push_back("[sg] Breakout [__TAMarketScan_Breakout.SI]");
    EXPECT_EQ(tree(folder), expected);
  }
  // The filter belongs to the scan folders only.
  CategoryContainerChannel ipo("IPO_FOLDER.SI", "[sg] IPO", "IPO", true);
  // The last round of the loop left real time off, so the tagged scan would be missing here if
  // this folder filtered too.
  deliver(ipo, scans, 3);
  EXPECT_EQ(ipo.size(), 2u);
}

TEST_F(ServerCategoryTest, ACompleteSetSweepsOnlyWhereTheFolderSyncs) {
  const Records first = {category("Bank:Local", {si(1)}), category("Plantation", {si(2)}),
                         category("Energy", {si(3)})};
  // This set covers two ways of losing a list: Bank:Local is missing altogether, while Energy is
  // still named but has no codes.
  const Records second = {category("Plantation", {si(2)}), category("Energy", {})};
  CategoryContainerChannel synced("CATEGORY_FOLDER.SI", "[sg] Categories", "Category", true);
  CategoryContainerChannel kept("INDICES_FOLDER.SI", "[sg] Indices", "Index", false);
  // The index folder's own lists stay whatever the server sends.
  kept.push_back(std::make_shared<IndexChannel>("_SGX_INDICES.SI", "[sg] SGX Indices"));
  // Both folders get the same two deliveries, so the differences between their trees come from the
  // sync flag and from the list added by hand.
  for (CategoryContainerChannel* folder : {&synced, &kept}) {
    deliver(*folder, first, 3);
    deliver(*folder, second, 3);
  }
  // Bank's only list went, and the emptied group with it; Energy came
  // without entries and goes at the end of the same delivery.
  EXPECT_EQ(tree(synced), (std::vector<std::string>{"[sg] Plantation [_Category_Plantation.SI]"}));
  // Without syncing, neither the missing Bank:Local nor the emptied Energy goes away, and the list
  // added by hand keeps its place at the front.
  EXPECT_EQ(tree(kept), (std::vector<std::string>{
                            "[sg] SGX Indices [_SGX_INDICES.SI]",
                            "Bank [INDICES_FOLDER.SIBank]",
                            "  [sg] Bank:Local [_Index_Bank:Local.SI] (1)",
                            "[sg] Plantation [_Index_Plantation.SI]",
                            "[sg] Energy [_Index_Energy.SI]",
                        }));
  // Updates and deletions never sweep.
  deliver(synced, {category("Oil", {si(4)})}, 0);
  deliver(synced, {category("Plantation", {si(2)})}, 2);
  // Oil joined Plantation through the delivery of kind 0, and the record of kind 2 that names
  // Plantation again takes nothing away.
  EXPECT_EQ(synced.size(), 2u);
}

TEST_F(ServerCategoryTest, EachFolderAsksForItsWordInItsMarket) {
  const struct {
    std::shared_ptr<BackendContainerChannel> folder;
    const char* group_code;
    const char* classification;
  } cases[] = {
      {std::make_shared<CategoryContainerChannel>("TOP_WARRANTS_FOLDER.SI", "W", "Warrant", false),
       "Warrant.SI", ""},
      {std::make_shared<CategoryContainerChannel>("CATEGORY_FOLDER.MY", "C", "Category", true),
       "Category.MY", ""},
      {std::make_shared<PeloriaContainerChannel>("_PS_STUDY_1.HK", "P", "_PeloriaScan", "[hk] ",
                                                 true, ""),
       "_PeloriaScan.HK", ""},
      {std::make_shared<PeloriaContainerChannel>("_PS_STUDY_1.SP500", "P", "_PeloriaScan", "", true,
                                                 "SP500"),
       "_PeloriaScan.SP500", "SP500"},
  };
  // A request joins the folder's word to the ending of the folder's code, as in "Warrant.SI" for
  // TOP_WARRANTS_FOLDER.SI. The classification stays empty unless the partner folder was given one
  // as its last argument.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder->code());
    const data_module::InstrumentGroupSubscription key = c.folder->make_request();
    EXPECT_EQ(key.code, c.group_code);
    EXPECT_EQ(key.classification, c.classification);
    EXPECT_EQ(key.kind, 0);
    EXPECT_EQ(c.folder->get_kind(), kFolderKind);
  }
}

TEST_F(ServerCategoryTest, PartnerRecordsOfTheFoldersServiceBecomeScanResults) {
  PeloriaContainerChannel trend("_PS_STUDY_1.SI", "Trend Study", "_PeloriaScan", "[sg] ", true, "");
  // Every column is a title in angle brackets with an optional field in braces. The last one has
  // no braces and therefore yields an empty field below.
  const std::string columns = "<Code>{Code}<Signal>{Signal}<Close>{Close}<Score>";
  // A usable name has the form "service, info #code group:title", and the service before the comma
  // must be the folder's own. A blank before that comma does no harm, as the second record shows.
  // The third to sixth records each break one part of the form and are passed over.
  const Records records = {
      category("PS_STUDY_1, Trend study #PS_STUDY_1 Trend:Bullish &amp; Rising",
               {si(1) + ";Buy;1.25;3"}, columns),
      category("PS_STUDY_1 , Own #PS_STUDY_1 Trend Study:Top", {si(2) + ";Sell"}, columns),
      category("PS_STUDY_2, Other service #PS_STUDY_2 Trend:Bullish", {si(3)}),
      category("PS_STUDY_1 no comma #PS_STUDY_1 Trend:X", {si(3)}),
      category("PS_STUDY_1, no hash PS_STUDY_1 Trend:X", {si(3)}),
      category("PS_STUDY_1, no colon #PS_STUDY_1 Trend", {si(3)}),
      // A title that names the service shorter than its code.
      category("PS_STUDY_1, Short title #PS Momentum:Up", {si(4)}),
  };
  deliver(trend, records, 3);
  // A list's code is the text behind the hash, with "&amp;" decoded, plus the market ending. The
  // group is what stands between the first word of that text and the colon.
  EXPECT_EQ(tree(trend),
            (std::vector<std::string>{
                "Trend [_PS_STUDY_1.SITrend]",
                "  [sg] Trend: Bullish & Rising [PS_STUDY_1 Trend:Bullish & Rising.SI]",
                // The group is the folder itself: the service code takes its place.
                "[sg] PS_STUDY_1: Top [PS_STUDY_1 Trend Study:Top.SI]",
                "Momentum [_PS_STUDY_1.SIMomentum]",
                "  [sg] Momentum: Up [PS Momentum:Up.SI]",
            }));
  auto bullish = std::dynamic_pointer_cast<PeloriaChannel>(trend.at(0)->at(0));
  ASSERT_TRUE(bullish);
  EXPECT_EQ(bullish->get_kind(), kPartnerKind);
  EXPECT_EQ(bullish->get_info_text(), "Trend study");
  EXPECT_EQ(bullish->get_fields(), (std::vector<std::string>{"Close", ""}));
  // An entry is split at its semicolons: the first piece is the instrument, the second the signal
  // shown as description, and the rest is its row of values. So "Buy;1.25;3" behind the code gives
  // "Buy" and the row 1.25, 3.
  EXPECT_EQ(bullish->contents(), CodeList{si(1)});
  EXPECT_EQ(bullish->description(), "Buy");
  EXPECT_EQ(bullish->get_entry_map().at(si(1)), (std::vector<std::string>{"1.25", "3"}));

  // A complete set without them removes nothing.
  deliver(trend, {}, 3);
  EXPECT_EQ(tree(trend).size(), 5u);
}

TEST_F(ServerCategoryTest, AnEndOfDayServiceIsTakenOnlyByItsOwnFolderAndShownWithoutTheMark) {
  set_real_time(false);  // the end-of-day band service needs the real-time one absent
  PeloriaContainerChannel eod("_PS_BAND_EOD.SI", "Bands", "_PeloriaScan", "[sg] ", true, "");
  PeloriaContainerChannel real_time("_PS_BAND_RT.SI", "Bands", "_PeloriaScan", "[sg] ", true, "");
  // Both names give PS_BAND_EOD before the comma, so they belong to the first folder. The second
  // gets the same records and has to stay empty.
  const Records records = {category("PS_BAND_EOD, Bands #PS_BAND Bands:Upper", {si(1)}),
                           category("PS_BAND_EOD, Bands #PS_BAND Squeeze:Tight", {si(2)})};
  deliver(eod, records, 3);
  deliver(real_time, records, 3);
  // "Bands" is the folder's own caption, so that list sits directly in the folder under the
  // service code without its ending, while "Squeeze" gets a group of its own.
  EXPECT_EQ(tree(eod), (std::vector<std::string>{
                           "[sg] PS_BAND: Upper [PS_BAND Bands:Upper.SI]",
                           "Squeeze [_PS_BAND_EOD.SISqueeze]",
                           "  [sg] Squeeze: Tight [PS_BAND Squeeze:Tight.SI]",
                       }));
  EXPECT_TRUE(real_time.empty());

  // Without the service's right nothing is taken.
  UserPrivileges::instance().SetPrivileges("", data_bits({2, 16}), "");
  // This folder is built like the first one, and the data bits are those that set_real_time(false)
  // had set, so the emptied feature string alone explains the refusal.
  PeloriaContainerChannel refused("_PS_BAND_EOD.SI", "Bands", "_PeloriaScan", "[sg] ", true, "");
  deliver(refused, records, 3);
  EXPECT_TRUE(refused.empty());
}

TEST(PeloriaChannel, ColumnTitlesAndEntriesAreReadFromTheirTexts) {
  // The first two columns are skipped, since they stand for the code and the signal. Each later
  // one gives its brace text, or an empty string if it has none, and text outside the brackets is
  // ignored. Two columns or fewer therefore leave no fields.
  const struct {
    const char* description;
    std::vector<std::string> fields;
  } cases[] = {
      {"<a>{one}<b>{two}<c>{three}<d>", {"three", ""}},
      {"<a>{one}<b>{two}", {}},
      {"<a>", {}},
      {"", {}},
      {"text <a>{x} between <b> <c>{} <d>{y}", {"", "y"}},  // "{}" is no brace text
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_scan_fields(c.description), c.fields) << c.description;

  // The entries cover a full one, a bare code that gets an empty row, and one with an empty signal
  // whose value 7 must still land in the row.
  PeloriaChannel scan("S.SI", "Scan", {"X.SI;Buy;1.25;3", "Y.SI", "Z.SI;;7"}, "<a>", "", "info");
  EXPECT_EQ(scan.contents(), (CodeList{"X.SI", "Y.SI", "Z.SI"}));
  EXPECT_EQ(scan.description(), "");  // the last entry's signal piece is empty
  const PeloriaChannel::EntryMap map = scan.get_entry_map();
  EXPECT_EQ(map.at("X.SI"), (std::vector<std::string>{"1.25", "3"}));
  EXPECT_TRUE(map.at("Y.SI").empty());
  EXPECT_EQ(map.at("Z.SI"), std::vector<std::string>{"7"});

  HeardListener listener;
  scan.attach(&listener);
  // Setting the very same entries again is no change and must not send a second list.
  scan.set_entries({"X.SI;Buy;1.25;3", "Y.SI", "Z.SI;;7"});
  EXPECT_EQ(listener.lists.size(), 1u);  // only the list sent on attaching
  scan.set_entries({"X.SI;Sell;2"});
  ASSERT_EQ(listener.lists.size(), 2u);
  EXPECT_EQ(listener.lists.back(), CodeList{"X.SI"});
  EXPECT_EQ(scan.description(), "Sell");
  // A code that left the list keeps its row.
  EXPECT_EQ(scan.get_entry_map().at("Z.SI"), std::vector<std::string>{"7"});
  // A code that comes again has its row replaced as a whole, here from two values down to one.
  EXPECT_EQ(scan.get_entry_map().at("X.SI"), std::vector<std::string>{"2"});

  bool created = false;
  ChannelObject folder("F", "F");
  folder.push_back(std::make_shared<ChannelObject>("P", "scan"));  // no partner scan
  auto found = find_or_add_scan_channel(folder, "C1", "Scan", {"A.SI"}, "", "", "", created);
  EXPECT_TRUE(created);
  // Cleared first so that the check below shows that reusing a channel does not set it.
  created = false;
  // The caption decides, ignoring case, and not the code: "SCAN" with code C2 returns the channel
  // made under C1 and replaces its entries.
  EXPECT_EQ(find_or_add_scan_channel(folder, "C2", "SCAN", {"B.SI"}, "", "", "", created), found);
  EXPECT_FALSE(created);
  EXPECT_EQ(found->contents(), CodeList{"B.SI"});
}

// The folders against the stand-in's category rows.
TEST_F(ServerCategoryTest, FoldersFillFromTheServerOnceListenedTo) {
  CategoryContainerChannel warrants("TOP_WARRANTS_FOLDER.SI", "[sg] Top Warrants", "Warrant",
                                    false);
  CategoryContainerChannel categories("CATEGORY_FOLDER.SI", "[sg] Categories", "Category", true);
  PeloriaContainerChannel trend("_PS_STUDY_1.SI", "Trend Study", "_PeloriaScan", "[sg] ", true, "");
  HeardListener on_warrants, on_categories, on_trend;
  // Attaching to the folder itself is what starts its request, so the state is waiting before the
  // timer has run.
  warrants.attach(&on_warrants);
  categories.attach(&on_categories);
  trend.attach(&on_trend);
  EXPECT_EQ(warrants.state(), CategoryContainerChannel::waiting);
  // The snapshot may come whole or in parts.
  const auto sorted_tree = [](const ChannelObject& folder) {
    // Sorting makes the comparison independent of the order of arrival. Blanks sort before the
    // other characters used, so the deepest lines come first in the expected texts.
    std::vector<std::string> lines = tree(folder);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> expected_warrants = {"[sg] Call [_Warrant_Call.SI]",
                                                      "[sg] Put [_Warrant_Put.SI]"};
  const std::vector<std::string> expected_trend = {
      "  [sg] Trend: Bearish [PS_STUDY_1 Trend:Bearish.SI]",
      "  [sg] Trend: Bullish & Rising [PS_STUDY_1 Trend:Bullish & Rising.SI]",
      "Trend [_PS_STUDY_1.SITrend]",
  };
  const std::vector<std::string> expected_categories = {
      "    [sg] Small [_Category_Bank:Local:Small.SI]",
      "  [sg] Bank:Foreign [_Category_Bank:Foreign.SI] (1)",
      "  [sg] Bank:Local [_Category_Bank:Local.SI] (1)",
      "Bank [CATEGORY_FOLDER.SIBank]",
      "Energy [CATEGORY_FOLDER.SIEnergy]",
      "[sg] Plantation [_Category_Plantation.SI]",
  };
  // All three trees must match at the same moment. The second function moves the mediator on
  // between checks, and the trees are printed if the wait fails.
  ASSERT_TRUE(run_until(
      [&] {
        return sorted_tree(warrants) == expected_warrants && sorted_tree(trend) == expected_trend &&
               sorted_tree(categories) == expected_categories;
      },
      [this] { mediator_.on_timer(); }))
      << ::testing::PrintToString(tree(warrants)) << ::testing::PrintToString(tree(trend))
      << ::testing::PrintToString(tree(categories));
  EXPECT_EQ(warrants.state(), CategoryContainerChannel::ready);
  // The number of notices depends on how many parts the snapshot came in, so only a lower bound
  // holds.
  EXPECT_GE(on_warrants.children_changed, 1);
  const ChannelPtr call = warrants.find_channel("_Warrant_Call.SI");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->contents(), (CodeList{si(1), si(2)}));
  const ChannelPtr scan = trend.find_channel("PS_STUDY_1 Trend:Bullish & Rising.SI");
  auto bullish = std::dynamic_pointer_cast<PeloriaChannel>(scan);
  ASSERT_TRUE(bullish);
  EXPECT_EQ(bullish->get_fields(), (std::vector<std::string>{"Close", "Score"}));
  EXPECT_EQ(bullish->get_entry_map().at(si(2)), (std::vector<std::string>{"0.80", "1"}));
}

// The stand-in's alert scan moving on: each new result reaches the scan's
// listeners as a new list, with the result time of that result already in
// place (the scan window reads it to tell a fresh result), and the values of
// the codes that came.
TEST_F(ServerCategoryTest, EachNewResultOfTheAlertScanComesWithItsOwnResultTime) {
  peers::add_partner_alert_scan(*server_, "SI", "20261218140000");
  PeloriaContainerChannel bands("_PS_BAND_RT.SI", "Bands", "_PeloriaScan", "[sg] ", true, "");
  HeardListener on_bands;
  bands.attach(&on_bands);
  const std::string code = "PS_BAND_RT Band:Breakout Alert.SI";
  ASSERT_TRUE(run_until([&] { return bands.find_channel(code) != nullptr; },
                        [this] { mediator_.on_timer(); }))
      << ::testing::PrintToString(tree(bands));
  auto scan = std::dynamic_pointer_cast<PeloriaChannel>(bands.find_channel(code));
  ASSERT_TRUE(scan);
  const auto codes_of = [](std::int64_t result) {
    const std::vector<std::string> codes = peers::partner_alert_scan_codes("SI", result);
    return CodeList(codes.begin(), codes.end());
  };
  EXPECT_EQ(scan->contents(), codes_of(0));
  EXPECT_EQ(scan->extra_text(), "20261218140000");
  EXPECT_EQ(scan->get_fields(), (std::vector<std::string>{"Alert Price", "Stop"}));

  // Pairs each list with the result time read inside the callback. Reading it afterwards could not
  // show whether the time was already in place when the list was sent.
  struct TimedListener : ChannelListener {
    void on_contents_changed(const CodeList& codes) override {
      heard.push_back({codes, scan->extra_text()});
    }
    ChannelObject* scan = nullptr;
    std::vector<std::pair<CodeList, std::string>> heard;
  } listener;
  // Must be set before attaching, because attaching sends the current list at once and the
  // callback uses this pointer.
  listener.scan = scan.get();
  scan->attach(&listener);
  for (std::int64_t result = 1; result <= 2; ++result) {
    SCOPED_TRACE(result);
    // The result number becomes the last digit, so each round has a time of its own.
    const std::string stamp = "2026121814003" + std::to_string(result);
    peers::step_partner_alert_scan(*server_, "SI", result, stamp);
    ASSERT_TRUE(run_until(
        [&] { return !listener.heard.empty() && listener.heard.back().first == codes_of(result); },
        [this] { mediator_.on_timer(); }));
    EXPECT_EQ(listener.heard.back().second, stamp);
    // One code stays, two come.
    const CodeList before = codes_of(result - 1);
    int kept = 0;
    for (const std::string& c : codes_of(result))
      kept += std::find(before.begin(), before.end(), c) != before.end();
    EXPECT_EQ(kept, 1);
    // With one code kept, the last code of the result is taken as one of the new ones, whose row
    // must have come with it.
    const std::string came = codes_of(result).back();
    ASSERT_TRUE(scan->get_entry_map().count(came));
    // One value for each of the two fields, Alert Price and Stop.
    EXPECT_EQ(scan->get_entry_map().at(came).size(), 2u);
  }
  // The folder shares ownership of the scan, which can therefore outlive this local listener.
  scan->detach(&listener);
}

}  // namespace
}  // namespace qv::channels
