// How a window tells the user that an alert fired, as the "Alert" settings
// say: the settings read with their defaults, the alert sound, the main
// window brought forward. Shared by the alert trigger pop-up and the
// channel trigger window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/session/alert_settings.h"

class wxToolBar;
class wxWindow;

namespace qv2 {

// The "Alert" section; what cannot be read keeps its default.
AlertSettings ReadAlertSettings();

// How an alert window starts, as the settings say: with alerts switched off
// it posts its own close and answers false (it shows nothing); else the
// sound plays and the main window comes forward, and the answer is true.
bool AnnounceAlert(wxWindow& window, const AlertSettings& settings);

// The chosen sound file, else the program's "alert.wav", else nothing; the
// name is only ever read as a sound, never handed to a program. A file
// that plays neither way is logged once. Returns the file that played
// (empty: none).
std::string PlayAlertSound(const AlertSettings& settings);

// The program's main window, restored when minimised, to the front (not
// when `self` is the main window).
void BringMainWindowToFront(const wxWindow* self);

// A string resource as a toolbar button's text: its mnemonic marks gone,
// an ampersand doubled (the toolbar reads one as a mark); the id for a
// string the bundle lacks.
std::string ToolButtonText(int id);

// The instrument toolbar of an alert window, above its content: a text
// button per command (3056 begins a group), each enabled as `enabled` says.
wxToolBar* AddInstrumentToolBar(wxWindow& window, const std::vector<int>& commands,
                                const std::function<bool(int id)>& enabled);

// Shows an alert window its owner made with `new`: null when Create failed
// (the window goes) or when it closes by itself (alerts switched off).
template <class Window>
Window* ShowAlertWindow(Window* window) {
  if (!window->Create()) {
    window->Destroy();
    return nullptr;
  }
  if (window->IsClosing()) return nullptr;
  window->Show();
  return window;
}

}  // namespace qv2
