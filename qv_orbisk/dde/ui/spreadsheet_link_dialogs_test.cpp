// The spreadsheet link's setup dialog on the virtual display: OK's checks,
// the field lists and their buttons, the "Default" template, the pages'
// settings across a restart, both forms, and the notice without the right.
#include "qv_orbisk/dde/ui/spreadsheet_link_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "kit/wx/profile_store.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using Names = std::vector<std::string>;

// Hands out a fresh copy of the field table by value, so that a dialog can take it over. Indices
// into the Available list in these tests are positions in this table: 0 is Code, 2 Full Name, 6
// Last Done, 16 Change.
std::vector<DdeFieldInfo> FieldTable() {
  std::vector<DdeFieldInfo> table;
  build_dde_item_table(table);
  return table;
}

// Keeps one dialog at a time together with the job it fills. The dialog holds job_ by reference,
// so job_ is declared first and is destroyed after it.
class DdeSetupDlgTest : public qv::testing::TemplateHomeTest {
 protected:
  // The base comes first because Home() is used below. The resource bundle must be current before
  // a dialog's Create(), which returns false when it finds no layout.
  void SetUp() override {
    TemplateHomeTest::SetUp();
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
    books_ = Home() / "books";
    std::filesystem::create_directories(books_);
  }
  // Goes in the reverse order of SetUp. The pages store their entries when the dialog is
  // destroyed, so the dialog goes while the base's settings and the resource bundle are still in
  // place.
  void TearDown() override {
    dialog_.reset();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    TemplateHomeTest::TearDown();
  }
  // Replaces the current dialog with a new one. An empty caption selects the whole-market form,
  // any other the channel form. A reference from an earlier call is dead once this one has run, so
  // a test must go on with the newest.
  CDDESetupDlg& Open(const std::string& caption = "Blue Chips", bool show = false) {
    // The old dialog goes before the job is reset and the new one built: it refers to job_, and
    // what its pages store on closing is what the new pages read.
    dialog_.reset();
    job_ = {};
    dialog_ = std::make_unique<CDDESetupDlg>(FieldTable(), job_, caption, caption.empty());
    // ASSERT_TRUE returns from the enclosing function without a value, which a function returning
    // a reference can't do. The lambda gives it a void function to leave; after a failure Open
    // itself still goes on.
    [&] { ASSERT_TRUE(dialog_->Create()); }();
    if (show) {
      dialog_->Show();
      gui::Flush();
    }
    return *dialog_;
  }
  // Finds a control of the current dialog, those on its notebook pages included, by its id. The
  // result is dereferenced unchecked, so the id must exist and T must be its real class.
  template <class T>
  T& Get(int id) {
    return *dynamic_cast<T*>(dialog_->FindWindow(id));
  }
  bool Enabled(int id) { return dialog_->FindWindow(id)->IsEnabled(); }
  // A workbook the link wrote, with the sheet "Sample".
  std::filesystem::path LinkWorkbook() {
    const auto file = books_ / "link.xlsx";
    LinkSheet sheet;
    sheet.name = "Sample";
    // Written through the record store, which is what makes the setup dialog take this file for
    // the link's own. EXPECT is used since the function has to return the path.
    EXPECT_EQ(write_link_workbook(LinkRecordStore(LinkRecordStore::DefaultFolder()), file, true, sheet, {})
                  .kind,
              LinkWriteResult::kWritten);
    return file;
  }

  ExcelExportJob job_;
  std::unique_ptr<CDDESetupDlg> dialog_;
  std::filesystem::path books_;
};

