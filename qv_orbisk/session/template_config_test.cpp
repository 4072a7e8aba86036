/*
 * Drives the template dialog's rules without a window, in two ways. A table runs TemplateConfig
 * over items that only record what is asked of them: edit the rows, compare the state from Check,
 * then apply and compare the calls, the names left and the number of refusals. The SaveAsDialog
 * tests go through CTemplateGroupHelper instead, with a hook that answers in place of the dialog
 * and real files in a temporary home. Hooks outlive a single test, so the fixture clears them.
 */
#include "qv_orbisk/session/template_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/template_store_fixture.h"

namespace {

using Mode = TemplateConfig::Mode;
// Lacks the rights to save, rename and delete, which are the ones TemplateConfig asks about.
constexpr int kReadOnly = CTemplateItem::kLoad;
constexpr int kAll = CTemplateItem::kAll;

// An item that writes down what the dialog asked of the store.
class RecordingItem : public CTemplateItem {
 public:
  // The call list belongs to the test and must outlive the item.
  RecordingItem(std::string name, int permissions, std::vector<std::string>* calls)
      : CTemplateItem(std::move(name), permissions), calls_(calls) {}

 protected:
  bool DoSave(SerializableUI*) override { return true; }
  bool DoLoad(SerializableUI*) override { return true; }
  // Returning true lets the rename go through, so GetName gives the new name afterwards although
  // no file exists.
  bool DoRename(const std::string& from, const std::string& to) override {
    calls_->push_back("rename " + from + ">" + to);
    return true;
  }
  bool DoDelete() override {
    calls_->push_back("delete " + GetName());
    return true;
  }

