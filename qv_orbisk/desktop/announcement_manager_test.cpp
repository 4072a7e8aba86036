/*
 * Checks the announcement manager and its page files by feeding batches by hand and comparing text
 * logs. One log holds what a listener was told, the other what a presenter was asked to show, so
 * the order of events is compared along with their content. The manager is made without a
 * subscription, over settings kept in memory and a temporary home folder. Later tests check which
 * bodies count as links, what an HTML parser finds in a written page, and that clearing the page
 * folder leaves links and what they point to alone.
 */
#include "qv_orbisk/desktop/announcement_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "qv_orbisk/desktop/announcement_pages.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace qv2 {
namespace {

using Log = std::vector<std::string>;
using Batch = std::deque<AnnouncementRecord>;

// The lowest id with a high word that is not zero; from here on an id counts as newer whatever the
// stored value is.
constexpr std::int64_t k2To32 = std::int64_t{1} << 32;

AnnouncementRecord Record(std::int64_t id, int privilege = 0, std::string headline = "",
                          std::string body = "") {
  AnnouncementRecord record(id, privilege);
  // An empty headline is filled in from the id, so Record(3) logs as "+3 headline 3".
  record.headline = headline.empty() ? "headline " + std::to_string(id) : std::move(headline);
  record.body = std::move(body);
  return record;
}

// Writes "+id headline" and "-id headline" as it is told.
class RecordingListener : public AnnouncementListener {
 public:
  RecordingListener(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void on_announcement(const AnnouncementRecord& r) override {
    log_.push_back(name_ + "+" + std::to_string(r.id) + " " + r.headline);
  }
  void on_announcement_removed(const AnnouncementRecord& r) override {
    // The headline is added only when there is one. "-7" therefore shows a removal told by id
    // alone, "-42 unknown" one told with the delivered record.
    log_.push_back(name_ + "-" + std::to_string(r.id) + (r.headline.empty() ? "" : " " + r.headline));
  }

 private:
  std::string name_;
  Log& log_;
};

// Shows nothing; writes what it was asked into the log.
class RecordingPresenter : public AnnouncementPresenter {
 public:
  explicit RecordingPresenter(Log& log) : log_(log) {}
  struct Window : AnnouncementWindow {
    Window(std::int64_t id, Log& log) : id(id), log(log) {}
    // Written on destruction, so the log shows when the manager drops a dialog, also relative to
    // the opening of a new one. The log has to outlive every window.
    ~Window() override { log.push_back("closed " + std::to_string(id)); }
    std::int64_t id;
    Log& log;
  };
  std::unique_ptr<AnnouncementWindow> ShowDialog(const AnnouncementRecord& r) override {
    log_.push_back("dialog " + std::to_string(r.id));
    return std::make_unique<Window>(r.id, log_);
  }
  void OpenLink(const std::string& url) override { log_.push_back("link " + url); }
  void OpenPage(const std::filesystem::path& page) override {
    pages.push_back(page);
    log_.push_back("page");
  }
  std::vector<std::filesystem::path> pages;

 private:
  Log& log_;
};

class AnnouncementManagerTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // Comes before the manager, whose pop-up listener reads and stores the last popped id through
    // these settings.
    kit::SetApplicationSettings(&settings_);
    manager_.emplace(false);
    auto presenter = std::make_unique<RecordingPresenter>(shown);
    // The manager takes ownership below; this plain pointer is good only until another presenter
    // is set or the manager goes.
    presenter_ = presenter.get();
    manager_->SetPresenter(std::move(presenter));
    manager_->attach(&listener_);
  }
  void TearDown() override {
    // The manager goes first: its closing dialogs still write into `shown`, and its listeners are
    // unlinked while they exist. Only then are the settings withdrawn.
    manager_.reset();
    kit::SetApplicationSettings(nullptr);
    TempHomeTest::TearDown();
  }
  // The kinds are 0 for new, 1 for updated, 2 for deleted and 3 for the complete set.
  void Feed(int kind, Batch batch) { manager_->on_records(batch.begin(), batch.end(), kind); }
  void SetLast(const kit::PropValue& value) {
    settings_.OpenSection(PopupAnnoucement::kSection, false);
    // Written straight into the store, past StoreLastPopped, so that a test can also plant text or
    // a negative number.
    settings_.root->sections[PopupAnnoucement::kSection]->values[PopupAnnoucement::kLastKey] = value;
  }
  std::uint32_t Last() { return PopupAnnoucement::LastPopped(); }
  CAnnouncementManagerImpl& Manager() { return *manager_; }
  // Only the manager's own pop-ups and the list's changes from here on.
  void Forget() {
    told.clear();
    shown.clear();
  }

