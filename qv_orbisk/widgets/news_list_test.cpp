/*
 * Checks which news items get a grid row, in what order, and which address a row opens. Batches go
 * in through OnNews, the list fills the report model, and the tests compare the model's rows with
 * the records that RecordOfRow gives for them. Filtering takes two calls, SetFilterText and then
 * ApplyKeywordFilter with the stored text. The opener is a shared instance, so its fixture swaps
 * in its own link builder and window maker and puts the old ones back.
 */
#include "qv_orbisk/widgets/news_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widget {
namespace {

using Record = data_module::NewsRecord;

// Items share one time unless a test passes another, so the row order the tests expect comes from
// arrival.
Record Item(const std::string& id, const std::string& source, const std::string& headline,
            std::int64_t time = 1'700'000'000, const std::string& key = "ANN") {
  Record r;
  r.type = key;
  r.time = time;
  r.headline = headline;
  r.identity = id;
  r.related_names = "Alpha, Beta";
  r.name = source;
  return r;
}

class NewsListTest : public ::testing::Test {
 protected:
  void Deliver(const std::vector<Record>& records, int kind = data_module::kNewRecords) {
    list_.OnNews(records.begin(), records.end(), kind);
  }
  // The ids of the items the grid rows show, top first; each row's cells
  // must be its item's.
  std::vector<std::string> RowIds() const {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < model_.row_count(); ++i) {
      const Record* record = list_.RecordOfRow(static_cast<int>(i));
      EXPECT_NE(record, nullptr);
      if (!record) continue;
      EXPECT_EQ(cell_value_as_text(model_.get_row(i)[NewsList::kHeadline]), record->headline);
      ids.push_back(record->identity);
    }
    return ids;
  }

  // Must stay ahead of list_, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  ReportDataModel model_{NewsList::kCellCount};
  NewsList list_{model_};
};

using Ids = std::vector<std::string>;

