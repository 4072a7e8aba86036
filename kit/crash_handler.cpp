#include "kit/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/stacktrace.hpp>

namespace kit {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kMaxFrames = 128;
constexpr std::size_t kPathLimit = 4096;

// The state a signal handler reads: plain values fixed before the handlers go
// in, so that the handler calls nothing but write, rename and signal calls.
struct CrashState {
  int fd = -1;
  char part_path[kPathLimit] = {};
  char report_path[kPathLimit] = {};
  std::atomic<bool> armed{false};
  std::atomic<bool> written{false};
  std::terminate_handler previous_terminate = nullptr;
};

CrashState g_state;

// Writes the frames once; later crashes (the abort that follows a terminate,
// a crash on another thread) find the report written already.
void write_report() noexcept {
  if (!g_state.armed.load()) return;
  if (g_state.written.exchange(true)) return;
  if (g_state.fd < 0) return;
  boost::stacktrace::safe_dump_to(0, kMaxFrames, g_state.fd);
  ::fsync(g_state.fd);
  ::close(g_state.fd);
  g_state.fd = -1;
  ::rename(g_state.part_path, g_state.report_path);
}

void on_fatal_signal(int signal) {
  write_report();
  // The default action of the signal ends the process (with a core file
  // where the system keeps them).
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

[[noreturn]] void on_terminate() {
  write_report();
  std::abort();
}

}  // namespace

std::string CrashHandler::EffectiveLabel(const std::string& label) {
  return label.empty() ? std::string("Application") : label;
}

std::filesystem::path CrashHandler::ReportPath(const std::filesystem::path& folder,
                                               const std::string& label) {
  std::string name = EffectiveLabel(label);
  // The label becomes one file name.
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name == "." || name == "..") name = "Application";
  return folder / (name + ".dmp");
}

std::string CrashHandler::SavedText(const std::filesystem::path& report) {
  return "Saved dump file to '" + report.string() + "',\nplease send to us this file. Thank you!";
}

CrashHandler::CrashHandler(const std::filesystem::path& folder, const std::string& label) {
  if (g_state.armed.load()) throw std::logic_error("a crash handler is installed already");
  const std::string report = ReportPath(folder, label).string();
  const std::string part = report + ".part";
  if (part.size() >= kPathLimit) throw std::runtime_error("crash report path too long");
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    throw std::runtime_error("Failed to create dump file '" + report + "' (error " +
                             std::to_string(errno) + ")");
  }
  // An existing file keeps its mode through open: the report is owner-only.
  ::fchmod(fd, 0600);
  g_state.fd = fd;
  std::memcpy(g_state.part_path, part.c_str(), part.size() + 1);
  std::memcpy(g_state.report_path, report.c_str(), report.size() + 1);
  g_state.written.store(false);
  g_state.armed.store(true);
  g_state.previous_terminate = std::set_terminate(on_terminate);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

void CrashHandler::RestoreSilent() { g_state.armed.store(false); }

CrashHandler::~CrashHandler() {
  RestoreSilent();
  std::set_terminate(g_state.previous_terminate);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
  if (g_state.fd >= 0) {
    ::close(g_state.fd);
    g_state.fd = -1;
    ::unlink(g_state.part_path);
  }
}

std::optional<std::string> CrashHandler::ReadPendingReport(const std::filesystem::path& report) {
  std::ifstream in(report, std::ios::binary);
  if (!in) return std::nullopt;
  // Only whole frame addresses are taken; a short tail is dropped.
  const boost::stacktrace::stacktrace frames = boost::stacktrace::stacktrace::from_dump(in);
  std::ostringstream text;
  std::size_t index = 0;
  for (const boost::stacktrace::frame& frame : frames) {
    text << '#' << index++ << ' ' << frame << '\n';
  }
  if (index == 0) text << "(no stack frames)\n";
  return text.str();
}

}  // namespace kit