  Log told;   // what the listener was told
  Log shown;  // what the presenter was asked
  RecordingPresenter* presenter_ = nullptr;

 private:
  kit::MemorySettingsStore settings_;
  RecordingListener listener_{"", told};
  std::optional<CAnnouncementManagerImpl> manager_;
};

TEST_F(AnnouncementManagerTest, BatchesMergeByTheirKind) {
  // Not in order of id, to tell the batch's order (3, 1, 2) from the store's ascending order, in
  // which the removals below arrive.
  Feed(0, {Record(3), Record(1), Record(2)});
  EXPECT_EQ(told, (Log{"+3 headline 3", "+1 headline 1", "+2 headline 2"}));
  // The complete set withdraws what is stored, ascending by id and by id
  // alone, then announces the new set in its order.
  Forget();
  Feed(3, {Record(9), Record(7)});
  EXPECT_EQ(told, (Log{"-1", "-2", "-3", "+9 headline 9", "+7 headline 7"}));
  EXPECT_EQ(Manager().records().size(), 2u);
  // An update is a removal by id, then the new record.
  Forget();
  Feed(1, {Record(7, 0, "changed")});
  EXPECT_EQ(told, (Log{"-7", "+7 changed"}));
  EXPECT_EQ(Manager().records().at(7).headline, "changed");
  // A new record of a stored id replaces it without a removal.
  Forget();
  Feed(0, {Record(7, 0, "again")});
  EXPECT_EQ(told, (Log{"+7 again"}));
  // A deletion is told with the record delivered, also for an id not stored.
  Forget();
  Feed(2, {Record(42, 0, "unknown")});
  Feed(2, {Record(9)});
  EXPECT_EQ(told, (Log{"-42 unknown", "-9 headline 9"}));
  // Of 9 and 7 only 7 is left; deleting 42, which was not stored, took nothing away.
  EXPECT_EQ(Manager().records().size(), 1u);
  EXPECT_EQ(Manager().records().count(7), 1u);
  // Other kinds change nothing.
  Forget();
  Feed(4, {Record(50)});
  Feed(-1, {Record(51)});
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(Manager().records().size(), 1u);
}

TEST_F(AnnouncementManagerTest, ListenersHearNewestFirstAndOnlyOfLaterChanges) {
  Feed(0, {Record(1)});
  Log late_log;
  RecordingListener late("late", late_log), later("later", late_log);
  Manager().attach(&late);
  EXPECT_TRUE(late_log.empty());  // nothing replayed
  Manager().attach(&later);
  Feed(0, {Record(2)});
  EXPECT_EQ(late_log, (Log{"later+2 headline 2", "late+2 headline 2"}));
  // Both listeners are local, so they are unlinked before they go out of scope. The batch that
  // follows shows that detached listeners hear nothing: the log stays at two lines.
  Manager().detach(&later);
  Manager().detach(&late);
  Feed(0, {Record(3)});
  EXPECT_EQ(late_log.size(), 2u);
}

