#pragma once

#include <string>

#include "qv_orbisk/common/background_task.h"

// Downloads one URL into a text. With the cache flag, a URL that an earlier
// task of the process fetched with success is answered from the process-wide
// cache without a request.
class CTaskUrlDownload : public CTaskTemplate {
 public:
  explicit CTaskUrlDownload(bool useCache = false) : useCache_(useCache) {}

  void SetUrl(std::string url) { url_ = std::move(url); }
  // A larger answer fails instead of arriving (0: the session's bound).
  void SetMaxBytes(std::size_t bytes) { maxBytes_ = bytes; }
  const std::string& GetUrl() const { return url_; }
  std::string& GetResult() { return result_; }
  // The session's result of the last request (1 for success); 1 also when the
  // result came from the cache.
  int GetStatus() const { return status_; }
  // Why the last request failed (such as "... timed out ..."); empty after success.
  const std::string& GetError() const { return error_; }

  void Execute() override;

 private:
  std::string url_;
  std::string result_;
  std::string error_;
  bool useCache_;
  int status_ = 0;
  std::size_t maxBytes_ = 0;
};
