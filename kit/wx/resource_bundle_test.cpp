/*
 * Loads resource bundles and checks what comes out. The built bundle must give back strings,
 * dialogs, menus, pictures and texts by id, and no level of its menus may use a key twice; for
 * that CollectMenuClashes walks the levels, Clashes judges one level and Mnemonic reads one label.
 * Broken archives and toolbar tables must make Load throw an error that names the fault. The
 * start-up test also sets the process-wide current bundle and has to clear it again before it
 * ends.
 */
#include "kit/wx/resource_bundle.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <map>
#include <string>
#include <vector>

#include "kit/wx/application.h"
#include "kit/wx/message_box.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"
#include "testing/build_paths.h"

namespace {

// Only the path is shared: the tests load or read the archive afresh, so none depends on a bundle
// another one holds.
const std::filesystem::path kBuiltBundle = qv::testing::BuildPath("resource_bundle");

TEST(ResourceBundleTest, BuiltBundleGivesStringsLayoutsPicturesAndTexts) {
  auto bundle = kit::ResourceBundle::Load(kBuiltBundle);
  EXPECT_EQ(bundle->String(61713), "Please enter a number.");
  // An unknown id gives an empty string rather than an exception; HasString is what tells a
  // missing string from an empty one.
  EXPECT_EQ(bundle->String(1), "");

  // Built without arguments, so it has no native window yet; the layout load supplies the window,
  // the title and the controls.
  wxDialog dialog;
  ASSERT_TRUE(bundle->LoadDialog(dialog, nullptr, 1287));
  EXPECT_EQ(dialog.GetTitle(), "Field Chooser");
  // Controls keep the system's control ids.
  auto* fields = dynamic_cast<wxListBox*>(dialog.FindWindow(2114));
  // The cast gives null both when no control has the id and when the control is no list box; the
  // test must stop then, as the loop below uses the pointer.
  ASSERT_NE(fields, nullptr);
  for (const char* field : {"Last", "Change", "Volume", "Bid", "Ask"}) fields->Append(field);
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(dialog));
  qv::testing::gui::SaveScreenshot(dialog, "bundle_dialog_1287");
  dialog.Hide();
  wxDialog missing;
  EXPECT_FALSE(bundle->LoadDialog(missing, nullptr, 1));

  // A menu that is attached to no menu bar belongs to the caller, so the test has to delete it.
  std::unique_ptr<wxMenu> menu(bundle->LoadMenu(1128));
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(menu->FindItem(3089), nullptr);

  const wxImage picture = bundle->Picture(10149);
  // The size is asked only of a valid picture, hence an assertion that ends the test.
  ASSERT_TRUE(picture.IsOk());
  EXPECT_EQ(picture.GetSize(), wxSize(16, 16));
  EXPECT_FALSE(bundle->Picture(4).IsOk());

  EXPECT_NE(bundle->Text(10072).find("<Namespaces>"), std::string::npos);
  EXPECT_NE(bundle->Text(10075).find("<Program"), std::string::npos);
}

// The letter after a single "&" of a label, lower-cased; 0 when it has none.
wxChar Mnemonic(const wxString& label) {
  // The bound leaves out the last character, since an "&" there has no letter after it. Written as
  // i + 1, it also holds for an empty label, where size() - 1 would wrap round to a huge number.
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      // Steps over the second "&" of the pair. In "Fish && &Chips" the pair is at 5 and 6, the
      // search goes on at 7 and finds the "&" at 8, so the key is "c"; without the step the "&" at
      // 6 would make the space after it the key.
      ++i;
      continue;
    }
    // Lower case makes "&Help" and "C&harts" both give "h", as a key press does not tell them
    // apart.
    return static_cast<wxChar>(wxTolower(label[i + 1]));
  }
  return 0;
}

// The labels of one menu level that share a key, as "key: label, label".
std::vector<std::string> Clashes(const std::vector<wxString>& labels) {
  // Ordered by key, so the clashes come out in the same order on each run; the labels under a key
  // keep their menu order.
  std::map<wxChar, std::vector<wxString>> by_key;
  // A label without a mnemonic gives 0 and is left out, or all such labels would count as one
  // clash.
  for (const wxString& label : labels)
    if (const wxChar key = Mnemonic(label)) by_key[key].push_back(label);
  std::vector<std::string> clashes;
  for (const auto& [key, shared] : by_key) {
    if (shared.size() < 2) continue;
    std::string text = wxString(key).utf8_string() + ":";
    for (const wxString& label : shared) text += " \"" + label.utf8_string() + "\"";
    clashes.push_back(text);
  }
  return clashes;
}

