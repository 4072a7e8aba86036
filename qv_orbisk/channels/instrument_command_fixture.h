// A stand-in for the window side of the instrument commands: it writes one
// line per request ("browser 23 D05.SI 'DBS'", "system 301 D05.SI",
// "no-access 0", "alert A.SI B.SI", "price spread D05.SI", "grid sizes") and counts the
// browser windows alive.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/channels/instrument_command_host.h"

namespace qv::channels::testing {

class RecordingCommandHost : public InstrumentCommandHost {
 public:
  // Destroying it closes it: the count of windows alive goes down.
  struct CountedWindow : InstrumentWindow {
    explicit CountedWindow(int& alive) : alive_(alive) { ++alive_; }
    ~CountedWindow() override { --alive_; }
    int& alive_;
  };

  std::unique_ptr<InstrumentWindow> open_browser_window(int type, const std::string& code,
                                                        const std::string& title) override {
    calls.push_back("browser " + std::to_string(type) + " " + code + " '" + title + "'");
    if (!make_windows) return nullptr;
    return std::make_unique<CountedWindow>(alive);
  }
  void open_system_browser(int type, const std::string& code) override {
    calls.push_back("system " + std::to_string(type) + " " + code);
  }
  void open_fact_sheet(const std::string& code, int page, const std::string& title) override {
    calls.push_back("fact sheet " + code + " " + std::to_string(page) + " '" + title + "'");
  }
  void open_price_spread(const std::string& code) override {
    calls.push_back("price spread " + code);
  }
  void show_no_access(int value) override { calls.push_back("no-access " + std::to_string(value)); }
  void show_alert_dialog(const CodeList& codes, const std::string& note) override {
    std::string line = "alert";
    for (const std::string& code : codes) line += " " + code;
    if (!note.empty()) line += " '" + note + "'";
    calls.push_back(line);
  }
  bool ask_multiple_pane_layout(std::string& rows, std::string& columns) override {
    calls.push_back("grid sizes");
    if (!typed_size) return false;
    rows = typed_size->first;
    columns = typed_size->second;
    return true;
  }
  PaneletContainer* panelet_container() override { return container; }
  PaneletFactory* panel_factory() override { return factory; }

  std::vector<std::string> calls;
  bool make_windows = true;  // false: no browser window can be made
  // The grid-size dialog's answer: rows and columns as typed; none: cancelled.
  std::optional<std::pair<std::string, std::string>> typed_size;
  int alive = 0;
  PaneletContainer* container = nullptr;
  PaneletFactory* factory = nullptr;
};

}  // namespace qv::channels::testing