TEST_F(AnnouncementManagerTest, OnlyNewerAnnouncementsAboveTenPopUpOnce) {
  struct Case {
    const char* what;
    std::uint32_t last;
    Batch batch;
    Log shown;
    std::uint32_t last_after;
  };
  // In the descending case 32 is popped and stored first, so 31 and 30 are no longer newer. In the
  // case at 2^32, the first id stores its low word 3; the second pops up all the same for its high
  // word, and leaves 1 as the last value.
  const Case cases[] = {
      {"privilege 10 stays in the strip", 0, {Record(5, 10)}, {}, 0},
      {"privilege 11 pops up", 0, {Record(5, 11)}, {"dialog 5"}, 5},
      {"an older id does not", 6, {Record(5, 11)}, {}, 6},
      {"the same id does not", 5, {Record(5, 11)}, {}, 5},
      {"a negative id never does", 0, {Record(-5, 11)}, {}, 0},
      {"ascending: every newer one", 20,
       {Record(20, 11), Record(21, 11), Record(22, 12), Record(23, 3)},
       {"dialog 21", "dialog 22"}, 22},
      {"descending: the newest only", 0,
       {Record(32, 11), Record(31, 11), Record(30, 11)}, {"dialog 32"}, 32},
      {"at 2^32: always newer, its low word kept", 100,
       {Record(k2To32 + 3, 11), Record(k2To32 + 1, 11)},
       {"dialog " + std::to_string(k2To32 + 3), "dialog " + std::to_string(k2To32 + 1)}, 1},
      {"a low word at the top of 32 bits", 7, {Record(0xFFFFFFFFLL, 11)},
       {"dialog 4294967295"}, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLast(static_cast<long long>(c.last));
    // A complete set withdraws the records of the case before, so no case inherits another's
    // announcements.
    Feed(3, c.batch);
    Log dialogs;
    // Withdrawing the earlier records also logs "closed" lines for their dialogs, so only the
    // openings are compared.
    for (const std::string& line : shown)
      if (line.rfind("dialog", 0) == 0) dialogs.push_back(line);
    EXPECT_EQ(dialogs, c.shown);
    EXPECT_EQ(Last(), c.last_after);
    Forget();
  }
}

TEST_F(AnnouncementManagerTest, AStoredLastIdThatIsNoNumberReadsAsNone) {
  // The values fail at different checks: "12x" and "-1" by their characters, the twenty nines by
  // length, and "4294967296" by range, being one more than 32 bits hold.
  const kit::PropValue stored[] = {std::string("abc"), std::string("12x"), std::string("-1"),
                                   std::string("4294967296"), std::string(""), -3LL,
                                   std::string("99999999999999999999")};
  for (const kit::PropValue& value : stored) {
    SCOPED_TRACE(kit::FormatPropValue(value));
    SetLast(value);
    EXPECT_EQ(Last(), 0u);
    // Pops up because 1 is newer than 0. It also stores 1, which the next round overwrites.
    Feed(0, {Record(1, 11)});
    EXPECT_EQ(shown, (Log{"dialog 1"}));
    // Drops the dialog, or the next round would replace it and log a "closed 1" after its "dialog
    // 1".
    Feed(2, {Record(1)});
    Forget();
  }
  SetLast(std::string("4294967295"));
  EXPECT_EQ(Last(), 0xFFFFFFFFu);
}

TEST_F(AnnouncementManagerTest, AnUpdateClosesThePopUpAndOpensItAgainOnlyWhenNewer) {
  Feed(0, {Record(5, 11)});
  EXPECT_EQ(shown, (Log{"dialog 5"}));
  EXPECT_TRUE(Manager().HasDialog(5));
  Forget();
  // The removal half closes the dialog. The announcement half then compares 5 with the stored 5
  // and opens nothing.
  Feed(1, {Record(5, 11, "changed")});
  EXPECT_EQ(told, (Log{"-5", "+5 changed"}));
  EXPECT_EQ(shown, (Log{"closed 5"}));  // not newer than itself
  EXPECT_FALSE(Manager().HasDialog(5));
  // Once the stored last id is older, the update pops up again.
  Feed(0, {Record(6, 11)});
  // Announcement 6 has just stored 6. Set back to 4, the stored value makes 5 newer again.
  SetLast(4LL);
  Forget();
  Feed(1, {Record(5, 11, "changed again")});
  EXPECT_EQ(shown, (Log{"dialog 5"}));
  // A removal closes it; showing it again replaces the dialog.
  Forget();
  // A direct call does not ask whether the id is newer, so 6 is shown again though its dialog is
  // open. The new dialog opens before the old one closes.
  Manager().ShowAnnouncement(6);
  EXPECT_EQ(shown, (Log{"dialog 6", "closed 6"}));
  Forget();
  Feed(2, {Record(5)});
  EXPECT_EQ(shown, (Log{"closed 5"}));
  Manager().CloseAnnouncementDialog(5);  // none left: nothing happens
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(AnnouncementManagerTest, OnceThePopUpsEndNoneOpensAndWhatArrivesStaysUnseen) {
  Feed(0, {Record(5, 11)});
  Forget();
  Manager().EndPopups();
  EXPECT_EQ(shown, (Log{"closed 5"}));
  EXPECT_TRUE(Manager().popups_ended());
  // Arriving while the program closes, or shown by hand: no dialog, and the
  // next start still pops it up.
  Forget();
  Feed(0, {Record(6, 11)});
  Manager().ShowAnnouncement(6);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(Manager().HasDialog(6));
  // Still 5, because no dialog was opened for 6. After a restart 6 would compare as newer and pop
  // up.
  EXPECT_EQ(Last(), 5u);
  EXPECT_EQ(told, (Log{"+6 headline 6"}));  // the list still follows the server
  // A new main window: pop-ups as before.
  Manager().ResumePopups();
  // Resuming opens nothing for 6 by itself; 7 pops up because it arrives afterwards and is above
  // 5.
  Feed(0, {Record(7, 11)});
  EXPECT_EQ(shown, (Log{"dialog 7"}));
  EXPECT_EQ(Last(), 7u);
}

// Before the program can show dialogs (the presenter of the shell shows
// none), an important announcement is not taken as seen.
TEST_F(AnnouncementManagerTest, APopUpThatNoDialogShowedStaysUnseen) {
  // Null puts the shell presenter in place, which makes no dialogs. The recording presenter is
  // destroyed with this, so `presenter_` must not be used from here on.
  Manager().SetPresenter(nullptr);
  Feed(0, {Record(8, 11)});
  EXPECT_FALSE(Manager().HasDialog(8));
  EXPECT_EQ(Last(), 0u);
}

TEST_F(AnnouncementManagerTest, AClickShowsALinkAPageOrThePopUpsDialog) {
  // Announcement 3 has privilege 11 and pops up on arrival, so its dialog is already open when it
  // is shown again below.
  Feed(0, {Record(1, 10, "", "https://a.b/c"), Record(2, 10, "", "www.example.com"),
           Record(3, 11, "", "see http://a.b"), Record(4, 0, "", "notepad.exe")});
  Forget();
  for (const std::int64_t id : {1, 2, 3, 4, 99}) Manager().ShowAnnouncement(id);
  // In turn: 1 is a whole web address, 2 has no scheme and becomes a page, 3 goes to its dialog
  // whatever its body says and replaces the open one, 4 becomes a page, and the unknown 99 leaves
  // no line.
  EXPECT_EQ(shown, (Log{"link https://a.b/c", "page", "dialog 3", "closed 3", "page"}));
  ASSERT_EQ(presenter_->pages.size(), 2u);
  EXPECT_EQ(presenter_->pages[0].parent_path(), AnnouncementPageFolder());
  EXPECT_NE(presenter_->pages[0], presenter_->pages[1]);
}

TEST(AnnouncementForms, OnlyOneWholeHttpAddressIsALink) {
  struct Case {
    const char* body;
    AnnouncementForm form;
  };
  const Case cases[] = {
      {"https://a.b/c", AnnouncementForm::kLink},
      {"http://www.example.com/path?x=1&y=2#top", AnnouncementForm::kLink},
      {"http://127.0.0.1:8080/notice.html", AnnouncementForm::kLink},
      {"www.example.com", AnnouncementForm::kPage},
      {"setup.exe", AnnouncementForm::kPage},
      {"see http://a.b", AnnouncementForm::kPage},
      {"http://a.b and more", AnnouncementForm::kPage},
      {"https://a.b/c\nhttps://d.e/f", AnnouncementForm::kPage},
      {"javascript:alert(1)", AnnouncementForm::kPage},
      {"file:///etc/passwd", AnnouncementForm::kPage},
      {"HTTP://A.B", AnnouncementForm::kPage},
      {"http://", AnnouncementForm::kPage},
      {"", AnnouncementForm::kPage},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseAnnouncementForm(c.body), c.form) << c.body;
  // A well-formed address can also be too long for a link, and then becomes a page.
  EXPECT_EQ(ChooseAnnouncementForm("https://a.b/" + std::string(5000, 'x')), AnnouncementForm::kPage);
}

// What xmllint's HTML parser reads at the path of the page.
std::string ReadHtml(const std::filesystem::path& page, const std::string& xpath) {
  // The single quotes keep the shell from acting on the bars and parentheses of an XPath
  // expression. Errors are dropped, so a failed run usually shows as an empty string.
  const std::string command =
      "xmllint --html --xpath '" + xpath + "' '" + page.string() + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 256> chunk{};
  while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
  if (!out.empty() && out.back() == '\n') out.pop_back();  // the line xmllint ends with
  return out;
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  // lstat looks at a link itself, not its target. The mask keeps the permission bits and drops the
  // file type; 0 stands for a path that cannot be examined.
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

using AnnouncementPageTest = qv::testing::TempHomeTest;

TEST_F(AnnouncementPageTest, APageShowsTheTextsAsTextInUtf8) {
  const std::filesystem::path folder = AnnouncementPageFolder();
  // The program's own cache folder, not the base one every program shares.
  EXPECT_EQ(folder.parent_path(), Home() / "cache" / "Quorvex Orbisk");
  ASSERT_TRUE(PrepareAnnouncementPageFolder(folder));
  // Markup in the headline, body and content alike, so that each place in the page is checked for
  // escaping.
  AnnouncementRecord record = Record(1, 0, "<script>x</script>", "Zoë & \"friends\" <b>");
  record.content = "<img src=x onerror=alert(1)>";
  const auto page = WriteAnnouncementPage(folder, record);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->extension(), ".html");
  EXPECT_EQ(page->parent_path(), folder);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(*page), 0600u);
  // Asked first, so that a missing tool fails with its own message and not as a puzzling mismatch
  // of texts.
  ASSERT_EQ(std::system("xmllint --version > /dev/null 2>&1"), 0) << "xmllint is needed";
  EXPECT_EQ(ReadHtml(*page, "string(//title)"), "<script>x</script>");
  EXPECT_EQ(ReadHtml(*page, "string(//h1)"), "<script>x</script> ");
  // The parser finds no element made from the record's texts: they came through as characters
  // only.
  EXPECT_EQ(ReadHtml(*page, "count(//script|//img|//b)"), "0");
  EXPECT_EQ(ReadHtml(*page, "string(//p)"), "Zoë & \"friends\" <b> ");
  EXPECT_EQ(ReadHtml(*page, "string(//div)"), "<img src=x onerror=alert(1)> ");
  EXPECT_EQ(ReadHtml(*page, "string(//meta/@charset)"), "utf-8");
  // A second page gets a name of its own.
  const auto second = WriteAnnouncementPage(folder, record);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *page);
}

