/*
 * Holds a log capture behind Impl, so that test code including the fixture's header does not pull
 * in log_capture.h.
 */
#include "qv_orbisk/listviews/listviews_log_fixture.h"

#include "testing/log_capture.h"

namespace qv2::testing {

struct ListviewsLogCapture::Impl {
  qv::testing::LogCapture capture{"qv.listviews"};
};

ListviewsLogCapture::ListviewsLogCapture() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
ListviewsLogCapture::~ListviewsLogCapture() = default;

std::vector<std::string> ListviewsLogCapture::Lines() const {
  std::vector<std::string> lines;
  for (const auto& line : impl_->capture.lines()) lines.push_back(line.text);
  return lines;
}

}  // namespace qv2::testing
