// What the instrument commands open outside the channel tree: browser pages
// of the web portal, the no-access and alert dialogs, and floating panels in
// the main frame. The channel manager decides which command opens what; the
// window layer (the main frame) fills this interface in, so that the manager
// stays headless and its tests can stand in for every window.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/panels/panelet_container.h"

namespace qv::channels {

// A window a command opened; destroying the handle closes the window.
class InstrumentWindow {
 public:
  virtual ~InstrumentWindow() = default;
};

class InstrumentCommandHost {
 public:
  virtual ~InstrumentCommandHost() = default;

  // A browser window titled `title` on the portal's redirect page of `type`
  // for `code` (with the platform parameter); null when none could be made.
  virtual std::unique_ptr<InstrumentWindow> open_browser_window(int type, const std::string& code,
                                                                const std::string& title) = 0;
  // The portal's redirect page of `type` for `code` (without the platform
  // parameter) in the user's own browser.
  virtual void open_system_browser(int type, const std::string& code) = 0;
  // The program's one fact-sheet window (made on first use, then reused) on
  // `page` (0 to 9) of `code`, titled with the instrument's name `title`.
  virtual void open_fact_sheet(const std::string& /*code*/, int /*page*/,
                               const std::string& /*title*/) {}
  // One more price-spread window of `code` (what a position would bring a
  // few ticks up or down).
  virtual void open_price_spread(const std::string& /*code*/) {}
  // The modal no-access dialog with its value (0: the general text).
  virtual void show_no_access(int value) = 0;
  // The alert dialog for the codes (one code or a list); the note becomes
  // the new alerts' text (a watchlist counter's note, else empty).
  virtual void show_alert_dialog(const CodeList& codes, const std::string& note) = 0;
  // The dialog of the multiple-pane grid sizes over MultiSelManager's list:
  // true, with the rows and columns as typed, when it ended with a size to
  // open or with OK (then both are empty); false when it was cancelled or
  // cannot be shown.
  virtual bool ask_multiple_pane_layout(std::string& /*rows*/, std::string& /*columns*/) {
    return false;
  }
  // The main frame's panelet container, where floating panels go; null when
  // there is none.
  virtual PaneletContainer* panelet_container() = 0;
  // Makes the panels; null when none, and a factory answering null for a
  // type means that type opens nothing.
  virtual PaneletFactory* panel_factory() { return panelet_factory(); }
};

}  // namespace qv::channels