// Each level of a menu and its sub-menus, by its path of titles.
void CollectMenuClashes(const wxMenu& menu, const std::string& path,
                        std::vector<std::string>& found) {
  std::vector<wxString> labels;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    // A separator has no label and takes no key.
    if (item->IsSeparator()) continue;
    // The full label is kept because Mnemonic needs its "&"; the path for the messages uses the
    // label text, which has the "&" removed.
    labels.push_back(item->GetItemLabel());
    // The entry that opens a sub-menu counts on this level by its own label, while the sub-menu's
    // entries form a level of their own. The same key may thus be used once in each.
    if (item->GetSubMenu())
      CollectMenuClashes(*item->GetSubMenu(), path + " > " + item->GetItemLabelText().utf8_string(),
                         found);
  }
  for (const std::string& clash : Clashes(labels)) found.push_back(path + ": " + clash);
}

TEST(ResourceBundleTest, EveryMenuLevelOfTheBuiltBundleGivesEachKeyToOneEntry) {
  // The walk itself finds a clash and passes a doubled "&&".
  EXPECT_EQ(Clashes({"&Help", "C&harts", "Fish && &Chips"}),
            std::vector<std::string>{"h: \"&Help\" \"C&harts\""});

  auto bundle = kit::ResourceBundle::Load(kBuiltBundle);
  // With no ids the loops below would run zero times and the test would pass without having looked
  // at a menu.
  ASSERT_FALSE(bundle->MenuBarIds().empty());
  ASSERT_FALSE(bundle->MenuIds().empty());
  std::vector<std::string> found;
  for (int id : bundle->MenuBarIds()) {
    // The bar owns its menus, so deleting it at the end of each round frees them too; the menus
    // reached through it must not be deleted.
    std::unique_ptr<wxMenuBar> bar(bundle->LoadMenuBar(id));
    ASSERT_NE(bar, nullptr) << id;
    std::vector<wxString> titles;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
      // The titles of a bar are a level as well, checked together once the loop has gathered them.
      titles.push_back(bar->GetMenuLabel(i));
      CollectMenuClashes(
          *bar->GetMenu(i),
          "bar " + std::to_string(id) + " > " + bar->GetMenuLabelText(i).utf8_string(), found);
    }
    for (const std::string& clash : Clashes(titles))
      found.push_back("bar " + std::to_string(id) + ": " + clash);
  }
  for (int id : bundle->MenuIds()) {
    std::unique_ptr<wxMenu> menu(bundle->LoadMenu(id));
    ASSERT_NE(menu, nullptr) << id;
    CollectMenuClashes(*menu, "menu " + std::to_string(id), found);
  }
  // Compared with an empty list instead of asking empty(), so that a failure prints every clash
  // found.
  EXPECT_EQ(found, std::vector<std::string>{});
}

class DamagedBundleTest : public qv::testing::TempHomeTest {};

