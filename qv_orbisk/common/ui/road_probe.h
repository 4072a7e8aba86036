// What an unattended road run (scripts/run --smoke) waits for in a window
// that a user's command opened, and what it reports of it. A window that a
// road run reaches adds a probe when it opens and drops it when it goes; the
// run sends the command (a menu or toolbar command, a context-menu command on
// a list's rows, a search typed into the toolbar), takes the first probe added
// after it, waits until the probe is ready (maybe sends one of the window's
// own commands and waits again), prints its report line and saves a picture
// of the probe's top-level window.
//
// Outside a road run (QV_SMOKE unset) AddRoadProbe keeps nothing, so windows
// add their probe unconditionally and pay one flag test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class wxWindow;

namespace qv2 {

struct RoadProbe {
  // Names the run's picture, <road>/<name>.png: "time-sales", "news".
  std::string name;
  // True once the window shows what the run waits for (a new trade on top, a
  // headline, the ladder moving); polled on the user-interface thread.
  std::function<bool()> ready;
  // The line the run prints once ready, such as "time and sales D05.SI: 12 rows".
  std::function<std::string()> report;
  // The window whose top-level window the picture shows.
  wxWindow* window = nullptr;
  // The window's own commands as its context menu sends them (a layout, a
  // choice of levels): a run may send one once the window is ready, and then
  // waits for it to be ready again. False for a command it does not take;
  // unset for a window that takes none.
  std::function<bool(int id)> command = {};
  // A window that opens by itself (a pop-up the server's push brings), never
  // from the run's command: found by its name only, so that one arriving
  // while the run waits for its command's window is not taken for it.
  bool opens_by_itself = false;
  // A text typed into the window as its user types one (a template's name;
  // "OLD=NEW" for a rename in a list): false when the window takes none.
  std::function<bool(const std::string& text)> type = {};
  // Once ready and pictured: what is wrong with what the window shows (its
  // newest row's time hours away from the market clock), which fails the
  // run; empty when nothing is. Unset for a window with nothing to check.
  std::function<std::string()> fault = {};
  // The picture takes in the main frame behind the window too, so that the
  // status bar's clock shows beside the times the window lists.
  bool with_main_frame = false;
};

// Keeps a probe registered while it lives; moving hands the registration on.
class RoadProbeRegistration {
 public:
  RoadProbeRegistration() = default;
  explicit RoadProbeRegistration(std::uint64_t serial) : serial_(serial) {}
  RoadProbeRegistration(RoadProbeRegistration&& other) noexcept : serial_(other.serial_) {
    other.serial_ = 0;
  }
  RoadProbeRegistration& operator=(RoadProbeRegistration&& other) noexcept;
  RoadProbeRegistration(const RoadProbeRegistration&) = delete;
  RoadProbeRegistration& operator=(const RoadProbeRegistration&) = delete;
  ~RoadProbeRegistration();

  explicit operator bool() const { return serial_ != 0; }

 private:
  std::uint64_t serial_ = 0;
};

// Registers the probe during a road run; an empty registration otherwise.
[[nodiscard]] RoadProbeRegistration AddRoadProbe(RoadProbe probe);

// For the road run (and tests): whether probes are kept, and turning that on
// or off regardless of QV_SMOKE.
bool RoadProbesArmed();
void ArmRoadProbes(bool armed);

// The serial the next probe gets; a run notes it before it sends a command.
std::uint64_t NextRoadProbeSerial();
// The first live probe whose serial is at least `serial`: of that name when
// one is given, else of a window a command opens, and when `accept` is given
// one it accepts (of several restored windows of a name, the one showing
// what the run looks for); null when none.
const RoadProbe* FindRoadProbe(std::uint64_t serial, const std::string& name = {},
                               const std::function<bool(const RoadProbe&)>& accept = {});

// A picture a window takes itself in the middle of its round (a state the
// run passes through): the program sets how pictures are saved; without a
// saver, or outside a road run, nothing is saved.
using RoadPictureSaver = std::function<void(wxWindow& window, const std::string& name)>;
void SetRoadPictureSaver(RoadPictureSaver saver);
void SaveRoadPicture(wxWindow& window, const std::string& name);

// Writes a mode line ("silent", "cut", "pass") to the fault proxy of a road
// run, through the pipe named by QV_SMOKE_FAULT_PROXY; false (with a line on
// the error stream naming `fault`) when it cannot be reached.
bool TellRoadFaultProxy(const std::string& fault, const std::string& mode);

}  // namespace qv2