// Runs each row of the table through a new dialog and TryOK. A row with a path must be accepted
// and yield that path; a row without one must be refused with exactly one box.
TEST_F(DdeSetupDlgTest, OkAcceptsOrRefusesTheTarget) {
  const auto link = LinkWorkbook();
  const auto theirs = books_ / "theirs.xlsx";
  // A workbook the link has no record of: a person's.
  LinkSheet mine;
  mine.name = "Mine";
  // Written without a record store, so nothing marks the file as the link's. An empty string is
  // the success result.
  ASSERT_EQ(write_workbook_file(theirs, {&mine}, {}), "");
  const std::string folder = books_.string();
  struct Case {
    const char* what;
    int page;  // 0 new file, 1 existing
    // For an existing workbook (page 1) `directory` holds the whole path of the file and `file`
    // stays empty.
    std::string directory, file, sheet;
    bool clear_columns;
    std::string path;     // accepted: the job's workbook; refused: empty
    std::string caption;  // refused: the box's caption
    std::string field = {};  // refused at a field: the text begins with its name
  };
  // The extension is added unless the name already ends in it, whatever the case: "prices" becomes
  // prices.xlsx, PRICES.XLSX stays as typed, and "a.xls" becomes a.xls.xlsx.
  const Case cases[] = {
      {"a plain name", 0, folder, "prices", "Sample", false, folder + "/prices.xlsx", ""},
      {"the extension in capitals", 0, folder, "PRICES.XLSX", "Sample", false, folder + "/PRICES.XLSX", ""},
      {"another extension", 0, folder, "a.xls", "Sample", false, folder + "/a.xls.xlsx", ""},
      {"an empty name", 0, folder, "", "Sample", false, "", "Quorvex Orbisk", "File name:"},
      {"a missing folder", 0, folder + "/nowhere", "prices", "Sample", false, "", "Quorvex Orbisk", "Folder:"},
      {"an empty sheet", 0, folder, "prices", "", false, "", "Quorvex Orbisk", "Sheet name:"},
      {"a sheet name a spreadsheet refuses", 0, folder, "prices", "a/b", false, "", "Quorvex Orbisk", "Sheet name:"},
      {"a person's workbook as a new file", 0, folder, "theirs.xlsx", "Sample", false, "", "Warning"},
      {"no columns", 0, folder, "prices", "Sample", true, "", "Error"},
      {"a new sheet of the link's workbook", 1, link.string(), "", "Second", false, link.string(), ""},
      {"a sheet name in another case", 1, link.string(), "", "SAMPLE", false, "", "Quorvex Orbisk", "New sheet name:"},
      {"a person's workbook", 1, theirs.string(), "", "Second", false, "", "Warning"},
      {"a missing workbook", 1, folder + "/gone.xlsx", "", "Second", false, "", "Quorvex Orbisk", "Workbook:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each row brings the eight default columns back, so the row that clears them
    // leaves the later rows alone. Target entries stored by the row before are overwritten below.
    CDDESetupDlg& dialog = Open();
    if (c.page == 0) {
      dialog.new_tab().SetValues(c.directory, c.file, c.sheet);
    } else {
      dialog.old_tab().SetPath(c.directory);
      {
        // Listing the sheets of a missing workbook may bring up a box of its own. This capture
        // ends with the block, so that the count further down covers the boxes of TryOK only.
        kit::ScopedMessageBoxCapture quiet(wxID_OK);
        dialog.old_tab().FillSheetList(0);
      }
      // Entry 0, "Create New ...", was chosen above, so this text names a new sheet. "SAMPLE" is
      // therefore refused: the workbook already has "Sample", and case makes no difference.
      dialog.old_tab().SetSheetName(c.sheet);
    }
    // TryOK reads its target from the page that is in front, which also decides the job's
    // new_file.
    dialog.tabs().SetSelection(static_cast<std::size_t>(c.page));
    if (c.clear_columns) dialog.OnClear();
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    const bool accepted = dialog.TryOK();
    EXPECT_EQ(accepted, !c.path.empty());
    if (accepted) {
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(job_.file_path, c.path);
      EXPECT_EQ(job_.new_file, c.page == 0);
      EXPECT_EQ(job_.columns.size(), 8u);
    } else {
      // Has to be an ASSERT, as the first box is read right below. A failure ends the whole test,
      // not only this row.
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].caption, c.caption);
      if (c.caption == "Error") {
        EXPECT_EQ(boxes.Shown()[0].text, "No columns selected.");
      }
      // The box names the field at fault, not five things to try.
      if (!c.field.empty()) {
        // rfind with position 0 can match only at the start, so this tests for a prefix: the text
        // must begin with the field's name.
        EXPECT_EQ(boxes.Shown()[0].text.rfind(c.field, 0), 0u) << boxes.Shown()[0].text;
      }
    }
  }
  // Nothing refused was touched.
  std::vector<std::string> names;
  EXPECT_EQ(read_workbook_sheet_names(theirs, names), "");
  EXPECT_EQ(names, Names{"Mine"});
}

