#include "lib_qv_protocol/bus/frame_cutter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

struct Cut {
  std::vector<std::string> frames;
  std::string rest;
  bool over_cap = false;
};

// Feeds the reads one by one and takes the frames after each.
Cut cut(const std::vector<std::string>& reads, std::size_t cap = 64,
        std::optional<char> start = std::nullopt) {
  FrameCutter cutter('|', cap, start);
  Cut out;
  for (const std::string& read : reads) {
    // More room than the read fills, as a socket read that returns early.
    char* room = cutter.prepare(read.size() + 16);
    std::memcpy(room, read.data(), read.size());
    cutter.commit(read.size());
    while (const auto frame = cutter.next()) out.frames.emplace_back(*frame);
    out.over_cap = out.over_cap || cutter.over_cap();
  }
  out.rest = cutter.rest();
  return out;
}

TEST(FrameCutterTest, CutsAtEveryDelimiterWhereverTheReadsEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> frames;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"two frames in one read", {"ab|cd|"}, {"ab|", "cd|"}, ""},
      {"a frame across reads", {"a", "b", "c|d"}, {"abc|"}, "d"},
      {"lone delimiters", {"||"}, {"|", "|"}, ""},
      {"an empty read", {"ab", "", "|"}, {"ab|"}, ""},
      {"no delimiter", {"abc", "def"}, {}, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cut got = cut(c.reads);
    EXPECT_EQ(got.frames, c.frames);
    EXPECT_EQ(got.rest, c.rest);
    EXPECT_FALSE(got.over_cap);
  }
}

TEST(FrameCutterTest, UnframedBytesPastTheCapAreReported) {
  EXPECT_FALSE(cut({std::string(8, 'x')}, 8).over_cap);
  EXPECT_TRUE(cut({std::string(9, 'x')}, 8).over_cap);
  // Frames taken do not count against the cap, only the unframed rest.
  EXPECT_FALSE(cut({std::string(8, 'x') + "|", std::string(8, 'y')}, 8).over_cap);
}

TEST(FrameCutterTest, ResyncsAtTheFrameStartSoTheFrameAfterNoiseSurvives) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> pieces;  // the noise cut off, then the frames
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"clean frames", {"<a|<b|"}, {"<a|", "<b|"}, ""},
      {"noise before a frame", {"xyz<a|"}, {"xyz", "<a|"}, ""},
      {"a frame begun and never ended", {"<half", "<a|<b|"}, {"<half", "<a|", "<b|"}, ""},
      {"noise across reads", {"xy", "z<", "a|"}, {"xyz", "<a|"}, ""},
      {"noise with a delimiter stays one frame", {"xy|<a|"}, {"xy|", "<a|"}, ""},
      {"noise before an unfinished frame waits", {"xyz<a"}, {}, "xyz<a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cut got = cut(c.reads, 64, '<');
    EXPECT_EQ(got.frames, c.pieces);
    EXPECT_EQ(got.rest, c.rest);
  }
  // Without a start byte the noise stays glued to the frame.
  EXPECT_EQ(cut({"xyz<a|"}).frames, std::vector<std::string>{"xyz<a|"});
}

TEST(FrameCutterTest, TheBufferNeverGrowsPastTheCapAndOneRead) {
  constexpr std::size_t kCap = 1000;
  constexpr std::size_t kRead = 100;
  FrameCutter cutter('|', kCap);
  while (!cutter.over_cap()) {
    std::memset(cutter.prepare(kRead), 'x', kRead);
    cutter.commit(kRead);
    EXPECT_FALSE(cutter.next());
    EXPECT_LE(cutter.reserved(), kCap + kRead);
  }
  EXPECT_GT(cutter.rest().size(), kCap);
}

TEST(FrameCutterTest, AFrameWithoutEndIsHeldOnceUpToTheCap) {
  // As the socket reads: 64 KiB at a time against a 64 MiB cap. Every
  // buffer the bytes went through may stay with the allocator, so what a
  // frame that never ends costs is the sum of them: near the cap, not a
  // multiple of it.
  constexpr std::size_t kCap = 64u << 20;
  constexpr std::size_t kRead = 64u << 10;
  FrameCutter cutter('|', kCap);
  std::size_t held = 0, last = 0;
  while (!cutter.over_cap()) {
    std::memset(cutter.prepare(kRead), 'x', kRead);
    cutter.commit(kRead);
    EXPECT_FALSE(cutter.next());
    if (cutter.reserved() != last) held += last = cutter.reserved();
  }
  EXPECT_LE(held, kCap + kRead + 2 * FrameCutter::kGrowthLimit);
  EXPECT_LE(cutter.reserved(), kCap + kRead);
}

TEST(FrameCutterTest, ReleaseGivesTheMemoryBack) {
  FrameCutter cutter('|', 1 << 20);
  char* room = cutter.prepare(100000);
  std::memset(room, 'x', 100000);
  cutter.commit(100000);
  EXPECT_FALSE(cutter.next());
  EXPECT_GE(cutter.reserved(), 100000u);
  cutter.release();
  EXPECT_LE(cutter.reserved(), std::string().capacity());
  EXPECT_TRUE(cutter.rest().empty());
  // The cutter works on after a release.
  std::memcpy(cutter.prepare(3), "ok|", 3);
  cutter.commit(3);
  EXPECT_EQ(cutter.next(), std::string_view("ok|"));
}

}  // namespace
}  // namespace qv
