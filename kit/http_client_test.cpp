#include "kit/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "testing/raw_tcp_peer.h"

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

using namespace std::chrono_literals;
using qv::testing::RawTcpPeer;

kit::HttpRequest GetFrom(const RawTcpPeer& peer) {
  kit::HttpRequest request;
  request.url = "http://" + peer.Address() + "/";
  return request;
}

// A server that keeps a byte moving now and then never trips the idle
// time-out; only the whole-request limit ends the wait.
TEST(HttpClient, AWholeRequestLimitEndsAServerThatTrickles) {
  RawTcpPeer peer([](RawTcpPeer::Connection& c) {
    c.ReadUntil("\r\n\r\n");
    c.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    c.Trickle(std::string(1000, 'x'), 20ms);
  });
  kit::HttpRequest request = GetFrom(peer);
  request.idleTimeout = 2s;
  request.totalTimeout = 300ms;
  const auto start = std::chrono::steady_clock::now();
  const auto result = kit::HttpClient::Perform(request);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(result.error, kit::HttpError::TimedOut);
  EXPECT_NE(result.message.find("timed out"), std::string::npos) << result.message;
  EXPECT_TRUE(result.response.body.empty());
}

// A body announced past the cap is refused at the header: the server here
// would never send it, so a client that waited for it would wait out its
// idle time-out instead.
TEST(HttpClient, AnAnnouncedBodyPastTheCapIsRefusedAtTheHeader) {
  struct Case {
    const char* length;
    std::size_t cap;
    kit::HttpError expected;
  };
  const Case cases[] = {
      {"300000000", 256u << 20, kit::HttpError::TooLarge},
      {"11", 10, kit::HttpError::TooLarge},
      {"10", 10, kit::HttpError::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string length = c.length;
    RawTcpPeer peer([length](RawTcpPeer::Connection& conn) {
      conn.ReadUntil("\r\n\r\n");
      conn.Write("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\n");
      if (length.size() <= 2) conn.Write(std::string(std::stoul(length), 'x'));
      conn.WaitForClose();
    });
    kit::HttpRequest request = GetFrom(peer);
    request.idleTimeout = 5s;
    request.maxBodyBytes = c.cap;
    const auto start = std::chrono::steady_clock::now();
    const auto result = kit::HttpClient::Perform(request);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(result.error, c.expected) << result.message;
  }
}

// A reply that stalls half-way: the cancel, asked from another thread, ends
// the transfer within a second (libcurl asks at least that often), however
// long the other limits are.
TEST(HttpClient, ACancelEndsTheTransferInFlight) {
  std::atomic<bool> stop{false};
  std::atomic<std::chrono::steady_clock::time_point> asked{};
  RawTcpPeer peer([&](RawTcpPeer::Connection& c) {
    c.ReadUntil("\r\n\r\n");
    c.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nxx");
    asked = std::chrono::steady_clock::now();
    stop = true;  // asked from the server's thread while the client waits for the rest
    c.WaitForClose();
  });
  kit::HttpRequest request = GetFrom(peer);
  request.idleTimeout = 30s;
  request.cancelled = [&] { return stop.load(); };
  const auto result = kit::HttpClient::Perform(request);
  EXPECT_EQ(result.error, kit::HttpError::Cancelled) << result.message;
  EXPECT_LT(std::chrono::steady_clock::now() - asked.load(), 1500ms);
  EXPECT_TRUE(result.response.body.empty());
}

// Replies that end with the connection: headers cut in a line or before
// their blank line are an error, not an empty success; a whole reply is not.
TEST(HttpClient, HeadersCutByTheCloseAreAnError) {
  struct Case {
    const char* name;
    const char* reply;
    kit::HttpError expected;
    const char* body;
  };
  const Case cases[] = {
      {"cut in a line", "HTTP/1.1 200 OK\r\nContent-Ty", kit::HttpError::ReceiveFailed, ""},
      {"cut before the blank line", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
       kit::HttpError::ReceiveFailed, ""},
      {"whole, body to the close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nok",
       kit::HttpError::None, "ok"},
      {"whole, with a length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       kit::HttpError::None, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = c.reply;
    RawTcpPeer peer([reply](RawTcpPeer::Connection& conn) {
      conn.ReadUntil("\r\n\r\n");
      conn.Write(reply);
    });
    kit::HttpRequest request = GetFrom(peer);
    request.idleTimeout = 5s;
    const auto result = kit::HttpClient::Perform(request);
    EXPECT_EQ(result.error, c.expected) << result.message;
    EXPECT_EQ(result.response.body, c.body);
    if (c.expected != kit::HttpError::None) {
      EXPECT_FALSE(result.message.empty());
    }
  }
}

// A chunked body without a length: whole up to the cap, whatever its chunks;
// past the cap refused with nothing of it kept.
TEST(HttpClient, AChunkedBodyIsWholeUpToTheCapAndRefusedPastIt) {
  struct Case {
    std::size_t size;
    std::size_t cap;
    kit::HttpError expected;
  };
  const Case cases[] = {
      {3u << 20, 4u << 20, kit::HttpError::None},  // several blocks
      {100, 4u << 20, kit::HttpError::None},
      {5u << 20, 4u << 20, kit::HttpError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::size_t size = c.size;
    RawTcpPeer peer([size](RawTcpPeer::Connection& conn) {
      conn.ReadUntil("\r\n\r\n");
      conn.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      constexpr std::size_t kChunk = 70000;
      for (std::size_t sent = 0; sent < size;) {
        const std::size_t part = std::min(kChunk, size - sent);
        char length[32];
        std::snprintf(length, sizeof length, "%zx\r\n", part);
        std::string chunk(length);
        for (std::size_t k = 0; k < part; ++k) chunk.push_back(static_cast<char>('a' + (sent + k) % 26));
        chunk += "\r\n";
        if (!conn.Write(chunk)) return;
        sent += part;
      }
      conn.Write("0\r\n\r\n");
      conn.WaitForClose();
    });
    kit::HttpRequest request = GetFrom(peer);
    request.idleTimeout = 5s;
    request.maxBodyBytes = c.cap;
    const auto result = kit::HttpClient::Perform(request);
    EXPECT_EQ(result.error, c.expected) << result.message;
    if (c.expected == kit::HttpError::None) {
      ASSERT_EQ(result.response.body.size(), c.size);
      bool same = true;
      for (std::size_t k = 0; k < c.size && same; ++k)
        same = result.response.body[k] == static_cast<char>('a' + k % 26);
      EXPECT_TRUE(same);
    } else {
      EXPECT_TRUE(result.response.body.empty());
    }
  }
}

}  // namespace