// Follows one dialog through its list handlers, each step building on the rows and the selection
// the step before left. Inserting a step shifts the indices used after it.
TEST_F(DdeSetupDlgTest, TheFieldListsAndTheirButtons) {
  CDDESetupDlg& dialog = Open();
  // A fresh dialog: the eight default columns, the header ticked, the
  // combos on their first entries, every field offered.
  EXPECT_EQ(dialog.SelectedCaptions(), (Names{"Code", "Short Name", "Last Done", "Open", "High", "Low",
                                               "Yesterday Close", "Volume"}));
  // The Available list keeps showing fields that are already selected; adding one doesn't take it
  // out.
  EXPECT_EQ(dialog.AvailableCaptions().size(), kDdeFieldCount);
  EXPECT_TRUE(Get<wxCheckBox>(CDDESetupDlg::kHeader).GetValue());
  EXPECT_EQ(Get<wxChoice>(CDDESetupDlg::kType).GetSelection(), 0);
  // With no row chosen in either list all five buttons start disabled, Clear among them, although
  // eight columns are listed.
  for (int id : {CDDESetupDlg::kAdd, CDDESetupDlg::kRemove, CDDESetupDlg::kClear, CDDESetupDlg::kUp,
                 CDDESetupDlg::kDown})
    EXPECT_FALSE(Enabled(id)) << id;

  auto& available = Get<wxListBox>(CDDESetupDlg::kAvailable);
  auto& selected = Get<wxListBox>(CDDESetupDlg::kSelected);
  // Adding a field that is there changes nothing; the button moves on.
  available.SetSelection(0);
  // Setting a selection from code sends no event in wxWidgets, so the button states have to be
  // refreshed by hand.
  dialog.UpdateButtons();
  EXPECT_TRUE(Enabled(CDDESetupDlg::kAdd));
  dialog.OnAdd(true);
  EXPECT_EQ(dialog.SelectedCaptions().size(), 8u);
  EXPECT_EQ(available.GetSelection(), 1);
  available.SetSelection(2);  // Full Name
  // The double click's path: the field is added, making nine columns, but the selection stays on
  // row 2, where the button would have moved it on to the next.
  dialog.OnAdd(false);
  EXPECT_EQ(dialog.SelectedCaptions().back(), "Full Name");
  EXPECT_EQ(available.GetSelection(), 2);

  // Up on the first and Down on the last are disabled.
  selected.SetSelection(0);
  dialog.UpdateButtons();
  EXPECT_FALSE(Enabled(CDDESetupDlg::kUp));
  EXPECT_TRUE(Enabled(CDDESetupDlg::kDown));
  // Code goes from row 0 to row 1 and the selection goes with it, so that repeated clicks keep
  // moving the same column. Short Name is now first.
  dialog.OnMove(1);
  EXPECT_EQ(dialog.SelectedCaptions()[1], "Code");
  EXPECT_EQ(selected.GetSelection(), 1);
  // Row 8 is the last of nine: the eight defaults and the Full Name added above.
  selected.SetSelection(8);
  dialog.UpdateButtons();
  EXPECT_FALSE(Enabled(CDDESetupDlg::kDown));
  EXPECT_TRUE(Enabled(CDDESetupDlg::kUp));
  // Removing the last selects nothing; another selects its follower.
  dialog.OnRemove();
  EXPECT_EQ(selected.GetSelection(), wxNOT_FOUND);
  EXPECT_FALSE(Enabled(CDDESetupDlg::kRemove));
  selected.SetSelection(0);
  // Takes out Short Name, which the move had put first. Code slides up into row 0 and is the
  // selected one.
  dialog.OnRemove();
  EXPECT_EQ(dialog.SelectedCaptions().front(), "Code");
  EXPECT_EQ(selected.GetSelection(), 0);
  dialog.OnClear();
  EXPECT_TRUE(dialog.SelectedCaptions().empty());
  EXPECT_FALSE(Enabled(CDDESetupDlg::kClear));

  // OK fills the job in the chosen order, with entry 0 of each combo.
  available.SetSelection(6);  // Last Done
  // The button's path moves the selection from 6 to 7 after adding, so the second call adds the
  // next field without another SetSelection.
  dialog.OnAdd(true);         // and Last Done Volume
  dialog.OnAdd(true);
  Get<wxCheckBox>(CDDESetupDlg::kHeader).SetValue(false);
  dialog.new_tab().SetValues(books_.string(), "p", "S");
  ASSERT_TRUE(dialog.TryOK());
  ASSERT_EQ(job_.columns.size(), 2u);
  // The job carries the field's key, which can differ from the caption in the list: "Last Done"
  // has the key "Last".
  EXPECT_EQ(job_.columns[0].key, "Last");
  EXPECT_EQ(job_.columns[1].key, "LastDoneVolume");
  EXPECT_FALSE(job_.show_header);
  EXPECT_EQ(job_.instrument_type, "UN");
}