TEST_F(AnnouncementPageTest, TheFolderIsTheUsersOwnAndItsClearingFollowsNoLink) {
  const std::filesystem::path folder = AnnouncementPageFolder();
  ASSERT_TRUE(PrepareAnnouncementPageFolder(folder));
  const auto outside = Home() / "outside";
  std::filesystem::create_directory(outside);
  qv::testing::WriteWholeFile(outside / "precious.txt", "keep");
  const auto old_page = WriteAnnouncementPage(folder, Record(1));
  ASSERT_TRUE(old_page);
  std::filesystem::create_symlink(outside / "precious.txt", folder / "planted.html");
  std::filesystem::create_directory_symlink(outside, folder / "planted-folder");
  std::filesystem::create_directory(folder / "sub");
  // Only the old page, a regular file, is removed and counted. The two links and the subfolder
  // stay.
  EXPECT_EQ(ClearAnnouncementPages(folder), 1);
  EXPECT_FALSE(std::filesystem::exists(*old_page));
  EXPECT_EQ(qv::testing::ReadWholeFile(outside / "precious.txt"), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "planted.html"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "sub"));

  // A manager made at start clears the same way.
  ASSERT_TRUE(WriteAnnouncementPage(folder, Record(2)));
  {
    kit::MemorySettingsStore settings;
    kit::SetApplicationSettings(&settings);
    // Making the manager is all that is needed, since the clearing happens in its constructor.
    CAnnouncementManagerImpl manager(false);
    kit::SetApplicationSettings(nullptr);
  }
  std::size_t files = 0;
  // is_regular_file follows links, so the planted link to a file would count without the second
  // check.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files += entry.is_regular_file() && !entry.is_symlink();
  EXPECT_EQ(files, 0u);
  EXPECT_EQ(qv::testing::ReadWholeFile(outside / "precious.txt"), "keep");

  // The folder itself a link: not the user's own, nothing cleared or written.
  std::filesystem::remove_all(folder);
  // remove_all took away the links and not their targets, so the outside folder still stands for
  // the page folder to point to.
  std::filesystem::create_directory_symlink(outside, folder);
  EXPECT_FALSE(PrepareAnnouncementPageFolder(folder));
  EXPECT_EQ(ClearAnnouncementPages(folder), 0);
  EXPECT_FALSE(WriteAnnouncementPage(folder, Record(3)));
  EXPECT_EQ(qv::testing::ReadWholeFile(outside / "precious.txt"), "keep");
  // A folder with rights for others is made the user's own again.
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  // Adds rights for others on top of the present mode; preparing the folder has to take them away
  // and arrive at exactly 0700.
  std::filesystem::permissions(folder, std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(PrepareAnnouncementPageFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
}

}  // namespace
}  // namespace qv2
