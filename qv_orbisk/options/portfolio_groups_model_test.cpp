// The portfolio page's transaction groups without a window: the rows as
// read, the writes an apply sends (once each, also over Apply then OK),
// blank names refused, and the rows shut when the read did not answer.
#include "qv_orbisk/options/portfolio_groups_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv2 {
namespace {

// Every write as one line: "insert Core@12", "update 5 Core@12", "delete 5".
struct RecordedWrites : TransactionGroupWriter {
  void Insert(const TransactionGrp& g) override {
    lines.push_back("insert " + g.name + "@" + std::to_string(g.folder_id));
  }
  void Update(const TransactionGrp& g) override {
    lines.push_back("update " + std::to_string(g.id) + " " + g.name + "@" + std::to_string(g.folder_id));
  }
  void Delete(std::int64_t id) override { lines.push_back("delete " + std::to_string(id)); }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

class PortfolioGroupsModelTest : public ::testing::Test {
 public:
  void SetUp() override {
    model_.Start({{12, "Core"}, {13, "Trading"}});
    model_.Loaded({TransactionGrp("Dividends", 12, 5), TransactionGrp("Swing", 13, 6),
                   TransactionGrp("Orphaned", 99, 7)});
  }
  std::string Cell(int row, int cell) {
    return widget::cell_value_as_text(model_.Rows().get_row(static_cast<std::size_t>(row))[cell]);
  }
  std::int64_t Id(int row) {
    return widget::cell_value_as_int64(model_.Rows().get_row(static_cast<std::size_t>(row))[PortfolioGroupsModel::kId]);
  }
  int RowOf(const std::string& name) {
    for (std::size_t i = 0; i < model_.Rows().row_count(); ++i) {
      if (Cell(static_cast<int>(i), PortfolioGroupsModel::kName) == name) return static_cast<int>(i);
    }
    return -1;
  }
  RecordedWrites writes_;
  PortfolioGroupsModel model_{writes_};
};

TEST_F(PortfolioGroupsModelTest, RowsCarryTheirWatchlistCaptionOrNoneForAGoneWatchlist) {
  ASSERT_EQ(model_.Rows().row_count(), 3u);
  EXPECT_EQ(Cell(0, PortfolioGroupsModel::kPortfolio), "Core");
  EXPECT_EQ(Cell(1, PortfolioGroupsModel::kPortfolio), "Trading");
  EXPECT_EQ(Cell(2, PortfolioGroupsModel::kPortfolio), "");
  EXPECT_EQ(Id(2), 7);
  // Opened and applied without a change: nothing sent.
  model_.Apply();
  EXPECT_TRUE(writes_.Take().empty());
}

// Each edit, applied, sends what it should; a second apply sends nothing.
TEST_F(PortfolioGroupsModelTest, EachChangeIsSentOnceOverApplyThenOk) {
  struct Case {
    const char* what;
    std::function<void(PortfolioGroupsModelTest&)> edit;
    Lines sent;
  } cases[] = {
      {"same name", [](auto& t) { t.model_.Rename(t.RowOf("Dividends"), "Dividends"); }, {}},
      {"letter case", [](auto& t) { t.model_.Rename(t.RowOf("Dividends"), "dividends"); },
       {"update 5 dividends@12"}},
      {"removed", [](auto& t) { t.model_.Remove(t.RowOf("Swing")); }, {"delete 6"}},
      {"added", [](auto& t) { EXPECT_EQ(t.model_.Add(13, "  Long term "), ""); },
       {"insert Long term@13"}},
      {"added, removed", [](auto& t) {
         t.model_.Add(12, "Gone");
         t.model_.Remove(t.RowOf("Gone"));
       }, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    writes_.Take();
    c.edit(*this);
    model_.Apply();
    EXPECT_EQ(writes_.Take(), c.sent) << c.what;
    model_.Apply();
    EXPECT_EQ(writes_.Take(), Lines{}) << c.what << ", applied again";
  }
}

// An added group takes its id from the server's push: renamed after that it
// is updated, removed it is deleted, never inserted again. One removed
// while its id was on its way is deleted once the id comes.
TEST_F(PortfolioGroupsModelTest, AnAddedGroupTakesItsIdFromThePush) {
  model_.Add(12, "Core");
  model_.Add(13, "Scalps");
  model_.Apply();
  EXPECT_EQ(writes_.Take(), (Lines{"insert Core@12", "insert Scalps@13"}));
  model_.Remove(RowOf("Scalps"));
  // Another watchlist's group of that name is not ours.
  model_.Pushed({TransactionGrp("Core", 13, 40)});
  EXPECT_EQ(Id(RowOf("Core")), 0);
  model_.Pushed({TransactionGrp("Core", 12, 41), TransactionGrp("Scalps", 13, 42)});
  EXPECT_EQ(Id(RowOf("Core")), 41);
  model_.Rename(RowOf("Core"), "Core holdings");
  model_.Apply();
  EXPECT_EQ(writes_.Take(), (Lines{"update 41 Core holdings@12", "delete 42"}));
  model_.Remove(RowOf("Core holdings"));
  model_.Apply();
  EXPECT_EQ(writes_.Take(), (Lines{"delete 41"}));
}

TEST_F(PortfolioGroupsModelTest, ABlankNameIsRefusedForAddAndRenameAndNothingIsSent) {
  for (const char* blank : {"", "   ", "\t"}) {
    EXPECT_EQ(model_.Add(12, blank), PortfolioGroupsModel::kBlankNameNote) << "[" << blank << "]";
    EXPECT_EQ(model_.Rename(0, blank), PortfolioGroupsModel::kBlankNameNote) << "[" << blank << "]";
  }
  EXPECT_EQ(model_.Rows().row_count(), 3u);
  EXPECT_EQ(Cell(0, PortfolioGroupsModel::kName), "Dividends");
  model_.Apply();
  EXPECT_TRUE(writes_.Take().empty());
}

TEST_F(PortfolioGroupsModelTest, AReadWithoutAnswerShutsTheRowsAndWritesNothing) {
  model_.Start({{12, "Core"}});
  EXPECT_EQ(model_.GetState(), PortfolioGroupsModel::State::kLoading);
  EXPECT_EQ(model_.NoteOfState(), PortfolioGroupsModel::kLoadingNote);
  model_.TimedOut();
  EXPECT_FALSE(model_.CanEdit());
  EXPECT_EQ(model_.NoteOfState(), PortfolioGroupsModel::kUnreadNote);
  EXPECT_EQ(model_.Add(12, "Core"), PortfolioGroupsModel::kUnreadNote);
  EXPECT_FALSE(model_.Remove(0));
  // An answer after the limit is not taken: the user was told it failed.
  model_.Loaded({TransactionGrp("Late", 12, 8)});
  EXPECT_EQ(model_.Rows().row_count(), 0u);
  model_.Apply();
  EXPECT_TRUE(writes_.Take().empty());

  // No watchlist: nothing to read, nothing shut.
  model_.Start({});
  EXPECT_TRUE(model_.CanEdit());
  EXPECT_EQ(model_.NoteOfState(), "");
}

TEST_F(PortfolioGroupsModelTest, RowsWaitShutForWatchlistsStillToArrive) {
  model_.AwaitWatchlists();
  EXPECT_TRUE(model_.AwaitingWatchlists());
  EXPECT_EQ(model_.Rows().row_count(), 0u);
  EXPECT_EQ(model_.NoteOfState(), PortfolioGroupsModel::kLoadingNote);
  EXPECT_EQ(model_.Add(12, "Core"), PortfolioGroupsModel::kLoadingNote);
  // A stray answer is no read of watchlists named.
  model_.Loaded({TransactionGrp("Early", 12, 8)});
  EXPECT_EQ(model_.Rows().row_count(), 0u);
  model_.Apply();
  EXPECT_TRUE(writes_.Take().empty());

  // They came: read as from the start.
  model_.Start({{12, "Core"}});
  EXPECT_FALSE(model_.AwaitingWatchlists());
  model_.Loaded({TransactionGrp("Dividends", 12, 5)});
  ASSERT_EQ(model_.Rows().row_count(), 1u);
  EXPECT_EQ(Cell(0, PortfolioGroupsModel::kPortfolio), "Core");

  // They never came: shut for good, a late arrival no longer waited for.
  model_.AwaitWatchlists();
  model_.TimedOut();
  EXPECT_FALSE(model_.AwaitingWatchlists());
  EXPECT_EQ(model_.NoteOfState(), PortfolioGroupsModel::kUnreadNote);
}

}  // namespace
}  // namespace qv2