TEST_F(DdeSetupDlgTest, TheDefaultTemplateIsAppliedWhenTheDialogOpens) {
  CDDESetupDlg& dialog = Open("");
  dialog.OnClear();
  auto& available = Get<wxListBox>(CDDESetupDlg::kAvailable);
  // The row order is deliberately not that of the table: the template must bring the columns back
  // in the order they were added, Change before Code.
  for (int at : {16, 0}) {  // Change, then Code
    available.SetSelection(at);
    dialog.OnAdd(false);
  }
  Get<wxCheckBox>(CDDESetupDlg::kHeader).SetValue(false);
  Get<wxChoice>(CDDESetupDlg::kType).SetSelection(2);
  // The caller owns the menu. Its entries carry shifted ids, 50000 becoming 20000 and 50003
  // becoming 20003, so they are looked up through MenuIdOf, while OnTemplateCommand takes the
  // unshifted command.
  std::unique_ptr<wxMenu> menu(dialog.BuildTemplateMenu());
  EXPECT_TRUE(menu->IsEnabled(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kSaveDefault)));
  // Without the template dialog there is no naming and no organising.
  EXPECT_FALSE(menu->IsEnabled(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kSaveAs)));
  EXPECT_FALSE(menu->IsEnabled(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kOrganize)));
  EXPECT_EQ(menu->FindItem(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kFirstTemplate)), nullptr);
  dialog.OnTemplateCommand(CDDESetupDlg::kSaveDefault);

  // Destroys the first dialog, so `dialog` must not be used from here on. The columns, the header
  // tick and the type now come from the stored template, not from the controls set above.
  CDDESetupDlg& again = Open("");
  EXPECT_EQ(again.SelectedCaptions(), (Names{"Change", "Code"}));
  EXPECT_FALSE(Get<wxCheckBox>(CDDESetupDlg::kHeader).GetValue());
  EXPECT_EQ(Get<wxChoice>(CDDESetupDlg::kType).GetSelection(), 2);
  menu.reset(again.BuildTemplateMenu());
  ASSERT_NE(menu->FindItem(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kFirstTemplate)), nullptr);
  EXPECT_EQ(menu->FindItem(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kFirstTemplate))->GetItemLabel().utf8_string(), "&1 Default");
  // Choosing the template in the menu loads it again over changes.
  again.OnClear();
  again.OnTemplateCommand(CDDESetupDlg::kFirstTemplate);
  EXPECT_EQ(again.SelectedCaptions(), (Names{"Change", "Code"}));
}

