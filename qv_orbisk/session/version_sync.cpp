#include "qv_orbisk/session/version_sync.h"

#include <cryptopp/sha.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_options.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRevisionFileName = "version";
// The digests of the files as last uploaded or downloaded, one
// "<name>\t<digest>" line each; hidden, so neither listed nor packed.
constexpr const char* kSyncedFileName = ".synced";
// Another terminal user's files of the kind, one folder per user.
constexpr const char* kUsersFolderName = ".users";
constexpr const char* kConflictMark = "_conflict";
constexpr long long kUnknownRevision = -1;  // a kind seen, its revision not yet asked

const log4cplus::Logger& Logger() {
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.session");
  return logger;
}

bool ReadFile(const fs::path& path, std::string& text) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  text.clear();
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return true;
}

// The leading signed decimal after blanks; 0 when the text does not begin
// with one (or it does not fit).
long long LeadingInt64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::size_t j = i;
  if (j < text.size() && text[j] == '+') ++i, ++j;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data() + j, text.data() + text.size(), value);
  (void)end;
  return ec == std::errc() ? value : 0;
}

std::string Base64(const std::string& text) {
  std::string out;
  CBase64Coding().EncodeText(text, out);
  return out;
}

std::optional<std::string> FromBase64(const std::string& text) {
  CBase64Coding::Bytes bytes;
  if (!CBase64Coding().DecodeText(text, bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string Digest(const std::string& bytes) {
  std::array<CryptoPP::byte, CryptoPP::SHA256::DIGESTSIZE> digest{};
  CryptoPP::SHA256().CalculateDigest(
      digest.data(), reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
  return Hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// A folder name for a user: the hex of its bytes, so that any name is safe.
std::string UserFolderName(const std::string& user) { return "u" + Hex(user); }

// The template files of the kind folder (name without ".xml" -> path),
// skipping folders, hidden and temporary files; ordered by name.
std::map<std::string, fs::path> TemplateFiles(const std::string& folder) {
  std::map<std::string, fs::path> files;
  const std::string extension = get_template_extension();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") || !it->is_regular_file(ec)) continue;
    if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
    files.emplace(name.substr(0, name.size() - extension.size()), it->path());
  }
  return files;
}

RevisionFile InspectRevisionFile(const std::string& kind, const std::string& user) {
  std::string text;
  if (!ReadFile(get_revision_file_path(kind), text)) return {};  // no file: revision 1
  return ParseRevisionFile(text, user);
}

SyncedState ReadSynced(const std::string& folder) {
  std::string text;
  if (!ReadFile(fs::path(folder) / kSyncedFileName, text)) return {};
  return ParseSynced(text);
}

void WriteSynced(const std::string& folder, long long revision,
                 const std::map<std::string, std::string>& contents) {
  std::string text = std::to_string(revision) + "\n";
  for (const auto& [name, content] : contents) text += name + "\t" + Digest(content) + "\n";
  write_template_note((fs::path(folder) / kSyncedFileName).string(), text);
}

// The kind folder's template files read once (name without ".xml" -> content).
std::map<std::string, std::string> ReadTemplateFiles(const std::string& folder) {
  std::map<std::string, std::string> contents;
  if (folder.empty()) return contents;
  for (const auto& [name, path] : TemplateFiles(folder)) {
    std::string text;
    if (ReadFile(path, text)) contents.emplace(name, std::move(text));
  }
  return contents;
}

std::string PackTemplates(const std::map<std::string, std::string>& contents) {
  std::string text = "<TemplateGroup>";
  for (const auto& [name, content] : contents)
    text += "\n<GroupItem Name=\"" + XmlDocument::escape_text(name, XmlDocument::attribute_mode) +
            "\">" + XmlDocument::escape_text(content) + "</GroupItem>";
  text += "\n</TemplateGroup>\n";
  return text;
}

// Moves every file of `from` (not its folders) into `to`.
void MoveFiles(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    fs::rename(it->path(), to / it->path().filename(), ec);
    ec.clear();
  }
}

// Moves the kind's files (templates, revision file, sync record) of `owner`
// aside into its own folder; false when that could not be done.
bool MoveAside(const std::string& kind, const std::string& owner) {
  const fs::path folder = get_kind_folder(kind);
  const fs::path users = folder / kUsersFolderName;
  const fs::path aside = users / UserFolderName(owner);
  if (!make_template_folder(users.string()) || !make_template_folder(aside.string()))
    return false;
  MoveFiles(folder, aside);
  return true;
}

// Brings the user's files back when they were moved aside; true when they were.
bool Restore(const std::string& kind, const std::string& user) {
  const fs::path folder = get_kind_folder(kind);
  const fs::path aside = folder / kUsersFolderName / UserFolderName(user);
  std::error_code ec;
  if (!fs::is_directory(aside, ec)) return false;
  MoveFiles(aside, folder);
  fs::remove(aside, ec);
  return true;
}

}  // namespace

// --- CVersionFileTemplateItem

CVersionFileTemplateItem::CVersionFileTemplateItem(std::string kind, std::string name,
                                                   std::string folder, std::string prefix,
                                                   std::string extension, int permissions)
    : CFileTemplateItem(std::move(name), std::move(folder), std::move(prefix),
                        std::move(extension), permissions),
      kind_(std::move(kind)) {}

bool CVersionFileTemplateItem::ChangeFiles(const std::function<bool()>& change) {
  CVersionSynchronizer& sync = CVersionSynchronizer::instance();
  if (!sync.ChangeLocalFiles(kind_, change)) return false;
  sync.Enqueue(kind_, true);
  return true;
}

bool CVersionFileTemplateItem::DoSave(SerializableUI* source) {
  return ChangeFiles([&] { return CFileTemplateItem::DoSave(source); });
}

bool CVersionFileTemplateItem::DoRename(const std::string& old_name, const std::string& new_name) {
  return ChangeFiles([&] { return CFileTemplateItem::DoRename(old_name, new_name); });
}

bool CVersionFileTemplateItem::DoDelete() {
  return ChangeFiles([&] { return CFileTemplateItem::DoDelete(); });
}

std::shared_ptr<CTemplateItem> CVersionTemplateGroupHelper::CreateItem(const std::string& name,
                                                                       const std::string& folder,
                                                                       int permissions) {
  if (!OptionManagerImpl::instance().IsEnableTemplateSync())
    return CTemplateGroupHelper::CreateItem(name, folder, permissions);
  return std::make_shared<CVersionFileTemplateItem>(GetList()->GetKind(), name, folder,
                                                    GetSubFolder(), GetExtension(), permissions);
}

// --- CVersionSynchronizer

CVersionSynchronizer& CVersionSynchronizer::instance() {
  // Destroyed at exit, which waits for a run in progress and joins the
  // worker: no thread of the program is left running or unjoined.
  static CVersionSynchronizer queue;
  return queue;
}

CVersionSynchronizer::CVersionSynchronizer()
    : token_source_([] { return LoginProfile::instance().GetWebToken(); }) {
  worker_.body = [this] {
    try {
      Drain(true);
    } catch (...) {
      std::lock_guard lock(lock_);
      worker_active_ = false;
      throw;
    }
  };
}

CVersionSynchronizer::~CVersionSynchronizer() { worker_.WaitForEnd(); }

void CVersionSynchronizer::SetServiceUrl(std::string base_url) {
  std::lock_guard lock(lock_);
  base_url_ = std::move(base_url);
}

void CVersionSynchronizer::SetTokenSource(std::function<std::string()> source) {
  std::lock_guard lock(lock_);
  token_source_ = std::move(source);
}

void CVersionSynchronizer::SetUser(const std::string& user) {
  {
    std::lock_guard lock(lock_);
    if (user != user_) {
      // The revisions were the previous user's: only the kinds stay known,
      // to be asked again for the new user.
      for (auto& entry : revisions_) entry.second = kUnknownRevision;
    }
    user_ = user;
  }
  RefreshRevisions();
}

bool CVersionSynchronizer::SwitchUser(const std::string& user, const std::string& kind,
                                      std::chrono::milliseconds limit) {
  const std::string current = GetUser();
  if (current.empty() || get_kind_folder(kind).empty()) return false;
  // The current user's queued requests and a check of the kind, done under
  // the current user's name before anyone else's.
  Enqueue(kind, false);
  if (!WaitForWorker(limit)) return false;
  if (current != user) {
    // Files without a named owner would pass for the next user's: they are
    // claimed for the current one, and the next user's check sets them aside.
    make_template_folder(CTemplateGroupHelper::GetRootFolder());
    make_template_folder(get_kind_folder(kind));
    const RevisionFile file = InspectRevisionFile(kind, current);
    if (file.state == RevisionFile::kBroken) return false;
    if (!file.named && !write_local_revision(kind, file.revision, current)) return false;
  }
  SetUser(user);
  Enqueue(kind, false);
  return true;
}

std::string CVersionSynchronizer::GetUser() const {
  std::lock_guard lock(lock_);
  return user_;
}

void CVersionSynchronizer::RefreshRevisions() {
  std::vector<std::string> kinds;
  std::string user;
  {
    std::lock_guard lock(lock_);
    for (const auto& entry : revisions_) kinds.push_back(entry.first);
    user = user_;
  }
  for (const auto& kind : kinds) {
    long long revision = 0;
    LatestRevisionOf(kind, user, revision);
  }
}

void CVersionSynchronizer::Enqueue(const std::string& kind, bool asynchronous) {
  if (GetUser().empty()) return;
  Post({kind, kCheck});
  if (!asynchronous) {
    ProcessRequests();
    return;
  }
  // A worker that has found the queue empty has cleared the flag under the
  // lock and only returns; one that has not will take this request. So no
  // request waits for a worker that is already on its way out.
  {
    std::lock_guard lock(lock_);
    if (worker_active_) return;
    worker_active_ = true;
  }
  try {
    worker_.WaitForEnd();
    worker_.Start();
  } catch (...) {
    std::lock_guard lock(lock_);
    worker_active_ = false;
    throw;
  }
}

void CVersionSynchronizer::Post(Request request) {
  {
    std::lock_guard lock(lock_);
    if (request.user.empty()) request.user = user_;
    queue_.push_back(std::move(request));
  }
  count_.release();
}

bool CVersionSynchronizer::TakeRequest(Request& request, bool worker) {
  std::lock_guard lock(lock_);
  if (queue_.empty()) {
    if (worker) worker_active_ = false;
    return false;
  }
  // Every queued request holds one count, so this never waits.
  if (!count_.try_acquire()) throw std::runtime_error("Semaphore: wait failed.");
  request = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void CVersionSynchronizer::ProcessRequests() { Drain(false); }

void CVersionSynchronizer::Drain(bool worker) {
  Request request;
  while (TakeRequest(request, worker)) {
    // One request at a time, whoever drains: two uploads of a kind in flight
    // at once could reach the service in either order, the older copy last,
    // and each would write back its own revision.
    std::lock_guard handling(handling_);
    if (request.user != GetUser()) {
      // Queued for a user the queue has left: done under the current user's
      // name it would move one account's templates into another's.
      LOG4CPLUS_INFO(Logger(), "A template sync request of another user is dropped (\""
                                   << request.kind << "\")");
      continue;
    }
    switch (request.action) {
      case kCheck:
        Check(request.kind, request.user);
        break;
      case kUpload:
        UploadKind(request.kind, request.user);
        break;
      case kDownload:
        DownloadKind(request.kind, request.user);
        break;
      default:
        break;
    }
  }
}

void CVersionSynchronizer::Check(const std::string& kind, const std::string& user) {
  if (user.empty() || get_kind_folder(kind).empty()) return;  // no data folder to keep it in
  make_template_folder(CTemplateGroupHelper::GetRootFolder());
  make_template_folder(get_kind_folder(kind));
  std::error_code ec;
  if (!fs::exists(get_revision_file_path(kind), ec)) {
    // Files without a revision file become this user's, so that another
    // user of the terminal never takes them into their own account.
    if (!write_local_revision(kind, 1, user)) return;
  }
  RevisionFile file = InspectRevisionFile(kind, user);
  if (file.state == RevisionFile::kOtherUser) {
    // Another user's copy: set aside for that user's return, and take back
    // this user's own when it was set aside before.
    if (!MoveAside(kind, file.owner)) return;
    file = Restore(kind, user) ? InspectRevisionFile(kind, user) : RevisionFile{};
    if (file.state != RevisionFile::kOk) file = RevisionFile{};
    if (!write_local_revision(kind, file.revision, user)) return;
  } else if (file.state == RevisionFile::kBroken) {
    // Whose files these are is unknown: they stay, as changes not yet
    // synchronised, and start again at revision 1.
    fs::remove(fs::path(get_kind_folder(kind)) / kSyncedFileName, ec);
    file = RevisionFile{};
    if (!write_local_revision(kind, 1, user)) return;
  }
  long long service = 0;
  if (const auto known = ServiceRevisionOf(kind, user))
    service = *known;
  else if (!LatestRevisionOf(kind, user, service))
    return;
  if (file.revision > service) {
    Post({kind, kUpload, user});
  } else if (file.revision < service) {
    Post({kind, kDownload, user});
  } else {
    // Equal, but this folder has changes since it was last in step while the
    // service moved on from there too: fetch the service's copy first (the
    // changes become conflict copies, which then go up).
    const auto base = ReadSynced(get_kind_folder(kind)).revision;
    if (base && *base < file.revision) Post({kind, kDownload, user});
  }
}

void CVersionSynchronizer::UploadKind(const std::string& kind, const std::string& user) {
  const std::string folder = get_kind_folder(kind);
  // The revision before the files: a save while they are read bumps it past
  // the one uploaded, so that the next check sends that save too.
  long long local = 0;
  if (!read_local_revision(kind, local, user)) return;
  // Read once: what goes up and the digests kept of it are the same files,
  // even when a save comes while they are read.
  const std::map<std::string, std::string> contents = ReadTemplateFiles(folder);
  if (step_hook_) step_hook_("read");
  const std::string value = PackTemplates(contents);
  // The service's revision as it is now, not as last seen: an upload over a
  // revision that another machine saved meanwhile would take it away.
  long long service = 0;
  if (!LatestRevisionOf(kind, user, service)) return;
  const long long base = ReadSynced(folder).revision.value_or(0);
  if (service > base) {
    Post({kind, kDownload, user});
    return;
  }
  if (local > service && UploadOf(kind, user, value, local)) {
    {
      // A save during the upload has moved the revision on: it stays, so
      // that the next check sends that save too.
      std::lock_guard bump(revision_lock_);
      long long now = 0;
      if (read_local_revision(kind, now, user) && now == local)
        write_local_revision(kind, local, user);
    }
    WriteSynced(folder, local, contents);
  }
}

void CVersionSynchronizer::DownloadKind(const std::string& kind, const std::string& user) {
  std::string value;
  if (!DownloadOf(kind, user, value)) return;
  // From the look at the folder to the revision written, no save comes in
  // between: one that did would be replaced or its revision overwritten.
  std::lock_guard files(local_files_);
  long long local = 0;
  if (!read_local_revision(kind, local, user)) return;
  const long long service = ServiceRevisionOf(kind, user).value_or(0);
  const std::string folder = get_kind_folder(kind);
  const SyncedState synced = ReadSynced(folder);
  // Newer, or as new but moved on from the revision this folder was last in
  // step at while this folder changed too.
  const bool changed_both = service == local && synced.revision && *synced.revision < local;
  if (service < local || (service == local && !changed_both)) return;
  const auto incoming = ParsePacked(value);
  if (!incoming) {
    // A copy cut short or not ours at all: the folder and its revision stay,
    // so the next check asks again.
    LOG4CPLUS_WARN(Logger(), "The template sync got a copy of \""
                                 << kind << "\" that does not read as templates ("
                                 << value.size() << " bytes); the local copy is kept");
    return;
  }
  // Files changed here since the last sync, and not the same as what comes,
  // stay as conflict copies beside the downloaded ones.
  std::map<std::string, std::string> arriving;
  for (const auto& [name, content] : *incoming)
    if (is_valid_template_name(name)) arriving[name] = content;
  std::vector<std::pair<std::string, std::string>> conflicts;
  for (const auto& [name, path] : TemplateFiles(folder)) {
    std::string text;
    if (!ReadFile(path, text)) continue;
    const auto was = synced.digests.find(name);
    if (was != synced.digests.end() && was->second == Digest(text)) continue;  // unchanged here
    const auto comes = arriving.find(name);
    if (comes != arriving.end() && comes->second == text) continue;  // same either way
    conflicts.emplace_back(name, std::move(text));
  }
  if (step_hook_) step_hook_("replace");
  if (!unpack_template_folder(kind, value)) return;
  std::set<std::string> taken;
  for (const auto& entry : arriving) taken.insert(entry.first);
  for (const auto& [name, text] : conflicts) {
    std::string copy = name + kConflictMark;
    for (int n = 2; taken.count(copy) != 0; ++n)
      copy = name + kConflictMark + "_" + std::to_string(n);
    taken.insert(copy);
    write_template_file(folder + "/" + copy + get_template_extension(), text);
  }
  if (!write_local_revision(kind, service, user)) return;
  WriteSynced(folder, service, arriving);
  if (!conflicts.empty()) {
    // The copies are local changes: the next check uploads them.
    OnLocalChangeOf(kind, user);
    Post({kind, kCheck, user});
  }
}

void CVersionSynchronizer::OnLocalChange(const std::string& kind) {
  OnLocalChangeOf(kind, GetUser());
}

bool CVersionSynchronizer::ChangeLocalFiles(const std::string& kind,
                                            const std::function<bool()>& change) {
  std::lock_guard files(local_files_);
  if (!change()) return false;
  OnLocalChangeOf(kind, GetUser());
  return true;
}

void CVersionSynchronizer::OnLocalChangeOf(const std::string& kind, const std::string& user) {
  std::lock_guard bump(revision_lock_);
  long long revision = 0;
  if (read_local_revision(kind, revision, user)) write_local_revision(kind, revision + 1, user);
}

bool CVersionSynchronizer::Exchange(const std::string& action, const std::string& kind,
                                    const std::string& user, const std::string& extra,
                                    std::string& reply) {
  std::string base;
  std::function<std::string()> token_source;
  {
    std::lock_guard lock(lock_);
    // Closing with a service that does not answer: the queue's rest is not
    // worth another wait for the time limit each.
    if (closing_ && unanswered_) return false;
    base = base_url_;
    token_source = token_source_;
  }
  if (base.empty() || user.empty()) return false;
  const std::string body = "&action=" + action + "&user=" + url_escape(user, true) +
                           "&key=" + url_escape(kind, true) + extra;
  std::string error;
  bool answered = false;
  const bool done = template_sync_request(base + kServicePath, body, reply,
                                          token_source ? token_source() : std::string(), &error,
                                          &answered, [this] { return cancel_exchanges_.load(); });
  bool was_unanswered = false;
  std::function<void(bool)> listener;
  {
    std::lock_guard lock(lock_);
    was_unanswered = unanswered_;
    unanswered_ = !answered;
    if (was_unanswered != unanswered_) listener = answer_listener_;
  }
  if (listener) listener(answered);
  // The sync runs in the background: a failed exchange is told to the log,
  // and the next check tries again. A service that does not answer is said
  // once, and once more when it answers again.
  if (!answered) {
    if (!was_unanswered) {
      LOG4CPLUS_WARN(Logger(), "The template service does not answer (" << action << " \""
                                   << kind << "\": " << error
                                   << "); the local templates stay as they are");
    }
    return false;
  }
  if (was_unanswered) LOG4CPLUS_INFO(Logger(), "The template service answers again");
  if (done) return true;
  LOG4CPLUS_WARN(Logger(),
                 "The template sync could not " << action << " \"" << kind << "\": " << error);
  return false;
}

void CVersionSynchronizer::SetAnswerListener(std::function<void(bool answered)> listener) {
  std::lock_guard lock(lock_);
  answer_listener_ = std::move(listener);
}

bool CVersionSynchronizer::ServiceUnanswered() const {
  std::lock_guard lock(lock_);
  return unanswered_;
}

void CVersionSynchronizer::Shutdown() {
  {
    std::lock_guard lock(lock_);
    closing_ = true;
    // Nobody is told of the service any more while the program closes.
    answer_listener_ = nullptr;
  }
  worker_.Join();
}

void CVersionSynchronizer::SetServiceRevision(const std::string& kind, const std::string& user,
                                              long long revision) {
  std::lock_guard lock(lock_);
  if (user == user_) revisions_[kind] = revision;
}

std::optional<long long> CVersionSynchronizer::ServiceRevisionOf(const std::string& kind,
                                                                 const std::string& user) const {
  std::lock_guard lock(lock_);
  const auto it = revisions_.find(kind);
  if (user != user_ || it == revisions_.end() || it->second == kUnknownRevision)
    return std::nullopt;
  return it->second;
}

std::optional<long long> CVersionSynchronizer::ServiceRevision(const std::string& kind) const {
  return ServiceRevisionOf(kind, GetUser());
}

bool CVersionSynchronizer::WaitForWorker(std::chrono::milliseconds limit) const {
  return worker_.WaitForEnd(limit);
}

bool CVersionSynchronizer::GetLatestRevision(const std::string& kind, long long& revision) {
  return LatestRevisionOf(kind, GetUser(), revision);
}

bool CVersionSynchronizer::Download(const std::string& kind, std::string& value) {
  return DownloadOf(kind, GetUser(), value);
}

bool CVersionSynchronizer::Upload(const std::string& kind, const std::string& value,
                                  long long revision) {
  return UploadOf(kind, GetUser(), value, revision);
}

bool CVersionSynchronizer::LatestRevisionOf(const std::string& kind, const std::string& user,
                                            long long& revision) {
  std::string reply;
  if (!Exchange("latest_revision", kind, user, {}, reply)) return false;
  revision = LeadingInt64(reply);
  SetServiceRevision(kind, user, revision);
  return true;
}

bool CVersionSynchronizer::DownloadOf(const std::string& kind, const std::string& user,
                                      std::string& value) {
  std::string reply;
  if (!Exchange("load", kind, user, {}, reply)) return false;
  value = url_unescape(reply);
  return true;
}

bool CVersionSynchronizer::UploadOf(const std::string& kind, const std::string& user,
                                    const std::string& value, long long revision) {
  std::string reply;
  const std::string extra =
      "&revision=" + std::to_string(revision) + "&value=" + url_escape(value, true);
  if (!Exchange("save", kind, user, extra, reply) || reply != "OK") return false;
  SetServiceRevision(kind, user, revision);
  return true;
}

// --- free functions

bool template_sync_request(const std::string& url, const std::string& body, std::string& reply,
                           const std::string& token, std::string* error, bool* answered,
                           std::function<bool()> cancelled) {
  CHttpSession session;
  session.SetCancel(std::move(cancelled));
  session.SetTimeouts(60000);
  session.SetRequestHeader("Accept", "text/*");
  session.SetRequestHeader("Accept-Language", "en_us");
  if (!token.empty()) session.SetRequestHeader("Authorization", token);
  const int status = session.Post(url, body, reply, 0, error);
  // Statuses are the service's answers; the 12000 family and the negative
  // codes are requests that failed on the way.
  if (answered) *answered = status > 0 && status < 12000;
  return status == CHttpSession::kSuccess;
}

bool pack_template_folder(const std::string& kind, std::string& value) {
  value = PackTemplates(ReadTemplateFiles(get_kind_folder(kind)));
  return true;
}

RevisionFile ParseRevisionFile(const std::string& text, const std::string& user) {
  RevisionFile out;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t stop = std::min(text.find('\n', start), text.size());
    if (stop > start) pieces.push_back(text.substr(start, stop - start));
    start = stop + 1;
  }
  if (pieces.size() == 1) {
    out.revision = LeadingInt64(pieces[0]);
    return out;
  }
  if (pieces.size() == 2) {
    const auto owner = FromBase64(pieces[1]);
    if (owner && *owner == user) {
      out.revision = LeadingInt64(pieces[0]);
      out.named = !owner->empty();
      return out;
    }
    if (owner && !owner->empty()) {
      out.state = RevisionFile::kOtherUser;
      out.owner = *owner;
      out.named = true;
      return out;
    }
  }
  out.state = RevisionFile::kBroken;
  return out;
}

SyncedState ParseSynced(const std::string& text) {
  SyncedState synced;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    const std::size_t stop = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, stop - start);
    const auto tab = line.find('\t');
    if (first && tab == std::string::npos && !line.empty())
      synced.revision = LeadingInt64(line);
    else if (tab != std::string::npos)
      synced.digests[line.substr(0, tab)] = line.substr(tab + 1);
    first = false;
    start = stop + 1;
  }
  return synced;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParsePacked(
    const std::string& value) {
  std::vector<std::pair<std::string, std::string>> items;
  if (value.empty()) return items;
  XmlDocument doc;
  if (!doc.set_document(value)) return std::nullopt;
  doc.reset_position();
  if (!doc.find_element("TemplateGroup")) return std::nullopt;
  doc.enter_element();
  while (doc.find_element("GroupItem"))
    items.emplace_back(doc.get_attribute(doc.current(), "Name"), doc.get_text(doc.current()));
  return items;
}

bool unpack_template_folder(const std::string& kind, const std::string& value) {
  const std::string folder = get_kind_folder(kind);
  if (folder.empty()) return false;
  make_template_folder(CTemplateGroupHelper::GetRootFolder());
  make_template_folder(folder);
  const auto items = ParsePacked(value);
  if (!items) return false;
  std::error_code ec;
  for (const auto& entry : TemplateFiles(folder)) fs::remove(entry.second, ec);
  for (const auto& [name, content] : *items) {
    if (!is_valid_template_name(name)) continue;
    write_template_file(folder + "/" + name + get_template_extension(), content);
  }
  return true;
}

bool read_local_revision(const std::string& kind, long long& revision, const std::string& user) {
  const RevisionFile file = InspectRevisionFile(kind, user);
  if (file.state != RevisionFile::kOk) return false;
  revision = file.revision;
  return true;
}

bool write_local_revision(const std::string& kind, long long revision, const std::string& user) {
  const std::string path = get_revision_file_path(kind);
  if (path.empty()) return false;
  return write_template_note(path, std::to_string(revision) + "\n" + Base64(user));
}

std::string get_kind_folder(const std::string& kind) {
  const std::string root = CTemplateGroupHelper::GetRootFolder();
  return root.empty() ? std::string() : root + "/" + kind;
}

std::string get_revision_file_path(const std::string& kind) {
  const std::string folder = get_kind_folder(kind);
  return folder.empty() ? std::string() : folder + "/" + kRevisionFileName;
}
