/*
 * Exercises the template store with real files, a settings store and text handed over in memory,
 * all within the temporary home of the base fixture. Groups turn template names into file names,
 * lists hold the items found or created, and the items load, save, rename and delete. Most checks
 * save one object and load into another, so equal values must have passed through the stored form.
 * The resource reader, the application settings and the file warning are installed through free
 * functions and outlast the statement that sets them, so each has to be put back once the objects
 * it refers to are gone.
 */
#include "qv_orbisk/session/template_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "qv_orbisk/session/template_store_fixture.h"
#include "kit/file_replace.h"
#include "testing/file_damage.h"
#include "testing/file_text.h"

namespace {

namespace fs = std::filesystem;
using qv::testing::TemplateSample;

class TemplateStoreTest : public qv::testing::TemplateHomeTest {
 protected:
  // Readers installed by the tests capture locals of the test by reference, and those are gone by
  // now. The reader is therefore cleared before the base class takes down the settings store and
  // the home.
  void TearDown() override {
    SetTemplateResourceReader({});
    TemplateHomeTest::TearDown();
  }

  // A file in the kind folder with a saved sample of that name.
  void PutFile(const std::string& kind, const std::string& file, mode_t mode = 0644) {
    // An existing folder is no error here, so one case can put several files into the same kind.
    fs::create_directories(KindFolder(kind));
    TemplateSample sample;
    // The stored name is the file name with its extension, so a later load shows which file was
    // read.
    sample.data.name = file;
    const fs::path path = KindFolder(kind) / file;
    qv::testing::WriteWholeFile(path, store_template_text(sample));
    // The mode is set last, since a file that is already 0444 could not be opened for writing its
    // text.
    fs::permissions(path, static_cast<fs::perms>(mode));
  }

