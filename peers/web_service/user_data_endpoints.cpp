/*
 * Answers form POSTs on one path from a map of (user, key) entries, and copies accepted saves into
 * a SQLite file when one was opened. The web service calls Handle() from its connection threads;
 * Handle() logs the call, then applies forced failures, the token check and the action, in that
 * order. The setters, the getters and Handle() share one mutex, so a test may change settings
 * while requests are running.
 */
#include "peers/web_service/user_data_endpoints.h"

#include <cstdint>
#include <string_view>

#include "peers/kept_store/kept_file.h"
#include "peers/web_service/screener_endpoints.h"

namespace peers {

namespace {

// The first field of that name wins. A missing field and an empty one look the same to the caller,
// which is why Handle() tests for empty text.
std::string Field(const std::vector<std::pair<std::string, std::string>>& form,
                  const std::string& name) {
  for (const auto& [key, value] : form)
    if (key == name) return value;
  return {};
}

void Text(WebService::Reply& reply, unsigned status, std::string body) {
  reply.status = status;
  reply.contentType = "text/plain";
  reply.body = std::move(body);
}

}  // namespace

std::string EncodeFormValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed: without the cast a byte such as 0xC3 would be negative and index
    // kHex out of range. Here it gives 12 and 3, so "%C3".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

WebService::Handler UserDataEndpoints::Handler() {
  // The handler holds a bare pointer to this object, which must outlive the service that calls it.
  return [this](const WebService::Request& request, WebService::Reply& reply) {
    return Handle(request, reply);
  };
}

// Defined here because the header only declares KeptFile, and destroying the unique_ptr needs the
// complete type.
UserDataEndpoints::UserDataEndpoints() = default;
UserDataEndpoints::~UserDataEndpoints() = default;

namespace {

// The primary key over user and key is what lets INSERT OR REPLACE overwrite the earlier row of a
// save.
constexpr std::string_view kSchema =
    "CREATE TABLE user_data(user TEXT NOT NULL, key TEXT NOT NULL, revision INTEGER NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY(user, key));";
constexpr std::int32_t kLayout = 1;

}  // namespace

std::string UserDataEndpoints::Keep(const std::filesystem::path& file,
                                    std::function<void(const std::string&)> told) {
  KeptFile::Opened opened = KeptFile::open(file, kSchema, kLayout);
  std::lock_guard lock(mutex_);
  told_ = std::move(told);
  kept_ = std::move(opened.file);
  // Without a file the entries live in memory only, and the reason goes to the caller.
  if (!kept_) return opened.problem;
  try {
    auto select = kept_->prepare("SELECT user, key, revision, value FROM user_data");
    while (select.step()) {
      entries_[{select.text(0), select.text(1)}] = Entry{select.integer(2), select.text(3)};
    }
  } catch (const KeptFileError& e) {
    // After a failed read the file is let go, so later saves stay in memory. Rows read before the
    // failure remain in entries_.
    kept_.reset();
    return std::string("the kept templates were not read: ") + e.what();
  }
  // May be set even though a file is open, as when a damaged one was put aside for a new one.
  return opened.problem;
}

void UserDataEndpoints::SetTokens(std::map<std::string, std::string> tokens) {
  std::lock_guard lock(mutex_);
  tokens_ = std::move(tokens);
}

void UserDataEndpoints::SetStaffTokens(std::set<std::string> tokens) {
  std::lock_guard lock(mutex_);
  staffTokens_ = std::move(tokens);
}

void UserDataEndpoints::FailNext(unsigned status, int count) {
  std::lock_guard lock(mutex_);
  failStatus_ = status;
  failCount_ = count;
}

void UserDataEndpoints::AnswerSavesWith(std::string reply, int count) {
  std::lock_guard lock(mutex_);
  saveReply_ = std::move(reply);
  saveReplyCount_ = count;
}

void UserDataEndpoints::SetDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  delay_ = delay;
}