 private:
  std::vector<std::string>* calls_;
};

// Edits are applied in order and row counts the rows as they are at that moment. Deleting row 0
// twice out of A, B, C removes A and B, and a text for row 0 then goes to C.
struct Edit {
  enum Kind { kText, kDelete } kind;
  std::size_t row;
  std::string text;
};

// One dialog session: the list, what the user did, the expected controls, and for organise the
// expected result of OK. Save-as cases leave the last three members empty or 0, since the loop
// does not look at them.
struct Case {
  const char* what;
  std::vector<std::pair<std::string, int>> items;
  Mode mode;
  std::vector<Edit> edits;
  // No value means that no row is selected, which keeps the delete button disabled in organise
  // mode.
  std::optional<std::size_t> selected;
  std::string name_box;
  bool ok_enabled;
  bool warning_shown;
  std::string ok_label;
  bool delete_enabled;
  std::vector<std::string> store_calls;  // after OK (organise)
  std::vector<std::string> names_after;
  std::size_t refused;
};

// The organise cases fix the order of OK: with A deleted and B renamed to "A", the rename is tried
// first and refused because A is still listed, then A goes, leaving B and C. The colon case also
// shows that the delete button does not depend on the warning: row 1 may be deleted while row 0 is
// invalid.
TEST(TemplateConfig, ModesChecksAndOrganiseApply) {
  const std::vector<std::pair<std::string, int>> three = {{"A", kAll}, {"B", kAll}, {"C", kAll}};
  const std::vector<Case> cases = {
      {"read-only row: no delete",
       {{"Fixed", kReadOnly}, {"Mine", kAll}},
       Mode::kOrganize,
       {},
       0,
       "",
       true,
       false,
       "OK",
       false,
       {},
       {"Fixed", "Mine"},
       0},
      {"a colon disables OK, warning shown",
       three,
       Mode::kOrganize,
       {{Edit::kText, 0, "a:b"}},
       1,
       "",
       false,
       true,
       "OK",
       true,
       {},
       {"A", "B", "C"},
       0},
      {"a slash too",
       three,
       Mode::kOrganize,
       {{Edit::kText, 0, "a/b"}},
       {},
       "",
       false,
       true,
       "OK",
       false,
       {},
       {"A", "B", "C"},
       0},
      {"an empty name too",
       three,
       Mode::kOrganize,
       {{Edit::kText, 1, ""}},
       {},
       "",
       false,
       true,
       "OK",
       false,
       {},
       {"A", "B", "C"},
       0},
      {"two deleted, one renamed",
       three,
       Mode::kOrganize,
       {{Edit::kDelete, 0, ""}, {Edit::kDelete, 0, ""}, {Edit::kText, 0, "Z"}},
       0,
       "",
       true,
       false,
       "OK",
       true,
       {"rename C>Z", "delete A", "delete B"},
       {"Z"},
       0},
      {"rename onto another's name refused",
       three,
       Mode::kOrganize,
       {{Edit::kText, 0, "B"}},
       {},
       "",
       true,
       false,
       "OK",
       false,
       {},
       {"A", "B", "C"},
       1},
      {"rename onto another's name in another case refused",
       {{"Gold", kAll}, {"x", kAll}},
       Mode::kOrganize,
       {{Edit::kText, 1, "gold"}},
       {},
       "",
       true,
       false,
       "OK",
       false,
       {},
       {"Gold", "x"},
       1},
      {"its own name in another case is fine",
       {{"gold", kAll}},
       Mode::kOrganize,
       {{Edit::kText, 0, "Gold"}},
       {},
       "",
       true,
       false,
       "OK",
       false,
       {"rename gold>Gold"},
       {"Gold"},
       0},
      {"rename onto a name deleted here fails: renames first",
       three,
       Mode::kOrganize,
       {{Edit::kDelete, 0, ""}, {Edit::kText, 0, "A"}},
       {},
       "",
       true,
       false,
       "OK",
       false,
       {"delete A"},
       {"B", "C"},
       1},
      {"read-only row cannot be deleted at OK",
       {{"Fixed", kReadOnly}},
       Mode::kOrganize,
       {{Edit::kDelete, 0, ""}},
       {},
       "",
       true,
       false,
       "OK",
       false,
       {},
       {"Fixed"},
       0},
      {"new name: Save",
       three,
       Mode::kSaveAs,
       {},
       {},
       "New",
       true,
       false,
       "Save",
       false,
       {},
       {},
       0},
      {"another case: Overwrite",
       {{"Gold", kAll}},
       Mode::kSaveAs,
       {},
       {},
       "gold",
       true,
       false,
       "Overwrite",
       false,
       {},
       {},
       0},
      {"read-only name: disabled, warning",
       {{"Fixed", kReadOnly}},
       Mode::kSaveAs,
       {},
       {},
       "fixed",
       false,
       true,
       "Overwrite",
       false,
       {},
       {},
       0},
      {"blank name: disabled, no warning",
       three,
       Mode::kSaveAs,
       {},
       {},
       "   ",
       false,
       false,
       "Save",
       false,
       {},
       {},
       0},
      {"bad name: disabled, warning",
       three,
       Mode::kSaveAs,
       {},
       {},
       "a/b",
       false,
       true,
       "Save",
       false,
       {},
       {},
       0},
      {"blanks round the name are not checked",
       three,
       Mode::kSaveAs,
       {},
       {},
       "  b ",
       true,
       false,
       "Overwrite",
       false,
       {},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the list, so it is destroyed after the items that point to it.
    std::vector<std::string> calls;
    TemplateList list("Kind");
    for (const auto& [name, perms] : c.items)
      list.items.push_back(std::make_shared<RecordingItem>(name, perms, &calls));
    // Built after the list is filled, because the constructor takes its rows from the items
    // present at that time.
    TemplateConfig config(&list, c.mode);
    EXPECT_STREQ(config.Caption(),
                 c.mode == Mode::kOrganize ? "Organize Templates ..." : "Save Template As ...");
    for (const Edit& e : c.edits) {
      // DeleteRow may refuse; for the read-only item the row stays, and so OK later finds nothing
      // to delete.
      if (e.kind == Edit::kText)
        config.SetRowText(e.row, e.text);
      else
        config.DeleteRow(e.row);
    }
    const TemplateConfig::State state = config.Check(c.selected, c.name_box);
    EXPECT_EQ(state.ok_enabled, c.ok_enabled);
    EXPECT_EQ(state.warning_shown, c.warning_shown);
    EXPECT_EQ(state.ok_label, c.ok_label);
    EXPECT_EQ(state.delete_enabled, c.delete_enabled);
    if (c.mode == Mode::kSaveAs) {
      // Save-as only answers questions here; writing the template is left to the caller of the
      // dialog.
      EXPECT_TRUE(calls.empty());
      continue;
    }
    const std::size_t before = list.items.size();
    if (!state.ok_enabled) {
      // OK cannot be pressed: nothing reaches the store.
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(list.items.size(), before);
      continue;
    }
    const auto refusals = config.ApplyOrganize();
    // Compares the order too: renames in row order come before deletions.
    EXPECT_EQ(calls, c.store_calls);
    std::vector<std::string> names;
    for (const auto& item : list.items) names.push_back(item->GetName());
    // Read from the list itself, so a refused rename must leave the old name and a deletion must
    // have taken the item out.
    EXPECT_EQ(names, c.names_after);
    EXPECT_EQ(refusals.size(), c.refused);
  }
}

// Rights are asked of the item behind a row, and a row's number may change while its data does
// not.
TEST(TemplateConfig, RowsFollowTheirDataAndPermissions) {
  std::vector<std::string> calls;
  TemplateList list("Kind");
  list.items.push_back(std::make_shared<RecordingItem>("Fixed", kReadOnly, &calls));
  list.items.push_back(std::make_shared<RecordingItem>("Mine", kAll, &calls));
  TemplateConfig organise(&list, Mode::kOrganize);
  ASSERT_EQ(organise.Rows().size(), 2u);
  // Index 1 in the list plus kRowDataBase, 32.
  EXPECT_EQ(organise.Rows()[1].data, 33);
  EXPECT_FALSE(organise.CanSelect(0));
  EXPECT_FALSE(organise.CanEdit(0));
  EXPECT_TRUE(organise.CanSelect(1));
  EXPECT_TRUE(organise.CanEdit(1));
  organise.DeleteRow(0);  // refused: read-only
  organise.DeleteRow(1);
  ASSERT_EQ(organise.Rows().size(), 1u);
  // The remaining row still leads to its own item. Row 5 is past the end and gives null.
  EXPECT_EQ(organise.ItemOf(0)->GetName(), "Fixed");
  EXPECT_EQ(organise.ItemOf(5), nullptr);
  // The list still has both items, since DeleteRow above changed only the rows of the other
  // object.
  TemplateConfig save_as(&list, Mode::kSaveAs);
  // Row 1 is "Mine" with full rights, so the refusal is due to the mode alone.
  EXPECT_FALSE(save_as.CanEdit(1));
  EXPECT_FALSE(save_as.CanDelete(1));
}

TEST(TemplateConfig, RefusalsAreNamedInOneText) {
  // The empty second name selects the wording for a deletion.
  const std::string text = TemplateConfig::RefusalText({{"A", "B"}, {"C", ""}});
  EXPECT_NE(text.find("\"A\" was not renamed to \"B\""), std::string::npos);
  EXPECT_NE(text.find("\"C\" was not deleted"), std::string::npos);
}

class SaveAsDialogTest : public qv::testing::TemplateHomeTest {
 protected:
  // Clears the hooks even after a failed ASSERT, so a later test does not get this one's answer.
  void TearDown() override {
    SetTemplateDialogHooks({});
    TemplateHomeTest::TearDown();
  }
  // The dialog answers with the typed text, or nothing for Cancel.
  void Answer(std::optional<std::string> typed) {
    // The answer is captured by copy because the hook is called after Answer has returned.
    SetTemplateDialogHooks({nullptr, [typed](TemplateList&) { return typed; }});
  }
};

// Takes a typed name through the hook to the file: cancelled, matching a listed template, and new.
TEST_F(SaveAsDialogTest, TheChosenNameSavesWhereTheDialogSaid) {
  namespace fs = std::filesystem;
  TemplateList list("StockChart");
  CTemplateGroupHelper group(&list, "", get_template_extension());
  qv::testing::TemplateSample sample;
  // Gives the later "gold" an existing template to meet.
  ASSERT_TRUE(group.SaveAs(&sample, "Gold"));

  Answer(std::nullopt);
  // Cancel is told by a null result, and the list stays as it was.
  EXPECT_EQ(group.SaveAsDialog(&sample), nullptr);
  EXPECT_EQ(list.items.size(), 1u);

  // "Overwrite" of "Gold": no second file in another case.
  Answer("  gold ");
  // The blanks are dropped and the match ignores case, so the listed item is saved again under its
  // own spelling.
  auto saved = group.SaveAsDialog(&sample);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetName(), "Gold");
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_FALSE(fs::exists(KindFolder("StockChart") / "gold.xml"));

  Answer(" Silver ");
  saved = group.SaveAsDialog(&sample);
  ASSERT_NE(saved, nullptr);
  // The name is trimmed before it becomes an item and a file name.
  EXPECT_EQ(saved->GetName(), "Silver");
  EXPECT_TRUE(fs::exists(KindFolder("StockChart") / "Silver.xml"));

  // Listed again as the next start finds the folder.
  TemplateList again("StockChart");
  // A second list shares nothing with the first in memory, so finding "Silver" proves that it was
  // read from the folder. The helper is only needed for this call; the items stay in the list.
  CTemplateGroupHelper(&again, "", get_template_extension()).Enumerate();
  EXPECT_NE(again.Find("Silver"), again.items.end());
}

// No hook is set here, so there is nobody to answer: saving gives null as for Cancel, and Organize
// returns with the list unchanged.
TEST_F(SaveAsDialogTest, WithoutTheDialogNothingIsSaved) {
  TemplateList list("StockChart");
  CTemplateGroupHelper group(&list, "", get_template_extension());
  qv::testing::TemplateSample sample;
  EXPECT_EQ(group.SaveAsDialog(&sample), nullptr);
  group.Organize();
  EXPECT_TRUE(list.items.empty());
}

}  // namespace
