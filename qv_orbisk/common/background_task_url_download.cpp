/*
 * Fetches a URL on the worker thread, first asking a cache that all tasks of the process share
 * under one mutex.
 */
#include "qv_orbisk/common/background_task_url_download.h"

#include <map>
#include <mutex>

#include "qv_orbisk/common/http_session.h"

namespace {

struct DownloadCache {
  std::mutex mutex;
  std::map<std::string, std::string> entries;
};

DownloadCache& Cache() {
  static DownloadCache* cache = new DownloadCache;  // kept until exit
  return *cache;
}

}  // namespace

void CTaskUrlDownload::Execute() {
  // Clears what an earlier run left, as an old text would pass for a cache hit below.
  result_.clear();
  error_.clear();
  status_ = 0;
  if (useCache_) {
    std::lock_guard lock(Cache().mutex);
    const auto found = Cache().entries.find(url_);
    if (found != Cache().entries.end()) result_ = found->second;
  }
  // An empty text means a miss, which works because empty answers are not stored.
  if (!result_.empty()) {
    status_ = CHttpSession::kSuccess;
    return;
  }
  // The download itself runs without the cache lock.
  CHttpSession session;
  session.SetTimeouts(60'000);
  session.SetOption(CHttpSession::INTERNET_OPTION_CONNECT_RETRIES, 1);
  if (maxBytes_ != 0) session.SetMaxBodyBytes(maxBytes_);
  status_ = session.Get(url_, result_, &error_);
  if (status_ == CHttpSession::kSuccess && !result_.empty() && useCache_) {
    // Two tasks may miss together and both download; the later one overwrites the entry.
    std::lock_guard lock(Cache().mutex);
    Cache().entries[url_] = result_;
  }
}
