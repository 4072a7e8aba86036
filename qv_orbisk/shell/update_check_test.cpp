/*
 * Tests the version rules, the reading of the configuration, the making of its address and the
 * whole check against a local web service. The first tests call the free functions directly. Those
 * of the fixture start an UpdateCheck on its worker and then run the dispatcher's queue, through
 * which the answer reaches the callback. The fixture therefore has to set the main dispatcher
 * before a check starts and take it away afterwards.
 */
#include "qv_orbisk/shell/update_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "kit/ui_dispatcher.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "qv_orbisk/shell/program_news_fixture.h"
#include "testing/wait.h"

namespace {

// The case tables are built around this version, with 857 and 859 just beside it; changing it
// changes which releases count as newer.
constexpr ProgramVersion kRunning{6, 12, 0, 858};

// An expected nullopt equals only an empty result, so one comparison covers accepted and refused
// texts. 999999999 and 1000000000 lie on either side of the nine-digit limit, and the longer row
// of nines overflows inside from_chars.
TEST(ProgramVersionTest, OnlyFourPlainNumbersParse) {
  struct Case {
    const char* text;
    std::optional<ProgramVersion> version;
  } cases[] = {
      {"6.12.0.858", ProgramVersion{6, 12, 0, 858}},
      {"0.0.0.0", ProgramVersion{}},
      {"6.12.0.0858", ProgramVersion{6, 12, 0, 858}},
      {"999999999.1.2.3", ProgramVersion{999999999, 1, 2, 3}},
      {"6.12.0.858 ", std::nullopt},
      {" 6.12.0.858", std::nullopt},
      {"6.12.0", std::nullopt},
      {"6.12.0.858.1", std::nullopt},
      {"6.12..858", std::nullopt},
      {"6.12.0.", std::nullopt},
      {"-6.12.0.859", std::nullopt},
      {"6.12.0.+859", std::nullopt},
      {"6.12.0.85a", std::nullopt},
      {"1000000000.0.0.0", std::nullopt},
      {"99999999999999999999.0.0.0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_program_version(c.text), c.version) << c.text;
  EXPECT_EQ(kRunning.text(), "6.12.0.858");
}

TEST(ProgramVersionTest, ANewerReleaseIsOneWithGreaterNumbers) {
  // Compared as numbers, part by part: "6.12.0.1000" is newer than
  // "6.12.0.858" though it sorts before it as text.
  struct Case {
    const char* version;
    // False stands for an equal, an older and an unreadable version alike; the last row, with its
    // trailing blank, is the unreadable one.
    bool offered;
  } cases[] = {
      {"6.12.0.858", false}, {"6.12.0.859", true},  {"6.12.0.1000", true}, {"6.12.1.0", true},
      {"6.13.0.0", true},    {"7.0.0.0", true},     {"6.11.0.1", false},   {"6.11.99.9999", false},
      {"5.99.9.9999", false}, {"6.12.0.857", false}, {"6.12.0.858 ", false},
  };
  for (const auto& c : cases) {
    // Each version is wrapped in a whole document, so the cases pass through the XML reading as
    // well as the comparison.
    const auto offered =
        newer_release(peers::ProgramNewsEndpoints::ConfigurationOf(c.version), kRunning);
    EXPECT_EQ(offered.has_value(), c.offered) << c.version;
    if (offered) {
      // Shows that the release handed back is the one in the document and not the running version.
      EXPECT_EQ(offered->text(), parse_program_version(c.version)->text());
    }
  }
}

TEST(ProgramVersionTest, TheFirstReleaseOfTheHistoryCounts) {
  struct Case {
    const char* name;
    const char* document;
    std::optional<std::string> version;
  } cases[] = {
      {"first of two",
       "<UpdatePlus><ReleaseHistory><Release version=\"6.12.0.900\"/>"
       "<Release version=\"9.0.0.0\"/></ReleaseHistory></UpdatePlus>",
       "6.12.0.900"},
      {"after other elements",
       "<?xml version=\"1.0\"?><UpdatePlus><Notes/><ReleaseHistory><Note/>"
       "<Release version=\"6.12.0.900\"/></ReleaseHistory></UpdatePlus>",
       "6.12.0.900"},
      {"no ReleaseHistory", "<UpdatePlus><Release version=\"7.0.0.0\"/></UpdatePlus>", std::nullopt},
      {"no Release", "<UpdatePlus><ReleaseHistory/></UpdatePlus>", std::nullopt},
      {"no version", "<UpdatePlus><ReleaseHistory><Release/></ReleaseHistory></UpdatePlus>",
       std::nullopt},
      {"other root",
       "<Updates><ReleaseHistory><Release version=\"7.0.0.0\"/></ReleaseHistory></Updates>",
       std::nullopt},
      {"not closed", "<UpdatePlus><ReleaseHistory><Release version=\"7.0.0.0\">", std::nullopt},
      {"no document", "Service unavailable", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_release_version(c.document), c.version) << c.name;
}

TEST(UpdateConfigUrlTest, OnlyAPlainHostMakesAnAddress) {
  const std::string path = "/updates/QV_UpdateConfig.xml";
  EXPECT_EQ(update_config_url("updates.example.com"), "https://updates.example.com" + path);
  EXPECT_EQ(update_config_url("127.0.0.1:8443"), "https://127.0.0.1:8443" + path);
  EXPECT_EQ(update_config_url("[::1]:8443"), "https://[::1]:8443" + path);
  // Each text breaks one rule of the host check: "host:80a" has a letter in the port,
  // "host:123456" a sixth digit, ":443" no name, and "[::1]x" text after the bracket that is no
  // port.
  for (const char* refused : {"", "host/other", "user@host", "host:", "host:80a", ":443",
                              "host?x=1", "host#x", "ho st", "[::1", "[]", "[::1]x", "host:123456"})
    EXPECT_EQ(update_config_url(refused), "") << refused;
}

TEST(UpdateConfigUrlTest, TheHostIsASettingEmptyByDefault) {
  qv::testing::MemorySettings settings;
  EXPECT_EQ(update_host_setting(), "");
  std::string host = "updates.example.com";
  // Exchange stores the value here, while the same call in update_host_setting loads it; the
  // section is opened with false here and with true there.
  settings.OpenSection(kUpdateHostSection, false)->Exchange(kUpdateHostKey, host);
  EXPECT_EQ(update_host_setting(), "updates.example.com");
}

// The check against the stand-in, run on its worker as the frame runs it.
class UpdateCheckTest : public ::testing::Test {
 protected:
  // The dispatcher comes first because the answers of a check pass through it. A failed assertion
  // here makes the test framework skip the test body.
  void SetUp() override {
    kit::UiDispatcher::SetMain(dispatcher_);
    ASSERT_TRUE(news_.ok());
  }
  void TearDown() override { kit::UiDispatcher::SetMain(nullptr); }

  // The release the check offers; fails the test when it brings no answer.
  std::optional<ProgramVersion> Check(const std::string& url) {
    // The callback captures the two locals below by reference, so its answer has to arrive before
    // this method returns; the queue is run for that reason.
    UpdateCheck check;
    int answers = 0;
    std::optional<ProgramVersion> offered;
    EXPECT_TRUE(check.start(url, kRunning, [&](std::optional<ProgramVersion> version) {
      ++answers;
      offered = version;
    }));
    EXPECT_TRUE(dispatcher_->RunJobs(1, qv::testing::kWaitLimit));
    // The count tells an empty offer from no answer at all, as both leave offered without a value.
    EXPECT_EQ(answers, 1);
    return offered;
  }
  std::string Url() { return update_config_url(news_.host()); }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  qv::testing::ProgramNewsService news_;
};

TEST_F(UpdateCheckTest, OnlyANewerReleaseOfTheServedConfigurationIsOffered) {
  struct Case {
    const char* version;
    std::optional<std::string> offered;
  } cases[] = {
      {"6.12.0.858", std::nullopt},
      {"6.12.0.859", "6.12.0.859"},
      {"6.11.0.1", std::nullopt},
      {"6.12.0.858 ", std::nullopt},
  };
  for (const auto& c : cases) {
    news_.endpoints.SetReleaseVersion(c.version);
    const auto offered = Check(Url());
    EXPECT_EQ(offered ? std::optional(offered->text()) : std::nullopt, c.offered) << c.version;
  }
  // Four cases make four requests: each check downloads the document anew, also when the one
  // before offered nothing.
  EXPECT_EQ(news_.service().CountRequests(peers::ProgramNewsEndpoints::kUpdatePath), 4u);
}

TEST_F(UpdateCheckTest, ErrorPagesBrokenConfigurationsAndNoServerOfferNothing) {
  // Missing elements.
  news_.endpoints.SetConfiguration("<UpdatePlus><Release version=\"7.0.0.0\"/></UpdatePlus>");
  EXPECT_EQ(Check(Url()), std::nullopt);
  // An error status whose body reads like a configuration of a newer release.
  for (unsigned status : {500u, 404u, 302u}) {
    news_.endpoints.SetUpdateStatus(status);
    EXPECT_EQ(Check(Url()), std::nullopt) << status;
  }
  // A configuration beyond the size limit is refused, not read in part.
  std::string large = peers::ProgramNewsEndpoints::ConfigurationOf("7.0.0.0");
  // The filler alone is as long as the limit, so the document goes past it and, being an XML
  // comment, leaves the document well formed.
  large.insert(large.find("<UpdatePlus>"), "<!--" + std::string(kUpdateConfigLimit, 'x') + "-->");
  ASSERT_TRUE(newer_release(large, kRunning).has_value());
  news_.endpoints.SetConfiguration(large);
  EXPECT_EQ(Check(Url()), std::nullopt);
  // A port where nothing listens any more.
  unsigned short closed = 0;
  {
    // The service ends with this block and gives up its port; only the number is kept for the
    // request.
    peers::WebService gone({});
    closed = gone.Port();
  }
  EXPECT_EQ(Check(update_config_url("127.0.0.1:" + std::to_string(closed))), std::nullopt);
}

TEST_F(UpdateCheckTest, CertificatesAreChecked) {
  news_.endpoints.SetReleaseVersion("7.0.0.0");
  // A check that succeeds first shows that server, address and version are in order, so the empty
  // result below comes from the changed CA file.
  ASSERT_TRUE(Check(Url()).has_value());
  // The same server with its certificate no longer trusted.
  CHttpSession::SetDefaultCaFile({});
  EXPECT_EQ(Check(Url()), std::nullopt);
}

TEST_F(UpdateCheckTest, NoHostNoCheck) {
  UpdateCheck check;
  EXPECT_FALSE(check.start("", kRunning, [](std::optional<ProgramVersion>) { FAIL(); }));
  // With nothing queued, no late answer can reach the callback, which would fail the test.
  EXPECT_EQ(dispatcher_->QueuedCount(), 0u);
}

}  // namespace
