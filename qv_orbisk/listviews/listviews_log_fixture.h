// What "qv.listviews" writes while it lives, for tests that include the
// toolkit's headers (see listviews_log.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qv2::testing {

class ListviewsLogCapture {
 public:
  ListviewsLogCapture();
  ~ListviewsLogCapture();
  std::vector<std::string> Lines() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qv2::testing