void UserDataEndpoints::Put(const std::string& user, const std::string& key, Entry entry) {
  std::lock_guard lock(mutex_);
  entries_[{user, key}] = std::move(entry);
}

std::optional<UserDataEndpoints::Entry> UserDataEndpoints::Get(const std::string& user,
                                                               const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find({user, key});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::vector<UserDataEndpoints::Call> UserDataEndpoints::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t UserDataEndpoints::CountCalls(const std::string& action) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& call : calls_) n += call.action == action ? 1 : 0;
  return n;
}

bool UserDataEndpoints::Handle(const WebService::Request& request, WebService::Reply& reply) {
  const std::string_view target = request.target;
  // Without a '?' find gives npos and substr keeps the whole target. False tells the service that
  // the request is not for this handler.
  if (target.substr(0, target.find('?')) != kPath) return false;
  std::lock_guard lock(mutex_);
  // Set before the first return, so refusals are delayed too. The service does the waiting after
  // this method has released the mutex.
  reply.delay = delay_;
  if (request.method != "POST") {
    Text(reply, 405, "POST only");
    return true;
  }
  const auto form = DecodeForm(request.body);
  const Call call{Field(form, "action"), Field(form, "user"), Field(form, "key"),
                  request.Header("Authorization")};
  // Logged before the checks below, so Calls() and CountCalls() include failed and refused
  // requests, though not those refused with 405.
  calls_.push_back(call);
  if (failCount_ > 0) {
    --failCount_;
    Text(reply, failStatus_, "failed");
    return true;
  }
  if (!tokens_.empty() || !staffTokens_.empty()) {
    const auto token = tokens_.find(call.user);
    const bool own = token != tokens_.end() && token->second == call.authorization;
    // An empty header is refused on its own account; otherwise an empty string among the tokens
    // would match a request that carries none.
    if (call.authorization.empty() || (!own && staffTokens_.count(call.authorization) == 0)) {
      Text(reply, 401, "token refused");
      return true;
    }
  }
  if (call.user.empty() || call.key.empty()) {
    Text(reply, 400, "user and key wanted");
    return true;
  }
  const auto it = entries_.find({call.user, call.key});
  if (call.action == "latest_revision") {
    Text(reply, 200, std::to_string(it == entries_.end() ? 0 : it->second.revision));
  } else if (call.action == "load") {
    Text(reply, 200, it == entries_.end() ? std::string() : EncodeFormValue(it->second.value));
  } else if (call.action == "save") {
    // Comes before the revision is parsed, so even a save with a bad revision gets the prepared
    // reply and uses up one count.
    if (saveReplyCount_ > 0) {
      --saveReplyCount_;
      Text(reply, 200, saveReply_);
      return true;
    }
    Entry entry;
    const std::string revision = Field(form, "revision");
    try {
      // stoll throws both for text without a number, such as "x" or an empty field, and for a
      // number out of range.
      entry.revision = std::stoll(revision);
    } catch (...) {
      Text(reply, 400, "bad revision");
      return true;
    }
    entry.value = Field(form, "value");
    if (kept_) {
      try {
        kept_->transaction([&] {
          kept_->prepare("INSERT OR REPLACE INTO user_data(user, key, revision, value)"
                         " VALUES(?, ?, ?, ?)")
              .bind(1, call.user)
              .bind(2, call.key)
              .bind(3, entry.revision)
              .bind(4, entry.value)
              .step();
        });
      } catch (const KeptFileError& e) {
        // Runs with mutex_ held, so told_ must not call back into this object. The save goes on in
        // memory and still answers "OK".
        if (told_) told_(std::string("the template of ") + call.user + " was not kept: " + e.what());
      }
    }
    // Moved only now, because the transaction above still binds the entry's value.
    entries_[{call.user, call.key}] = std::move(entry);
    Text(reply, 200, "OK");
  } else {
    Text(reply, 400, "unknown action");
  }
  return true;
}

}  // namespace peers
