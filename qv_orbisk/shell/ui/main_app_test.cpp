// The terminal program as a user starts it: each case runs the built
// program in a child process against the data-server stand-in, with its
// settings in a fresh ORBISK_HOME, unattended (message boxes are printed and
// answered "no").
#include "qv_orbisk/shell/ui/main_app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include <wx/base64.h>

#include "kit/crash_handler.h"
#include "kit/secret_service_keyring.h"
#include "kit/wx/profile_store.h"
#include "peers/web_service/program_news_endpoints.h"
#include "peers/web_service/user_data_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/ara_crypt.h"
#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/version_sync.h"
#include "qv_orbisk/shell/saved_login.h"
#include "testing/file_text.h"
#include "testing/gui/gui_harness.h"
#include "testing/private_keyring.h"
#include "testing/temp_folder.h"
#include "testing/wait.h"
#include "testing/build_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program start and its end take a few seconds under the sanitizers.
constexpr auto kProgramLimit = qv::testing::kWaitLimit * 6;

// A child process with its output in files.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env, const fs::path& out, const fs::path& err)
      : out_(out), err_(err) {
    std::vector<std::string> texts;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (!env.count(name)) texts.push_back(entry);
    }
    for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& t : texts) envp.push_back(t.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_texts{program.string()};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_texts) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
    ended_ = std::async(std::launch::async, [pid = pid_] {
      int status = 0;
      if (pid < 0) return -1;
      while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
      }
      return status;
    });
  }
  ~Child() {
    if (ended_.wait_for(0s) != std::future_status::ready) ::kill(pid_, SIGKILL);
    ended_.wait();
  }

  // The exit code, or nothing when the child did not end in time or was
  // killed by a signal.
  std::optional<int> Wait(std::chrono::milliseconds limit = kProgramLimit) {
    if (ended_.wait_for(limit) != std::future_status::ready) return std::nullopt;
    const int status = ended_.get();
    ended_ = std::async(std::launch::deferred, [status] { return status; });
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
  }
  bool Running() { return ended_.wait_for(0s) != std::future_status::ready; }
  void Terminate() { ::kill(pid_, SIGTERM); }
  std::string Out() const { return qv::testing::ReadWholeFile(out_); }
  std::string Err() const { return qv::testing::ReadWholeFile(err_); }

 private:
  pid_t pid_ = -1;
  fs::path out_, err_;
  std::future<int> ended_;
};

class MainAppTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override {
#ifndef QV_PROGRAM_ROAD_RUNS
    GTEST_SKIP() << "the program is built without road runs (QV_ROAD_RUNS): it reports no login";
#endif
    TempHomeTest::SetUp();
    StartServer();
    // The web portal, with the user-data service of the template
    // synchronisation: every start reaches it, never the internet.
    peers::WebService::Options options;
    options.handler = user_data_.Handler();
    web_ = std::make_unique<peers::WebService>(options);
    SaveLogin("alice", "s3cret");
  }

  // The stand-in with its generated market (`rate` trades a second; empty:
  // its own rate) and any more of its options.
  void StartServer(const std::string& rate = {}, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--port", "0", "--demo-user", "alice"};
    if (!rate.empty()) args.insert(args.end(), {"--rate", rate});
    args.insert(args.end(), more.begin(), more.end());
    server_.reset();
    server_ = std::make_unique<Child>(
        qv::testing::BuildPath("data_server_program"), args,
        std::map<std::string, std::string>{
            {"QV_DEMO_PASSWORD_DIGEST", LoginProfile::MakePasswordDigest("s3cret")}},
        Home() / "server.out", Home() / "server.err");
    ASSERT_TRUE(qv::testing::WaitUntil(
        [&] { return server_->Out().find('\n') != std::string::npos || !server_->Running(); },
        kProgramLimit));
    const std::string out = server_->Out();
    const std::string prefix = "listening on 127.0.0.1:";
    ASSERT_EQ(out.rfind(prefix, 0), 0u) << out << server_->Err();
    port_ = std::stoi(out.substr(prefix.size()));
  }

  void SaveLogin(const std::string& user, const std::string& password, int auto_connect = 1) {
    kit::ProfileStore store(SettingsFile());
    kit::SecretServiceKeyring keyring;
    ASSERT_EQ(
        write_saved_login(store, keyring,
                          {user, password, "127.0.0.1", port_, auto_connect, web_->BaseUrl()}),
        "");
  }

  // The saved login as an older program kept it: the password scrambled in
  // the file, nothing in the keyring.
  void SaveOldLogin(const std::string& user, const std::string& password) {
    SaveLogin(user, password);
    const kit::KeyringEntry entry = LoginProfile::KeyringEntryFor(user, Server());
    ASSERT_TRUE(kit::SecretServiceKeyring().Remove(entry));
    kit::ProfileStore store(SettingsFile());
    store.WriteBinary("Connection", "pw", Scrambled(password));
    store.DeleteValue("Connection", "PasswordSaved");
    ASSERT_TRUE(store.Flush());
  }

  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

  static std::vector<std::uint8_t> Scrambled(std::string text) {
    ARACrypt().Transform(program_scrambler_key(), text);
    return {text.begin(), text.end()};
  }

  // No form of the password stands in the settings file: not as typed, not
  // as its digest, not scrambled (as the file keeps bytes, in Base64).
  void ExpectNoSecretInTheSettings(const std::string& password) const {
    const std::string file = Settings();
    const std::vector<std::uint8_t> scrambled = Scrambled(password);
    for (const std::string& secret :
         {password, LoginProfile::MakePasswordDigest(password),
          std::string(scrambled.begin(), scrambled.end()),
          wxBase64Encode(scrambled.data(), scrambled.size()).utf8_string()}) {
      EXPECT_EQ(file.find(secret), std::string::npos) << secret << " in\n" << file;
    }
    const auto pw = kit::ProfileStore(SettingsFile()).ReadBinary("Connection", "pw");
    EXPECT_TRUE(!pw || pw->empty());
  }

  fs::path SettingsFile() const { return kit::ProfileStore::PathForProfile(CMainApp::kProfileName); }
  std::string Settings() const { return qv::testing::ReadWholeFile(SettingsFile()); }
  std::optional<long long> Setting(const char* key) const {
    return kit::ProfileStore(SettingsFile()).ReadInteger("Connection", key);
  }

  std::unique_ptr<Child> Start(std::map<std::string, std::string> env, const std::string& name,
                               const fs::path& program = qv::testing::BuildPath("program")) {
    env["ORBISK_HOME"] = Home().string();
    if (!env.count("QV_SMOKE")) env["QV_UNATTENDED"] = "1";
    return std::make_unique<Child>(program, std::vector<std::string>{}, env,
                                   Home() / (name + ".out"), Home() / (name + ".err"));
  }

  void SetMultiple(int value) {
    kit::ProfileStore store(SettingsFile());
    store.WriteInteger("Connection", "Multiple", value);
    ASSERT_TRUE(store.Flush());
  }

  // A copy that keeps running, once it has reported its login.
  std::unique_ptr<Child> StartLoggedIn(const std::string& name) {
    auto app = Start({}, name);
    EXPECT_TRUE(qv::testing::WaitUntil([&] { return !app->Out().empty() || !app->Running(); },
                                       kProgramLimit));
    EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
    return app;
  }

  // Template files of a kind as this machine holds them (name -> bytes):
  // the templates, the revision file and the sync record.
  static std::map<std::string, std::string> KindFiles(const std::string& kind) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(get_kind_folder(kind), ec), end; !ec && it != end; ++it)
      if (it->is_regular_file())
        files[it->path().filename().string()] = qv::testing::ReadWholeFile(it->path());
    return files;
  }
  static void PutKindFile(const std::string& kind, const std::string& name,
                          const std::string& text) {
    fs::create_directories(get_kind_folder(kind));
    qv::testing::WriteWholeFile(fs::path(get_kind_folder(kind)) / name, text);
  }
  static std::string RevisionFileOf(long long revision, const std::string& user) {
    std::string b64;
    CBase64Coding().EncodeText(user, b64);
    return std::to_string(revision) + "\n" + b64;
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // The keyring the program and the tests share, never the user's.
  qv::testing::ScopedPrivateKeyring keyring_;
  std::unique_ptr<Child> server_;
  int port_ = 0;
  peers::UserDataEndpoints user_data_;
  std::unique_ptr<peers::WebService> web_;
};

TEST_F(MainAppTest, StartsLogsInShowsTheFrameAndShutsDownSavingItsSettings) {
  auto app = Start({{"QV_SMOKE", "1"}}, "app");
  const std::optional<int> code = app->Wait();
  ASSERT_EQ(code, 0) << app->Err();
  EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
  // The shutdown saved the settings it had loaded.
  EXPECT_EQ(Setting("AutoConnect"), 1);
  EXPECT_NE(Settings().find("Version="), std::string::npos);
  EXPECT_TRUE(fs::exists(kit::ProfileStore(SettingsFile()).GetPath()));
  // The saved password is in the keyring; the file holds only the flag.
  EXPECT_EQ(Setting("PasswordSaved"), 1);
  ExpectNoSecretInTheSettings("s3cret");
}

