#pragma once
// The program's last line of defence: an exception that nothing catches
// (std::terminate) or a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) writes the raw stack frames of the failing thread into a report in
// the given folder, named from the label. The report file is opened when the
// handler is installed (owner-only, mode 0600), so that the handler itself
// only writes and renames, which is safe inside a signal handler; it holds
// return addresses and nothing else. At the next start ReadPendingReport
// turns them into readable frames and the program asks what to do with it.
#include <filesystem>
#include <optional>
#include <string>

namespace kit {

class CrashHandler {
 public:
  // Installs the handlers; the label names the report ("Application" when
  // empty). std::runtime_error when the report file cannot be prepared.
  CrashHandler(const std::filesystem::path& folder, const std::string& label);
  // Restores the silent handling (as RestoreSilent) and removes the unused
  // report file.
  ~CrashHandler();
  CrashHandler(const CrashHandler&) = delete;
  CrashHandler& operator=(const CrashHandler&) = delete;

  // From now on a crash ends the process without a report (shutdown).
  void RestoreSilent();

  // The report a crash leaves: <folder>/<label>.dmp.
  static std::filesystem::path ReportPath(const std::filesystem::path& folder,
                                          const std::string& label);
  // The report of an earlier crash as readable stack frames, one a line;
  // nothing when there is none. A damaged report gives what can be read.
  static std::optional<std::string> ReadPendingReport(const std::filesystem::path& report);
  // The texts of the question the program asks at the start after a crash.
  static constexpr const char* kQuestion =
      "This application has encountered a problem and needs to be closed. We are sorry for the "
      "inconvenience.\nAppreciate if you can click Yes to save a diagnostic file and send to "
      "us\nso that we can identify the source of the problem.";
  // The answer Yes: "Saved dump file to '<path>',\nplease send to us this file. Thank you!"
  static std::string SavedText(const std::filesystem::path& report);

  static std::string EffectiveLabel(const std::string& label);
};

}  // namespace kit
