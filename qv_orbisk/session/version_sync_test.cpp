#include "qv_orbisk/session/version_sync.h"

#include <gtest/gtest.h>

#include <cryptopp/sha.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string_view>
#include <thread>

#include "peers/web_service/user_data_endpoints.h"
#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/session/user_data_service_fixture.h"
#include "testing/file_text.h"
#include "testing/log_capture.h"
#include "testing/raw_tcp_peer.h"
#include "testing/wait.h"

namespace {

namespace fs = std::filesystem;
using Entry = peers::UserDataEndpoints::Entry;

std::string B64(const std::string& text) {
  std::string out;
  CBase64Coding().EncodeText(text, out);
  return out;
}

class VersionSyncTest : public qv::testing::UserDataServiceTest {
 protected:
  void SetUp() override {
    UserDataServiceTest::SetUp();
    sync_ = MakeSync("alice");
  }
  void TearDown() override {
    sync_.reset();
    UserDataServiceTest::TearDown();
  }

  std::unique_ptr<CVersionSynchronizer> MakeSync(const std::string& user,
                                                 const std::string& token = {}) {
    auto sync = std::make_unique<CVersionSynchronizer>();
    sync->SetServiceUrl(service_->BaseUrl());
    sync->SetTokenSource([token] { return token; });
    sync->SetUser(user);
    return sync;
  }

  void PutTemplate(const std::string& kind, const std::string& name, const std::string& text) {
    fs::create_directories(KindFolder(kind));
    qv::testing::WriteWholeFile(KindFolder(kind) / (name + ".xml"), text);
  }
  std::size_t Calls(const std::string& kind, const std::string& action) {
    std::size_t n = 0;
    for (const auto& call : endpoints_.Calls()) n += call.key == kind && call.action == action;
    return n;
  }
  std::set<std::string> Files(const std::string& kind) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(KindFolder(kind), ec), end; !ec && it != end; ++it)
      if (it->is_regular_file() && it->path().extension() == ".xml")
        names.insert(it->path().stem().string());
    return names;
  }
  long long LocalRevision(const std::string& kind, const std::string& user = "alice") {
    long long revision = -1;
    return read_local_revision(kind, revision, user) ? revision : -1;
  }
  // A packed value of (name, content) pairs.
  static std::string Pack(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string text = "<TemplateGroup>";
    for (const auto& [name, content] : items)
      text += "<GroupItem Name=\"" + name + "\">" + XmlDocument::escape_text(content) +
              "</GroupItem>";
    return text + "</TemplateGroup>";
  }
  void Check(CVersionSynchronizer& sync, const std::string& kind) {
    sync.Post({kind, CVersionSynchronizer::kCheck});
    sync.ProcessRequests();
  }

  std::unique_ptr<CVersionSynchronizer> sync_;
};

