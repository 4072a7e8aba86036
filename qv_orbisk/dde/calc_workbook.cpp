/*
 * Drives LibreOffice Calc through a Python helper process and reports how that went. An export
 * turns its job into JSON, a task feeds this to the helper's standard input, and the helper
 * answers in lines whose first word says what they carry: progress, written, notice, error or
 * sheet. Availability checks, sheet listing and export share one process runner, which blocks its
 * caller until the child has ended. CalcExport therefore does the run in a task; progress goes to
 * the main dispatcher, and the outcome is taken over when the task is done.
 */
#include "qv_orbisk/dde/calc_workbook.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include <wx/stdpaths.h>

#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/dde/spreadsheet_workbook.h"

extern char** environ;

namespace {

// The error_code overload makes an unreadable or missing path a plain false instead of an
// exception.
bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The program on PATH, or empty.
std::filesystem::path OnPath(const std::string& program) {
  // A name with a slash is a path already and is not searched for; it only has to be a regular
  // file.
  if (program.find('/') != std::string::npos) return IsFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    // An empty entry, as between the colons of "/usr/bin::/opt/bin", means the working directory
    // to a shell; here it is skipped.
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    // A file without execute permission does not end the search, so a later folder can still
    // supply the program.
    if (IsFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// A variable that is set but empty counts as not set.
std::string CalcProgram() {
  const char* chosen = std::getenv("QV_CALC_SOFFICE");
  return chosen && *chosen ? chosen : "soffice";
}

// The process's environment with the setup's entries in place of the same names.
std::vector<std::string> EnvironmentOf(const CalcSetup& setup) {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // The comparison includes the "=", so an inherited QV_CALC is not dropped because the setup
    // has QV_CALC_PIPE=...: the eighth characters, "=" and "_", differ.
    for (const std::string& own : setup.environment)
      if (own.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), setup.environment.begin(), setup.environment.end());
  return entries;
}

// Runs the program with the arguments; its output lines go to `on_line`.
// The exit status, or -1 when it could not be started.
int RunProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& input,
               const std::function<void(const std::string&)>& on_line) {
  int in[2], out[2];
  // Close-on-exec keeps the child from inheriting the original descriptors; with its own copy of
  // in[1] it would never see its input end. The copies that dup2 makes on 0 and 1 lack the flag
  // and survive. Standard error stays the parent's.
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into argv_text, which must not change or go away before the spawn; env_text
  // and envp are tied in the same way.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = environment;
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the program has to come as a path.
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The child's ends are closed here whether or not it started. If out[1] stayed open in this
  // process, the read loop below would never reach the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  // A helper that ends early must not end us with SIGPIPE: the signal is
  // held for this thread while it writes and taken if it came.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  std::size_t written = 0;
  // A write may take only part of the input, so the loop resumes after what was accepted. When the
  // child no longer reads, the loop just ends: its output is still collected below and may hold
  // the error line that explains why.
  while (written < input.size()) {
    const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const timespec now{0, 0};
  while (::sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(in[1]);
  // Reads do not respect line ends. After "prog" and then "ress 33\nwri", on_line gets "progress
  // 33" and "wri" waits for the next read.
  std::string partial;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    partial.append(buffer, static_cast<std::size_t>(n));
    for (auto p = partial.find('\n'); p != std::string::npos; p = partial.find('\n')) {
      on_line(partial.substr(0, p));
      partial.erase(0, p + 1);
    }
  }
  // A last line without a newline counts as well.
  if (!partial.empty()) on_line(partial);
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gives 128, so a negative result is left to mean that nothing was
  // started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

const char* FormatName(LinkColumnFormat format) {
  switch (format) {
    case LinkColumnFormat::kPrice:
      return "price";
    case LinkColumnFormat::kCount:
      return "count";
    case LinkColumnFormat::kChange:
      return "change";
    case LinkColumnFormat::kGeneral:
      break;
  }
  return "general";
}

}  // namespace

CalcSetup CalcSetup::Default() {
  CalcSetup setup;
  const char* python = std::getenv("QV_CALC_PYTHON");
  // The distribution's Python is the one its UNO bridge is built for.
  setup.python = python && *python ? python : "/usr/bin/python3";
  const std::filesystem::path program(wxStandardPaths::Get().GetExecutablePath().utf8_string());
  // Both files are looked for beside the running executable, so the working directory does not
  // matter.
  setup.helper = program.parent_path() / "orbisk_calc.py";
  setup.addin = program.parent_path() / "orbisk.oxt";
  return setup;
}

// The file checks come first and the costly one, starting Python to import uno, last. `missing` is
// written only on failure.
bool calc_available(const CalcSetup& setup, std::string* missing) {
  const auto fail = [&](const std::string& why) {
    if (missing) *missing = why;
    return false;
  };
  if (!IsFile(setup.helper) || !IsFile(setup.addin))
    return fail("the terminal's Calc add-in is not installed beside the program");
  if (OnPath(CalcProgram()).empty()) return fail("LibreOffice Calc is not installed");
  // The interpreter is not looked up on PATH: a bare name such as "python3" would be taken
  // relative to the working directory.
  if (!IsFile(setup.python)) return fail("Python 3 is not installed");
  const int status = RunProcess(setup.python, {"-c", "import uno"}, EnvironmentOf(setup), "",
                                [](const std::string&) {});
  if (status != 0) return fail("the Python bridge of LibreOffice (python3-uno) is not installed");
  return true;
}

bool calc_available_by_default(std::string* missing) {
  static std::once_flag once;
  static bool available = false;
  static std::string why;
  // The check runs once for the process and concurrent callers wait for it, so a later change of
  // the environment or an installation goes unnoticed until a restart. When Calc is available,
  // `missing` receives an empty text.
  std::call_once(once, [] {
    // QV_CALC=0: the workbook file even where Calc is installed (another
    // spreadsheet program's users, a run that must not start Calc).
    if (const char* chosen = std::getenv("QV_CALC"); chosen && std::string(chosen) == "0") {
      why = "QV_CALC=0 turns it off";
      return;
    }
    available = calc_available(CalcSetup::Default(), &why);
  });
  if (missing) *missing = why;
  return available;
}

std::string calc_job_text(const ExcelExportJob& job, const WorkbookLook& look) {
  nlohmann::json columns = nlohmann::json::array();
  for (const DdeFieldInfo& column : job.columns) {
    columns.push_back({{"key", column.key},
                       {"caption", column.caption},
                       {"format", FormatName(column_format_of_key(column.key))}});
  }
  nlohmann::json rows = nlohmann::json::array();
  // Decimals go with the row because they depend on the code's market, while the format goes with
  // the column. "D05.SI" becomes topic "SI" and item "D05".
  for (const std::string& code : job.codes) {
    const qv::Market market = qv::market_of_instrument(code);
    rows.push_back({{"topic", qv::market_code(market)},
                    {"item", qv::strip_market_suffix(code)},
                    {"decimals", price_decimals(market_price_scale(market))}});
  }
  const nlohmann::json text = {{"new_file", job.new_file},
                               {"path", job.file_path},
                               {"sheet_name", job.sheet_name},
                               {"sheet_index", job.sheet_index},
                               {"show_header", job.show_header},
                               {"columns", columns},
                               {"rows", rows},
                               {"header_fill", look.header_fill},
                               {"price_up", look.price_up},
                               {"price_down", look.price_down}};
  // Invalid UTF-8 in a caption or path becomes U+FFFD rather than an exception.
  return text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool run_calc_helper(const CalcSetup& setup, const std::vector<std::string>& arguments,
                     const std::string& input, const std::function<void(const std::string&)>& on_line,
                     std::string& reason) {
  std::vector<std::string> args{setup.helper.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = EnvironmentOf(setup);
  environment.push_back("QV_CALC_ADDIN=" + setup.addin.string());
  std::string error;
  const int status = RunProcess(setup.python, args, environment, input, [&](const std::string& line) {
    // The line is passed on to the caller too; of several error lines the last one counts.
    if (StartsWith(line, "error ")) error = line.substr(6);
    on_line(line);
  });
  if (status < 0) {
    reason = "the Calc helper could not be started";
    return false;
  }
  // An error line means failure even with exit status 0, and its text is preferred to the bare
  // status number.
  if (!error.empty()) {
    reason = error;
    return false;
  }
  if (status != 0) {
    reason = "the Calc helper ended with status " + std::to_string(status);
    return false;
  }
  return true;
}

// Names are appended, so the caller passes an empty vector. `asked` turns false only on a
// "not-running" line; a helper that failed otherwise leaves it true, and the returned reason tells
// of the failure.
std::string read_calc_sheet_names(const CalcSetup& setup, const std::filesystem::path& path,
                                  std::vector<std::string>& names, bool running_only, bool* asked) {
  std::string reason;
  bool answered = true;
  std::vector<std::string> args{"sheets", path.string()};
  if (running_only) args.push_back("--running");
  const bool ok = run_calc_helper(setup, args, "", [&](const std::string& line) {
    if (StartsWith(line, "sheet ")) names.push_back(line.substr(6));
    if (line == "not-running") answered = false;
  }, reason);
  if (asked) *asked = answered;
  return ok ? std::string() : reason;
}

// --- CalcExport ---

class CalcExport::Task : public CTaskTemplate {
 public:
  Task(CalcSetup setup, std::string input, std::shared_ptr<std::weak_ptr<Sink>> sink)
      : setup_(std::move(setup)), input_(std::move(input)), sink_(std::move(sink)) {}

  void Execute() override {
    const auto main = kit::UiDispatcher::Main();
    ok = run_calc_helper(setup_, {"write"}, input_, [&](const std::string& line) {
      if (StartsWith(line, "progress ")) {
        // The number starts after the nine characters of "progress "; atoi gives 0 for text that
        // is no number.
        const int percent = std::atoi(line.c_str() + 9);
        if (main) {
          main->Post([sink = sink_, percent] {
            if (auto s = sink->lock()) s->on_calc_progress(percent);
          });
        }
      } else if (StartsWith(line, "written ")) {
        written = line.substr(8);
      } else if (StartsWith(line, "notice ")) {
        notice = line.substr(7);
      }
    }, reason);
  }

  // Execute fills these four fields, and OnTaskDone reads them once the task is finished.
  bool ok = false;
  std::string reason;
  std::string written;  // "PATH SHEET"
  std::string notice;

 private:
  CalcSetup setup_;
  std::string input_;
  // The weak_ptr is shared, not copied, so that one reset in CalcExport's destructor also reaches
  // progress calls already posted.
  std::shared_ptr<std::weak_ptr<Sink>> sink_;
};

CalcExport::CalcExport(ExcelExportJob job, CalcSetup setup)
    : job_(std::move(job)), setup_(std::move(setup)) {}

CalcExport::~CalcExport() {
  // Progress still on its way finds no sink.
  if (progress_sink_) progress_sink_->reset();
}

bool CalcExport::Start() {
  const WorkbookLook look = WorkbookLook::FromTheme();
  progress_sink_ = std::make_shared<std::weak_ptr<Sink>>(sink_);
  try {
    // The task gets its own copy of the setup and the finished JSON, so it does not touch the
    // exporter while it runs. If this throws, running_ stays false.
    Run(std::make_unique<Task>(setup_, calc_job_text(job_, look), progress_sink_));
  } catch (const std::exception&) {
    return false;
  }
  running_ = true;
  return true;
}

// The state is updated before the sink is called, so a sink that queries the exporter sees the
// finished result. The sheet name is cut by the path's length because paths may contain spaces:
// with "/books/a.ods" (12 characters), "/books/a.ods Live" gives "Live" from position 13.
void CalcExport::OnTaskDone(std::unique_ptr<CTaskTemplate> task) {
  auto& done = static_cast<Task&>(*task);
  running_ = false;
  done_ = true;
  ok_ = done.ok;
  // The helper names the path and then the sheet; the path is the job's.
  if (ok_ && done.written.size() > job_.file_path.size())
    sheet_name_ = done.written.substr(job_.file_path.size() + 1);
  result_ = ok_ ? done.notice : done.reason;
  if (auto sink = sink_.lock()) sink->on_calc_done(ok_, result_, done.notice);
}
