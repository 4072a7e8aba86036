// The one door between the application and its road runs (scripts/run
// --smoke): unattended runs that drive the whole program as a user would and
// picture what it shows. They live in qv_orbisk/road/, which the program is
// linked with only when the build asks for it (QV_ROAD_RUNS); the program's
// main then installs their maker here. The application asks whether a run is
// asked, tells it the start-up's steps and what the splash screen says, and
// hands it the main frame once that is up. A build without road runs answers
// that none is asked.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class COrbiskMainFrame;
class wxWindow;

class RoadRun {
 public:
  virtual ~RoadRun() = default;

  // A start-up step begins.
  virtual void StartupStep(const std::string& step) = 0;
  // The splash screen says `text`.
  virtual void SplashTold(const std::string& text) = 0;
  // A toolkit assertion was reported (the run fails on it where it looks).
  virtual void AssertionReported() = 0;
  // A box of a start-up step whose server is silent is answered with OK
  // (wait again) rather than Cancel.
  virtual bool RetriesSilentStartup() const = 0;
  // The options sheet's login page of a start without a saved login, which
  // `show` shows modally: answered by the run as its user would, and whether
  // it ended with OK; nothing when the run does not answer it itself.
  virtual std::optional<bool> AnswerLoginPage(const std::function<bool()>& show) = 0;
  // The main frame is up and start-up is done: the run watches from now on.
  virtual void Start(COrbiskMainFrame& frame) = 0;
  // The main loop ends.
  virtual void Stop() = 0;
  // Whether a check of the run failed (the program then exits with 1).
  virtual bool Failed() const = 0;
};

// What the application lends a run.
struct RoadRunHost {
  // The splash screen while it is up, else null.
  std::function<wxWindow*()> splash;
};

using RoadRunMaker = std::function<std::unique_ptr<RoadRun>(RoadRunHost host)>;

// Called once by a program built with road runs, before the application starts.
void InstallRoadRuns(RoadRunMaker maker);
// Whether road runs are built into this program.
bool RoadRunsBuiltIn();
// The run of an unattended start (QV_UNATTENDED, QV_SMOKE): null when none
// is asked or the program has none built in.
std::unique_ptr<RoadRun> AskedRoadRun(RoadRunHost host);