// The revision cases: what a check does for a local and a service revision.
TEST_F(VersionSyncTest, RevisionCases) {
  struct Case {
    const char* what;
    std::function<void(const std::string& kind)> arrange;
    std::function<void(const std::string& kind)> verify;
  };
  const std::vector<Case> cases = {
      {"no revision file against service 0: uploaded",
       [&](const std::string& kind) { PutTemplate(kind, "Mine", "<Setting A=\"1\"/>"); },
       [&](const std::string& kind) {
         const auto stored = endpoints_.Get("alice", kind);
         ASSERT_TRUE(stored);
         EXPECT_EQ(stored->revision, 1);
         EXPECT_NE(stored->value.find("<GroupItem Name=\"Mine\">&lt;Setting A=\"1\"/&gt;"),
                   std::string::npos)
             << stored->value;
         EXPECT_EQ(sync_->ServiceRevision(kind), 1);
       }},
      {"no revision file against service 1: nothing",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting/>");
         endpoints_.Put("alice", kind, {1, Pack({{"Theirs", "<Setting/>"}})});
       },
       [&](const std::string& kind) {
         EXPECT_EQ(Files(kind), (std::set<std::string>{"Mine"}));
         EXPECT_EQ(endpoints_.Get("alice", kind)->revision, 1);
       }},
      {"service newer: downloaded, the unsynced local file kept as a conflict copy",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting Mine=\"1\"/>");
         endpoints_.Put("alice", kind, {3, Pack({{"Theirs", "<Setting T=\"1\"/>"}})});
       },
       [&](const std::string& kind) {
         EXPECT_EQ(Files(kind), (std::set<std::string>{"Mine_conflict", "Theirs"}));
         EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder(kind) / "Theirs.xml"),
                   "<Setting T=\"1\"/>");
         // The copy went up with the next check, one revision on.
         EXPECT_EQ(LocalRevision(kind), 4);
         EXPECT_EQ(endpoints_.Get("alice", kind)->revision, 4);
         EXPECT_NE(endpoints_.Get("alice", kind)->value.find("Mine_conflict"), std::string::npos);
       }},
      {"a file of only the line 7 belongs to anybody",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting/>");
         qv::testing::WriteWholeFile(KindFolder(kind) / "version", "7");
         endpoints_.Put("alice", kind, {7, Pack({})});
       },
       [&](const std::string& kind) {
         EXPECT_EQ(LocalRevision(kind), 7);
         EXPECT_EQ(Files(kind), (std::set<std::string>{"Mine"}));
         EXPECT_EQ(Calls(kind, "load") + Calls(kind, "save"), 0u);
       }},
      {"revision file of another user: set aside, revision 1 for this one, empty folder up",
       [&](const std::string& kind) {
         PutTemplate(kind, "Bobs", "<Setting/>");
         qv::testing::WriteWholeFile(KindFolder(kind) / "version", "5\n" + B64("bob"));
       },
       [&](const std::string& kind) {
         EXPECT_TRUE(Files(kind).empty());
         EXPECT_EQ(LocalRevision(kind), 1);
         const auto stored = endpoints_.Get("alice", kind);
         ASSERT_TRUE(stored);
         EXPECT_EQ(stored->value.find("Bobs"), std::string::npos) << "bob's files stay his";
         long long bobs = 0;
         EXPECT_FALSE(read_local_revision(kind, bobs, "bob"));
       }},
      {"empty download deletes the synced files and takes the revision",
       [&](const std::string& kind) {
         PutTemplate(kind, "Old", "<Setting/>");
         Check(*sync_, kind);  // uploads revision 1: "Old" is now in step
         endpoints_.Put("alice", kind, {6, ""});
         sync_->RefreshRevisions();
       },
       [&](const std::string& kind) {
         EXPECT_TRUE(Files(kind).empty());
         EXPECT_EQ(LocalRevision(kind), 6);
       }},
      {"downloaded names with a backslash or a colon are not written",
       [&](const std::string& kind) {
         endpoints_.Put("alice", kind,
                        {2, Pack({{"a\\b", "<Setting/>"}, {"c:d", "<Setting/>"}, {"ok", "x"}})});
       },
       [&](const std::string& kind) {
         EXPECT_EQ(Files(kind), (std::set<std::string>{"ok"}));
         EXPECT_EQ(LocalRevision(kind), 2);
       }},
      {"a save answered other than OK leaves the revision map",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting/>");
         endpoints_.AnswerSavesWith("ok", 1);
       },
       [&](const std::string& kind) {
         EXPECT_EQ(sync_->ServiceRevision(kind), 0);
         EXPECT_FALSE(endpoints_.Get("alice", kind));
         Check(*sync_, kind);  // the next check uploads again
         EXPECT_EQ(sync_->ServiceRevision(kind), 1);
       }},
      {"two local changes before a run: one upload, then equal",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting/>");
         Check(*sync_, kind);
         for (int i = 0; i < 2; ++i) {
           sync_->OnLocalChange(kind);
           sync_->Post({kind, CVersionSynchronizer::kCheck});
         }
       },
       [&](const std::string& kind) {
         EXPECT_EQ(LocalRevision(kind), 3);
         EXPECT_EQ(endpoints_.Get("alice", kind)->revision, 3);
         EXPECT_EQ(Calls(kind, "save"), 2u) << "the first sync and one more";
       }},
      {"a download cut short keeps the local copy and its revision",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting Mine=\"1\"/>");
         Check(*sync_, kind);  // revision 1 in step
         const std::string whole = Pack({{"Mine", "<Setting Theirs=\"1\"/>"}, {"More", "x"}});
         endpoints_.Put("alice", kind, {4, whole.substr(0, whole.size() / 2 + 7)});
         sync_->RefreshRevisions();
       },
       [&](const std::string& kind) {
         EXPECT_EQ(Files(kind), (std::set<std::string>{"Mine"}));
         EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder(kind) / "Mine.xml"),
                   "<Setting Mine=\"1\"/>");
         EXPECT_EQ(LocalRevision(kind), 1);
       }},
      {"a download that is no packed folder keeps the local copy and its revision",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting/>");
         Check(*sync_, kind);
         endpoints_.Put("alice", kind, {4, "<html><body>Service busy</body></html>"});
         sync_->RefreshRevisions();
       },
       [&](const std::string& kind) {
         EXPECT_EQ(Files(kind), (std::set<std::string>{"Mine"}));
         EXPECT_EQ(LocalRevision(kind), 1);
       }},
      {"a refused request changes nothing and the next check retries",
       [&](const std::string& kind) {
         PutTemplate(kind, "Mine", "<Setting/>");
         endpoints_.FailNext(500, 1);
       },
       [&](const std::string& kind) {
         EXPECT_FALSE(endpoints_.Get("alice", kind));
         EXPECT_FALSE(sync_->ServiceRevision(kind));
         Check(*sync_, kind);
         EXPECT_EQ(endpoints_.Get("alice", kind)->revision, 1);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kind = "Kind" + std::to_string(++n);
    sync_ = MakeSync("alice");
    endpoints_.AnswerSavesWith({}, 0);
    c.arrange(kind);
    Check(*sync_, kind);
    c.verify(kind);
  }
}