TEST_F(DdeSetupDlgTest, SaveAsAndOrganizeGoThroughTheTemplateDialog) {
  // The template dialog as the user answers it: a name typed, or organising seen.
  int organized = 0;
  // The first hook stands for organising and counts the templates it is given; the second stands
  // for naming and returns the typed name. With them set, the menu enables Save As and Organize.
  SetTemplateDialogHooks({[&](TemplateList& list) { organized += static_cast<int>(list.items.size()); },
                          [](TemplateList&) { return std::optional<std::string>("Intraday"); }});
  CDDESetupDlg& dialog = Open("");
  dialog.OnClear();
  Get<wxListBox>(CDDESetupDlg::kAvailable).SetSelection(6);  // Last Done
  dialog.OnAdd(false);
  std::unique_ptr<wxMenu> menu(dialog.BuildTemplateMenu());
  EXPECT_TRUE(menu->IsEnabled(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kSaveAs)));
  EXPECT_TRUE(menu->IsEnabled(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kOrganize)));
  dialog.OnTemplateCommand(CDDESetupDlg::kSaveAs);
  // The menu is built again, since the one made before Save As can't list the new template.
  menu.reset(dialog.BuildTemplateMenu());
  const wxMenuItem* saved = menu->FindItem(CDDESetupDlg::MenuIdOf(CDDESetupDlg::kFirstTemplate));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->GetItemLabel().utf8_string(), "&1 Intraday");
  dialog.OnTemplateCommand(CDDESetupDlg::kOrganize);
  EXPECT_EQ(organized, 1);  // the dialog got the group's one template
  // The saved columns load back over changes.
  dialog.OnClear();
  dialog.OnTemplateCommand(CDDESetupDlg::kFirstTemplate);
  EXPECT_EQ(dialog.SelectedCaptions(), (Names{"Last Done"}));
  // The hooks outlive the dialog and the first one refers to the local `organized`, so they are
  // cleared before the test returns. The test of the \"Default\" template also counts on there
  // being none.
  SetTemplateDialogHooks({});
}

TEST_F(DdeSetupDlgTest, WithoutCalcTheDialogSaysTheLinkWritesAFile) {
  // This test program has no Calc add-in beside it, as a machine without Calc.
  const std::string note = Open("").CalcNote();
  // Only two phrases are looked for, so the rest of the note can be reworded without touching the
  // test.
  EXPECT_NE(note.find("Live cells need LibreOffice Calc"), std::string::npos) << note;
  EXPECT_NE(note.find("writes a workbook file instead"), std::string::npos) << note;
}

// Plays a restart by flushing the settings to disk and opening a second store on the same file, so
// the values read back have been through the file and not just through memory.
TEST_F(DdeSetupDlgTest, ThePagesKeepTheirEntriesAcrossARestart) {
  const auto link = LinkWorkbook();
  {
    CDDESetupDlg& dialog = Open();
    // The defaults: the desktop folder (or documents), made when it is the
    // program's own home's, so that the first OK finds it; SampleDDE.xlsx, Sample.
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_directory(dialog.new_tab().GetDirectory(), ec))
        << dialog.new_tab().GetDirectory();
    EXPECT_EQ(dialog.new_tab().GetFileName(), "SampleDDE.xlsx");
    EXPECT_EQ(dialog.new_tab().GetSheetName(), "Sample");
    EXPECT_EQ(dialog.old_tab().GetPath(), "");
    dialog.new_tab().SetValues(books_.string(), "mine.xlsx", "Prices");
    dialog.old_tab().SetPath(link.string());
    // Entry 1 is \"Sample\", because \"Create New ...\" takes entry 0. With an existing sheet
    // chosen there is nothing to name, so the name box is disabled.
    dialog.old_tab().FillSheetList(1);
    EXPECT_FALSE(dialog.old_tab().IsSheetNameEnabled());
    dialog_.reset();  // closing stores them, whatever button closed it
  }
  // The dialog has stored its entries by now; they must reach settings.ini before the second store
  // is opened on it.
  ASSERT_TRUE(Store().Flush());
  kit::ProfileStore restarted(Home() / "settings.ini");
  kit::SetApplicationSettings(&restarted);
  CDDESetupDlg& dialog = Open();
  EXPECT_EQ(dialog.new_tab().GetDirectory(), books_.string());
  EXPECT_EQ(dialog.new_tab().GetFileName(), "mine.xlsx");
  EXPECT_EQ(dialog.new_tab().GetSheetName(), "Prices");
  EXPECT_EQ(dialog.old_tab().GetPath(), link.string());
  // The sheets listed from the file, the kept one chosen.
  auto& sheets = Get<wxChoice>(COldExcelTab::kSheets);
  ASSERT_EQ(sheets.GetCount(), 2u);
  EXPECT_EQ(sheets.GetString(0).utf8_string(), "Create New ...");
  EXPECT_EQ(sheets.GetString(1).utf8_string(), "Sample");
  EXPECT_EQ(dialog.old_tab().GetSheetIndex(), 1);
  EXPECT_FALSE(dialog.old_tab().IsSheetNameEnabled());
  dialog.old_tab().SelectSheet(0);
  EXPECT_TRUE(dialog.old_tab().IsSheetNameEnabled());
  // The order matters: closing stores the pages' entries into the current settings, and
  // `restarted` is a local that ends with this test. So the dialog goes first, then the fixture's
  // store becomes current again.
  dialog_.reset();
  kit::SetApplicationSettings(&Store());
}