TEST_F(DamagedBundleTest, MissingOrDamagedBundlesAreClearErrors) {
  const auto folder = Home();
  // Returns the path it wrote, so that a row of the table below can create its file and name it in
  // one expression.
  const auto write = [&](const char* name, const std::string& bytes) {
    qv::testing::WriteWholeFile(folder / name, bytes);
    return folder / name;
  };
  // The source of the cut archive: a zip keeps its directory at the end, so the first half of the
  // bytes has lost it.
  const std::string good = qv::testing::ReadWholeFile(kBuiltBundle);
  struct Case {
    std::filesystem::path file;
    const char* says;
  } cases[] = {
      {folder / "none.zip", "was not found"},
      {write("text.zip", "this is no archive"), "damaged"},
      {write("empty.zip", ""), "damaged"},
      {write("cut.zip", good.substr(0, good.size() / 2)), "damaged"},
  };
  for (const auto& c : cases) {
    try {
      kit::ResourceBundle::Load(c.file);
      // Reached only when Load did not throw. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.file << " loaded";
    } catch (const kit::ResourceBundleError& error) {
      // The message must name the file as well as the reason, since a user sees nothing else to
      // tell which bundle is meant.
      EXPECT_NE(std::string(error.what()).find(c.file.string()), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

TEST_F(DamagedBundleTest, StartingWithoutABundleShowsTheErrorAndRefuses) {
  // Set up before the load, so that the error box raised by it is found in Shown() below.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  EXPECT_FALSE(kit::Application::LoadResources(Home() / "orbisk_res.zip"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  EXPECT_NE(boxes.Shown()[0].text.find("orbisk_res.zip\" was not found"), std::string::npos);
  // A failed load must leave no bundle current. This holds only if nothing earlier in the process
  // left one, which is why the test clears the bundle it sets further down.
  EXPECT_EQ(kit::ResourceBundle::Current(), nullptr);

  EXPECT_TRUE(kit::Application::LoadResources(kBuiltBundle));
  EXPECT_EQ(kit::LoadResourceString(61713), "Please enter a number.");
  kit::ResourceBundle::SetCurrent(nullptr);
  EXPECT_EQ(kit::LoadResourceString(61713), "");
}

// A bundle of empty layouts and string table with the given toolbar table.
std::filesystem::path WriteBundle(const std::filesystem::path& file, const std::string& toolbars) {
  // The zip stream writes through this one, so it has to be declared first: locals are destroyed
  // in reverse order, and the file is closed before the caller gets to load it.
  wxFFileOutputStream out(file.string(), "wb");
  wxZipOutputStream zip(out);
  // No pictures or texts are written; the good bundle at the end of the toolbar test loads without
  // them.
  const std::pair<const char*, std::string> entries[] = {
      {"dialogs.xrc", R"(<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0"/>)"},
      {"menus.xrc", R"(<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0"/>)"},
      {"strings.xml", "<strings/>"},
      {"toolbars.xml", toolbars},
  };
  for (const auto& [name, bytes] : entries) {
    // Starts a new entry and ends the one before; the bytes written next belong to this name.
    zip.PutNextEntry(name);
    zip.Write(bytes.data(), bytes.size());
  }
  // Writes the zip's directory, without which the archive could not be read.
  zip.Close();
  return file;
}

TEST_F(DamagedBundleTest, ToolbarTablesAreCheckedWhenTheBundleLoads) {
  struct Case {
    const char* toolbars;
    const char* says;
  } cases[] = {
      {"<toolbar id=\"5\"/>", "toolbars.xml is no toolbar table"},
      {"<toolbars", "toolbars.xml is no toolbar table"},
      {"<toolbars><toolbar id=\"x\"/></toolbars>", "without a numeric toolbar id"},
      {"<toolbars><toolbar id=\"5\"><button label=\"A\"/></toolbar></toolbars>",
       "toolbar 5 holds an item without a command id"},
      {"<toolbars><toolbar id=\"5\"><knob id=\"3\"/></toolbar></toolbars>", "unknown item \"knob\""},
      {"<toolbars><toolbar id=\"5\"/><toolbar id=\"5\"/></toolbars>", "toolbar 5 twice"},
      {"<toolbars><toolbar id=\"5\"><popup id=\"3\" menu=\"help\"/></toolbar></toolbars>",
       "toolbar 5 names a menu without a numeric id"},
  };
  // Gives each case a file of its own, bad0.zip to bad6.zip.
  int n = 0;
  for (const auto& c : cases) {
    const auto file = WriteBundle(Home() / ("bad" + std::to_string(n++) + ".zip"), c.toolbars);
    try {
      kit::ResourceBundle::Load(file);
      ADD_FAILURE() << c.toolbars << " loaded";
    } catch (const kit::ResourceBundleError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  // The counterpart to the failing tables: one item of each kind, plus a popup that names no menu,
  // makes five items, kept in the order of the document.
  const auto good = WriteBundle(
      Home() / "good.zip",
      "<toolbars><toolbar id=\"5\"><button id=\"7\" label=\"Go\"/><separator/>"
      "<control id=\"8\" tip=\"Time\"/><popup id=\"9\" text=\"1\" menu=\"50\" submenu=\"Help\"/>"
      "<popup id=\"10\"/></toolbar></toolbars>");
  auto bundle = kit::ResourceBundle::Load(good);
  ASSERT_NE(bundle->ToolBar(5), nullptr);
  ASSERT_EQ(bundle->ToolBar(5)->items.size(), 5u);
  EXPECT_EQ(bundle->ToolBar(5)->items[0].label, "Go");
  // The button has no text="1", so its label is not shown beside the icon.
  EXPECT_FALSE(bundle->ToolBar(5)->items[0].text);
  EXPECT_EQ(bundle->ToolBar(5)->items[2].tip, "Time");
  const kit::ToolBarItem& help = bundle->ToolBar(5)->items[3];
  EXPECT_EQ(help.kind, kit::ToolBarItem::Kind::Popup);
  // One comparison covers four fields. The submenu is compared by its characters, because one side
  // of the pair is a std::string.
  EXPECT_EQ(std::tuple(help.id, help.text, help.menu, help.submenu), std::tuple(9, true, 50, "Help"));
  EXPECT_EQ(bundle->ToolBar(5)->items[4].menu, 0);  // the owner fills this one
}

}  // namespace