TEST_F(VersionSyncTest, EmptyUserQueuesNothing) {
  auto sync = MakeSync("");
  PutTemplate("Quiet", "Mine", "<Setting/>");
  sync->Enqueue("Quiet", false);
  sync->Enqueue("Quiet", true);
  EXPECT_TRUE(sync->WaitForWorker(qv::testing::kWaitLimit));
  EXPECT_TRUE(endpoints_.Calls().empty());
}

// Names with form characters and letters beyond ASCII arrive as they are, and
// each request carries the user's token as "Authorization", no scheme word.
TEST_F(VersionSyncTest, UserNamesAndTokenReachTheService) {
  endpoints_.SetTokens({{"a&b=c", "tok-1"}, {"Zoë", "tok-2"}});
  for (const auto& [user, token] :
       std::vector<std::pair<std::string, std::string>>{{"a&b=c", "tok-1"}, {"Zoë", "tok-2"}}) {
    SCOPED_TRACE(user);
    auto sync = MakeSync(user, token);
    PutTemplate("Names", "T", "<Setting U=\"" + user + "\"/>");
    fs::remove(KindFolder("Names") / "version");
    Check(*sync, "Names");
    const auto stored = endpoints_.Get(user, "Names");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->revision, 1);
    EXPECT_NE(stored->value.find(XmlDocument::escape_text("U=\"" + user + "\"")),
              std::string::npos);
    const auto calls = endpoints_.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().user, user);
    EXPECT_EQ(calls.back().authorization, token);
  }
  // The form went percent-encoded: the raw body never holds the bare name.
  bool bare = false;
  for (const auto& request : service_->Requests())
    bare = bare || request.body.find("a&b=c") != std::string::npos;
  EXPECT_FALSE(bare);

  // A wrong token is refused and nothing changes on either side.
  endpoints_.Put("Zoë", "Names", {9, Pack({{"Server", "<Setting/>"}})});
  auto intruder = MakeSync("Zoë", "tok-1");
  const auto before = Files("Names");
  const long long local = LocalRevision("Names", "Zoë");
  intruder->RefreshRevisions();
  Check(*intruder, "Names");
  EXPECT_EQ(Files("Names"), before);
  EXPECT_EQ(LocalRevision("Names", "Zoë"), local);
  EXPECT_EQ(endpoints_.Get("Zoë", "Names")->revision, 9);
  EXPECT_EQ(endpoints_.Calls().back().authorization, "tok-1");
  // No token at all: no header.
  auto anonymous = MakeSync("Zoë", "");
  Check(*anonymous, "Names");
  EXPECT_EQ(endpoints_.Calls().back().authorization, "");
}

