// The batch upload over the real script stores in a temporary home, its user
// switches going through the process's template sync queue to the
// user-data service's stand-in, which takes the staff token for every user.

#include "qv_orbisk/formula/editor/batch_upload_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/stores/template_script_storage.h"
#include "qv_orbisk/session/user_data_service_fixture.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"
#include "testing/file_text.h"
#include "testing/wait.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kKind = TemplateScriptItemStorage::kTemplateKind;

std::string ProgramText(const std::string& name, const std::string& code) {
  return "<Program Name=\"" + name + "\"><FullName>" + name +
         " full</FullName><Description>d</Description><Code IsEnabled=\"true\">" + code +
         "</Code><Params><FormulaParam Name=\"N\" DefaultValue=\"5\" ParamType=\"integer\"/>"
         "</Params></Program>";
}

// The log's entries, one a line.
Lines Entries(const std::string& log) {
  Lines lines;
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find("\r\n", start);
    lines.push_back(log.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

class BatchUploadRunTest : public qv::testing::UserDataServiceTest {
 protected:
  void SetUp() override {
    UserDataServiceTest::SetUp();
    scripts_ = Home() / "scripts";
    fs::create_directories(scripts_);
    endpoints_.SetTokens({{"staff", "t-staff"}, {"alice", "t-alice"}, {"bob", "t-bob"}});
    endpoints_.SetStaffTokens({"t-staff"});
    wasSyncing_ = OptionManagerImpl::instance().IsEnableTemplateSync();
    OptionManagerImpl::instance().SetEnableTemplateSync(1);
    CVersionSynchronizer& sync = CVersionSynchronizer::instance();
    sync.SetServiceUrl(service_->BaseUrl());
    sync.SetTokenSource([] { return std::string("t-staff"); });
    sync.SetUser("staff");

    library_.SetCatalogueReader([] {
      return "<Namespaces><Namespace Name=\"Built\" GroupType=\"0\">" +
             ProgramText("BUILTIN", "A : C;") + "</Namespace></Namespaces>";
    });
    library_.Load();
    imported_ = make_customized_script(library_, &storage_);
    custom_ = make_custom_script_store(library_, &storage_);
    // The staff account's own scripts, which no other account may receive.
    ScriptDefinition own;
    own.name = "STAFFONLY";
    own.code = "B : C;";
    ASSERT_TRUE(custom_->SaveDefinition(own));
    own.name = "STAFFIMPORT_import";
    own.isEnabled = false;
    ASSERT_TRUE(imported_->SaveDefinition(own));
    sync.Enqueue(kKind, false);
    ASSERT_TRUE(sync.WaitForWorker(qv::testing::kWaitLimit));
    ASSERT_TRUE(endpoints_.Get("staff", kKind));

    WriteScript("alpha.fml", ProgramText("ALPHA", "X : MA(C, N);"));
    WriteScript("beta.fml", ProgramText("BETA", "Y : C - REF(C, N);"));
    WriteScript("broken.fml", ProgramText("BROKEN", "Z : MA(C, ;"));
    WriteScript("noprogram.fml", "<Other/>");
  }
  void TearDown() override {
    CVersionSynchronizer& sync = CVersionSynchronizer::instance();
    sync.WaitForWorker(qv::testing::kWaitLimit);
    sync.SetUser("");
    sync.SetServiceUrl("");
    sync.SetTokenSource([] { return std::string(); });
    OptionManagerImpl::instance().SetEnableTemplateSync(wasSyncing_ ? 1 : 0);
    UserDataServiceTest::TearDown();
  }

  void WriteScript(const std::string& name, const std::string& text) {
    qv::testing::WriteWholeFile(scripts_ / name, text);
  }
  std::string WriteUsers(const std::string& text) {
    const fs::path path = Home() / "users.csv";
    qv::testing::WriteWholeFile(path, text);
    return path.string();
  }
  std::unique_ptr<BatchUploadRun> MakeRun(bool upload,
                                          std::set<std::string> known = {"staff", "alice", "bob"},
                                          BatchUploadServices services = {}) {
    services.userExists = [known](const std::string& id) { return known.count(id) != 0; };
    services.staffSession = [this] { return staffSession_; };
    return std::make_unique<BatchUploadRun>(upload, library_, *imported_, *custom_, services);
  }
  // The stand-in's copy of a user's script templates.
  std::string Stored(const std::string& user) {
    const auto entry = endpoints_.Get(user, kKind);
    return entry ? entry->value : std::string();
  }
  std::set<std::string> UsersAsked() {
    std::set<std::string> users;
    for (const auto& call : endpoints_.Calls()) users.insert(call.user);
    return users;
  }
  // The library holds the staff account's own state again.
  void ExpectSessionBack() {
    EXPECT_EQ(CVersionSynchronizer::instance().GetUser(), "staff");
    EXPECT_TRUE(library_.HasFormula("BUILTIN", 0));
    EXPECT_TRUE(library_.HasFormula("STAFFONLY", 3));
    EXPECT_TRUE(library_.HasFormula("STAFFIMPORT_import", 3));
    EXPECT_FALSE(library_.HasFormula("ALPHA_import", 3));
  }

  fs::path scripts_;
  TemplateScriptItemStorage storage_;
  FormulaLibrary library_;
  std::unique_ptr<CustomizedScript> imported_;
  std::unique_ptr<CustomizedScript> custom_;
  bool staffSession_ = true;
  bool wasSyncing_ = false;
};

TEST(UserIdLineTest, CommasSplitIdsAndARunOfThemIsOneSeparator) {
  const struct {
    const char* line;
    Lines ids;
  } cases[] = {
      {"alice", {"alice"}},
      {"alice,,bob", {"alice", "bob"}},
      {",alice", {"", "alice"}},
      {"alice,", {"alice", ""}},
      {"alice,,,", {"alice", ""}},
      {"", {""}},
      {" alice , bob", {" alice ", " bob"}},
      {"\"alice\",bob", {"\"alice\"", "bob"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_user_id_line(c.line), c.ids) << c.line;
}

// A list file with ",,", a leading comma, an unknown id and a repeat, read
// twice: each known id listed once, the rest logged; an unreadable file is
// logged without a line break of its own.
TEST_F(BatchUploadRunTest, UserListsAddKnownIdsOnceAndLogTheRest) {
  auto run = MakeRun(true);
  run->ImportUsers(WriteUsers("alice,,bob\r\n,carol\nalice\n"));
  run->ImportUsers(WriteUsers("bob\n"));
  EXPECT_EQ(run->UserIds(), (Lines{"alice", "bob"}));
  EXPECT_EQ(run->UserListText(), "alice\r\nbob\r\n");
  EXPECT_EQ(Entries(run->LogText()),
            (Lines{"Error: User Id () not found!", "Error: User Id (carol) not found!",
                   "alice has been found in the User control!",
                   "bob has been found in the User control!"}));

  const std::string missing = (Home() / "none.csv").string();
  run->ImportUsers(missing);
  run->ImportUsers(WriteUsers("carol"));
  EXPECT_EQ(Entries(run->LogText()).back(),
            "Error: " + missing + " open fail!Error: User Id (carol) not found!");
  EXPECT_EQ(run->UserIds(), (Lines{"alice", "bob"}));
}

// A folder replaces the list with its scripts; a single file adds its name and
// moves the one folder; repeats are logged; a folder without scripts changes
// nothing.
TEST_F(BatchUploadRunTest, ChoosingFilesAndFolders) {
  auto run = MakeRun(true);
  EXPECT_EQ(run->ChoosePath(""), BatchUploadRun::Choice::kNothing);
  EXPECT_EQ(run->ChoosePath(scripts_.string()), BatchUploadRun::Choice::kListed);
  EXPECT_EQ(run->Folder(), scripts_.string() + "/");
  EXPECT_EQ(run->FileNames(), (Lines{"alpha.fml", "beta.fml", "broken.fml", "noprogram.fml"}));

  const fs::path other = Home() / "other";
  fs::create_directories(other);
  qv::testing::WriteWholeFile(other / "Gamma.FML", ProgramText("GAMMA", "G : C;"));
  qv::testing::WriteWholeFile(other / "notes.txt", "x");
  EXPECT_EQ(run->ChoosePath((other / "Gamma.FML").string()), BatchUploadRun::Choice::kListed);
  EXPECT_EQ(run->Folder(), other.string() + "/");
  EXPECT_EQ(run->FileNames().back(), "Gamma.FML");
  EXPECT_EQ(run->ChoosePath((other / "Gamma.FML").string()), BatchUploadRun::Choice::kListed);
  EXPECT_EQ(run->FileNames().size(), 5u);
  EXPECT_EQ(run->LogText(), "Gamma.FML has been found in the File control!\r\n");

  const fs::path empty = Home() / "empty";
  fs::create_directories(empty);
  EXPECT_EQ(run->ChoosePath(empty.string() + "/"), BatchUploadRun::Choice::kNoScripts);
  EXPECT_EQ(run->FileNames().size(), 5u);
  EXPECT_EQ(run->Folder(), other.string() + "/");
  EXPECT_EQ(run->ChoosePath(other.string()), BatchUploadRun::Choice::kListed);
  EXPECT_EQ(run->FileNames(), (Lines{"Gamma.FML"}));
  EXPECT_EQ(run->FileListText(), "Gamma.FML\r\n");
}

// Upload to two users: the good scripts stored for each (and on the stand-in
// under each user's name), the broken one logged for each without stopping
// the batch; the staff account's own scripts reach neither account, and the
// session is the staff account's again afterwards. A second run finds every
// script on each user's server copy; delete mode removes only what is there.
TEST_F(BatchUploadRunTest, UploadAndDeleteOverTwoUsersKeepTheSessionsOwnScripts) {
  auto run = MakeRun(true);
  run->ImportUsers(WriteUsers("alice,bob"));
  run->ChoosePath(scripts_.string());
  int steps = 0;
  run->Run([&steps] { ++steps; });
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(Entries(run->LogText()),
            (Lines{"alice --- alpha.fml: upload success!", "alice --- beta.fml: upload success!",
                   "Error: alice --- broken.fml: compile script error",
                   "bob --- alpha.fml: upload success!", "bob --- beta.fml: upload success!",
                   "Error: bob --- broken.fml: compile script error"}));
  for (const std::string user : {"alice", "bob"}) {
    SCOPED_TRACE(user);
    const std::string stored = Stored(user);
    EXPECT_NE(stored.find("ALPHA_import"), std::string::npos);
    EXPECT_NE(stored.find("BETA_import"), std::string::npos);
    EXPECT_EQ(stored.find("BROKEN"), std::string::npos);
    EXPECT_EQ(stored.find("STAFF"), std::string::npos) << "the session's scripts left its account";
  }
  EXPECT_EQ(Stored("staff").find("ALPHA_import"), std::string::npos);
  ExpectSessionBack();
  for (const auto& call : endpoints_.Calls()) EXPECT_EQ(call.authorization, "t-staff");

  run->Run();
  const Lines again = Entries(run->LogText());
  EXPECT_EQ(Lines(again.begin() + 6, again.begin() + 8),
            (Lines{"Warning: alice --- alpha.fml: has been found and can't import!",
                   "Warning: alice --- beta.fml: has been found and can't import!"}));
  ExpectSessionBack();

  auto removal = MakeRun(false);
  removal->ImportUsers(WriteUsers("alice"));
  removal->ChoosePath((scripts_ / "alpha.fml").string());
  qv::testing::WriteWholeFile(scripts_ / "gamma.fml", ProgramText("GAMMA", "G : C;"));
  removal->ChoosePath((scripts_ / "gamma.fml").string());
  removal->Run();
  EXPECT_EQ(Entries(removal->LogText()),
            (Lines{"alice --- alpha.fml: delete success!",
                   "Warning: alice --- gamma.fml: has not been found and can't delete!"}));
  EXPECT_EQ(Stored("alice").find("ALPHA_import"), std::string::npos);
  EXPECT_NE(Stored("alice").find("BETA_import"), std::string::npos);
  EXPECT_NE(Stored("bob").find("ALPHA_import"), std::string::npos);
  ExpectSessionBack();
}

// Charts and scanner workers read the library while a run goes over other
// accounts: at every step of the run they find the session's scripts, and
// never a listed user's.
TEST_F(BatchUploadRunTest, TheLibraryKeepsTheSessionsScriptsWhileARunGoesOn) {
  std::vector<std::string> seen;
  BatchUploadServices services;
  services.trialRun = [&](ScriptFormula&) {
    std::string state;
    for (const auto& [name, type] : std::vector<std::pair<std::string, int>>{
             {"BUILTIN", 0}, {"STAFFONLY", 3}, {"STAFFIMPORT_import", 3}, {"ALPHA_import", 3}})
      state += (library_.HasFormula(name, type) ? "+" : "-") + name + " ";
    seen.push_back(state);
  };
  auto run = MakeRun(true, {"staff", "alice", "bob"}, services);
  run->ImportUsers(WriteUsers("alice,bob"));
  run->ChoosePath(scripts_.string());
  run->Run();
  const std::string session = "+BUILTIN +STAFFONLY +STAFFIMPORT_import -ALPHA_import ";
  EXPECT_EQ(seen, std::vector<std::string>(4, session));
  ExpectSessionBack();
  EXPECT_NE(Stored("alice").find("ALPHA_import"), std::string::npos);
}

// Two files of one program: the second finds the first already stored.
TEST_F(BatchUploadRunTest, TwoFilesOfOneProgramStoreItOnce) {
  WriteScript("alpha2.fml", ProgramText("ALPHA", "X : C;"));
  auto run = MakeRun(true);
  run->ImportUsers(WriteUsers("alice"));
  run->ChoosePath((scripts_ / "alpha.fml").string());
  run->ChoosePath((scripts_ / "alpha2.fml").string());
  run->Run();
  EXPECT_EQ(Entries(run->LogText()),
            (Lines{"alice --- alpha.fml: upload success!",
                   "Warning: alice --- alpha2.fml: has been found and can't import!"}));
}

// No users: nothing reaches any other account, and the library, emptied
// before, holds the session's scripts again. Without a service account's
// session nothing runs at all; a switch the sync refuses skips the user.
TEST_F(BatchUploadRunTest, WithoutUsersOrRightsNoOtherAccountIsReached) {
  auto run = MakeRun(true);
  run->ChoosePath(scripts_.string());
  library_.ClearNamespaces();
  run->Run();
  EXPECT_EQ(run->LogText(), "");
  ExpectSessionBack();
  EXPECT_EQ(UsersAsked(), (std::set<std::string>{"staff"}));

  staffSession_ = false;
  auto refused = MakeRun(true);
  refused->ImportUsers(WriteUsers("alice"));
  refused->ChoosePath(scripts_.string());
  refused->Run();
  EXPECT_EQ(Entries(refused->LogText()),
            (Lines{"Error: only a service account may change the scripts of other users!"}));
  EXPECT_EQ(UsersAsked(), (std::set<std::string>{"staff"}));

  staffSession_ = true;
  OptionManagerImpl::instance().SetEnableTemplateSync(0);
  auto local = MakeRun(true);
  local->ImportUsers(WriteUsers("alice"));
  local->ChoosePath(scripts_.string());
  local->Run();
  EXPECT_EQ(Entries(local->LogText()).front(),
            "Error: alice --- the user's scripts could not be synchronised!");
  EXPECT_EQ(UsersAsked(), (std::set<std::string>{"staff"}));
  EXPECT_TRUE(library_.HasFormula("STAFFONLY", 3));
}

// The session's user cannot be given back: the library keeps the catalogue
// only (the folder may hold the listed user's scripts) and the sync stops.
TEST_F(BatchUploadRunTest, ASessionThatCannotBeGivenBackStopsTheSync) {
  std::vector<std::string> switches;
  int stops = 0;
  BatchUploadServices services;
  services.userExists = [](const std::string&) { return true; };
  services.staffSession = [] { return true; };
  services.sessionUser = [] { return std::string("staff"); };
  services.switchUser = [&switches](const std::string& user) {
    switches.push_back(user);
    return user != "staff";
  };
  services.sendScripts = [] { return true; };
  services.stopSync = [&stops] { ++stops; };
  BatchUploadRun run(true, library_, *imported_, *custom_, services);
  run.ImportUsers(WriteUsers("alice"));
  run.Run();
  EXPECT_EQ(switches, (Lines{"alice", "staff"}));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(Entries(run.LogText()).back(),
            "Error: the scripts of staff could not be synchronised again; please restart the "
            "program!");
  EXPECT_TRUE(library_.HasFormula("BUILTIN", 0));
  EXPECT_FALSE(library_.HasFormula("STAFFONLY", 3));
}

// The service refuses the upload of a user's store: the store was written,
// but the log says the scripts did not reach the server.
TEST_F(BatchUploadRunTest, AStoreTheServiceRefusesIsLogged) {
  endpoints_.SetStaffTokens({});
  auto run = MakeRun(true);
  run->ImportUsers(WriteUsers("alice"));
  run->ChoosePath((scripts_ / "alpha.fml").string());
  run->Run();
  const Lines log = Entries(run->LogText());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Error: alice --- the scripts could not be sent to the server!");
  EXPECT_FALSE(endpoints_.Get("alice", kKind));
  ExpectSessionBack();
}

}  // namespace
