#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "peers/web_service/web_service.h"

namespace peers {

class KeptFile;

// The user-data part of the web-service stand-in: POST /user_data/user_data.pl
// with a form body of "action", "user" and "key" (the template kind):
//   latest_revision   the revision of (user, key) as decimal text, 0 when none
//   load              the value of (user, key), percent-encoded, empty when none
//   save              form "revision" and "value" (decoded) become the new
//                     revision and value of (user, key); "OK"
// With tokens given, a request must carry the token of its "user" as
// "Authorization", else 401 and nothing changes. A staff token (a service
// account's) may read and save the data of any user; any other token only
// its own user's. Tests set a status, a save
// reply other than "OK" or a delay for the next requests.
class UserDataEndpoints {
 public:
  static constexpr const char* kPath = "/user_data/user_data.pl";

  struct Entry {
    long long revision = 0;
    std::string value;
  };
  struct Call {
    std::string action;
    std::string user;
    std::string key;
    std::string authorization;
  };

  UserDataEndpoints();
  ~UserDataEndpoints();

  // The handler to give WebService::Options; it refers to this object.
  WebService::Handler Handler();

  // Keeps every save in the SQLite file `file` (kept_file.h), one transaction
  // a save, and serves what it holds from now on, so that the users'
  // templates are there after a restart. Returns what was wrong with the
  // file (it is then kept aside or left alone), empty when nothing was; a
  // later failed write is told to `told` and the save still answers.
  std::string Keep(const std::filesystem::path& file,
                   std::function<void(const std::string&)> told);

  // From now on every request needs the token of its user (user -> token).
  void SetTokens(std::map<std::string, std::string> tokens);
  // Tokens that may act for every user (the service accounts').
  void SetStaffTokens(std::set<std::string> tokens);
  // The next `count` requests are answered with the status (body "failed").
  void FailNext(unsigned status, int count);
  // The next `count` saves are answered with this text and change nothing.
  void AnswerSavesWith(std::string reply, int count);
  // Every request waits this long before its answer.
  void SetDelay(std::chrono::milliseconds delay);

  void Put(const std::string& user, const std::string& key, Entry entry);
  std::optional<Entry> Get(const std::string& user, const std::string& key) const;
  std::vector<Call> Calls() const;
  std::size_t CountCalls(const std::string& action) const;

 private:
  bool Handle(const WebService::Request& request, WebService::Reply& reply);

  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Entry> entries_;
  std::unique_ptr<KeptFile> kept_;
  std::function<void(const std::string&)> told_;
  std::map<std::string, std::string> tokens_;
  std::set<std::string> staffTokens_;
  unsigned failStatus_ = 0;
  int failCount_ = 0;
  std::string saveReply_;
  int saveReplyCount_ = 0;
  std::chrono::milliseconds delay_{0};
  std::vector<Call> calls_;
};

// Percent-encoding of every byte but letters, digits and "-_.~".
std::string EncodeFormValue(std::string_view text);

}  // namespace peers