// A template saved here while another machine moved the service on: the
// download keeps it as a copy, and the copy reaches the service too, whether
// this terminal had seen the service's new revision or not.
TEST_F(VersionSyncTest, SaveMadeWhileBehindSurvivesOnBothSides) {
  for (const bool refreshed : {false, true}) {
    SCOPED_TRACE(refreshed ? "revision map refreshed" : "revision map stale");
    const std::string kind = refreshed ? "ChartB" : "ChartA";
    PutTemplate(kind, "Shared", "<Setting V=\"1\"/>");
    Check(*sync_, kind);
    ASSERT_EQ(endpoints_.Get("alice", kind)->revision, 1);
    // Another machine saves revision 2; here the user edits "Shared" meanwhile.
    endpoints_.Put("alice", kind, {2, Pack({{"Shared", "<Setting V=\"2\"/>"}})});
    PutTemplate(kind, "Shared", "<Setting V=\"local\"/>");
    sync_->OnLocalChange(kind);
    if (refreshed) sync_->RefreshRevisions();
    Check(*sync_, kind);
    EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder(kind) / "Shared.xml"),
              "<Setting V=\"2\"/>");
    EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder(kind) / "Shared_conflict.xml"),
              "<Setting V=\"local\"/>");
    const auto stored = endpoints_.Get("alice", kind);
    EXPECT_EQ(stored->revision, 3);
    EXPECT_NE(stored->value.find("Shared_conflict"), std::string::npos);
    EXPECT_NE(stored->value.find("V=\"2\""), std::string::npos);
    EXPECT_EQ(LocalRevision(kind), 3);
  }
}

std::string Sha256Hex(const std::string& text) {
  std::array<CryptoPP::byte, CryptoPP::SHA256::DIGESTSIZE> digest{};
  CryptoPP::SHA256().CalculateDigest(
      digest.data(), reinterpret_cast<const CryptoPP::byte*>(text.data()), text.size());
  std::string hex;
  for (const CryptoPP::byte b : digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// A save that comes while a download is about to replace the folder waits
// for it and stays: its file is there afterwards, its revision is above the
// downloaded one, and the next check sends it.
TEST_F(VersionSyncTest, ASaveDuringADownloadIsNotTakenAway) {
  PutTemplate("Raced", "Mine", "<Setting V=\"1\"/>");
  Check(*sync_, "Raced");
  endpoints_.Put("alice", "Raced", {2, Pack({{"Mine", "<Setting V=\"2\"/>"}})});
  sync_->RefreshRevisions();
  std::future<bool> save;
  sync_->SetStepHookForTesting([&](std::string_view step) {
    if (step != "replace" || save.valid()) return;
    save = std::async(std::launch::async, [&] {
      return sync_->ChangeLocalFiles("Raced", [&] {
        PutTemplate("Raced", "New", "<Setting V=\"new\"/>");
        return true;
      });
    });
    // Given the time to cut in, which a save must not do.
    save.wait_for(std::chrono::milliseconds(200));
  });
  Check(*sync_, "Raced");
  sync_->SetStepHookForTesting({});
  ASSERT_TRUE(save.valid());
  EXPECT_TRUE(save.get());
  EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder("Raced") / "Mine.xml"), "<Setting V=\"2\"/>");
  EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder("Raced") / "New.xml"), "<Setting V=\"new\"/>");
  EXPECT_EQ(LocalRevision("Raced"), 3);
  Check(*sync_, "Raced");
  const auto stored = endpoints_.Get("alice", "Raced");
  EXPECT_EQ(stored->revision, 3);
  EXPECT_NE(stored->value.find("V=\"new\""), std::string::npos);
}

