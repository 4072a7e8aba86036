/*
 * Runs the store against servers filled with the demo's records and checks what a later start
 * serves. A restart is played by a second store and server on the same file, after the first pair
 * has been destroyed. The fixture gives each test a file path, a snapshot of all kept domains to
 * compare, and a list that collects reported write failures.
 */
#include "peers/data_server/user_data_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "peers/data_server/account_domains.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/folder_domains.h"
#include "peers/kept_store/kept_folder_fixture.h"

namespace peers {
namespace {

namespace fs = std::filesystem;

constexpr long long kUser = 1001;

// A stand-in as the demo starts it: the user's domains with the demo's records.
struct DemoServer {
  DataServer server;
  DemoServer() {
    // The domains are added before the demo records that belong in them.
    add_account_domains(server);
    add_folder_domains(server);
    add_demo_alerts(server, kUser);
    add_demo_transaction_groups(server, kUser);
    add_demo_broker_settings(server, kUser);
  }
};

class UserDataStoreTest : public testing::KeptFolderTest {
 protected:
  void SetUp() override {
    // The base runs first because the path below is built from its folder_.
    KeptFolderTest::SetUp();
    file_ = folder_ / "data_server.sqlite";
  }

  // Every kept domain's records, domain by domain.
  static std::vector<std::vector<DataRow>> kept(DataServer& server) {
    std::vector<std::vector<DataRow>> all;
    // The position in the result follows kept_user_domains(): alerts are at 0 and broker settings
    // at 5, which a test below relies on.
    for (int domain : kept_user_domains()) all.push_back(server.records(domain));
    return all;
  }

  fs::path file_;
  std::vector<std::string> reports_;
  // The returned function writes into this fixture, so it must not be called after the test has
  // ended.
  std::function<void(const std::string&)> report() {
    return [this](const std::string& problem) { reports_.push_back(problem); };
  }
};

TEST_F(UserDataStoreTest, WhatTheUserChangedIsServedAgainAfterARestart) {
  std::vector<std::vector<DataRow>> left;
  {
    // Declared before the server and so destroyed after it, since the server's callback points to
    // the store. The end of the block closes both, which leaves the file as the only link to the
    // second run.
    UserDataStore store(file_);
    ASSERT_TRUE(store.keeping()) << store.problem();
    DemoServer first;
    store.attach(first.server, report());
    first.server.start();
    // A new alert, one removed, a deposit, a folder's codes reordered, a
    // broker setting changed, and an alert's firing.
    first.server.upsert_record(kAlertDomain, {{20, 77LL},
                                              {209, kUser},
                                              {21, std::string("kept alert")},
                                              {241, std::string("<x/>")}});
    ASSERT_TRUE(first.server.remove_record(kAlertDomain, 3LL));
    first.server.upsert_record(kTransactionDomain, {{20, 500LL},
                                                    {209, kUser},
                                                    {30, std::string("CASH")},
                                                    {43, 2500.75}});
    first.server.update_record_fields(kFolderDomain, 901LL,
                                      {{105, std::string("A.SI;B.SI")}});
    // Alert 77 exists only through the upsert above, so the firing has to come after it.
    ASSERT_TRUE(first.server.trigger_alert(77, "20261228093000", "fired"));
    // Taken after the last change, as the state the second run must reach.
    left = kept(first.server);
    first.server.stop();
  }
  UserDataStore store(file_);
  ASSERT_TRUE(store.keeping()) << store.problem();
  EXPECT_EQ(store.problem(), "");
  // This server starts with the demo's records again, so a match with the snapshot shows that
  // attach() replaced them.
  DemoServer second;
  store.attach(second.server, report());
  EXPECT_EQ(kept(second.server), left);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(UserDataStoreTest, ANewFileStartsFromTheDemoAndKeepsADomainEmptied) {
  std::vector<std::vector<DataRow>> demo;
  {
    UserDataStore store(file_);
    DemoServer first;
    // Taken before attach(), to show that a new file leaves the server's records as they were.
    demo = kept(first.server);
    store.attach(first.server, report());
    EXPECT_EQ(kept(first.server), demo);
    // Each alert is removed by the value of its first field. The server is not started in this
    // test, so the removals must reach the file without that.
    for (const DataRow& alert : first.server.records(kAlertDomain))
      first.server.remove_record(kAlertDomain, alert.front().second);
  }
  UserDataStore store(file_);
  DemoServer second;
  store.attach(second.server, report());
  // The demo's alerts were added to this server too; the file's mark of an emptied domain must win
  // over them.
  EXPECT_TRUE(second.server.records(kAlertDomain).empty());
  EXPECT_EQ(second.server.records(kBrokerSettingDomain), demo[5]);
  // Without any demo alerts the check for an empty domain would prove nothing.
  EXPECT_FALSE(demo[0].empty());
}

TEST_F(UserDataStoreTest, ADamagedFileIsReportedKeptAsideAndTheDemoServed) {
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // store opens it.
  std::ofstream(file_, std::ios::binary) << "these are not the kept records\n";
  UserDataStore store(file_);
  // Damage is reported through problem() but does not stop the keeping.
  EXPECT_TRUE(store.keeping());
  EXPECT_NE(store.problem().find("is damaged"), std::string::npos) << store.problem();
  DemoServer server;
  const auto demo = kept(server.server);
  store.attach(server.server, report());
  EXPECT_EQ(kept(server.server), demo);
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    // Other files in the folder are passed over; only names with this marker count as set aside.
    if (entry.path().filename().string().find(".damaged-") == std::string::npos) continue;
    ++aside;
    std::ifstream in(entry.path());
    std::string text;
    std::getline(in, text);
    // getline drops the line end, so the text is compared without it.
    EXPECT_EQ(text, "these are not the kept records");
  }
  EXPECT_EQ(aside, 1);
}

}  // namespace
}  // namespace peers
