/*
 * Runs the portfolio command rules through tables of cases, each row pairing input facts with the
 * expected answer. Small builders supply a shared menu, a counter and menu facts, and Shape
 * flattens a menu into strings so that a whole top level can be compared at once. The menu tests
 * check which entries appear and where, and the state test varies one base set of facts. The
 * remaining tests cover the dispatch of ids, move targets, marks, deletion and toolbars. No window
 * is needed, since the functions under test take plain values and predicates.
 */
#include "qv_orbisk/portfolio/portfolio_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace pc = qv2::portfolio_commands;
using qv::channels::CodeList;
using qv::channels::InstrumentMenu;
using qv::channels::InstrumentMenuEntry;

InstrumentMenuEntry Entry(int id, std::string caption = {}) {
  InstrumentMenuEntry entry;
  entry.id = id;
  entry.caption = std::move(caption);
  return entry;
}

// A small stand-in of the shared instrument menu: two entries, the alert
// entry, one after it.
InstrumentMenu SharedMenu() {
  // The alert entry stands at index 2, so the portfolio's own entries are expected from there on,
  // with "Calculator" still last.
  return {Entry(3057, "Stock Info"), Entry(3058, "Chart"), Entry(qv::channels::kAlertCommand),
          Entry(3062, "Calculator")};
}

// The values after the name are the type and the three rights, all granted, so this counter is
// tradable until a test takes something away.
pc::CounterFacts Stock(const std::string& name = "Alpha Bank") {
  return {name, "S", true, true, true};
}

// Defaults to a focused stock on a row; the tests that need another situation change the returned
// copy. Both target lists hold one entry, so the popups have something to compare.
pc::MenuFacts Facts(bool own, pc::CounterFacts first = Stock(), bool marked = false) {
  pc::MenuFacts facts;
  facts.own = own;
  facts.on_row = true;
  facts.first = std::move(first);
  facts.marked = marked;
  facts.move_targets = {Entry(pc::kMoveToBase + 1, "Second List")};
  facts.copy_targets = {Entry(pc::kCopyToBase + 1, "Second List")};
  return facts;
}

// The menu's top level as "id:caption" (popups by caption alone).
std::vector<std::string> Shape(const InstrumentMenu& menu) {
  std::vector<std::string> out;
  // Popups are given by caption because they carry no command id. Their children are not visited;
  // the popup test looks at those separately.
  for (const auto& entry : menu)
    out.push_back(entry.popup ? entry.caption : std::to_string(entry.id) + ":" + entry.caption);
  return out;
}

using Shapes = std::vector<std::string>;