// A save while an upload packs the folder: what goes up and the digests kept
// of it are of the same files, so the next download sees no change of its own
// here; the save goes up with the next check.
TEST_F(VersionSyncTest, AnUploadKeepsTheDigestsOfWhatItSent) {
  PutTemplate("Packed", "Busy", "<Setting V=\"1\"/>");
  bool saved = false;
  sync_->SetStepHookForTesting([&](std::string_view step) {
    if (step != "read" || saved) return;
    saved = true;
    PutTemplate("Packed", "Busy", "<Setting V=\"saved meanwhile\"/>");
    sync_->OnLocalChange("Packed");
  });
  Check(*sync_, "Packed");
  sync_->SetStepHookForTesting({});
  const auto sent = endpoints_.Get("alice", "Packed");
  ASSERT_TRUE(sent);
  const auto items = ParsePacked(sent->value);
  ASSERT_TRUE(items && items->size() == 1u);
  const SyncedState synced =
      ParseSynced(qv::testing::ReadWholeFile(KindFolder("Packed") / ".synced"));
  ASSERT_EQ(synced.digests.count("Busy"), 1u);
  EXPECT_EQ(synced.digests.at("Busy"), Sha256Hex(items->front().second));
  EXPECT_EQ(LocalRevision("Packed"), 2);
  Check(*sync_, "Packed");
  EXPECT_NE(endpoints_.Get("alice", "Packed")->value.find("saved meanwhile"), std::string::npos);
}

// The revision file and the digests of what was synchronised are written
// again at every exchange: they are notes of their own format, replaced in
// place, never set aside as damaged templates.
TEST_F(VersionSyncTest, TheFolderNotesAreRewrittenWithoutBeingSetAside) {
  PutTemplate("Packed", "Busy", "<Setting V=\"1\"/>");
  Check(*sync_, "Packed");
  PutTemplate("Packed", "Busy", "<Setting V=\"2\"/>");
  sync_->OnLocalChange("Packed");
  Check(*sync_, "Packed");
  ASSERT_EQ(LocalRevision("Packed"), 2);
  std::vector<std::string> aside;
  for (const auto& entry : fs::directory_iterator(KindFolder("Packed")))
    if (entry.path().filename().string().find(".bad-") != std::string::npos)
      aside.push_back(entry.path().filename().string());
  EXPECT_TRUE(aside.empty()) << aside.front();
}

// Two users of one terminal: each finds their own templates on return.
TEST_F(VersionSyncTest, UsersAThenBThenAKeepTheirTemplates) {
  PutTemplate("Layout", "AlicesOwn", "<Setting/>");
  Check(*sync_, "Layout");
  auto bob = MakeSync("bob");
  Check(*bob, "Layout");
  EXPECT_TRUE(Files("Layout").empty());
  PutTemplate("Layout", "BobsOwn", "<Setting/>");
  bob->OnLocalChange("Layout");
  Check(*bob, "Layout");
  EXPECT_EQ(endpoints_.Get("bob", "Layout")->value.find("AlicesOwn"), std::string::npos);

  endpoints_.FailNext(503, 100);  // alice returns while the service is away
  auto alice = MakeSync("alice");
  Check(*alice, "Layout");
  EXPECT_EQ(Files("Layout"), (std::set<std::string>{"AlicesOwn"}));
  EXPECT_EQ(LocalRevision("Layout"), 1);
  endpoints_.FailNext(0, 0);
  Check(*bob, "Layout");
  EXPECT_EQ(Files("Layout"), (std::set<std::string>{"BobsOwn"}));
  EXPECT_FALSE(WritableByOthers(KindFolder("Layout") / ".users"));
}

