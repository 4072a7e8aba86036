// The grid-size dialog on the display over the stored sizes, and what the
// instrument menu offers afterwards.
#include "qv_orbisk/listviews/multi_custom_dlg.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/multi_sel_manager.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;
namespace fs = std::filesystem;
using qv::channels::MultiSelManager;
using Texts = std::vector<std::string>;

// Each test starts with the single size 2 x 2 and nothing on disk, so a MultiplePane.xml found
// later was written by the dialog's own save.
class MultiCustomDlgTest : public qv::testing::TemplateHomeTest {
 protected:
  void SetUp() override {
    TemplateHomeTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    // The manager is one object for the whole process; loading again replaces what an earlier test
    // left in it.
    layouts().load();  // first use: 2 x 2
  }
  void TearDown() override {
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    TemplateHomeTest::TearDown();
  }
  static MultiSelManager& layouts() { return MultiSelManager::instance(); }
  static void Type(qv2::CMultiCustomDlg& dialog, const char* rows, const char* columns) {
    dialog.GetRowsBox()->SetValue(rows);
    dialog.GetColumnsBox()->SetValue(columns);
  }
  // What each multiple-pane popup of a two-code menu lists.
  static Texts MenuSizes() {
    // The doubled ampersand in the caption below is how wx menus write a plain one. With only the
    // first size stored the result is "Add/Delete ..." and "2 x 2".
    const auto menu =
        qv::channels::CChannelManager::instance().BuildInstrumentMenu(nullptr, {"A.SI", "B.SI"});
    Texts sizes;
    for (const auto& entry : menu) {
      if (entry.caption != "Time && Sales") continue;
      for (const auto& child : entry.children) sizes.push_back(child.caption);
    }
    return sizes;
  }
  bool Stored() const { return fs::exists(KindFolder("MultiplePane") / "MultiplePane.xml"); }
};

Texts RowsOf(const kit::EditListBox& box) {
  Texts rows;
  for (long row = 0; row < box.GetCount(); ++row) rows.push_back(box.GetText(row));
  return rows;
}

// Refused entries come first, while the list still holds only 2 x 2, then an accepted one. The
// refusals must leave the window, the rows, the manager and the disk as they were.
TEST_F(MultiCustomDlgTest, ATypedSizeIsStoredAndOpenedAndADuplicateKeepsTheDialogOpen) {
  EXPECT_EQ(MenuSizes(), (Texts{"Add/Delete ...", "2 x 2"}));
  qv2::CMultiCustomDlg dialog(layouts(), nullptr);
  ASSERT_TRUE(dialog.IsLoaded());
  EXPECT_EQ(dialog.GetTitle(), "Setting ...");
  EXPECT_EQ(RowsOf(*dialog.GetListBox()), Texts{"2 x 2"});
  ASSERT_TRUE(gui::ShowAndWait(dialog));

  {
    SCOPED_TRACE("a duplicate, then a text that is no size");
    for (auto [rows, columns, refusal] :
         {std::tuple{"2", "2", "Template already exists!"}, std::tuple{"2.5", "3", "Invalid entry!"}}) {
      // A new capture in each round makes the count of one box below belong to this press alone.
      kit::ScopedMessageBoxCapture boxes(wxID_OK);
      Type(dialog, rows, columns);
      ASSERT_TRUE(gui::PressButton(dialog, qv2::CMultiCustomDlg::kOpenButton));
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, refusal);
      EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
      EXPECT_EQ(boxes.Shown()[0].parent, &dialog);
      // OnOpen returns before Finish on a refusal, so the return code is not set to wxID_OK.
      EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
      EXPECT_TRUE(dialog.IsShown());
      EXPECT_EQ(RowsOf(*dialog.GetListBox()), Texts{"2 x 2"});
      EXPECT_EQ(layouts().copy_entries(), Texts{"2 x 2"});
      EXPECT_FALSE(Stored());
    }
  }
  // The blanks around the 3 show the two paths apart: the stored size becomes "3 x 4", while
  // rows_text() still gives " 3 ".
  Type(dialog, " 3 ", "4");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(dialog, "multiple_pane_sizes").empty());
  ASSERT_TRUE(gui::PressButton(dialog, qv2::CMultiCustomDlg::kOpenButton));
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  // The texts as typed go to the grid; the size is stored.
  EXPECT_EQ(dialog.rows_text(), " 3 ");
  EXPECT_EQ(dialog.columns_text(), "4");
  EXPECT_TRUE(Stored());
  EXPECT_EQ(MenuSizes(), (Texts{"Add/Delete ...", "2 x 2", "3 x 4"}));
}

// The same deletion is ended in two ways. Cancel leaves the disk alone, so the size returns; OK
// saves the emptied list, and a saved empty list stays empty instead of falling back to 2 x 2.
TEST_F(MultiCustomDlgTest, ADeletionCancelledComesBackAndAnEmptiedListKeptWithOkLeavesNoSizes) {
  {
    qv2::CMultiCustomDlg dialog(layouts(), nullptr);
    ASSERT_TRUE(dialog.IsLoaded());
    ASSERT_TRUE(gui::ShowAndWait(dialog));
    ASSERT_TRUE(dialog.GetListBox()->Select(0));
    ASSERT_TRUE(dialog.GetListBox()->DeleteRow(0));
    // The delete hook has changed the manager already, before a button is pressed.
    EXPECT_TRUE(layouts().copy_entries().empty());
    ASSERT_TRUE(gui::PressButton(dialog, wxID_CANCEL));
    EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
  }
  // Nothing was stored: the next reload brings the size back.
  EXPECT_FALSE(Stored());
  // This step is also needed by what follows: the manager was empty after the deletion, and
  // building the menu brings 2 x 2 back, so the second dialog has a row 0 to select.
  EXPECT_EQ(MenuSizes(), (Texts{"Add/Delete ...", "2 x 2"}));

  qv2::CMultiCustomDlg dialog(layouts(), nullptr);
  ASSERT_TRUE(dialog.IsLoaded());
  ASSERT_TRUE(gui::ShowAndWait(dialog));
  ASSERT_TRUE(dialog.GetListBox()->Select(0));
  ASSERT_TRUE(dialog.GetListBox()->DeleteRow(0));
  // A valid size is typed so that the checks below prove that OK neither stores nor returns it.
  Type(dialog, "5", "5");
  ASSERT_TRUE(gui::PressButton(dialog, wxID_OK));
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  // OK keeps the list and opens nothing: the typed texts are emptied.
  EXPECT_EQ(dialog.rows_text(), "");
  EXPECT_EQ(dialog.columns_text(), "");
  EXPECT_TRUE(Stored());
  EXPECT_EQ(MenuSizes(), Texts{"Add/Delete ..."});
}

}  // namespace