TEST_F(NewsListTest, NewestFirstAndTheUnlistedSourceStoredButNeverShown) {
  Deliver({Item("1", "SGXNet", "One"), Item("2", "Bursa Link", "Two")});
  Deliver({Item("3", "Straits Times", "Three")});
  // Item 2 has no row although nothing here hid its source: Bursa Link is unshown from the start.
  EXPECT_EQ(RowIds(), (Ids{"3", "1"}));
  EXPECT_EQ(list_.AllNews().size(), 3u);
  EXPECT_FALSE(list_.IsSourceShown("Bursa Link"));
  const auto& row = model_.get_row(0);
  EXPECT_EQ(cell_value_as_text(row[NewsList::kSource]), "Straits Times");
  EXPECT_EQ(cell_value_as_time(row[NewsList::kTime]).time, 1'700'000'000);
  EXPECT_EQ(cell_value_as_text(row[NewsList::kRelated]), "Alpha, Beta");
}

TEST_F(NewsListTest, AHiddenSourceKeepsItsItemsAndBringsThemBackInArrivalOrder) {
  list_.HideSource("SGXNet");
  list_.HideSource("SGXNet");  // listed once
  Deliver({Item("1", "SGXNet", "a"), Item("2", "Business Times", "b")});
  Deliver({Item("3", "SGXNet", "c"), Item("4", "Business Times", "d")});
  EXPECT_EQ(RowIds(), (Ids{"4", "2"}));
  list_.ShowSource("SGXNet");
  EXPECT_TRUE(list_.IsSourceShown("SGXNet"));
  EXPECT_FALSE(list_.IsSourceShown("Bursa Link"));
  list_.RebuildShownNews();
  // 3 returns between 4 and 2, at its place by arrival, not on top as a new item would.
  EXPECT_EQ(RowIds(), (Ids{"4", "3", "2", "1"}));
  // Labels compare exactly.
  list_.HideSource("sgxnet");
  EXPECT_TRUE(list_.IsSourceShown("SGXNet"));
}

TEST_F(NewsListTest, KeywordFilters) {
  // Keywords are split at ";" and found anywhere in the headline in any case: "profit;loss" finds
  // 1 and 2 by "profit" ("profits" counts) and 4 by "LOSS", while "Dividend" has neither.
  const struct {
    const char* filter;
    Ids rows;
  } cases[] = {
      {"profit;loss", {"4", "2", "1"}},
      {"PROFIT;Loss", {"4", "2", "1"}},
      {" loss", {"4"}},     // the space is part of the keyword
      {";;;", {}},           // only separators: no keyword, no row
      {"profit;;", {"2", "1"}},
      {"", {"4", "3", "2", "1"}},
  };
  Deliver({Item("1", "SGXNet", "Record Profit"), Item("2", "SGXNet", "profits fall"),
           Item("3", "SGXNet", "Dividend"), Item("4", "SGXNet", "Net LOSS narrows")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    list_.SetFilterText(c.filter);
    // The rows are rebuilt before each filtering so that no case depends on what the one before
    // left: ";;;" leaves no row, yet "profit;;" must then find two.
    list_.RebuildRows();
    list_.ApplyKeywordFilter(list_.GetFilterText());
    EXPECT_EQ(RowIds(), c.rows);
  }
}

TEST_F(NewsListTest, ABatchUnderAFilterAddsOnlyItsMatchesInFront) {
  Deliver({Item("1", "SGXNet", "Profit up"), Item("2", "SGXNet", "Other")});
  list_.SetFilterText("Profit");
  list_.ApplyKeywordFilter(list_.GetFilterText());
  // The text is kept in lower case, whatever case it was set in.
  EXPECT_EQ(list_.GetFilterText(), "profit");
  Deliver({Item("3", "SGXNet", "no"), Item("4", "SGXNet", "PROFIT again")});
  EXPECT_EQ(RowIds(), (Ids{"4", "1"}));
  // The filter cleared: the next batch shows every item again.
  list_.SetFilterText("");
  // No rebuild is called first, so this batch itself has to bring back 2 and 3.
  Deliver({Item("5", "SGXNet", "five")});
  EXPECT_EQ(RowIds(), (Ids{"5", "4", "3", "2", "1"}));
}

TEST_F(NewsListTest, UpdatesAndRemovalsChangeNothingAndACompleteSetReplaces) {
  Deliver({Item("1", "SGXNet", "a"), Item("2", "SGXNet", "b")});
  Deliver({Item("1", "SGXNet", "changed")}, data_module::kRecordUpdated);
  Deliver({Item("2", "SGXNet", "b")}, data_module::kRecordDeleted);
  EXPECT_EQ(RowIds(), (Ids{"2", "1"}));
  EXPECT_EQ(list_.AllNews().size(), 2u);
  // Both old items go. 8 is stored but its source is unshown, so AllNews counts one more than the
  // rows.
  Deliver({Item("7", "SGXNet", "x"), Item("8", "Bursa Link", "y")}, data_module::kCompleteSet);
  EXPECT_EQ(RowIds(), (Ids{"7"}));
  EXPECT_EQ(list_.AllNews().size(), 2u);
}

// A list open all day keeps only the newest items: the oldest leave the
// list and their rows, whether shown, hidden by their source or filtered out.
TEST(NewsListKept, TheOldestItemsLeaveWithTheirRows) {
  ReportDataModel model{NewsList::kCellCount};
  NewsList list{model, 3};
  const auto ids = [&] {
    Ids out;
    for (std::size_t i = 0; i < model.row_count(); ++i) {
      const Record* record = list.RecordOfRow(static_cast<int>(i));
      out.push_back(record ? record->identity : "?");
      if (record) {
        EXPECT_EQ(cell_value_as_text(model.get_row(i)[NewsList::kHeadline]), record->headline);
      }
    }
    return out;
  };
  const auto deliver = [&](std::vector<Record> records) {
    list.OnNews(records.begin(), records.end(), data_module::kNewRecords);
  };
  deliver({Item("1", "SGXNet", "a"), Item("2", "SGXNet", "b")});
  // Five items have now arrived for three places, so 1 and 2 leave.
  deliver({Item("3", "SGXNet", "c"), Item("4", "SGXNet", "d"), Item("5", "SGXNet", "e")});
  EXPECT_EQ(ids(), (Ids{"5", "4", "3"}));
  EXPECT_EQ(list.AllNews().size(), 3u);
  // AllNews runs oldest first, the reverse of the rows.
  EXPECT_EQ(list.AllNews().front().identity, "3");

  // Items of a hidden source take their place among the kept ones and leave
  // without touching a row.
  list.HideSource("Business Times");
  // 6 pushes out 3, whose row goes although 6 gets none.
  deliver({Item("6", "Business Times", "f")});
  EXPECT_EQ(ids(), (Ids{"5", "4"}));
  // 7 and 8 push out 4 and 5, which leaves 6, 7 and 8 stored and a row for 8 alone.
  deliver({Item("7", "Business Times", "g"), Item("8", "SGXNet", "h")});
  EXPECT_EQ(ids(), (Ids{"8"}));
  list.ShowSource("Business Times");
  list.RebuildShownNews();
  EXPECT_EQ(ids(), (Ids{"8", "7", "6"}));
  deliver({Item("9", "SGXNet", "i")});
  EXPECT_EQ(ids(), (Ids{"9", "8", "7"}));

  // Under a filter the oldest row goes only when its item passed.
  list.SetFilterText("profit");
  list.ApplyKeywordFilter(list.GetFilterText());
  EXPECT_TRUE(ids().empty());
  deliver({Item("10", "SGXNet", "Profit one"), Item("11", "SGXNet", "other")});
  EXPECT_EQ(ids(), (Ids{"10"}));
  deliver({Item("12", "SGXNet", "profit two"), Item("13", "SGXNet", "PROFIT three")});
  EXPECT_EQ(ids(), (Ids{"13", "12"}));  // 10 left
  // 11 leaves. It had no row under the filter, so dropping the bottom row for it would wrongly
  // lose 12.
  deliver({Item("14", "SGXNet", "none")});
  EXPECT_EQ(ids(), (Ids{"13", "12"}));
  list.SetFilterText("");
  list.RebuildRows();
  EXPECT_EQ(ids(), (Ids{"14", "13", "12"}));
  // A complete set starts again, kept to the same number.
  const std::vector<Record> complete(5, Item("20", "SGXNet", "x"));
  // Equal ids are not merged: of five identical records three stay, each with its own row.
  list.OnNews(complete.begin(), complete.end(), data_module::kCompleteSet);
  EXPECT_EQ(ids(), (Ids{"20", "20", "20"}));
  EXPECT_EQ(list.AllNews().size(), 3u);
}

// "Bursa" may stand anywhere in the key, as "XBursaNews" shows, but "BTO_S" must be the whole key,
// since "BTO_SX" falls through to the default type. Case counts: "sgx" is not "SGX".
TEST(NewsLinkTypes, ChosenByTheKey) {
  const struct {
    const char* key;
    int type;
  } cases[] = {
      {"Bursa", NewsList::kBursaLink},
      {"XBursaNews", NewsList::kBursaLink},
      {"BTO_S", NewsList::kBtNewsById},
      {"BTO_SX", NewsList::kQvNewsById},
      {"SGX", NewsList::kSgxAnnouncementById},
      {"sgx", NewsList::kQvNewsById},
      {"", NewsList::kQvNewsById},
  };
  for (const auto& c : cases) EXPECT_EQ(NewsList::LinkTypeOf(c.key), c.type) << c.key;
}

// The limit is 300 seconds and excluded: an age of 299 is fresh, 300 is not. A future time has a
// negative age and so counts as fresh.
TEST(NewsFreshness, TintedBelowFiveMinutesAndInTheFuture) {
  const std::int64_t now = 1'700'000'000;
  EXPECT_TRUE(NewsList::IsFresh(now, now - 299));
  EXPECT_FALSE(NewsList::IsFresh(now, now - 300));
  EXPECT_TRUE(NewsList::IsFresh(now, now + 3600));
}

// Records the windows the opener makes and closes.
class NewsOpenerTest : public ::testing::Test {
 protected:
  // Writes its address to the fixture's closed_ when destroyed. It holds a reference to that
  // vector, so it must be gone before the fixture is.
  struct Window : NewsContentWindow {
    Window(std::vector<std::string>& closed, std::string url)
        : closed(closed), url(std::move(url)) {}
    ~Window() override { closed.push_back(url); }
    std::vector<std::string>& closed;
    std::string url;
  };

  void SetUp() override {
    // The setters return the function they replace, kept for TearDown. site_ is read when a link
    // is built, so a test can change it after SetUp.
    old_builder_ = opener().SetLinkBuilder([this](const NewsLink& link) {
      return site_ + "/home/redirect.html?&type=" + std::to_string(link.type) + "&id=" + link.id;
    });
    old_maker_ = opener().SetWindowMaker([this](const std::string& url) {
      opened_.push_back(url);
      return std::make_unique<Window>(closed_, url);
    });
  }
  void TearDown() override {
    // Closed while closed_ still exists, because the window's destructor writes to it. The test's
    // functions are then replaced, as they capture this fixture.
    opener().Close();
    opener().SetLinkBuilder(old_builder_);
    opener().SetWindowMaker(old_maker_);
  }
  static NewsOpener& opener() { return NewsOpener::instance(); }

  std::string site_ = "https://portal.example";
  std::vector<std::string> opened_;
  std::vector<std::string> closed_;
  NewsOpener::LinkBuilder old_builder_;
  NewsOpener::WindowMaker old_maker_;
};

TEST_F(NewsOpenerTest, ASecondItemClosesTheFirstWindow) {
  ASSERT_TRUE(opener().Open({30, "N1"}));
  ASSERT_TRUE(opener().Open({27, "N2"}));
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(closed_, (std::vector<std::string>{opened_[0]}));
  EXPECT_TRUE(opener().HasWindow());
}

TEST_F(NewsOpenerTest, OnlyWebAddressesOpen) {
  site_ = "ftp://portal.example";
  EXPECT_FALSE(opener().Open({30, "N1"}));
  site_ = "javascript:alert(1)//";
  EXPECT_FALSE(opener().Open({30, "N1"}));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(NewsOpenerTest, WithAFilterTheRowOpensTheItemItShows) {
  ReportDataModel model(NewsList::kCellCount);
  NewsList list(model);
  const std::vector<Record> batch{Item("A1", "SGXNet", "profit", 0, "SGX"),
                                  Item("A2", "SGXNet", "other", 0, "Bursa"),
                                  Item("A3", "SGXNet", "loss", 0, "BTO_S")};
  list.OnNews(batch.begin(), batch.end(), data_module::kNewRecords);
  list.SetFilterText("profit;loss");
  list.ApplyKeywordFilter(list.GetFilterText());
  ASSERT_EQ(model.row_count(), 2u);
  // Rows run newest first and A2 has none, so row 0 is A3 and row 1 is A1. Indexing the stored
  // items by row would open the wrong one.
  EXPECT_EQ(list.LinkOfRow(1), (NewsLink{NewsList::kSgxAnnouncementById, "A1"}));
  EXPECT_EQ(list.LinkOfRow(0), (NewsLink{NewsList::kBtNewsById, "A3"}));
  EXPECT_FALSE(list.LinkOfRow(2).has_value());
  EXPECT_FALSE(list.LinkOfRow(-1).has_value());
  ASSERT_TRUE(opener().Open(*list.LinkOfRow(1)));
  EXPECT_EQ(opened_.back(), site_ + "/home/redirect.html?&type=353&id=A1");
}

}  // namespace
}  // namespace widget
