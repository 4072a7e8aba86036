// The ticker bar's settings file, "ticker.xml", headless: the application
// bar's place and state ("Appbar"), the bar's scroll speed, direction, size
// and the list it shows ("Ticker"/"Setting"), and the pinned and scrolling
// arrangement of every list ("TickerList", one per list index: the bar's own
// list 0, then one per watchlist by its position). Read defensively: a value
// out of its range keeps its default, an entry whose index is out of range is
// left out, so no number in the file sizes anything. Written whole through a
// temporary file, owner-only, the last good copy kept beside it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/desktop/display_strip.h"

namespace qv2 {

inline constexpr const char* kTickerFileName = "ticker.xml";
inline constexpr mode_t kTickerFileMode = 0600;
// List indexes run from 0 (the bar's own list) to 1999.
inline constexpr int kTickerListLimit = 2000;

// The edges of the application bar; floating is the shell's 43.
enum AppbarEdge : int {
  kEdgeLeft = 0,
  kEdgeTop = 1,
  kEdgeRight = 2,
  kEdgeBottom = 3,
  kEdgeFloating = 43
};

// The saved arrangement of one list: the pinned strip's units, then the
// scrolling strip's, each in strip order (kind Instrument, code and mode).
struct TickerList {
  std::vector<DisplayUnitSpec> pinned;
  std::vector<DisplayUnitSpec> scrolling;
  bool operator==(const TickerList&) const = default;
};

// The application bar as "Appbar" keeps it.
struct AppbarState {
  int left = 0, top = 0, width = 0, height = 0;  // the floating rectangle
  int edge = kEdgeFloating;
  bool autohide = false;
  bool always_on_top = true;
};

// What an "Appbar" section held; an element that was missing (or out of
// range) stays empty and leaves its default.
struct AppbarSection {
  // Without "FloatPos" the rectangle is (0, 0, 0, 0).
  int left = 0, top = 0, width = 0, height = 0;
  std::optional<int> edge;  // 1, 3 or 43
  std::optional<bool> autohide;
  std::optional<bool> always_on_top;
};

// The bar's own settings ("Setting").
struct TickerSetting {
  int speed = DisplayTape::kMedium;  // 50, 20 or 10 ms
  int direction = kScrollToLeft;     // 2 or 3
  int size = 1;                      // 0-3
  int last_viewed = 0;               // 0-1999
};

// What a "Ticker" section held.
struct TickerSection {
  bool has_setting = false;
  std::optional<int> speed, direction, size;
  int last_viewed = 0;
  // By list index, as far as the highest index read; indexes not in the
  // file are empty.
  std::vector<TickerList> lists;
};

struct TickerFile {
  std::optional<AppbarSection> appbar;
  std::optional<TickerSection> ticker;
  // What was left out of the file and why, one line each (for the log).
  std::vector<std::string> ignored;
};

// The file's text read; a text that is no XML document gives neither
// section and says so in `ignored`.
TickerFile ParseTickerFile(std::string_view text);

// The file's text: "Root" holding "Appbar", then "Ticker" with "Setting" and
// one "TickerList" per entry of `lists`, "Index" being its position.
std::string TickerFileText(const AppbarState& appbar, const TickerSetting& setting,
                           const std::vector<TickerList>& lists);

// Empty when the text is the whole file (a well-formed document with the
// root "Root"), else what is wrong, for the user.
std::string TickerFileProblem(std::string_view text);

// Replaces the file with the text, owner-only, keeping the file it replaces
// as "ticker.xml.bak" when that read whole (one that did not goes aside as
// "ticker.xml.bad-<time>", one that cannot be read is never written over);
// empty on success, else why it could not be written (the old file is then
// untouched).
std::string WriteTickerFile(const std::string& path, std::string_view text);

// A line of the program's log about the file (what was left out, a write
// that failed).
void LogTickerFileProblem(const std::string& line);

// "ticker.xml" in the folder of the user's layout files; empty when there
// is no such folder.
std::string get_ticker_settings_path();

}  // namespace qv2