// "Export Whole Market...": its market and instrument type start on a value,
// and an empty one is refused naming it, nothing exported.
TEST_F(DdeSetupDlgTest, TheWholeMarketsBoxesStartOnAValueAndAnEmptyOneIsRefused) {
  CDDESetupDlg& dialog = Open("");
  auto& market = Get<wxChoice>(CDDESetupDlg::kMarket);
  auto& type = Get<wxChoice>(CDDESetupDlg::kType);
  EXPECT_EQ(type.GetSelection(), 0);
  if (market.GetCount() > 0) {
    EXPECT_EQ(market.GetSelection(), 0);
  }
  // A target OK would accept, so that the empty box is the only reason left for a refusal.
  dialog.new_tab().SetValues(books_.string(), "market", "Sample");
  struct Case {
    const char* what;
    bool no_market, no_type;
    std::string named;
  };
  for (const Case& c : {Case{"no market", true, false, "Market:"},
                        Case{"no instrument type", false, true, "Instrument type:"}}) {
    SCOPED_TRACE(c.what);
    market.SetSelection(c.no_market || market.GetCount() == 0 ? wxNOT_FOUND : 0);
    type.SetSelection(c.no_type ? wxNOT_FOUND : 0);
    // With an empty market list the market can't be given a value, so a refusal couldn't be put
    // down to the instrument type alone.
    if (!c.no_market && market.GetCount() == 0) continue;  // no market this user may see
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    EXPECT_FALSE(dialog.TryOK());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.rfind(c.named, 0), 0u) << boxes.Shown()[0].text;
  }
}

// A path typed and Enter pressed goes on as OK does: refused naming the field
// while the folder is missing (the dialog stays), accepted once it is there.
TEST_F(DdeSetupDlgTest, EnterAfterATypedPathIsOk) {
  CDDESetupDlg& dialog = Open();
  dialog.new_tab().SetValues(books_.string() + "/nowhere", "typed", "Sample");
  std::vector<kit::MessageBoxRequest> shown;
  // The replacement answers OK at once and records the request. It refers to the local `shown`, so
  // the previous function is put back before the test ends.
  const kit::MessageBoxFunction previous =
      kit::SetMessageBoxFunction([&](const kit::MessageBoxRequest& request) {
        shown.push_back(request);
        return wxID_OK;
      });
  // The first function runs the modal dialog, the second acts as the user while it is open. An
  // ASSERT in the second leaves only that function.
  const int result = gui::RunModal([&] { return dialog.ShowModal(); }, [&] {
    auto* folder = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CNewExcelTab::kDirectory));
    ASSERT_TRUE(folder);
    folder->SetFocus();
    // Simulated keys go to whatever window has the focus, so typing waits until the text box
    // really has it.
    ASSERT_TRUE(gui::RunUntil([&] { return folder->HasFocus(); }));
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(gui::RunUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown[0].text.rfind("Folder:", 0), 0u) << shown[0].text;
    EXPECT_TRUE(dialog.IsModal());
    folder->SetFocus();
    folder->SelectAll();
    keys.Text(books_.string().c_str());
    // The typed characters arrive as events; pressing Enter before the last one is in would submit
    // half a path.
    ASSERT_TRUE(gui::RunUntil([&] { return folder->GetValue() == books_.string(); }))
        << folder->GetValue().utf8_string();
    keys.Char(WXK_RETURN);
    // If Enter didn't close the dialog, it is ended here with Cancel: the test then fails on the
    // result below instead of hanging in the modal loop.
    if (!gui::RunUntil([&] { return !dialog.IsModal(); })) dialog.EndModal(wxID_CANCEL);
  });
  kit::SetMessageBoxFunction(previous);
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(job_.file_path, books_.string() + "/typed.xlsx");
}

