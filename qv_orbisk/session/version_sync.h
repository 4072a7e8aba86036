// Template kinds kept in step with the user-data service: per kind and user
// the service holds a revision and the packed kind folder; locally each kind
// folder holds the revision file "version". A local save, rename or delete
// bumps the local revision and queues a check, which uploads the folder when
// the local revision is newer or downloads the service's copy when that is.
//
// Nothing a user saved is lost on the way: before a download replaces a kind
// folder, files changed since the last sync are kept as conflict copies
// (uploaded by the next check), and the files of another terminal user are
// moved aside per user and come back when that user returns.
#pragma once

#include <chrono>
#include <deque>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_qv_protocol/base/async_activity.h"
#include "qv_orbisk/session/template_store.h"

// A file template whose successful save, rename and delete are synchronised.
class CVersionFileTemplateItem : public CFileTemplateItem {
 public:
  CVersionFileTemplateItem(std::string kind, std::string name, std::string folder,
                           std::string prefix, std::string extension, int permissions);

 protected:
  bool DoSave(SerializableUI* source) override;
  bool DoRename(const std::string& old_name, const std::string& new_name) override;
  bool DoDelete() override;

 private:
  // The change and its revision bump while no download replaces the files,
  // then a check queued on the worker.
  bool ChangeFiles(const std::function<bool()>& change);
  std::string kind_;
};

// A template group whose items are versioned while EnableTemplateSync is on.
class CVersionTemplateGroupHelper : public CTemplateGroupHelper {
 public:
  using CTemplateGroupHelper::CTemplateGroupHelper;
  std::shared_ptr<CTemplateItem> CreateItem(const std::string& name, const std::string& folder,
                                            int permissions) override;
};

// The synchronisation queue. The service revisions, the user, the service
// address and the queue are guarded by one lock; the worker and a synchronous
// caller may drain the queue together, one request handled at a time.
class CVersionSynchronizer {
 public:
  enum Action : int { kCheck = 0, kUpload = 1, kDownload = 2 };
  struct Request {
    Request() = default;
    Request(std::string kind_, int action_, std::string user_ = {})
        : kind(std::move(kind_)), action(action_), user(std::move(user_)) {}
    std::string kind;
    int action = kCheck;
    // Whose templates the request is about; Post fills in the current user.
    // A request is done only while its user is still the current one, and
    // every exchange it makes names its own user.
    std::string user;
  };
  static constexpr const char* kServicePath = "/user_data/user_data.pl";

  // The process's queue, made on first use; at exit it waits for a run in
  // progress.
  static CVersionSynchronizer& instance();

  CVersionSynchronizer();
  // Waits for a worker run in progress.
  ~CVersionSynchronizer();
  CVersionSynchronizer(const CVersionSynchronizer&) = delete;
  CVersionSynchronizer& operator=(const CVersionSynchronizer&) = delete;

  // Scheme and host of the user-data service (a setting); empty: no service.
  void SetServiceUrl(std::string base_url);
  // The "Authorization" value of every request; by default the login
  // profile's web token. An empty token sends no such header.
  void SetTokenSource(std::function<std::string()> source);

  // Stores the user (empty: no synchronisation), then RefreshRevisions; the
  // service revisions known of the previous user are forgotten.
  void SetUser(const std::string& user);
  // Hands the templates of `kind` to another user for work on that user's
  // copy (a staff account's batch over other accounts): the current user's
  // requests are done first, here and by the worker (waited for up to
  // `limit`), and the kind folder is claimed for the current user, so that
  // the new user's check sets these files aside instead of taking them into
  // the new user's account; then the user changes and the kind is
  // synchronised for the new user on this thread. false, with the user
  // unchanged, when there is no current user or data folder, the worker did
  // not end in time or the folder could not be claimed.
  bool SwitchUser(const std::string& user, const std::string& kind,
                  std::chrono::milliseconds limit);
  std::string GetUser() const;
  // GetLatestRevision of every kind seen so far; a failure keeps the old one.
  void RefreshRevisions();

  // Nothing while the user is empty; else posts a check of the kind and
  // starts the worker, or processes the queue on this thread.
  void Enqueue(const std::string& kind, bool asynchronous);
  void Post(Request request);
  // Takes and handles requests until the queue is empty.
  void ProcessRequests();
  // Local revision + 1 when it can be read.
  void OnLocalChange(const std::string& kind);
  // Runs a change of the kind folder's files (a save, rename or delete) and,
  // when it succeeds, bumps the local revision, both while no download
  // replaces the folder's files: a save is never taken away by a download
  // that read the folder before it. Returns what the change returned.
  bool ChangeLocalFiles(const std::string& kind, const std::function<bool()>& change);
  // Tests: runs on the handling thread when an upload has read the kind
  // folder's files ("read") and just before a download replaces them
  // ("replace").
  void SetStepHookForTesting(std::function<void(std::string_view step)> hook) {
    step_hook_ = std::move(hook);
  }

  bool GetLatestRevision(const std::string& kind, long long& revision);
  bool Download(const std::string& kind, std::string& value);
  bool Upload(const std::string& kind, const std::string& value, long long revision);

  // The last revision the service reported or accepted for the kind.
  std::optional<long long> ServiceRevision(const std::string& kind) const;
  // Waits until the worker's current run has ended; false on time-out.
  bool WaitForWorker(std::chrono::milliseconds limit) const;

