// The broker-setting domain of the stand-in, seen through a plain socket
// client: settings numbered by the server and kept to their owner. (The
// categories' classification is seen through the data cache's folder tests.)
#include "peers/data_server/folder_domains.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "testing/wire/wire_client.h"

namespace peers {
namespace {

using qv::testing::WireClient;

constexpr int kId = 24;
constexpr int kUserID = 209;
constexpr int kBrokerName = 250;
constexpr long long kAlice = 1001;
constexpr long long kBob = 1002;

qv::Term field(int id) { return qv::make_field_expr(id); }

class FolderDomainsTest : public ::testing::Test {
 protected:
  // The user and the domains are in place before the server starts, and the port is read only
  // after that. The login uses the connection that all later queries go through.
  void SetUp() override {
    server_ = std::make_unique<DataServer>();
    server_->add_user("alice", "a-pass", static_cast<std::int32_t>(kAlice));
    add_folder_domains(*server_);
    server_->start();
    alice_ = std::make_unique<WireClient>(server_->port());
    alice_->log_in("alice", "a-pass");
  }

  // "" for 40, the reason for 41.
  std::string apply(const qv::Query& query) {
    alice_->send_query(query);
    const auto answer = alice_->next();
    // Covers both no message and an empty one, with a text that differs from success and from a
    // refusal's reason.
    if (!answer || !*answer) return "no answer";
    if ((*answer)->type() == qv::MT_ACK_YES) return "";
    return qv::testing::ack_reason(**answer);
  }

  // Leaves out the Id so that the server has to assign it.
  qv::Query insert_broker(long long owner, const char* name) {
    qv::Query query(qv::ALL_MARKETS);
    query
        .insert({qv::assign(field(kUserID), qv::make_int64_expr(owner)),
                 qv::assign(field(kBrokerName), qv::make_string_expr(name))})
        .domain(kBrokerSettingDomain);
    return query;
  }

  std::unique_ptr<DataServer> server_;
  // Declared after the server, so it is destroyed first and the client goes before its server
  // does.
  std::unique_ptr<WireClient> alice_;
};

TEST_F(FolderDomainsTest, BrokerSettingsAreNumberedAndKeptToTheirOwner) {
  // Put in on the server's side, past the owner guard. Its Id of 4 makes 5 the next free number.
  server_->upsert_record(kBrokerSettingDomain, {{kId, 4LL}, {kUserID, kBob}});
  EXPECT_EQ(apply(insert_broker(kAlice, "Lion")), "");
  EXPECT_EQ(apply(insert_broker(kBob, "Not mine")), "Not the user's record");
  const auto rows = server_->records(kBrokerSettingDomain);
  // The refused insert left no row. Records come in key order, so Bob's 4 is first and Alice's 5
  // second.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(*find_field(rows[1], kId), qv::FieldValue(5LL));
  EXPECT_EQ(*find_field(rows[1], kUserID), qv::FieldValue(kAlice));
}

}  // namespace
}  // namespace peers