TEST_F(DdeSetupDlgTest, BothFormsOnTheDisplay) {
  CDDESetupDlg& channel = Open("Blue Chips", true);
  EXPECT_EQ(Get<wxStaticText>(CDDESetupDlg::kChannelLabel).GetLabel().utf8_string(),
            "Channel Selected: \"Blue Chips\"");
  EXPECT_TRUE(Get<wxStaticText>(CDDESetupDlg::kChannelLabel).IsShown());
  EXPECT_FALSE(Get<wxStaticText>(CDDESetupDlg::kWarning).IsShown());
  EXPECT_FALSE(Get<wxChoice>(CDDESetupDlg::kMarket).IsShown());
  EXPECT_EQ(channel.GetTitle().utf8_string(), "Spreadsheet Export Setup");
  // Kept as a number because opening the whole-market form destroys this dialog.
  const int channel_height = channel.GetSize().y;
  EXPECT_FALSE(gui::SaveScreenshot(channel, "dde_setup").empty());

  CDDESetupDlg& market = Open("", true);
  EXPECT_FALSE(Get<wxStaticText>(CDDESetupDlg::kChannelLabel).IsShown());
  EXPECT_TRUE(Get<wxChoice>(CDDESetupDlg::kMarket).IsShown());
  EXPECT_TRUE(Get<wxChoice>(CDDESetupDlg::kType).IsShown());
  ASSERT_TRUE(Get<wxStaticText>(CDDESetupDlg::kWarning).IsShown());
  const std::string warning = Get<wxStaticText>(CDDESetupDlg::kWarning).GetLabel().utf8_string();
  std::string unwrapped;
  // The label is wrapped to the dialog's width. Turning each line break back into a space makes it
  // comparable with the unwrapped text.
  for (char c : warning) unwrapped += c == '\n' ? ' ' : c;
  EXPECT_EQ(unwrapped, CDDESetupDlg::kWarningText);
  // The escapes are the UTF-8 bytes of the curly quotes. The literal is split after the first
  // because a hex escape runs on through any hex digit, and the E of \"Export\" is one. The search
  // is in the wrapped label, so no line break may fall inside the quoted words.
  EXPECT_NE(warning.find("\xE2\x80\x9C" "Export Active Channel" "\xE2\x80\x9D"), std::string::npos);
  EXPECT_EQ(Get<wxChoice>(CDDESetupDlg::kType).GetString(3).utf8_string(), "Indices");
  // The channel form is shorter by the warning.
  EXPECT_GT(market.GetSize().y, channel_height);
  EXPECT_FALSE(gui::SaveScreenshot(market, "dde_setup_whole_market").empty());
}

// The link's status window over a link of no instruments (a workbook of its
// empty sheet, written at once).
class ProgressBarDlgTest : public DdeSetupDlgTest {
 protected:
  void SetUp() override {
    DdeSetupDlgTest::SetUp();
    // The link's writes come back through the toolkit's event loop, as in the program.
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
  }
  // Background tasks are joined first, then the flush delivers what they posted to the event loop.
  // Only after that can the dispatcher be taken away.
  void TearDown() override {
    CAsyncRunner::JoinTasks();
    gui::Flush();
    kit::UiDispatcher::SetMain(nullptr);
    DdeSetupDlgTest::TearDown();
  }
  // Starts a link on a job with one column and hands it to a new status window, which owns it from
  // then on. The returned reference is good only until that window closes.
  CProgressBarDlg& Start() {
    ExcelExportJob job;
    job.columns = {FieldTable().front()};
    job.file_path = (books_ / "status.xlsx").string();
    job.sheet_name = "Sample";
    progress_ = create_progress_dialog();
    EXPECT_NE(progress_, nullptr);
    // The refresh of 200 ms is what the status text later shows as \"every 0.2 s\".
    auto link = std::make_unique<SpreadsheetLink>(
        job, service_, SpreadsheetLink::Options{.refresh = std::chrono::milliseconds(200),
                                                .open_after_first_write = false});
    std::string reason;
    EXPECT_TRUE(link->Start(reason)) << reason;
    progress_->RunLink(std::move(link));
    progress_->Show();
    return *progress_;
  }
  // Hides the Open of the base fixture, so in these tests the name asks whether a pop-out window
  // is still there. It goes by the count and never touches progress_, which may be dangling by
  // then.
  bool Open() const { return CPopOutDialog::OpenCount() > 0; }

