#include "kit/http_client.h"

#include <gtest/gtest.h>

namespace {

// Requests that must be refused before anything goes out: no server is
// needed, and none may be contacted.
TEST(HttpClient, RefusesUnsafeRequestsBeforeSending) {
  struct Case {
    const char* label;
    kit::HttpRequest request;
    kit::HttpError expected;
  };
  auto withHeader = [](std::string name, std::string value) {
    kit::HttpRequest r;
    r.url = "http://127.0.0.1:9/";
    r.headers.emplace_back(std::move(name), std::move(value));
    return r;
  };
  kit::HttpRequest fileUrl;
  fileUrl.url = "file:///etc/hostname";
  kit::HttpRequest agent;
  agent.url = "http://127.0.0.1:9/";
  agent.userAgent = "x\r\nX-Injected: 1";
  const std::vector<Case> cases = {
      {"value with a line break", withHeader("X-A", "1\r\nX-B: 2"), kit::HttpError::InvalidHeader},
      {"name with a colon", withHeader("X-A: 1", "2"), kit::HttpError::InvalidHeader},
      {"empty name", withHeader("", "2"), kit::HttpError::InvalidHeader},
      {"agent with a line break", agent, kit::HttpError::InvalidHeader},
      {"file scheme", fileUrl, kit::HttpError::UnsupportedScheme},
  };
  for (const auto& c : cases) {
    const auto result = kit::HttpClient::Perform(c.request);
    EXPECT_EQ(result.error, c.expected) << c.label;
    EXPECT_FALSE(result.message.empty()) << c.label;
  }
}

}  // namespace