  // Sorted, because a folder is read in no fixed order and the expected lists are compared element
  // by element.
  std::vector<std::string> Names(const TemplateList& list) {
    std::vector<std::string> names;
    for (const auto& item : list.items) names.push_back(item->GetName());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(TemplateNames, ValidNamesAndFixedTexts) {
  EXPECT_EQ(get_template_extension(), ".xml");
  EXPECT_EQ(get_default_template_name(), "Default");
  // The empty name and nine characters are refused: backslash, slash, colon, star, question mark,
  // double quote, both angle brackets and the bar.
  for (const char* bad : {"", "a\\b", "a/b", "c:", "*", "wh?", "\"q\"", "<", ">", "a|b"})
    EXPECT_FALSE(is_valid_template_name(bad)) << bad;
  for (const char* good : {"Trend", "a b", "Zoë", "x.y", "a&b=c"})
    EXPECT_TRUE(is_valid_template_name(good)) << good;
}

// The store's edge cases, each in a kind folder of its own.
TEST_F(TemplateStoreTest, EdgeCases) {
  // The text goes into the failure trace, and the check gets the name of its own kind folder. An
  // ASSERT inside a check returns from that lambda only, so the cases after it still run.
  struct Case {
    const char* what;
    std::function<void(const std::string& kind)> check;
  };
  const std::vector<Case> cases = {
      {"sub-group file names and listing",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "Line", ".xml");
         auto def = group.CreateNamedItem("Default", 15);
         auto trend = group.CreateNamedItem("Trend", 15);
         // No file exists yet, so the result is the name the item would be saved as. Default
         // stands for the prefix alone and gives Line.xml; another name follows an underscore, so
         // Trend gives Line_Trend.xml.
         EXPECT_EQ(static_cast<CFileTemplateItem&>(*def).GetExistingPath(), "Line.xml");
         EXPECT_EQ(static_cast<CFileTemplateItem&>(*trend).GetExistingPath(), "Line_Trend.xml");
         PutFile(kind, "Line.xml");
         PutFile(kind, "Line_Trend.xml");
         PutFile(kind, "Arrow_Trend.xml");
         // Only the first prefix is taken off, so this file is the template Line_x and not x.
         PutFile(kind, "Line_Line_x.xml");
         PutFile(kind, "Line_Notes.txt");
         // Files no template of the group is saved as: "Default" is Line.xml,
         // and a template name is never empty nor holds a character names refuse.
         PutFile(kind, "Line_Default.xml");
         PutFile(kind, "Line_.xml");
         PutFile(kind, "Line_a:b.xml");
         PutFile(kind, "Line_<q>.xml");
         group.Enumerate();
         // Line.xml gives Default, Line_Trend.xml gives Trend and Line_Line_x.xml gives Line_x.
         // The Arrow file fails on its prefix and the Notes file on its extension.
         EXPECT_EQ(Names(list), (std::vector<std::string>{"Default", "Line_x", "Trend"}));
       }},
      {"no prefix: Default is Default.xml",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         TemplateSample sample;
         ASSERT_TRUE(group.SaveAs(&sample, "Default"));
         EXPECT_TRUE(fs::exists(KindFolder(kind) / "Default.xml"));
       }},
      {"read-only file: listed with load only",
       [&](const std::string& kind) {
         PutFile(kind, "Fixed.xml", 0444);
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         group.Enumerate();
         ASSERT_EQ(list.items.size(), 1u);
         auto& item = *list.items.front();
         EXPECT_EQ(item.GetPermissions(), 1);
         TemplateSample sample;
         EXPECT_TRUE(item.Load(&sample));
         EXPECT_EQ(sample.data.name, "Fixed.xml");
         EXPECT_FALSE(item.Save(&sample));
         EXPECT_FALSE(item.Rename("Other"));
         EXPECT_FALSE(item.Delete());
         // The folder itself can be written, so the system would allow both an unlink and a rename
         // over the file. The refusals have to come from the item's permissions.
         EXPECT_TRUE(fs::exists(KindFolder(kind) / "Fixed.xml"));
       }},
      {"rename: same name refused, other case attempted, slash refused",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         TemplateSample sample;
         auto item = group.SaveAs(&sample, "Trend");
         ASSERT_TRUE(item);
         EXPECT_FALSE(item->Rename("Trend"));
         EXPECT_FALSE(item->Rename("a/b"));
         EXPECT_TRUE(fs::exists(KindFolder(kind) / "Trend.xml"));
         // Names are compared with regard to case, so this counts as a new name. The two checks on
         // the files after it need a file system that tells Trend.xml from trend.xml.
         EXPECT_TRUE(item->Rename("trend"));
         EXPECT_EQ(item->GetName(), "trend");
         EXPECT_TRUE(fs::exists(KindFolder(kind) / "trend.xml"));
         EXPECT_FALSE(fs::exists(KindFolder(kind) / "Trend.xml"));
       }},
      {"rename onto another template fails, both stay",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         TemplateSample a, b;
         a.data.name = "first";
         b.data.name = "second";
         auto one = group.SaveAs(&a, "One");
         auto two = group.SaveAs(&b, "Two");
         // A plain POSIX rename would silently replace Two.xml, so the contents of both files are
         // read back as well as the result.
         EXPECT_FALSE(one->Rename("Two"));
         EXPECT_EQ(one->GetName(), "One");
         TemplateSample read;
         ASSERT_TRUE(two->Load(&read));
         EXPECT_EQ(read.data.name, "second");
         ASSERT_TRUE(one->Load(&read));
         EXPECT_EQ(read.data.name, "first");
       }},
      {"after Delete nothing works",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         TemplateSample sample;
         auto item = group.SaveAs(&sample, "Gone");
         ASSERT_TRUE(item->Delete());
         EXPECT_FALSE(fs::exists(KindFolder(kind) / "Gone.xml"));
         // The caller still holds the item after the deletion. It must then refuse everything,
         // above all Save, which would otherwise bring the file back.
         EXPECT_EQ(item->GetPermissions(), 0);
         EXPECT_FALSE(item->Load(&sample));
         EXPECT_FALSE(item->Save(&sample));
         EXPECT_FALSE(item->Rename("Back"));
         EXPECT_FALSE(item->Delete());
         EXPECT_FALSE(fs::exists(KindFolder(kind) / "Gone.xml"));
       }},
      {"TemplateList::Delete of an unknown name",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         TemplateSample sample;
         group.SaveAs(&sample, "Kept");
         // An unknown name must leave the list as it was, while a known one takes its item out of
         // the list too.
         EXPECT_FALSE(list.Delete("Unknown"));
         EXPECT_EQ(list.items.size(), 1u);
         EXPECT_TRUE(list.Delete("Kept"));
         EXPECT_TRUE(list.items.empty());
       }},
      {"SaveAs of an existing name overwrites it",
       [&](const std::string& kind) {
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         TemplateSample sample;
         sample.data.count = 1;
         auto first = group.SaveAs(&sample, "Same");
         sample.data.count = 2;
         auto second = group.SaveAs(&sample, "Same");
         // The second save hands back the item of the first, so whoever holds the earlier pointer
         // loads the new count of 2 and the list does not grow.
         EXPECT_EQ(first, second);
         EXPECT_EQ(list.items.size(), 1u);
         TemplateSample read;
         ASSERT_TRUE(first->Load(&read));
         EXPECT_EQ(read.data.count, 2);
       }},
      {"memory template never saved cannot load",
       [&](const std::string&) {
         CMemoryTempalteItem item("M", 15);
         TemplateSample sample;
         EXPECT_FALSE(item.Load(&sample));
         EXPECT_FALSE(item.Rename("N"));
         EXPECT_FALSE(item.Delete());
       }},
      {"built-in template loads but is read-only",
       [&](const std::string&) {
         TemplateSample stored;
         stored.data = kit::testing::PropSample::Filled();
         const std::string text = store_template_text(stored);
         // Id 42 gives a good document, 43 a well-formed one with another root, and any other id
         // nothing. The text is captured by reference, so this reader may be called only while the
         // check runs.
         SetTemplateResourceReader([&](unsigned short id) -> std::optional<std::string> {
           if (id == 42) return text;
           if (id == 43) return std::string("<Other/>");
           return std::nullopt;
         });
         CResourceTemplateItem item("Builtin", 42);
         EXPECT_EQ(item.GetPermissions(), 1);
         TemplateSample sample;
         ASSERT_TRUE(item.Load(&sample));
         EXPECT_EQ(sample.data, stored.data);
         EXPECT_FALSE(item.Save(&sample));
         EXPECT_FALSE(item.Rename("X"));
         EXPECT_FALSE(item.Delete());
         EXPECT_FALSE(CResourceTemplateItem("Wrong root", 43).Load(&sample));
         EXPECT_FALSE(CResourceTemplateItem("Missing", 44).Load(&sample));
       }},
      {"a damaged file does not load and changes nothing",
       [&](const std::string& kind) {
         fs::create_directories(KindFolder(kind));
         // The text ends inside its opening tag. Enumerate still lists the file, so the damage
         // shows only when the item is loaded.
         qv::testing::WriteWholeFile(KindFolder(kind) / "Broken.xml", "<Setting Name=\"x\"");
         TemplateList list(kind);
         CTemplateGroupHelper group(&list, "", ".xml");
         group.Enumerate();
         ASSERT_EQ(list.items.size(), 1u);
         TemplateSample sample;
         // A value set beforehand shows that the failed load wrote nothing into the object.
         sample.data.name = "untouched";
         EXPECT_FALSE(list.items.front()->Load(&sample));
         EXPECT_EQ(sample.data.name, "untouched");
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter is raised first, so the folders are Kind1, Kind2 and so on, and no case sees the
    // files of another.
    c.check("Kind" + std::to_string(++n));
  }
}