TEST(PortfolioContextMenu, EntriesByOwnerCodesAndInstrument) {
  struct Case {
    const char* what;
    CodeList codes;
    pc::MenuFacts facts;
    Shapes shape;
  };
  pc::MenuFacts off_rows = Facts(true);
  off_rows.on_row = false;
  pc::MenuFacts not_own_off_rows = Facts(false);
  not_own_off_rows.on_row = false;
  // Differs from off_rows only in on_row. With no codes, that alone decides between "Add New
  // Counter..." and an empty menu.
  pc::MenuFacts own_on_row_no_codes = Facts(true);
  pc::CounterFacts index = Stock("Straits Index");
  // Keeps the right to view, so only the type can take the transactions popup away.
  index.type = "I";
  pc::CounterFacts unseen = Stock();
  unseen.can_view = false;
  // In the expected shapes "3054:" is the alert entry: SharedMenu gives it no caption, so nothing
  // follows the colon. Move and copy targets are inside popups and therefore don't show up here.
  const Case cases[] = {
      {"own, one known stock: the portfolio's entries before the alert entry",
       {"A.SI"},
       Facts(true),
       {"3057:Stock Info", "3058:Chart", "3142:&Remove 'Alpha Bank'", "Move 'Alpha Bank' to...",
        "Copy 'Alpha Bank' to...", "Transactions on 'Alpha Bank'", "3054:", "3062:Calculator"}},
      {"own, marked: the unmark entry ends the inserted ones",
       {"A.SI"},
       Facts(true, Stock(), true),
       {"3057:Stock Info", "3058:Chart", "3142:&Remove 'Alpha Bank'", "Move 'Alpha Bank' to...",
        "Copy 'Alpha Bank' to...", "Transactions on 'Alpha Bank'", "93786:&Unmark 'Alpha Bank'",
        "3054:", "3062:Calculator"}},
      {"another user's: no removal, move or copy; transactions stay",
       {"A.SI"},
       Facts(false),
       {"3057:Stock Info", "3058:Chart", "Transactions on 'Alpha Bank'",
        "3054:", "3062:Calculator"}},
      {"an index is no counter to trade",
       {"STI"},
       Facts(true, index),
       {"3057:Stock Info", "3058:Chart", "3142:&Remove 'Straits Index'",
        "Move 'Straits Index' to...", "Copy 'Straits Index' to...", "3054:", "3062:Calculator"}},
      {"a market the user may not view: no transactions",
       {"A.SI"},
       Facts(false, unseen),
       {"3057:Stock Info", "3058:Chart", "3054:", "3062:Calculator"}},
      {"own, an unknown instrument: only its removal and move",
       {"ZZZ.SI"},
       Facts(true, pc::CounterFacts{}),
       {"3142:&Remove counter", "Move counter to..."}},
      {"another user's, an unknown instrument: nothing",
       {"ZZZ.SI"},
       Facts(false, pc::CounterFacts{}),
       {}},
      {"own, two codes: mark, remove, move, copy, then the shared entries",
       {"A.SI", "B.SI"},
       Facts(true),
       {"93785:&Mark Selected Counters", "3142:&Remove Selected Counters",
        "Move Selected Counters to...", "Copy Selected Counters to...", "3057:Stock Info",
        "3058:Chart", "3054:", "3062:Calculator"}},
      {"another user's, two codes: mark and the shared entries",
       {"A.SI", "B.SI"},
       Facts(false),
       {"93785:&Mark Selected Counters", "3057:Stock Info", "3058:Chart",
        "3054:", "3062:Calculator"}},
      {"own, off the rows", {}, off_rows, {"3145:Add New Counter..."}},
      {"another user's, off the rows", {}, not_own_off_rows, {}},
      {"own, on a row without a selection", {}, own_on_row_no_codes, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh shared menu, so entries inserted for one cannot reach the next.
    EXPECT_EQ(Shape(pc::BuildContextMenu(c.codes, c.facts, SharedMenu())), c.shape);
  }
}

TEST(PortfolioContextMenu, PopupsHoldTheTargetsAndTheTransactions) {
  const InstrumentMenu menu = pc::BuildContextMenu({"A.SI"}, Facts(true), SharedMenu());
  // Four shared entries plus remove, move, copy and transactions make 8. The check is fatal
  // because the lines below index into the menu.
  ASSERT_EQ(menu.size(), 8u);
  // Index 2 is the removal entry, the first one inserted; it opens a group to set the portfolio's
  // part apart from the shared entries.
  EXPECT_TRUE(menu[2].begin_group);
  EXPECT_EQ(menu[3].icon_id, pc::kMoveIcon);
  // Facts builds the same targets on every call, so a second call can serve as the expected value.
  EXPECT_EQ(menu[3].children, Facts(true).move_targets);
  EXPECT_EQ(menu[4].icon_id, pc::kCopyIcon);
  EXPECT_EQ(menu[4].children, Facts(true).copy_targets);
  EXPECT_EQ(menu[5].icon_id, pc::kTransactionsIcon);
  EXPECT_TRUE(menu[5].begin_group);
  // Compares the ids as well as the captions, since Classify recognises the chosen transaction
  // command by its id.
  EXPECT_EQ(Shape(menu[5].children), (Shapes{"3149:Buy", "3084:Sell", "3098:Misc", "3139:Edit"}));
  // Without an alert entry the portfolio's entries come first.
  const InstrumentMenu no_alert = pc::BuildContextMenu({"A.SI"}, Facts(true), {Entry(3057)});
  EXPECT_EQ(no_alert.front().id, pc::kDeleteCounters);
  EXPECT_EQ(no_alert.back().id, 3057);
}

TEST(PortfolioCommandState, EnablingTable) {
  const pc::CounterFacts stock = Stock();
  // Has an empty name and no rights, which stands for a focused row whose instrument is not known.
  // That is different from no focused row at all.
  const pc::CounterFacts unknown{};
  // Keeps its name, so the disabled results come from the missing rights and not from an unknown
  // instrument.
  pc::CounterFacts unseen = Stock();
  unseen.can_view = false;
  unseen.can_access = false;
  unseen.core_or_type7 = false;
  // The base has no focused row and neither transaction nor cash dialog. A case that needs one of
  // these adds it, which keeps the reason for its result in view.
  pc::ViewFacts base;
  base.has_channel = true;
  base.counters = 3;
  base.max_entries = 50;
  base.first_sort_column = pc::kPosColumn;
  base.selected = 1;
  base.notes_dialog = true;
  base.portfolio_pages = true;
  // Works on a copy of the base, so a change made for one case does not leak into the others.
  const auto with = [&](auto change) {
    pc::ViewFacts facts = base;
    change(facts);
    return facts;
  };
  // The default has enabled at true but set at false. It differs from `on` only in set, so the
  // comparison tells "left alone" from "enabled".
  const pc::CommandState unset{};
  const pc::CommandState on{true, true, false};
  const pc::CommandState off{true, false, false};
  struct Case {
    const char* what;
    int id;
    pc::ViewFacts facts;
    pc::CommandState state;
  };
  const Case cases[] = {
      {"notes, known counter", pc::kEditNotes, with([&](auto& f) { f.focused = &stock; }), on},
      {"notes, unknown counter", pc::kEditNotes, with([&](auto& f) { f.focused = &unknown; }), off},
      {"notes, market not viewed", pc::kEditNotes, with([&](auto& f) { f.focused = &unseen; }),
       off},
      {"notes, no focused row: left alone", pc::kEditNotes, base, unset},
      {"notes before the notes dialog", pc::kEditNotes, with([&](auto& f) {
         // The counter is known and viewable here, so only the missing dialog can disable the
         // command.
         f.focused = &stock;
         f.notes_dialog = false;
       }),
       off},
      {"allocation page", pc::kAllocation, base, on},
      {"allocation before the pages", pc::kAllocation,
       with([](auto& f) { f.portfolio_pages = false; }), off},
      {"news alert before the pages", pc::kNewsAlert,
       with([](auto& f) { f.portfolio_pages = false; }), off},
      {"instrument entry by view right", 3059, with([&](auto& f) { f.focused = &unseen; }), off},
      {"3056 by access right", 3056, with([&](auto& f) { f.focused = &stock; }), on},
      {"3056 without it", 3056, with([&](auto& f) { f.focused = &unseen; }), off},
      {"3076 by core market", 3076, with([&](auto& f) { f.focused = &unseen; }), off},
      {"buy before the transaction dialogs", pc::kBuy, with([&](auto& f) { f.focused = &stock; }),
       off},
      {"buy with them", pc::kBuy, with([&](auto& f) {
         // Both facts are needed: the case before this one has the same counter without the
         // dialogs and is disabled.
         f.focused = &stock;
         f.transaction_dialogs = true;
       }),
       on},
      {"cash before them", pc::kCash, base, off},
      {"cash without the cash dialog", pc::kCash,
       with([](auto& f) { f.transaction_dialogs = true; }), off},
      {"cash with it", pc::kCash, with([](auto& f) { f.cash_dialog = true; }), on},
      {"all transactions before them", pc::kShowAllTransactions, base, off},
      {"all transactions with them", pc::kShowAllTransactions,
       with([](auto& f) { f.transaction_dialogs = true; }), on},
      {"move up sorted by Pos", pc::kMoveUp, with([&](auto& f) { f.focused = &stock; }), on},
      {"move up sorted by Name", pc::kMoveUp, with([&](auto& f) {
         f.focused = &stock;
         // Any sorted column other than kPosColumn, which is 1, disables the moves, since the rows
         // then no longer show the order a move would change.
         f.first_sort_column = 2;
       }),
       off},
      {"move down unsorted", pc::kMoveDown, with([&](auto& f) {
         f.focused = &stock;
         // A negative column means unsorted, where the rows follow the list's own order, so moving
         // stays possible.
         f.first_sort_column = -1;
       }),
       on},
      {"move to top without a focused row", pc::kMoveToTop, base, off},
      {"add below the limit", pc::kAddCounter, base, on},
      {"add at the limit", pc::kAddCounter, with([](auto& f) { f.counters = 50; }), off},
      {"add without a channel", pc::kAddCounter, with([](auto& f) { f.has_channel = false; }), off},
      {"delete with a selection", pc::kDeleteCounters, base, on},
      {"delete without", pc::kDeleteCounters, with([](auto& f) { f.selected = 0; }), off},
      {"news alert on counters", pc::kNewsAlert, base, on},
      {"news alert on an empty portfolio", pc::kNewsAlert, with([](auto& f) { f.counters = 0; }),
       off},
      {"summary row shown", pc::kToggleSummaryRow, with([](auto& f) { f.summary_shown = true; }),
       pc::CommandState{true, true, true}},
      {"summary row hidden", pc::kToggleSummaryRow, base, on},
      {"price spread has no rule", qv::channels::kPriceSpreadCommand, base, unset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pc::StateOf(c.id, c.facts), c.state);
  }
}

TEST(PortfolioCommands, MiscButtonsFollowTheRights) {
  // The two flags are restricted, then consensus. The comparison covers the order of the buttons
  // as well as their presence.
  EXPECT_EQ(pc::MiscButtons({false, false}),
            (std::vector<int>{pc::kRelatedNews, pc::kNewsAlert, pc::kAllocation}));
  EXPECT_EQ(pc::MiscButtons({false, true}),
            (std::vector<int>{pc::kRelatedNews, pc::kConsensusEstimates, pc::kNewsAlert,
                              pc::kAllocation}));
  EXPECT_EQ(pc::MiscButtons({true, false}), (std::vector<int>{pc::kAllocation}));
}

TEST(PortfolioCommands, OwnerKeysAreSignExtended) {
  EXPECT_TRUE(pc::IsOwnPortfolio(1001, 1001));
  EXPECT_FALSE(pc::IsOwnPortfolio(1002, 1001));
  EXPECT_TRUE(pc::IsOwnPortfolio(-5, -5));
  // 4294967291 is 2^32 - 5, the bits of -5 read as unsigned. It must not match, because the key is
  // widened with its sign.
  EXPECT_FALSE(pc::IsOwnPortfolio(4294967291LL, -5));
}

TEST(PortfolioCommands, DispatchOfChosenIds) {
  struct Case {
    int id;
    bool has_codes;
    pc::Dispatch dispatch;
  };
  using A = pc::Action;
  // The literal ids fix the edges of the ranges: 29099 is the last of the hundred move targets, at
  // position 99, and 29100 already counts as an instrument command. Copying to 28542 works without
  // codes, while the alert command without codes does nothing.
  const Case cases[] = {
      {29000, true, {A::kMoveTo, 0}},
      {29099, true, {A::kMoveTo, 99}},
      {29100, true, {A::kInstrument}},
      {28500, true, {A::kCopyTo, 0}},
      {28542, false, {A::kCopyTo, 42}},
      {pc::kUnmark, true, {A::kUnmark}},
      {pc::kAddCounter, false, {A::kAddCounter}},
      {qv::channels::kAlertCommand, false, {A::kNothing}},
      {qv::channels::kAlertCommand, true, {A::kAlert}},
      {qv::channels::kPriceSpreadCommand, true, {A::kPriceSpread}},
      {pc::kSell, true, {A::kTransaction}},
      {pc::kDeleteCounters, true, {A::kDelete}},
      {pc::kMarkSelected, true, {A::kMark}},
      {3057, true, {A::kInstrument}},
      {0, true, {A::kNothing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(pc::Classify(c.id, c.has_codes), c.dispatch);
  }
}

TEST(PortfolioCommands, MoveTargets) {
  struct Case {
    int command;
    int counters;
    int focused;
    std::optional<int> target;
  };
  // The rows cover both ends of the list. Down from row 4 of 5 gives 5, is clamped to 4 and yields
  // nothing; Move to Bottom from row 1 gives 5 - 1 = 4. The last row has no focus, yet Move to Top
  // still returns 0, so the result does not tell whether a counter is focused.
  const Case cases[] = {
      {pc::kMoveUp, 5, 2, 1},
      {pc::kMoveUp, 5, 0, std::nullopt},
      {pc::kMoveDown, 5, 4, std::nullopt},
      {pc::kMoveDown, 5, 1, 2},
      {pc::kMoveToTop, 5, 3, 0},
      {pc::kMoveToTop, 5, 0, std::nullopt},
      {pc::kMoveToBottom, 5, 1, 4},
      {pc::kMoveToBottom, 1, 0, std::nullopt},
      {pc::kMoveUp, 0, -1, std::nullopt},
      {pc::kMoveToTop, 5, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " of " + std::to_string(c.focused));
    bool relative = false;
    int offset = 0;
    // Fatal, because with the initial values false and 0 the next line would test Move to Top
    // whatever the command.
    ASSERT_TRUE(pc::MoveOf(c.command, &relative, &offset));
    EXPECT_EQ(pc::MoveTarget(relative, offset, c.counters, c.focused), c.target);
  }
  bool relative = false;
  int offset = 0;
  // Editing notes moves nothing, so the function has to report that the id is not one of its own.
  EXPECT_FALSE(pc::MoveOf(pc::kEditNotes, &relative, &offset));
}

TEST(PortfolioCommands, MarkingReplacesAndUnmarkingTakesOne) {
  pc::Codes marked;
  pc::Mark(marked, {"A.SI", "B.SI"});
  // The second call replaces the first list: A.SI loses its mark, and B.SI, present in both, is
  // there once.
  pc::Mark(marked, {"B.SI", "C.SI"});
  EXPECT_EQ(marked, (pc::Codes{"B.SI", "C.SI"}));
  EXPECT_FALSE(pc::IsMarked(marked, "A.SI"));
  pc::Unmark(marked, "C.SI");
  // Z.SI was never marked, so this call must leave the list as it is.
  pc::Unmark(marked, "Z.SI");
  EXPECT_EQ(marked, (pc::Codes{"B.SI"}));
}

TEST(PortfolioCommands, DeletionAsksOnlyForTradingDataWithTheOption) {
  // The option alone is not enough to ask: a counter without trading data is removed straight
  // away.
  EXPECT_EQ(pc::DeleteStepOf(false, true), pc::DeleteStep::kRemove);
  EXPECT_EQ(pc::DeleteStepOf(true, false), pc::DeleteStep::kRemoveWithData);
  EXPECT_EQ(pc::DeleteStepOf(true, true), pc::DeleteStep::kAsk);
  EXPECT_EQ(pc::DeleteQuestion("Alpha Bank", "A.SI"),
            "Are you sure you want to delete Alpha Bank(A.SI) and all its related trading data?");
}

TEST(PortfolioCommands, ToolBarVisibilityAndReset) {
  struct Case {
    const char* what;
    std::set<int> exist;
    std::set<int> shown;
    bool visible;
    std::vector<int> reset;
  };
  const std::set<int> all{101, 102, 103, 104};
  // In the second row bar 104 alone makes the toolbars count as visible, since the other three
  // exist. In the last row three bars are shown, but without 103 the answer is false and there is
  // nothing to reset.
  const Case cases[] = {
      {"all shown", all, all, true, {101, 102, 103}},
      {"only the miscellaneous bar shown", all, {104}, true, {101, 102, 103}},
      {"none shown", all, {}, false, {101, 102, 103}},
      {"the edit bar missing", {101, 102, 104}, {101, 102, 104}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both predicates refer to the current case, which is enough because they are only called
    // within this pass of the loop.
    const auto exists = [&](int bar) { return c.exist.count(bar) > 0; };
    const auto shown = [&](int bar) { return c.shown.count(bar) > 0; };
    EXPECT_EQ(pc::AreToolBarsVisible(exists, shown), c.visible);
    EXPECT_EQ(pc::ResetLayoutBars(exists), c.reset);
  }
}

}  // namespace
