/*
 * Checks the parts of DataSource that do not depend on a server: how query_sync() merges replies
 * and turns failures into reports, and how report_error() chooses between handler and exception.
 * ScriptedSource supplies the one missing piece, query(), and answers before it returns, so the
 * blocking wait finds its outcome already decided unless the callback is kept unanswered.
 */
#include "lib_qv_protocol/source/data_source.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/source/source_test_fixture.h"

namespace qv {
namespace {

using testing::ErrorLog;

// Makes one record of kind 0 per value, with the text as its single field; an empty list gives
// empty records, not null.
RecordsPtr texts(std::initializer_list<const char*> values) {
  auto records = std::make_shared<Records>();
  for (const char* value : values) {
    records->items.push_back({{{FieldID(11), FieldValue(std::string(value))}}, 0});
  }
  return records;
}

// A data source that answers every query with a fixed list of replies, on
// the caller's thread; it may keep the callback unanswered or drop it.
class ScriptedSource : public DataSource {
 public:
  // Only Keep changes what query() does: the stored callback keeps its AbandonGuard alive, so the
  // wait runs into the time-out. With Replies and Drop the callback dies when query() returns,
  // which ends a wait that has had no last reply.
  enum class Ending { Replies, Keep, Drop };

  ScriptedSource(std::vector<AsyncQueryResult> replies, Ending ending)
      : replies_(std::move(replies)), ending_(ending) {}

  void query(const Query&, ResultCallback callback) override {
    for (const auto& reply : replies_) callback(reply);
    if (ending_ == Ending::Keep) kept_ = std::move(callback);
  }

 private:
  std::vector<AsyncQueryResult> replies_;
  Ending ending_;
  ResultCallback kept_;
};

// In "parts" the third reply is the last, so the fourth is ignored and a to d remain. A negative
// acknowledgement takes its error text from the first field of the first record, so "x" shows up
// among the records only. Records that arrived before a failure are still returned, as "a" is when
// the callback is dropped.
TEST(QuerySync, CollectsRepliesAndReportsFailures) {
  using Ending = ScriptedSource::Ending;
  struct Case {
    const char* name;
    std::vector<AsyncQueryResult> replies;
    Ending ending;
    std::vector<std::string> records;
    std::string error;  // empty: none reported
  };
  const std::vector<Case> cases = {
      {"parts",
       {{true, false, true, texts({"a", "b"})},
        {false, false, true, texts({"c"})},
        {false, true, true, texts({"d"})},
        {false, true, true, texts({"after the end"})}},
       Ending::Replies,
       {"a", "b", "c", "d"},
       ""},
      {"positive ack", {{true, true, true, texts({})}}, Ending::Replies, {}, ""},
      {"negative ack",
       {{true, true, false, texts({"No such domain", "x"})}},
       Ending::Replies,
       {"No such domain", "x"},
       "No such domain"},
      {"negative ack without records",
       {{true, true, false, texts({})}},
       Ending::Replies,
       {},
       "Unknown error"},
      {"dropped unanswered",
       {{true, false, true, texts({"a"})}},
       Ending::Drop,
       {"a"},
       "Query ended without a reply"},
      {"never answered", {}, Ending::Keep, {}, "Query timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.replies, c.ending);
    // Only "never answered" waits this long; the default would hold that case for 60 seconds.
    source.set_sync_timeout(std::chrono::milliseconds(50));
    ErrorLog errors;
    source.set_connection_error_handler(errors.handler());
    RecordsPtr records = source.query_sync(Query(SI));
    ASSERT_NE(records, nullptr);
    std::vector<std::string> got;
    for (const auto& record : *records) {
      got.push_back(std::get<std::string>(record.fields.front().second));
    }
    EXPECT_EQ(got, c.records);
    const auto reports = errors.reports();
    if (c.error.empty()) {
      EXPECT_TRUE(reports.empty());
    } else {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].kind, "QueryError");
      EXPECT_EQ(reports[0].text, c.error);
    }
  }
}

TEST(ReportError, WithoutHandlerThrowsAPlainExceptionWithTheSameText) {
  ScriptedSource source({}, ScriptedSource::Ending::Replies);
  DataSource::ControlError error(1, "Logged in elsewhere");
  try {
    // The rethrown error keeps just the text, so the handler for ExceptionBase has to come first:
    // the std::exception one would also catch the original class and hide the difference.
    source.report_error(error);
    FAIL() << "nothing thrown";
  } catch (const DataSource::ExceptionBase&) {
    FAIL() << "the error's own class was thrown";
  } catch (const std::exception& thrown) {
    EXPECT_STREQ(thrown.what(), "Logged in elsewhere");
  }
}

TEST(ReportError, HandlersAreExchangedAndSeeTheErrorItself) {
  ScriptedSource source({}, ScriptedSource::Ending::Replies);
  std::unique_ptr<DataSource::ExceptionBase> kept;
  EXPECT_FALSE(source.set_connection_error_handler([&](std::exception& e) {
    // The reference is valid only during the call, so the handler keeps a clone, which preserves
    // the ControlError class and its code 7.
    kept = dynamic_cast<DataSource::ExceptionBase&>(e).clone();
    return true;
  }));
  DataSource::ControlError error(7, "bye");
  EXPECT_TRUE(source.report_error(error));
  auto* copy = dynamic_cast<DataSource::ControlError*>(kept.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->code, 7);
  EXPECT_STREQ(copy->what(), "bye");

  EXPECT_TRUE(source.set_connection_error_handler({}));  // the previous one comes back
  EXPECT_THROW(source.report_error(error), std::exception);
}

}  // namespace
}  // namespace qv