// The filled sample goes through every kind of item and comes back equal.
TEST_F(TemplateStoreTest, SampleRoundTripsThroughEveryItemKind) {
  TemplateSample source;
  source.data = kit::testing::PropSample::Filled();
  TemplateList list("RoundTrip");
  CTemplateGroupHelper group(&list, "Sub", ".xml");
  std::string resource;
  // The reader captures the string by reference, so it may be installed before the string is
  // filled. It ignores the id, which is why the built-in item can use any number.
  SetTemplateResourceReader([&](unsigned short) { return std::optional<std::string>(resource); });
  resource = store_template_text(source);

  std::map<std::string, std::shared_ptr<CTemplateItem>> items = {
      {"file", group.CreateNamedItem("Zoë & Co", 15)},
      {"memory", std::make_shared<CMemoryTempalteItem>("m", 15)},
      {"registry", std::make_shared<CRegistryTemplateItem>("r", "Templates/Sample", 15)},
      {"binary", std::make_shared<CRegBinaryValueTemplateItem>("b", "Templates", "Blob", 15)},
      {"built-in", std::make_shared<CResourceTemplateItem>("i", 7)},
  };
  for (auto& [kind, item] : items) {
    SCOPED_TRACE(kind);
    // A built-in item refuses Save; its text already comes from the reader.
    if (kind != "built-in") {
      ASSERT_TRUE(item->Save(&source));
    }
    // A fresh object for each item keeps values loaded from the one before from passing the
    // comparison.
    TemplateSample read;
    ASSERT_TRUE(item->Load(&read));
    EXPECT_EQ(read.data, source.data);
  }
  // The settings store keeps the registry and binary forms across a reopen.
  ASSERT_TRUE(Store().Flush());
  // A second store opened on the same path shows that the values reached the file and do not
  // merely live in the first store.
  kit::ProfileStore reopened(Store().GetPath());
  kit::SetApplicationSettings(&reopened);
  for (const char* kind : {"registry", "binary"}) {
    TemplateSample read;
    ASSERT_TRUE(items[kind]->Load(&read)) << kind;
    EXPECT_EQ(read.data, source.data) << kind;
  }
  // Deleting takes the section and the value away.
  EXPECT_TRUE(items["registry"]->Delete());
  EXPECT_FALSE(reopened.HasSection("Templates/Sample"));
  EXPECT_TRUE(items["binary"]->Delete());
  TemplateSample read;
  // New items on the same key are used here, so the refusals show that the stored value is gone
  // and not just that a deleted item refuses.
  EXPECT_FALSE(CRegBinaryValueTemplateItem("b", "Templates", "Blob", 15).Load(&read));
  EXPECT_FALSE(CRegBinaryValueTemplateItem("b", "Templates", "Blob", 15).Delete());
  // The reopened store is a local object, so the settings must point back to the fixture's store
  // before it is destroyed.
  kit::SetApplicationSettings(&Store());
}