// A staff session handing the queue to other users: whatever state alice's
// own folder is in (never synchronised, a revision file naming no user, in
// step), none of her templates reaches bob's account; she gets them back
// when the queue returns to her, and bob's stay his. A request queued for
// alice and still waiting when the queue moved on is dropped, not sent in
// bob's name.
TEST_F(VersionSyncTest, ASwitchToAnotherUserNeverTakesTheCurrentUsersTemplates) {
  const struct {
    const char* what;
    std::function<void(const std::string& kind)> arrange;
  } cases[] = {
      {"no revision file", [](const std::string&) {}},
      {"a revision file naming no user",
       [this](const std::string& kind) {
         qv::testing::WriteWholeFile(KindFolder(kind) / "version", "4\n");
       }},
      {"in step", [this](const std::string& kind) { Check(*sync_, kind); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kind = "Scripts" + std::to_string(++n);
    endpoints_.Put("bob", kind, {3, Pack({{"BobsScripts", "<Setting B=\"1\"/>"}})});
    PutTemplate(kind, "AlicesScripts", "<Setting A=\"1\"/>");
    c.arrange(kind);
    ASSERT_TRUE(sync_->SwitchUser("bob", kind, qv::testing::kWaitLimit));
    EXPECT_EQ(sync_->GetUser(), "bob");
    EXPECT_EQ(Files(kind), (std::set<std::string>{"BobsScripts"}));
    PutTemplate(kind, "BobsNew", "<Setting/>");
    sync_->OnLocalChange(kind);
    sync_->Enqueue(kind, false);
    const auto bobs = endpoints_.Get("bob", kind);
    ASSERT_TRUE(bobs);
    EXPECT_NE(bobs->value.find("BobsNew"), std::string::npos);
    EXPECT_EQ(bobs->value.find("AlicesScripts"), std::string::npos);

    ASSERT_TRUE(sync_->SwitchUser("alice", kind, qv::testing::kWaitLimit));
    EXPECT_EQ(Files(kind), (std::set<std::string>{"AlicesScripts"}));
    const auto alices = endpoints_.Get("alice", kind);
    if (alices) {
      EXPECT_EQ(alices->value.find("Bobs"), std::string::npos);
    }
  }

  // Queued under alice, taken after the queue went to bob.
  sync_->Post({"Late", CVersionSynchronizer::kUpload});
  sync_->SetUser("bob");
  const std::size_t before = endpoints_.Calls().size();
  sync_->ProcessRequests();
  EXPECT_EQ(endpoints_.Calls().size(), before);
  // Without a current user there is nobody to hand the folder back to.
  auto nobody = MakeSync("");
  EXPECT_FALSE(nobody->SwitchUser("bob", "Scripts1", qv::testing::kWaitLimit));
  EXPECT_EQ(nobody->GetUser(), "");
}

// The worker and a synchronous caller drain one queue at once; every kind is
// handled once and the run is clean under ThreadSanitizer.
TEST_F(VersionSyncTest, WorkerAndCallerDrainOneQueue) {
  constexpr int kKinds = 12;
  for (int i = 0; i < kKinds; ++i) PutTemplate("Q" + std::to_string(i), "T", "<Setting/>");
  std::thread poster([&] {
    for (int i = 0; i < kKinds; i += 2) sync_->Enqueue("Q" + std::to_string(i), true);
  });
  for (int i = 1; i < kKinds; i += 2) sync_->Enqueue("Q" + std::to_string(i), false);
  poster.join();
  sync_->Enqueue("Q0", true);
  ASSERT_TRUE(qv::testing::WaitUntil([&] {
    for (int i = 0; i < kKinds; ++i)
      if (!endpoints_.Get("alice", "Q" + std::to_string(i))) return false;
    return true;
  }));
  ASSERT_TRUE(sync_->WaitForWorker(qv::testing::kWaitLimit));
  for (int i = 0; i < kKinds; ++i)
    EXPECT_EQ(sync_->ServiceRevision("Q" + std::to_string(i)), 1) << i;
}

// A save and a check on this thread while the worker's upload waits for its
// answer: the check waits for that upload, the save's revision is not
// written back over, and both the save and the next one reach the service
// without a conflict copy.
TEST_F(VersionSyncTest, ASaveWhileTheWorkersUploadIsInFlightIsSentToo) {
  PutTemplate("Held", "First", "<Setting V=\"1\"/>");
  endpoints_.SetDelay(std::chrono::milliseconds(300));
  sync_->Enqueue("Held", true);
  // The stand-in stores a save as it arrives and answers it later.
  ASSERT_TRUE(qv::testing::WaitUntil([&] { return Calls("Held", "save") == 1; }));
  endpoints_.SetDelay(std::chrono::milliseconds(0));
  PutTemplate("Held", "Second", "<Setting V=\"2\"/>");
  sync_->OnLocalChange("Held");
  sync_->Enqueue("Held", false);
  ASSERT_TRUE(sync_->WaitForWorker(qv::testing::kWaitLimit));
  auto stored = endpoints_.Get("alice", "Held");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->revision, 2);
  EXPECT_NE(stored->value.find("Second"), std::string::npos);
  EXPECT_EQ(LocalRevision("Held"), 2);
  EXPECT_EQ(sync_->ServiceRevision("Held"), 2);

  PutTemplate("Held", "Third", "<Setting V=\"3\"/>");
  sync_->OnLocalChange("Held");
  sync_->Enqueue("Held", false);
  stored = endpoints_.Get("alice", "Held");
  EXPECT_EQ(stored->revision, 3);
  EXPECT_NE(stored->value.find("Third"), std::string::npos);
  EXPECT_EQ(Files("Held"), (std::set<std::string>{"First", "Second", "Third"}));
}

// A versioned template's save bumps the revision and the worker uploads it.
TEST_F(VersionSyncTest, VersionedItemSaveIsUploadedByTheWorker) {
  CVersionSynchronizer& sync = CVersionSynchronizer::instance();
  sync.SetServiceUrl(service_->BaseUrl());
  sync.SetTokenSource([] { return std::string("tok"); });
  sync.SetUser("carol");
  TemplateList list("StockChart");
  CVersionTemplateGroupHelper group(&list, "", get_template_extension());
  qv::testing::TemplateSample sample;
  sample.data = kit::testing::PropSample::Filled();
  auto item = group.SaveAs(&sample, "Mine");
  ASSERT_TRUE(item);
  ASSERT_TRUE(dynamic_cast<CVersionFileTemplateItem*>(item.get()));
  ASSERT_TRUE(qv::testing::WaitUntil([&] { return endpoints_.Get("carol", "StockChart").has_value(); }));
  ASSERT_TRUE(sync.WaitForWorker(qv::testing::kWaitLimit));
  EXPECT_EQ(endpoints_.Get("carol", "StockChart")->revision, 2);
  EXPECT_EQ(LocalRevision("StockChart", "carol"), 2);
  sync.SetUser("");
  sync.SetServiceUrl("");
}

// Packing and unpacking keep every byte of the files.
TEST_F(VersionSyncTest, PackAndUnpackKeepTheFiles) {
  const std::string awkward = "<Setting A=\"&amp; &lt;\">\n  Zoë ]]> \"q\"</Setting>\n";
  PutTemplate("Pack", "One", awkward);
  PutTemplate("Pack", "Two & more", "<Setting/>");
  std::string value;
  ASSERT_TRUE(pack_template_folder("Pack", value));
  XmlDocument check;
  EXPECT_TRUE(check.set_document(value)) << value;
  if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
    const fs::path packed = Home() / "packed.xml";
    qv::testing::WriteWholeFile(packed, value);
    EXPECT_EQ(std::system(("xmllint --noout '" + packed.string() + "' 2>&1").c_str()), 0) << value;
  }
  fs::remove_all(KindFolder("Pack"));
  ASSERT_TRUE(unpack_template_folder("Pack", value));
  EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder("Pack") / "One.xml"), awkward);
  EXPECT_EQ(Files("Pack"), (std::set<std::string>{"One", "Two & more"}));
  EXPECT_FALSE(unpack_template_folder("Pack", "<Other/>"));
  EXPECT_EQ(Files("Pack").size(), 2u) << "a value without TemplateGroup changes nothing";
  // The revision file keeps its form.
  ASSERT_TRUE(write_local_revision("Pack", 12, "Zoë"));
  EXPECT_EQ(qv::testing::ReadWholeFile(KindFolder("Pack") / "version"), "12\n" + B64("Zoë"));
}