  // True from an exchange that got no answer at all (time-out, no
  // connection) until one is answered again. Said once in the log, not once
  // per request.
  bool ServiceUnanswered() const;
  // Called with false when an exchange gets no answer after one that did (or
  // after none), with true when one is answered after one that was not: on
  // the thread of the exchange, outside the synchroniser's locks. Empty: none.
  void SetAnswerListener(std::function<void(bool answered)> listener);

  // While set, every exchange in flight or to come gives up at once (within
  // a second) as one that got no answer: a waiter that cannot wait longer
  // (the start-up past its deadline) ends the requests it is waiting for.
  void CancelExchanges(bool cancel) { cancel_exchanges_ = cancel; }

  // The program is closing: the worker finishes what it has in hand, and
  // when the service has not answered, the requests still queued are not
  // sent (each would wait for the time limit again). Returns once the
  // worker's thread is joined.
  void Shutdown();

 private:
  // One request under the lock; a worker that finds none clears its flag.
  bool TakeRequest(Request& request, bool worker);
  void Drain(bool worker);
  void Check(const std::string& kind, const std::string& user);
  void OnLocalChangeOf(const std::string& kind, const std::string& user);
  void UploadKind(const std::string& kind, const std::string& user);
  void DownloadKind(const std::string& kind, const std::string& user);
  bool LatestRevisionOf(const std::string& kind, const std::string& user, long long& revision);
  bool DownloadOf(const std::string& kind, const std::string& user, std::string& value);
  bool UploadOf(const std::string& kind, const std::string& user, const std::string& value,
                long long revision);
  bool Exchange(const std::string& action, const std::string& kind, const std::string& user,
                const std::string& extra, std::string& reply);
  // Kept only while `user` is the current one.
  void SetServiceRevision(const std::string& kind, const std::string& user, long long revision);
  std::optional<long long> ServiceRevisionOf(const std::string& kind,
                                             const std::string& user) const;

  mutable std::mutex lock_;
  // Held while a request is handled (its exchanges and file changes); never
  // with lock_ held first.
  std::mutex handling_;
  // Held over a read and write of a local revision file, so that a save's
  // bump and an upload's write-back never cross.
  std::mutex revision_lock_;
  // Held over a change of a kind folder's files with its revision bump, and
  // over a download's look at the folder, replacement and revision write;
  // taken before revision_lock_, never with lock_ held.
  std::mutex local_files_;
  std::function<void(std::string_view step)> step_hook_;
  std::map<std::string, long long> revisions_;
  std::deque<Request> queue_;
  std::counting_semaphore<2147483647> count_{0};
  std::string user_;
  std::string base_url_;
  std::function<std::string()> token_source_;
  std::function<void(bool answered)> answer_listener_;
  bool worker_active_ = false;  // a worker run is started and has not yet found the queue empty
  bool unanswered_ = false;     // the last exchange that ended got no answer
  bool closing_ = false;        // Shutdown has begun
  std::atomic<bool> cancel_exchanges_{false};
  AsyncActivity worker_;
};

// One POST of the form body with the service's headers; true only for 200.
// Why it failed goes to `error` when given (such as "... timed out ...");
// `answered`, when given, tells whether the service replied at all (with
// any status) or the request failed on the way.
bool template_sync_request(const std::string& url, const std::string& body, std::string& reply,
                           const std::string& token = {}, std::string* error = nullptr,
                           bool* answered = nullptr, std::function<bool()> cancelled = {});

// The kind folder's templates as one XML text:
// <TemplateGroup><GroupItem Name="file name without .xml">content</GroupItem>...
bool pack_template_folder(const std::string& kind, std::string& value);
// Replaces the kind's template files by those of a packed value; false (the
// folder untouched) when the value is not empty and does not read as one
// (ParsePacked).
bool unpack_template_folder(const std::string& kind, const std::string& value);

// The readers of the synchronisation's texts, apart from the files and the
// service that hold them.
//
// What a revision file says: its revision when it is the user's (or any
// user's), else whose it is or that it cannot be read.
struct RevisionFile {
  enum State { kOk, kOtherUser, kBroken } state = kOk;
  long long revision = 1;
  std::string owner;   // for kOtherUser
  bool named = false;  // the file names its user (kOk, kOtherUser)
};
RevisionFile ParseRevisionFile(const std::string& text, const std::string& user);
// The sync record: the revision the folder was last in step with the
// service at (its first line), and the digest of each file then
// ("<name>\t<digest>" lines).
struct SyncedState {
  std::optional<long long> revision;
  std::map<std::string, std::string> digests;
};
SyncedState ParseSynced(const std::string& text);
// The GroupItems of a packed value (name -> content); nothing when the value
// is not a well-formed document with a TemplateGroup (a download cut short
// must not pass for the whole folder). An empty value is an empty group.
std::optional<std::vector<std::pair<std::string, std::string>>> ParsePacked(
    const std::string& value);

// The revision file: "<revision>\n<Base64 of the user>", or only the revision
// (then it belongs to any user). No file: revision 1. False for a file of
// another user, an empty one, or one of more than two lines.
bool read_local_revision(const std::string& kind, long long& revision, const std::string& user);
bool write_local_revision(const std::string& kind, long long revision, const std::string& user);

std::string get_kind_folder(const std::string& kind);
std::string get_revision_file_path(const std::string& kind);