// Saved files are well-formed for libxml2, land through a temporary name
// that is renamed into place, and are never writable by everybody.
TEST_F(TemplateStoreTest, FilesPassXmllintAndAreRenamedIntoPlace) {
  // With an empty mask the system removes no permission bits, so the later checks see the modes
  // the store itself asks for. The mask belongs to the whole process and is put back after the
  // second save.
  const mode_t old_mask = ::umask(0);
  TemplateList list("Lint");
  CTemplateGroupHelper group(&list, "", ".xml");
  TemplateSample sample;
  sample.data = kit::testing::PropSample::Filled();
  auto item = group.SaveAs(&sample, "Checked");
  ASSERT_TRUE(item);
  const fs::path path = KindFolder("Lint") / "Checked.xml";
  // Writing in place would keep the inode number. A replacement is created while the old file
  // still occupies its number, so the two must differ.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  sample.data.count = 99;
  ASSERT_TRUE(item->Save(&sample));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ::umask(old_mask);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file is renamed over the old one";
  EXPECT_FALSE(WritableByOthers(path));
  EXPECT_FALSE(WritableByOthers(KindFolder("Lint")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(KindFolder("Lint")))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The first save has no earlier file to keep, so the backup stems from the second one.
  EXPECT_EQ(names, (std::vector<std::string>{"Checked.xml", "Checked.xml.bak"}))
      << "the last good copy beside it, no temporary file left";
  // The skip comes after the checks that need no outside tool, so these count on every machine.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const std::string command = "xmllint --noout '" + path.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << qv::testing::ReadWholeFile(path);
  EXPECT_NE(qv::testing::ReadWholeFile(path).find("<Setting"), std::string::npos);
}

// The partial save keeps what other objects stored in the same file; the
// copy takes the file whole.
TEST_F(TemplateStoreTest, PartialSavesAndCopiesKeepEverythingElseInTheFile) {
  const fs::path folder = Home() / "files";
  fs::create_directories(folder);
  // The adapter below knows only Symbol. Period and the Panel section stand for what other objects
  // have stored.
  const std::string full =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Setting Symbol=\"A.SI\" Period=\"5\">\n  <Panel Height=\"120\"/>\n</Setting>\n";
  std::string symbol = "B.SI";
  SerializableUIAdapter symbol_only(
      [&symbol](kit::PropExchange& px) { px.Exchange("Symbol", symbol); });
  const auto item = [&](const std::string& name, int permissions) {
    return CFileTemplateItem(name, folder.string(), "", ".xml", permissions);
  };
  const auto text_of = [&](const std::string& name) {
    return qv::testing::ReadWholeFile(folder / (name + ".xml"));
  };
  const struct {
    const char* what;
    const char* before;  // nullptr: no file
    int permissions;
    bool written;
    const char* after;  // nullptr: unchanged
  } updates[] = {
      {"a full file", full.c_str(), CTemplateItem::kAll, true,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<Setting Symbol=\"B.SI\" Period=\"5\">\n  <Panel Height=\"120\"/>\n</Setting>\n"},
      {"no file", nullptr, CTemplateItem::kAll, true, nullptr},
      {"a broken file", "<Setting Symbol=", CTemplateItem::kAll, true, nullptr},
      {"another root", "<Other/>", CTemplateItem::kAll, true, nullptr},
      {"no save right", full.c_str(), CTemplateItem::kLoad, false, nullptr},
  };
  for (const auto& u : updates) {
    SCOPED_TRACE(u.what);
    // The folder is emptied for each case, so that neither a file nor a backup from the case
    // before can play a part.
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (u.before) qv::testing::WriteWholeFile(folder / "t.xml", u.before);
    CFileTemplateItem target = item("t", u.permissions);
    EXPECT_EQ(update_template_file(target, symbol_only), u.written);
    // The whole text is compared: A.SI becomes B.SI, while the other attribute, the section and
    // the line breaks stay.
    if (u.after) {
      EXPECT_EQ(text_of("t"), u.after);
    }
    if (!u.written && u.before) {
      EXPECT_EQ(text_of("t"), u.before);
    }
    if (u.written) {
      // A file that was no template document starts afresh with the value.
      std::string read;
      SerializableUIAdapter reader([&read](kit::PropExchange& px) { px.Exchange("Symbol", read); });
      EXPECT_TRUE(target.Load(&reader));
      EXPECT_EQ(read, "B.SI");
    }
  }

  fs::remove_all(folder);
  fs::create_directories(folder);
  qv::testing::WriteWholeFile(folder / "from.xml", full);
  qv::testing::WriteWholeFile(folder / "broken.xml", "<Setting Symbol=");
  qv::testing::WriteWholeFile(folder / "kept.xml", "<Setting Kept=\"1\"/>");
  CFileTemplateItem from = item("from", CTemplateItem::kLoad);
  CFileTemplateItem copy = item("copy", CTemplateItem::kAll);
  // A copy needs the load right on its source and the save right on its target, so a source with
  // the load right alone is enough.
  EXPECT_TRUE(copy_template_file(from, copy));
  EXPECT_EQ(text_of("copy"), full);
  CFileTemplateItem broken = item("broken", CTemplateItem::kAll);
  CFileTemplateItem kept = item("kept", CTemplateItem::kAll);
  EXPECT_FALSE(copy_template_file(broken, kept));
  CFileTemplateItem unreadable = item("from", CTemplateItem::kSave);
  EXPECT_FALSE(copy_template_file(unreadable, kept));
  CFileTemplateItem read_only = item("kept", CTemplateItem::kLoad);
  EXPECT_FALSE(copy_template_file(from, read_only));
  // The three refused copies share this target, so one look at the end shows that none of them
  // touched it.
  EXPECT_EQ(text_of("kept"), "<Setting Kept=\"1\"/>");
}

// Each way a template file is found damaged: the user is told once, the
// window starts on defaults, and neither the file's bytes nor its last good
// copy is lost to the save after.
TEST_F(TemplateStoreTest, ADamagedTemplateIsToldOnceAndNeitherItNorItsBackupIsLost) {
  using qv::testing::FileDamage;
  std::vector<std::string> told;
  // The callback writes into a local vector, so it is taken out again at the end of the test.
  set_template_file_warning([&](const std::string& text) { told.push_back(text); });
  const fs::path folder = Home() / "files";
  const fs::path file = folder / "Default.xml";
  std::string symbol;
  SerializableUIAdapter chart([&symbol](kit::PropExchange& px) { px.Exchange("Symbol", symbol); });
  // Each call makes a new item, so the results cannot rest on anything an earlier item remembers.
  const auto item = [&] { return CFileTemplateItem("Default", folder.string(), "", ".xml", 15); };
  const auto aside = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("Default.xml.bad-"))
        found.push_back(entry.path());
    return found;
  };
  for (const FileDamage damage : qv::testing::AllFileDamages()) {
    SCOPED_TRACE(qv::testing::FileDamageName(damage));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Two saves are needed to get a backup: the second leaves B.SI in the file and A.SI in the
    // copy beside it.
    for (const char* saved : {"A.SI", "B.SI"}) {
      symbol = saved;
      ASSERT_TRUE(item().Save(&chart));
    }
    const std::string backup = qv::testing::ReadWholeFile(kit::BackupPathOf(file));
    ASSERT_NE(backup.find("A.SI"), std::string::npos);
    qv::testing::DamageFile(file, damage);
    // Damage that leaves no bytes to read has nothing to compare later, so the text stays empty.
    const std::string damaged =
        qv::testing::LeavesBytes(damage) ? qv::testing::ReadWholeFile(file) : "";
    told.clear();
    symbol.clear();
    EXPECT_FALSE(item().Load(&chart));
    EXPECT_EQ(symbol, "");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(file.string()), std::string::npos);
    symbol = "C.SI";
    // The save goes ahead exactly when the damaged bytes can be read and set aside; otherwise it
    // is refused.
    EXPECT_EQ(item().Save(&chart), qv::testing::LeavesBytes(damage));
    // An ordinary save makes the current file the new backup. After damage that would overwrite
    // the good A.SI copy, so the backup must be unchanged.
    EXPECT_EQ(qv::testing::ReadWholeFile(kit::BackupPathOf(file)), backup);
    if (qv::testing::LeavesBytes(damage)) {
      EXPECT_EQ(told.size(), 1u);
      ASSERT_EQ(aside().size(), 1u);
      EXPECT_EQ(qv::testing::ReadWholeFile(aside()[0]), damaged);
    } else {
      EXPECT_EQ(told.size(), 2u);  // the save that did not happen is said
      EXPECT_TRUE(aside().empty());
      if (damage == FileDamage::kUnreadable) {
        // Read permission is given back first, so that the test can see B.SI still in the file the
        // refused save left alone.
        fs::permissions(file, fs::perms::owner_read);
        EXPECT_NE(qv::testing::ReadWholeFile(file).find("B.SI"), std::string::npos);
      }
    }
  }
  set_template_file_warning({});
}

}  // namespace