TEST_F(MainAppTest, AnOldFilesScrambledPasswordIsMovedToTheKeyringAtTheNextLogin) {
  const kit::KeyringEntry entry = LoginProfile::KeyringEntryFor("alice", Server());
  SaveOldLogin("alice", "s3cret");
  auto app = Start({}, "app");
  // Moved as soon as the login is accepted, not only at the end.
  ASSERT_TRUE(qv::testing::WaitUntil([&] { return !app->Out().empty() || !app->Running(); },
                                     kProgramLimit));
  EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
  EXPECT_EQ(kit::SecretServiceKeyring().Lookup(entry), "s3cret");
  ExpectNoSecretInTheSettings("s3cret");
  EXPECT_EQ(Setting("PasswordSaved"), 1);
  app->Terminate();
  app->Wait();

  // Where no keyring answers the old value still logs in once, and goes.
  SaveOldLogin("alice", "s3cret");
  auto bare = Start({{"QV_SMOKE", "1"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}},
                    "bare");
  ASSERT_EQ(bare->Wait(), 0) << bare->Err();
  EXPECT_EQ(bare->Out(), "logged in as alice\n") << bare->Err();
  EXPECT_EQ(kit::SecretServiceKeyring().Lookup(entry), std::nullopt);
  ExpectNoSecretInTheSettings("s3cret");
  EXPECT_EQ(Setting("PasswordSaved"), 0);
}