  CDataMediator mediator_;
  // Built over mediator_, which is therefore declared before it and destroyed after it.
  CQvDDEServer service_{mediator_, UserPrivileges::instance(), std::chrono::seconds(1)};
  CProgressBarDlg* progress_ = nullptr;
};

TEST_F(ProgressBarDlgTest, ItTellsTheLastWriteAndClosingItStopsTheLink) {
  CProgressBarDlg& progress = Start();
  ASSERT_TRUE(gui::RunUntil([&] { return progress.GetMessageText().rfind("Linked to", 0) == 0; }));
  EXPECT_EQ(progress.GetPos(), 100);
  EXPECT_NE(progress.GetMessageText().find("status.xlsx"), std::string::npos);
  EXPECT_NE(progress.GetMessageText().find("every 0.2 s"), std::string::npos) << progress.GetMessageText();
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(progress, "dde_link_status").empty());
  const auto file = books_ / "status.xlsx";
  progress.Close();
  ASSERT_TRUE(gui::RunUntil([&] { return !Open(); }));
  // A write under way when it closed may still land; none comes after it,
  // though several refreshes pass.
  const auto wait = [] {
    // 700 ms spans three refreshes of 200 ms, time enough for a link still running to write again.
    // The event loop runs meanwhile, so that pending callbacks are delivered.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    gui::RunUntil([&] { return std::chrono::steady_clock::now() > until; });
  };
  wait();
  const auto written = std::filesystem::last_write_time(file);
  wait();
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
}

TEST_F(ProgressBarDlgTest, AWorkbookSomeoneElseWroteStopsTheLinkWithAWarning) {
  CProgressBarDlg& progress = Start();
  // Waits for the link's first write to finish, so that the file replaced below is one the link
  // has already written.
  ASSERT_TRUE(gui::RunUntil([&] { return progress.GetPos() == 100; }));
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  LinkSheet theirs;
  theirs.name = "Theirs";
  // Replaces the workbook behind the link's back. The link has to notice, warn once and close its
  // window, and the sheet names read at the end show that it left the other content in place.
  ASSERT_EQ(write_workbook_file(books_ / "status.xlsx", {&theirs}, {}), "");
  ASSERT_TRUE(gui::RunUntil([&] { return !Open(); }));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  std::vector<std::string> names;
  EXPECT_EQ(read_workbook_sheet_names(books_ / "status.xlsx", names), "");
  EXPECT_EQ(names, Names{"Theirs"});
}

TEST_F(DdeSetupDlgTest, WithoutTheRightTheNoAccessNoticeComesInstead) {
  const std::string data = UserPrivileges::instance().GetDataPrivileges();
  // Only the first string changes; the data privileges are passed back as they were. With zeros
  // throughout, the export command shows its notice in place of the setup dialog.
  UserPrivileges::instance().SetPrivileges(std::string(32, '0'), data, "");
  bool noticed = false;
  gui::RunModal(
      [] {
        export_channel_to_excel(nullptr);
        return 0;
      },
      [&] {
        auto* notice = gui::WaitForModal<CUserSubscribeDlg>();
        noticed = notice != nullptr;
        // Ends the notice's modal loop, without which export_channel_to_excel would not return.
        if (notice) notice->EndModal(wxID_CANCEL);
      });
  EXPECT_TRUE(noticed);
  // The privileges object is shared by the tests of this process, so the zeros must not stay
  // behind.
  UserPrivileges::instance().SetPrivileges("", data, "");
}

}  // namespace
}  // namespace qv2