// A service that does not answer: each request ends at the session's time
// limit, the log says so once (not once a request) and again when it answers;
// a closing program sends none of the requests still queued.
TEST_F(VersionSyncTest, AServiceThatDoesNotAnswerIsSaidOnceAndNotWaitedForAtTheClose) {
  using namespace std::chrono_literals;
  qv::testing::LogCapture log("orbisk.session");
  const auto said = [&](log4cplus::LogLevel level, const std::string& part) {
    int n = 0;
    for (const auto& line : log.lines())
      n += line.level == level && line.text.find(part) != std::string::npos;
    return n;
  };
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  endpoints_.SetDelay(20s);
  for (const char* kind : {"Stall1", "Stall2", "Stall3"}) {
    PutTemplate(kind, "T", "<Setting/>");
    qv::testing::WriteWholeFile(KindFolder(kind) / "version", "2\n" + B64("alice"));
    Check(*sync_, kind);
    EXPECT_EQ(LocalRevision(kind), 2);
  }
  EXPECT_TRUE(sync_->ServiceUnanswered());
  EXPECT_EQ(said(log4cplus::WARN_LOG_LEVEL, "The template service does not answer"), 1);
  EXPECT_EQ(said(log4cplus::WARN_LOG_LEVEL, "\"Stall1\""), 1);

  endpoints_.SetDelay(0ms);
  Check(*sync_, "Stall1");
  EXPECT_FALSE(sync_->ServiceUnanswered());
  EXPECT_EQ(said(log4cplus::INFO_LOG_LEVEL, "The template service answers again"), 1);
  EXPECT_EQ(endpoints_.Get("alice", "Stall1")->revision, 2);

  // Closing: the request in hand ends at the limit, the queued ones stay.
  endpoints_.SetDelay(20s);
  const std::size_t before = endpoints_.Calls().size();
  for (const char* kind : {"Stall2", "Stall3", "Stall1"}) sync_->Enqueue(kind, true);
  sync_->Shutdown();
  EXPECT_EQ(endpoints_.Calls().size(), before + 1);
  EXPECT_EQ(said(log4cplus::WARN_LOG_LEVEL, "The template service does not answer"), 2);
  CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
}

// A service that trickles its reply: the sync's exchange ends at the session's
// whole-request limit, and the log says it timed out.
TEST_F(VersionSyncTest, AServiceThatTricklesIsLoggedAsTimedOut) {
  using namespace std::chrono_literals;
  qv::testing::RawTcpPeer peer(qv::testing::RawTcpPeer::TricklingHttpReply());
  qv::testing::LogCapture log("orbisk.session");
  PutTemplate("Slow", "T", "<Setting/>");
  CVersionSynchronizer sync;
  sync.SetServiceUrl("http://" + peer.Address());
  sync.SetUser("alice");
  CHttpSession::SetDefaultRequestTimeLimit(300ms);
  Check(sync, "Slow");
  CHttpSession::SetDefaultRequestTimeLimit(CHttpSession::kDefaultRequestTimeLimit);
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "timed out"));
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "\"Slow\""));
}

}  // namespace