TEST_F(MainAppTest, TheRunningProgramServesLiveValuesToOtherPrograms) {
  auto app = StartLoggedIn("app");
  // The service lives in the user's runtime folder, owner-only.
  const fs::path socket = Home() / "runtime" / "Quorvex Orbisk" / "QVDE";
  struct stat info {};
  ASSERT_EQ(::stat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  // The market's instruments arrive a few at a time: ask until this one has.
  std::string out;
  EXPECT_TRUE(qv::testing::WaitUntil(
      [&] {
        Child client(qv::testing::BuildPath("quote_client"),
                     {"--socket", socket.string(), "--topic", "SI", "--request", "STI;Code",
                      "--once"},
                     {}, Home() / "client.out", Home() / "client.err");
        client.Wait();
        out = client.Out();
        return out.find("value") != std::string::npos;
      },
      kProgramLimit));
  EXPECT_EQ(out, "connected SI\nvalue STI;Code STI\n");
  // A second copy closes this one, serves in its turn and, closing, takes
  // the socket away.
  SetMultiple(0);
  auto second = Start({{"QV_SMOKE", "1"}}, "second");
  EXPECT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_EQ(second->Err().find("DDE Service failed"), std::string::npos) << second->Err();
  EXPECT_FALSE(fs::exists(socket));
}

TEST_F(MainAppTest, EachFailedStartExitsNonZeroWithItsMessageAndLeavesTheSettingsAlone) {
  // A copy of the program without the bundle beside it.
  const fs::path lonely = Home() / "bin" / "qvorbisk";
  fs::create_directories(lonely.parent_path());
  fs::copy_file(qv::testing::BuildPath("program"), lonely);
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    fs::path program;
    const char* message;
  } cases[] = {
      {"missing bundle", {}, lonely, "orbisk_res.zip"},
      {"throwing step", {{"QV_STARTUP_THROW", "instruments"}}, qv::testing::BuildPath("program"),
       "start-up step \"instruments\" failed"},
      {"throwing connect", {{"QV_STARTUP_THROW", "connect"}}, qv::testing::BuildPath("program"),
       "start-up step \"connect\" failed"},
      {"throwing catalogue", {{"QV_STARTUP_THROW", "channels"}}, qv::testing::BuildPath("program"),
       "start-up step \"channels\" failed"},
      // The layouts' check is on the worker by then; the end joins it.
      {"throwing formula load", {{"QV_STARTUP_THROW", "formulas"}},
       qv::testing::BuildPath("program"), "start-up step \"formulas\" failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Settings();
    auto app = Start(c.env, "app", c.program);
    const std::optional<int> code = app->Wait();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_NE(app->Err().find(c.message), std::string::npos) << app->Err();
    EXPECT_EQ(app->Out(), "");
    EXPECT_EQ(Settings(), before);
  }

  // No stand-in: the network error is reported and the start fails.
  server_.reset();
  const std::string before = Settings();
  auto app = Start({}, "app");
  const std::optional<int> code = app->Wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_NE(app->Err().find("No connection to the market-data server"), std::string::npos)
      << app->Err();
  EXPECT_EQ(Settings(), before);
}

TEST_F(MainAppTest, ARefusedLoginTurnsAutomaticConnectionOffSoTheNextStartAsksForTheLogin) {
  SaveLogin("alice", "wrong");
  std::string before = Settings();
  auto app = Start({}, "refused");
  const std::optional<int> code = app->Wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_NE(app->Err().find("Login as alice was refused"), std::string::npos) << app->Err();
  EXPECT_EQ(Setting("AutoConnect"), 0);
  // Nothing else changed.
  const std::string after = Settings();
  const auto without_auto_connect = [](std::string text) {
    const auto at = text.find("AutoConnect=");
    return at == std::string::npos ? text : text.erase(at, text.find('\n', at) - at);
  };
  EXPECT_EQ(without_auto_connect(after), without_auto_connect(before));

  auto next = Start({}, "next");
  ASSERT_TRUE(next->Wait().has_value());
  EXPECT_NE(next->Err().find("the login dialog was not answered"), std::string::npos)
      << next->Err();
}

TEST_F(MainAppTest, DamagedSettingsAreKeptAndTheUserIsToldOnce) {
  const std::string good = Settings();
  ASSERT_NE(good.find("AutoConnect=1"), std::string::npos) << good;
  const struct {
    const char* name;
    std::string content;
    bool unreadable;
  } cases[] = {
      {"half", good.substr(0, good.size() / 2), false},
      {"random bytes", std::string("\x13\x9c\xf7\x00\x42\xe1[\x88=\x05\xff\x7f\n", 13), false},
      {"empty", "", false},
      {"one 0xFF byte", "\xFF", false},
      {"mode 000", good, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(SettingsFile().parent_path()))
      fs::remove(entry.path());
    qv::testing::WriteWholeFile(SettingsFile(), c.content);
    if (c.unreadable) fs::permissions(SettingsFile(), fs::perms::none);
    // The message as the user sees it, in a picture.
    const fs::path pictures = Home() / "pictures";
    fs::create_directories(pictures);
    auto app = Start({{"QV_MESSAGE_PICTURES", pictures.string()}}, "damaged");
    ASSERT_TRUE(app->Wait().has_value()) << app->Err();
    const std::string err = app->Err();
    const std::string told =
        "Warning: Your settings could not be read from " + SettingsFile().string() + " (";
    ASSERT_NE(err.find(told), std::string::npos) << err;
    EXPECT_EQ(err.find(told, err.find(told) + 1), std::string::npos) << "told twice: " << err;
    ASSERT_TRUE(fs::exists(pictures / "message-1.png")) << err;
    std::string picture = std::string("main_app_damaged_settings_") + c.name + ".png";
    std::replace(picture.begin(), picture.end(), ' ', '_');
    fs::create_directories(qv::testing::gui::ScreenshotFolder());
    fs::copy_file(pictures / "message-1.png", qv::testing::gui::ScreenshotFolder() / picture,
                  fs::copy_options::overwrite_existing);
    // With the defaults there is no saved login to start with.
    EXPECT_NE(err.find("the login dialog was not answered"), std::string::npos) << err;
    if (c.unreadable) {
      EXPECT_NE(err.find("saves nothing over the file"), std::string::npos) << err;
      EXPECT_EQ(fs::status(SettingsFile()).permissions() & fs::perms::all, fs::perms::none);
      fs::permissions(SettingsFile(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(Settings(), good);
      continue;
    }
    const std::string kept = "The file is kept as ";
    const auto at = err.find(kept);
    ASSERT_NE(at, std::string::npos) << err;
    const fs::path aside = err.substr(at + kept.size(), err.find(';', at) - at - kept.size());
    EXPECT_EQ(aside.parent_path(), SettingsFile().parent_path());
    EXPECT_EQ(qv::testing::ReadWholeFile(aside), c.content);
  }
}

TEST_F(MainAppTest, DamagedSettingsGiveWayToTheirLastGoodCopy) {
  SetMultiple(0);  // a second save: the copy beside the file holds the login
  const fs::path backup = kit::ProfileStore(SettingsFile()).GetBackupPath();
  ASSERT_TRUE(fs::exists(backup));
  const std::string good = Settings();
  const std::string half = good.substr(0, good.size() / 2);
  qv::testing::WriteWholeFile(SettingsFile(), half);
  const fs::path pictures = Home() / "pictures";
  fs::create_directories(pictures);
  auto app = Start({{"QV_SMOKE", "1"}, {"QV_MESSAGE_PICTURES", pictures.string()}}, "copy");
  ASSERT_EQ(app->Wait(), 0) << app->Err();
  const std::string err = app->Err();
  // Told once, with the copy's time; and the saved login of the copy is used.
  const std::string told = "Warning: Your settings could not be read from ";
  ASSERT_NE(err.find(told), std::string::npos) << err;
  EXPECT_EQ(err.find(told, err.find(told) + 1), std::string::npos) << "told twice: " << err;
  const auto used = err.find("; the last good copy of ");
  ASSERT_NE(used, std::string::npos) << err;
  EXPECT_NE(err.find(" is used.", used), std::string::npos) << err;
  EXPECT_EQ(app->Out(), "logged in as alice\n") << err;
  ASSERT_TRUE(fs::exists(pictures / "message-1.png")) << err;
  fs::create_directories(qv::testing::gui::ScreenshotFolder());
  fs::copy_file(pictures / "message-1.png",
                qv::testing::gui::ScreenshotFolder() / "main_app_settings_from_last_good_copy.png",
                fs::copy_options::overwrite_existing);
  // The damaged file is kept aside, and the file is whole again.
  const std::string kept = "The file is kept as ";
  const auto at = err.find(kept);
  ASSERT_NE(at, std::string::npos) << err;
  const fs::path aside = err.substr(at + kept.size(), err.find(';', at) - at - kept.size());
  EXPECT_EQ(qv::testing::ReadWholeFile(aside), half);
  // The saves of the run keep a whole file as the copy, the login in it.
  kit::ProfileStore kept_copy(backup);
  EXPECT_EQ(kept_copy.GetReadState(), kit::ProfileStore::ReadState::kWhole);
  EXPECT_EQ(kept_copy.ReadInteger("Connection", "AutoConnect"), 1);
  EXPECT_EQ(kit::ProfileStore(SettingsFile()).GetReadState(),
            kit::ProfileStore::ReadState::kWhole);
  EXPECT_EQ(Setting("AutoConnect"), 1);
}

TEST_F(MainAppTest, ASaveThatFailsAtTheCloseIsSaid) {
  // The backup cannot be written where a folder stands: the save fails.
  fs::create_directory(kit::ProfileStore(SettingsFile()).GetBackupPath());
  const std::string before = Settings();
  auto app = Start({{"QV_SMOKE", "1"}}, "app");
  ASSERT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_NE(app->Err().find("Error: Your settings could not be saved: " +
                            kit::ProfileStore(SettingsFile()).GetBackupPath().string()),
            std::string::npos)
      << app->Err();
  EXPECT_EQ(Settings(), before);
}

TEST_F(MainAppTest, TheLoginIsReportedWhateverNumberOfPanesTheSavedLayoutHas) {
  auto first = Start({{"QV_SMOKE", "1"}}, "first");
  ASSERT_EQ(first->Wait(), 0) << first->Err();
  fs::path layout;
  for (const auto& entry : fs::recursive_directory_iterator(Home()))
    if (entry.path().filename() == "Default.qvl") layout = entry.path();
  ASSERT_FALSE(layout.empty());
  // The saved layout with its first pane alone, the backup the same.
  XmlDocument doc;
  ASSERT_TRUE(doc.load_file(layout.string()));
  doc.reset_position();
  ASSERT_TRUE(doc.find_element());
  ASSERT_TRUE(doc.find_child_element("PaneSetting"));
  ASSERT_TRUE(doc.enter_element());
  ASSERT_TRUE(doc.find_child_element("ChildPane"));
  int removed = 0;
  while (doc.find_child_element("ChildPane")) {
    ASSERT_TRUE(doc.remove_child_element());
    ++removed;
  }
  ASSERT_GE(removed, 2);
  qv::testing::WriteWholeFile(layout, doc.text());
  fs::copy_file(layout, layout.parent_path() / "Default.bak.qvl",
                fs::copy_options::overwrite_existing);

  auto second = Start({{"QV_SMOKE", "1"}}, "second");
  ASSERT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_EQ(second->Out(), "logged in as alice\n") << second->Err();
}

TEST_F(MainAppTest, AnOpenedChannelIsWatchedUntilAPriceChangesOrTheRunFailsWithTheReason) {
  // The moving market: the list's rows and the cells seen to change.
  auto moving = Start({{"QV_SMOKE", "1"}, {"QV_SMOKE_OPEN_CHANNEL", "_TOP_A_COUNTERS.SI"}}, "moving");
  EXPECT_EQ(moving->Wait(), 0) << moving->Err();
  const std::string out = moving->Out();
  // The list holds the counters that traded (how many the stand-in's morning
  // leaves is its own), and its cells changed.
  std::smatch report;
  ASSERT_TRUE(std::regex_search(
      out, report, std::regex("^logged in as alice\nchannel _TOP_A_COUNTERS\\.SI: ([0-9]+) rows, ([0-9]+)")))
      << out;
  EXPECT_GT(std::stoi(report[1].str()), 10) << out;
  EXPECT_GT(std::stoi(report[2].str()), 0) << out;

  auto missing = Start({{"QV_SMOKE", "1"}, {"QV_SMOKE_OPEN_CHANNEL", "NO_SUCH.SI"}}, "missing");
  EXPECT_EQ(missing->Wait(), 1) << missing->Err();
  EXPECT_EQ(missing->Out(), "logged in as alice\n");
  EXPECT_NE(missing->Err().find("open channel: there is no channel \"NO_SUCH.SI\""),
            std::string::npos)
      << missing->Err();

  // A still market: the list shows its rows, but no cell changes.
  StartServer("0");
  SaveLogin("alice", "s3cret");
  auto still = Start({{"QV_SMOKE", "1"},
                      {"QV_SMOKE_OPEN_CHANNEL", "_TOP_A_COUNTERS.SI"},
                      {"QV_SMOKE_CHANNEL_WAIT", "2"}},
                     "still");
  EXPECT_EQ(still->Wait(), 1) << still->Err();
  EXPECT_TRUE(std::regex_search(
      still->Err(),
      std::regex("open channel: no price of \"_TOP_A_COUNTERS\\.SI\" \\([0-9]+ rows\\) changed within 2 s")))
      << still->Err();
}

TEST_F(MainAppTest, ASecondCopyWithMultipleZeroClosesTheFirstAndWithOneBothRun) {
  SetMultiple(0);
  auto first = StartLoggedIn("first");
  auto second = Start({{"QV_SMOKE", "1"}}, "second");
  // The first saves and ends normally; the second goes on and logs in.
  EXPECT_EQ(first->Wait(), 0) << first->Err();
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_EQ(second->Out(), "logged in as alice\n");

  SetMultiple(1);
  auto third = StartLoggedIn("third");
  auto fourth = Start({{"QV_SMOKE", "1"}}, "fourth");
  EXPECT_EQ(fourth->Wait(), 0) << fourth->Err();
  EXPECT_TRUE(third->Running());
  third->Terminate();
}

// "Multiple" never stored: a second start hands over to the copy that runs,
// which comes to the front, and ends without a login of its own.
TEST_F(MainAppTest, ASecondStartWithMultipleNeverStoredHandsOverToTheRunningCopy) {
  ASSERT_FALSE(Setting("Multiple"));
  auto first = StartLoggedIn("first");
  auto second = Start({{"QV_SMOKE", "1"}}, "second");
  EXPECT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_EQ(second->Out(), "");
  EXPECT_NE(second->Err().find("Another copy of the program is running; it was brought to the front."),
            std::string::npos)
      << second->Err();
  EXPECT_TRUE(qv::testing::WaitUntil(
      [&] { return first->Err().find("Another start handed over to this copy.") != std::string::npos; },
      kProgramLimit))
      << first->Err();
  EXPECT_TRUE(first->Running());
  first->Terminate();
}

TEST_F(MainAppTest, EscapeOnTheSplashEndsUnsavedAndF2RestartsWithAutomaticConnectionOff) {
  std::string before = Settings();
  auto esc = Start({{"QV_STARTUP_KEY", "Escape"}}, "esc");
  EXPECT_EQ(esc->Wait(), 0) << esc->Err();
  EXPECT_EQ(esc->Out(), "");
  EXPECT_EQ(Settings(), before);

  // F2 starts the program again in the same process, so that whoever waits
  // for the program waits for the new start: it asks for the login first
  // (answered here as its user would) and logs in.
  auto f2 = Start({{"QV_STARTUP_KEY", "F2"}, {"QV_SMOKE", "1"}, {"QV_SMOKE_LOGIN", "alice:s3cret"}},
                  "f2");
  EXPECT_EQ(f2->Wait(), 0) << f2->Err();
  EXPECT_NE(f2->Err().find("Login: the login dialog was answered as alice"), std::string::npos)
      << f2->Err();
  EXPECT_EQ(f2->Out(), "logged in as alice\n") << f2->Err();
}

TEST_F(MainAppTest, ACrashReportIsOfferedAtTheNextStartNoDeletesItYesKeepsItsFrames) {
  // The program's own state folder, not the base one every program shares.
  const fs::path state = Home() / "state" / "Quorvex Orbisk";
  fs::create_directories(state);
  const fs::path report = kit::CrashHandler::ReportPath(state, CMainApp::CrashLabel());
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        kit::CrashHandler handler(state, CMainApp::CrashLabel());
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  ASSERT_TRUE(fs::exists(report));
  auto app = Start({{"QV_SMOKE", "1"}}, "app");
  EXPECT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_NE(app->Err().find("needs to be closed"), std::string::npos) << app->Err();
  EXPECT_FALSE(fs::exists(report));
  const fs::path kept = state / (CMainApp::CrashLabel() + ".saved.txt");
  EXPECT_FALSE(fs::exists(kept));

  // Yes keeps the readable frames, owner-only, and says where.
  EXPECT_EXIT(
      {
        kit::CrashHandler handler(state, CMainApp::CrashLabel());
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  auto yes = Start({{"QV_SMOKE", "1"}, {"QV_UNATTENDED_YES", "1"}}, "yes");
  EXPECT_EQ(yes->Wait(), 0) << yes->Err();
  EXPECT_NE(yes->Err().find("Saved dump file to '" + kept.string() + "'"), std::string::npos)
      << yes->Err();
  EXPECT_FALSE(fs::exists(report));
  EXPECT_NE(qv::testing::ReadWholeFile(kept).find("#0 "), std::string::npos);
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(MainAppTest, TheStartedProgramAsksThePortalForItsLatestAnnouncement) {
  // The portal's stand-in answers the number already seen, so nothing opens.
  peers::ProgramNewsEndpoints news;
  news.SetAnnouncement("4");
  peers::WebService::Options options;
  options.handler = news.Handler();
  peers::WebService portal(options);
  {
    kit::ProfileStore store(SettingsFile());
    store.WriteString("Connection", "SetUrlAddress", portal.BaseUrl());
    store.WriteInteger("Announcement", "ID", 4);
    ASSERT_TRUE(store.Flush());
  }
  auto app = Start({{"QV_SMOKE", "1"}}, "app");
  ASSERT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_EQ(portal.CountRequests("/home/redirect.html?&type=announcement_id"), 1u);
  EXPECT_EQ(kit::ProfileStore(SettingsFile()).ReadInteger("Announcement", "ID"), 4);
}

TEST_F(MainAppTest, TheMarketsImportantAnnouncementPopsUpOnceAndNotAgainAfterARestart) {
  // The stand-in, as the demo starts it, pushes its announcement of
  // privilege 11 once the terminal follows the announcements.
  StartServer({}, {"--demo-announcement"});
  SaveLogin("alice", "s3cret");
  auto app = Start({{"QV_SMOKE", "1"}, {"QV_SMOKE_RESTORED_PROBE", "announcement"}}, "first");
  ASSERT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_EQ(Count(app->Err(), "pops up"), 1) << app->Err();
  EXPECT_EQ(Count(app->Err(), "Announcement 2 pops up: Demo market"), 1) << app->Err();
  EXPECT_EQ(Count(app->Out(), "announcement 2 (privilege 11): Demo market"), 1) << app->Out();
  EXPECT_EQ(kit::ProfileStore(SettingsFile()).ReadInteger("Announcement", "UserLastestAnnouncement"),
            2);
  // After a restart it comes with the complete set, and is not newer.
  auto again = Start({{"QV_SMOKE", "1"},
                      {"QV_SMOKE_RESTORED_PROBE", "announcement"},
                      {"QV_SMOKE_WINDOW_WAIT", "5"}},
                     "again");
  const std::optional<int> status = again->Wait();
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_EQ(Count(again->Err(), "pops up"), 0) << again->Err();
  EXPECT_EQ(Count(again->Err(), "opened no window within 5 s"), 1) << again->Err();
}

// The stand-in pushes its important announcement up to a second after the
// terminal follows the announcements, so at times it pops up while a smoke
// run already closes the main frame. Every run still reports its login and
// ends; the pop-up that came too late is not taken as seen.
TEST_F(MainAppTest, AnAnnouncementPushedAtStartUpNeverKeepsTheProgramFromEnding) {
  StartServer({}, {"--demo-announcement"});
  SaveLogin("alice", "s3cret");
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Each start sees the announcement as new.
    {
      kit::ProfileStore store(SettingsFile());
      store.WriteString("Announcement", "UserLastestAnnouncement", "0");
      ASSERT_TRUE(store.Flush());
    }
    auto app = Start({{"QV_SMOKE", "1"}}, "run" + std::to_string(run));
    ASSERT_EQ(app->Wait(), 0) << app->Err();
    EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
    const std::optional<long long> last =
        kit::ProfileStore(SettingsFile()).ReadInteger("Announcement", "UserLastestAnnouncement");
    EXPECT_EQ(last.value_or(0) == 2, Count(app->Err(), "Announcement 2 pops up") == 1)
        << app->Err();
  }
}

// Two machines of one user: what the other saved comes in at the next
// start, what this one saved meanwhile goes up, and the splash says each
// step in the log.
TEST_F(MainAppTest, StartUpBringsTheTemplatesInStepWithTheService) {
  PutKindFile("StockChart", "Candles.xml", "<Setting Style=\"here\"/>");
  PutKindFile("StockChartStudy", "Trend.xml", "<Setting Study=\"1\"/>");
  auto first = Start({{"QV_SMOKE", "1"}}, "first");
  ASSERT_EQ(first->Wait(), 0) << first->Err();
  ASSERT_TRUE(user_data_.Get("alice", "StockChart"));
  EXPECT_EQ(user_data_.Get("alice", "StockChart")->revision, 1);
  for (const char* step : {"Synchronize templates...1", "Synchronize templates...2",
                           "Synchronize templates...3", "Synchronize templates...4"})
    EXPECT_EQ(Count(first->Err(), step), 1) << step << " in\n" << first->Err();

  // The other machine saved a newer chart template; this one changed its study.
  user_data_.Put("alice", "StockChart",
                 {3, "<TemplateGroup><GroupItem Name=\"Candles\">&lt;Setting Style=\"there\"/&gt;"
                     "</GroupItem></TemplateGroup>"});
  PutKindFile("StockChartStudy", "Trend.xml", "<Setting Study=\"2\"/>");
  PutKindFile("StockChartStudy", "version", RevisionFileOf(2, "alice"));
  auto second = Start({{"QV_SMOKE", "1"}}, "second");
  ASSERT_EQ(second->Wait(), 0) << second->Err();
  EXPECT_EQ(second->Out(), "logged in as alice\n");
  const auto charts = KindFiles("StockChart");
  EXPECT_EQ(charts.at("Candles.xml"), "<Setting Style=\"there\"/>");
  EXPECT_EQ(charts.at("version"), RevisionFileOf(3, "alice"));
  const auto study = user_data_.Get("alice", "StockChartStudy");
  ASSERT_TRUE(study);
  EXPECT_EQ(study->revision, 2);
  EXPECT_NE(study->value.find("Study=\"2\""), std::string::npos) << study->value;
  // The screen layout stored at the close went up before the program ended.
  ASSERT_TRUE(user_data_.Get("alice", "OrbiskLayout"));
  EXPECT_NE(user_data_.Get("alice", "OrbiskLayout")->value.find("GroupItem Name=\"Default\""),
            std::string::npos);
}

// A service that does not answer in the HTTP session's time limit, or
// refuses every request: the local templates stay byte for byte, the log
// says so (once, for the silent one) and start-up reaches the main frame.
TEST_F(MainAppTest, AServiceThatStallsOrRefusesLeavesTheTemplatesAndTheStartGoesOn) {
  {
    kit::ProfileStore store(SettingsFile());
    store.WriteInteger("Connection", "HttpRequestTimeLimit", 1);
    ASSERT_TRUE(store.Flush());
  }
  const char* kinds[] = {"BrokerSetting", "StockChart", "StockChartStudy", "FormulaScript"};
  for (const char* kind : kinds) {
    PutKindFile(kind, "Mine.xml", std::string("<Setting Kind=\"") + kind + "\"/>");
    PutKindFile(kind, "version", RevisionFileOf(1, "alice"));
  }
  user_data_.Put("alice", "StockChart",
                 {5, "<TemplateGroup><GroupItem Name=\"Other\">x</GroupItem></TemplateGroup>"});
  const struct {
    const char* what;
    std::function<void()> arrange;
    const char* logged;
    int times;
  } cases[] = {
      {"stalled", [&] { user_data_.SetDelay(std::chrono::seconds(30)); },
       "The template service does not answer", 1},
      {"refused", [&] {
         user_data_.SetDelay({});
         user_data_.FailNext(503, 1000);
       },
       "The template sync could not latest_revision \"StockChart\"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const char* kind : kinds) before[kind] = KindFiles(kind);
    auto app = Start({{"QV_SMOKE", "1"}}, c.what);
    ASSERT_EQ(app->Wait(), 0) << app->Err();
    EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
    for (const char* kind : kinds) EXPECT_EQ(KindFiles(kind), before[kind]) << kind;
    EXPECT_EQ(Count(app->Err(), c.logged), c.times) << app->Err();
  }
}

TEST_F(MainAppTest, WithSynchronisationOffNoRequestReachesTheService) {
  {
    kit::ProfileStore store(SettingsFile());
    store.WriteInteger("UserOptions", "EnableTemplateSync", 0);
    ASSERT_TRUE(store.Flush());
  }
  PutKindFile("StockChart", "Mine.xml", "<Setting/>");
  auto app = Start({{"QV_SMOKE", "1"}}, "off");
  ASSERT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
  EXPECT_EQ(web_->CountRequests(peers::UserDataEndpoints::kPath), 0u);
  EXPECT_EQ(app->Err().find("Synchronize templates"), std::string::npos) << app->Err();
}

// The bands as the user set them come back at the next start and are
// stored again at its close.
TEST_F(MainAppTest, TheVolumeBandsAreKeptAcrossRestarts) {
  auto first = Start({{"QV_SMOKE", "1"}}, "first");
  ASSERT_EQ(first->Wait(), 0) << first->Err();
  const fs::path bands = fs::path(get_kind_folder("VolumeDistributeSetting")) / "Default.xml";
  std::string text = qv::testing::ReadWholeFile(bands);
  const std::string sgd =
      "Currency=\"S\" Value1=\"15000.00000000\" Value2=\"50000.00000000\" "
      "Value3=\"150000.00000000\"";
  const auto at = text.find(sgd);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string changed =
      "Currency=\"S\" Value1=\"12500.00000000\" Value2=\"60000.00000000\" "
      "Value3=\"250000.00000000\"";
  text.replace(at, sgd.size(), changed);
  qv::testing::WriteWholeFile(bands, text);

  auto second = Start({{"QV_SMOKE", "1"}}, "second");
  ASSERT_EQ(second->Wait(), 0) << second->Err();
  const std::string after = qv::testing::ReadWholeFile(bands);
  EXPECT_NE(after.find(changed), std::string::npos) << after;
  EXPECT_EQ(after.find(sgd), std::string::npos) << after;
}

// A staff login working for another user keeps that user's templates in
// step: the requests name the user it works for, never the login.
TEST_F(MainAppTest, AServiceAccountSynchronisesTheTemplatesOfTheUserItWorksFor) {
  StartServer({}, {"--acts-for", "carol"});
  SaveLogin("alice", "s3cret");
  {
    kit::ProfileStore store(SettingsFile());
    {
      auto px = store.OpenSection("Connection", false);
      set_service_account_names({"alice"});
      exchange_service_account_names(*px);
      set_service_account_names({});
    }
    store.WriteBinary("Connection", "usr", Scrambled("carol"));
    ASSERT_TRUE(store.Flush());
  }
  auto app = Start({{"QV_SMOKE", "1"}}, "staff");
  ASSERT_EQ(app->Wait(), 0) << app->Err();
  EXPECT_EQ(app->Out(), "logged in as alice\n") << app->Err();
  std::set<std::string> users;
  for (const auto& call : user_data_.Calls()) users.insert(call.user);
  EXPECT_EQ(users, std::set<std::string>{"carol"});
  EXPECT_TRUE(user_data_.Get("carol", "StockChart"));
}

}  // namespace
