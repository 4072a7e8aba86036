#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

class wxBitmap;
class wxColour;
class wxImage;
class wxWindow;

namespace qv::testing::gui {

// How long GUI tests wait for something the event loop should bring.
inline constexpr std::chrono::seconds kGuiWaitLimit{10};

// Runs the event loop (the active one, or a fresh one when none runs) until the
// condition holds or time runs out; true when it held. It waits on events, so
// it wakes as soon as a timer, a posted message or an input event arrives.
bool RunUntil(const std::function<bool()>& condition,
              std::chrono::milliseconds limit = kGuiWaitLimit);

// Runs the event loop until the events queued now have been handled.
void Flush();

// The toolkit's criticals (GTK's, GDK's, GLib-GObject's) logged since the
// test program started; each still reaches the log as before. The road runs
// fail on any in the program's log: a test can show one gone at the window
// that made it.
int ToolkitCriticals();
// Installs the count; the test main's, once, before the toolkit starts.
void CountToolkitCriticals();

// Clicks the button of that id inside the window as its handlers see a
// click; false when the window has no such button.
bool PressButton(wxWindow& window, int button_id);

// A window manager runs on the display (openbox under
// "scripts/with-display --window-manager"); without one, top-level windows
// are neither decorated, iconified nor placed.
bool UnderAWindowManager();

// Shows the window, raises it and waits until it is shown on the display.
bool ShowAndWait(wxWindow& window);

// Gives the shown top-level window that client size and lets it and its
// children lay themselves out and paint in it.
void ResizeAndSettle(wxWindow& top, int width, int height);

// While it lives, the window has the keyboard of the display, so that keys
// sent with wxUIActionSimulator reach it even when other test processes share
// the display (they wait for their turn).
class KeyboardFocus {
 public:
  explicit KeyboardFocus(wxWindow& window);
  ~KeyboardFocus();
  KeyboardFocus(const KeyboardFocus&) = delete;
  KeyboardFocus& operator=(const KeyboardFocus&) = delete;
  bool Ok() const { return focused_; }

 private:
  int lock_ = -1;
  bool focused_ = false;
};

// Where screenshots go: a folder under the build tree.
std::filesystem::path ScreenshotFolder();

// Writes the window as it is on the display into <folder>/<name>.png and
// returns the file's path (empty when it could not be written).
std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name);

// Writes an image (an off-screen drawing) into <folder>/<name>.png.
std::filesystem::path SaveImage(const wxImage& image, const std::string& name);
// A square of one colour, `size` pixels a side: an icon that does not hang
// on the desktop's icon theme.
wxBitmap SolidSquare(const wxColour& colour, int size = 16);

// Finds the shown modal dialog of type T among the top-level windows,
// waiting for it to appear; null when none came.
template <class T>
T* WaitForModal();

// Runs `driver` inside the modal loop that `show` starts (a dialog's
// ShowModal), so that a test can drive the dialog and close it; returns what
// `show` returned.
int RunModal(const std::function<int()>& show, const std::function<void()>& driver);

wxWindow* WaitForModalWindow(const std::function<bool(wxWindow&)>& matches);

template <class T>
T* WaitForModal() {
  return static_cast<T*>(
      WaitForModalWindow([](wxWindow& w) { return dynamic_cast<T*>(&w) != nullptr; }));
}

}  // namespace qv::testing::gui
