#pragma once
// The spreadsheet link through LibreOffice Calc. Where Calc and its Python
// bridge are installed, the link's sheet lives in Calc: a helper beside the
// program (orbisk_calc.py, run with the system's Python) starts Calc or
// finds the one running, opens or makes the workbook, picks or adds the
// sheet and writes a header row and one row a code whose every data cell is
// the add-in's live function, =ORBISK(topic; "code;field"). Calc then keeps
// the cells up to date by itself through the add-in (orbisk.oxt), which the
// helper installs into Calc's profile when it is missing. Where Calc is not
// installed the link writes its workbook file instead (spreadsheet_link.h).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/background_task.h"
#include "qv_orbisk/dde/spreadsheet_link.h"

// Where the helper and the add-in are and how Calc is run.
struct CalcSetup {
  std::filesystem::path python;  // a Python with the UNO bridge
  std::filesystem::path helper;  // orbisk_calc.py
  std::filesystem::path addin;   // orbisk.oxt
  // The environment the helper gets besides the program's own (a test's
  // private profile, headless Calc): "NAME=value" each.
  std::vector<std::string> environment;

  // The system's Python (QV_CALC_PYTHON when set), the helper and the add-in
  // beside the running program.
  static CalcSetup Default();
};

// Whether the link can go through Calc: the Python, the helper, the add-in
// and the Calc program are there, and the Python has the UNO bridge. Else
// false with what is missing, in words for the user. The answer for the
// default setup is asked once a process; QV_CALC=0 makes it false.
bool calc_available(const CalcSetup& setup, std::string* missing = nullptr);
bool calc_available_by_default(std::string* missing = nullptr);

// The job as the helper reads it (JSON): the target, the columns with their
// formats, one row a code (topic, item, price decimals) and the colours.
std::string calc_job_text(const ExcelExportJob& job, const WorkbookLook& look);

// One run of the helper: the command's arguments, text for its standard
// input; each line it prints goes to `on_line` (on the calling thread).
// False, with the reason, when it cannot be run or ends with an error line
// or a failing status; the error line's text is the reason.
bool run_calc_helper(const CalcSetup& setup, const std::vector<std::string>& arguments,
                     const std::string& input, const std::function<void(const std::string&)>& on_line,
                     std::string& reason);

// The workbook's sheet names through Calc, in their order. Empty on success,
// else why not (`names` then holds what was read before the fault). Blocks
// while Calc opens the workbook. With `running_only` only a Calc that runs
// already is asked: `asked` is false when none does (nothing was read).
std::string read_calc_sheet_names(const CalcSetup& setup, const std::filesystem::path& path,
                                  std::vector<std::string>& names, bool running_only = false,
                                  bool* asked = nullptr);

// One export into Calc, on a worker: the helper's progress reaches the sink
// on the user-interface thread, then its end.
class CalcExport : private CAsyncRunner {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void on_calc_progress(int percent) = 0;
    // `ok`: the sheet is written and shown; else `text` says why not.
    // `notice` is what the helper said besides (a Calc to start again).
    virtual void on_calc_done(bool ok, const std::string& text, const std::string& notice) = 0;
  };

  CalcExport(ExcelExportJob job, CalcSetup setup);
  ~CalcExport() override;
  CalcExport(const CalcExport&) = delete;
  CalcExport& operator=(const CalcExport&) = delete;

  // Held weakly: a sink that went is told nothing.
  void SetSink(std::weak_ptr<Sink> sink) { sink_ = std::move(sink); }
  // Starts the helper with the job and the colours of the appearance table.
  // False when no worker could be started.
  bool Start();
  bool running() const { return running_; }
  bool done() const { return done_; }
  bool ok() const { return ok_; }
  const std::string& result() const { return result_; }
  const ExcelExportJob& job() const { return job_; }
  // The sheet written, as the helper named it.
  const std::string& sheet_name() const { return sheet_name_; }

 private:
  class Task;
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override;

  ExcelExportJob job_;
  CalcSetup setup_;
  std::weak_ptr<Sink> sink_;
  std::shared_ptr<std::weak_ptr<Sink>> progress_sink_;
  bool running_ = false;
  bool done_ = false;
  bool ok_ = false;
  std::string result_;
  std::string sheet_name_;
};
