// The memory a reply body of unknown length takes: a loopback server sends
// 40 or 64 MiB as chunks of 1 MiB without a Content-Length, and the terminal's
// HTTP session (raised bound) reads it. Counters: the body's size
// ("body_mib"), the most resident memory the reading took beyond what was
// resident before ("session_peak_mib", "session_over_body"), and the
// yardstick: the same chunks appended to a plain std::string as they come
// ("plain_peak_mib", "plain_over_body"); "session_vs_plain" is the session's
// peak over the yardstick's. Resident pages are what the machine pays,
// whoever allocates them (the heap, the transfer library, pages of their
// own). Each measure runs in a child process of its own, so that it starts
// from the same heap as every other (a heap keeps what an earlier measure
// freed, and its next measure would reuse it unseen), and reads the kernel's
// high-water mark of the child.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

#include "qv_orbisk/common/http_session.h"
#include "testing/raw_tcp_peer.h"

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when unread.
long long StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    long long kib = -1;
    value >> kib;
    return kib < 0 ? -1 : kib * 1024;
  }
  return -1;
}

// Sets the high-water mark to what is resident now; false when the kernel
// does not let it be reset.
bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return static_cast<bool>(refs);
}

constexpr long long kUnmeasured = -1;
constexpr long long kWorkFailed = -2;

// The most resident memory gained while `work` runs in a child process:
// kWorkFailed when it returns false, kUnmeasured when nothing could be read.
template <typename Work>
long long PeakGain(Work&& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return kUnmeasured;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    long long gain = kUnmeasured;
    if (ResetPeak()) {
      const long long before = StatusBytes("VmRSS");
      const bool done = work();
      const long long peak = StatusBytes("VmHWM");
      gain = !done                     ? kWorkFailed
             : before < 0 || peak < 0 ? kUnmeasured
                                      : std::max(0LL, peak - before);
    }
    const bool sent = write(pipe_ends[1], &gain, sizeof gain) == sizeof gain;
    _exit(sent ? 0 : 1);
  }
  close(pipe_ends[1]);
  long long gain = kUnmeasured;
  if (child < 0 || read(pipe_ends[0], &gain, sizeof gain) != sizeof gain) gain = kUnmeasured;
  close(pipe_ends[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return gain;
}

constexpr std::size_t kChunk = 1u << 20;
constexpr double kMiB = 1024.0 * 1024.0;

void BM_ChunkedBodyWithoutLength(benchmark::State& state) {
  const int chunks = static_cast<int>(state.range(0));
  const std::string chunk(kChunk, 'x');
  qv::testing::RawTcpPeer peer([&chunk, chunks](qv::testing::RawTcpPeer::Connection& conn) {
    conn.ReadUntil("\r\n\r\n");
    conn.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < chunks; ++i) {
      if (!conn.Write("100000\r\n") || !conn.Write(chunk) || !conn.Write("\r\n")) return;
    }
    conn.Write("0\r\n\r\n");
  });
  const std::string url = "http://" + peer.Address() + "/body";
  const double body = static_cast<double>(kChunk) * chunks;
  long long session_peak = 0;
  long long plain_peak = 0;
  for (auto _ : state) {
    const long long session = PeakGain([&] {
      CHttpSession session;
      session.SetMaxBodyBytes(2 * kChunk * static_cast<std::size_t>(chunks));
      std::string reply;
      // 1: a reply of 200.
      const bool whole = session.Get(url, reply) == 1 &&
                         reply.size() == kChunk * static_cast<std::size_t>(chunks);
      benchmark::DoNotOptimize(reply.data());
      return whole;
    });
    // The yardstick: the chunks appended as they would come off the wire.
    const long long plain = PeakGain([&] {
      std::string text;
      for (int i = 0; i < chunks; ++i) text += chunk;
      benchmark::DoNotOptimize(text.data());
      return true;
    });
    if (session == kWorkFailed) {
      state.SkipWithError("the body did not arrive whole");
      return;
    }
    if (session < 0 || plain < 0) {
      state.SkipWithError("the resident memory cannot be measured here");
      return;
    }
    session_peak = std::max(session_peak, session);
    plain_peak = std::max(plain_peak, plain);
  }
  state.counters["body_mib"] = body / kMiB;
  state.counters["session_peak_mib"] = static_cast<double>(session_peak) / kMiB;
  state.counters["plain_peak_mib"] = static_cast<double>(plain_peak) / kMiB;
  state.counters["session_over_body"] = static_cast<double>(session_peak) / body;
  state.counters["plain_over_body"] = static_cast<double>(plain_peak) / body;
  state.counters["session_vs_plain"] =
      static_cast<double>(session_peak) / static_cast<double>(std::max(plain_peak, 1LL));
}
// 40 MiB: a size between two of a growing string's steps; 64 MiB: on one,
// the yardstick's best case.
BENCHMARK(BM_ChunkedBodyWithoutLength)->Arg(40)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
