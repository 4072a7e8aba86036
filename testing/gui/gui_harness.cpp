#include "testing/gui/gui_harness.h"

#include "kit/wx/screen_picture.h"
#include "testing/build_paths.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <memory>
#include <system_error>
#include <vector>

// Xlib last: its macros (None, Status, Bool) would clash with the headers above.
#include <gdk/gdkx.h>
#include <glib.h>

#include <atomic>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv::testing::gui {

namespace {

std::atomic<int> toolkit_criticals{0};

GLogWriterOutput CountingWriter(GLogLevelFlags level, const GLogField* fields, gsize count,
                                gpointer data) {
  if (level & G_LOG_LEVEL_CRITICAL) {
    for (gsize i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") != 0 || fields[i].length >= 0) continue;
      const auto* domain = static_cast<const char*>(fields[i].value);
      if (std::strcmp(domain, "Gtk") == 0 || std::strcmp(domain, "Gdk") == 0 ||
          std::strcmp(domain, "GLib-GObject") == 0)
        ++toolkit_criticals;
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

int ToolkitCriticals() { return toolkit_criticals.load(); }

void CountToolkitCriticals() { g_log_set_writer_func(CountingWriter, nullptr, nullptr); }

bool UnderAWindowManager() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen && GDK_IS_X11_SCREEN(screen) &&
         std::string(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
}

namespace {

// The loop to dispatch on: the running one (a modal dialog's, say), or one of
// our own when the test body runs outside any loop.
class LoopScope {
 public:
  LoopScope() {
    loop_ = wxEventLoopBase::GetActive();
    if (!loop_) {
      own_ = std::make_unique<wxGUIEventLoop>();
      activator_ = std::make_unique<wxEventLoopActivator>(own_.get());
      loop_ = own_.get();
    }
  }
  wxEventLoopBase& loop() { return *loop_; }

 private:
  std::unique_ptr<wxEventLoopBase> own_;
  std::unique_ptr<wxEventLoopActivator> activator_;
  wxEventLoopBase* loop_ = nullptr;
};

void DispatchReady(wxEventLoopBase& loop) {
  while (loop.Pending()) loop.Dispatch();
  if (wxTheApp) {
    wxTheApp->ProcessPendingEvents();
    loop.ProcessIdle();
  }
}

}  // namespace

bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  LoopScope scope;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    DispatchReady(scope.loop());
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Waits for the next event, but wakes now and then: wxWidgets' own pending
    // events (CallAfter, queued events) do not always wake the toolkit's loop.
    scope.loop().DispatchTimeout(static_cast<unsigned long>(std::min<long>(left.count(), 20)));
  }
}

bool PressButton(wxWindow& window, int button_id) {
  wxWindow* button = window.FindWindow(button_id);
  if (!button) return false;
  wxCommandEvent click(wxEVT_BUTTON, button_id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  return true;
}

void Flush() {
  LoopScope scope;
  for (int round = 0; round < 5; ++round) DispatchReady(scope.loop());
}

bool ShowAndWait(wxWindow& window) {
  window.Show();
  window.Raise();
  const bool shown = RunUntil([&] { return window.IsShownOnScreen(); });
  window.Refresh();
  window.Update();
  Flush();
  return shown;
}

void ResizeAndSettle(wxWindow& top, int width, int height) {
  top.SetClientSize(width, height);
  top.SendSizeEvent();
  Flush();
  top.Update();
  Flush();
}

std::filesystem::path ScreenshotFolder() { return std::filesystem::path(qv::testing::BuildPath("screenshot_dir")); }

namespace {

// Repaints the window and waits until the paint has been handled and the
// toolkit has had its frame to put it on the display.
void RepaintAndWait(wxWindow& window) {
  int painted = 0;
  auto onPaint = [&painted](wxPaintEvent& event) {
    ++painted;
    event.Skip();
  };
  // Child windows paint themselves; the first one to paint shows the window is drawn.
  std::vector<wxWindow*> watched{&window};
  for (wxWindow* child : window.GetChildren()) watched.push_back(child);
  for (wxWindow* w : watched) w->Bind(wxEVT_PAINT, onPaint);
  window.Refresh();
  window.Update();
  RunUntil([&] { return painted > 0; }, std::chrono::seconds(3));
  for (wxWindow* w : watched) w->Unbind(wxEVT_PAINT, onPaint);
  // The toolkit copies a frame to the display after its paint handlers ran;
  // a second repaint request is only served after that copy.
  int second = 0;
  auto onSecond = [&second](wxPaintEvent& event) {
    ++second;
    event.Skip();
  };
  window.Bind(wxEVT_PAINT, onSecond);
  for (wxWindow* child : window.GetChildren()) child->Bind(wxEVT_PAINT, onSecond);
  window.Refresh();
  RunUntil([&] { return second > 0; }, std::chrono::seconds(3));
  window.Unbind(wxEVT_PAINT, onSecond);
  for (wxWindow* child : window.GetChildren()) child->Unbind(wxEVT_PAINT, onSecond);
  Flush();
}

}  // namespace

namespace {

Display* XDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// The X window of one of our top-level windows: among the root's children, the
// mapped one that GTK marked with our process id and that covers `area`.
Window XWindowOf(Display* display, const wxRect& area) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && !found;) {  // topmost first
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable || attributes.x != area.x || attributes.y != area.y) {
      continue;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      if (items == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == getpid()) {
        found = children[i];
      }
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

KeyboardFocus::KeyboardFocus(wxWindow& window) {
  Display* display = XDisplay();
  wxWindow* top = wxGetTopLevelParent(&window);
  if (!display || !top) return;
  // One test process at a time owns the keyboard of a display; the lock goes
  // with the process if it dies.
  std::string name = DisplayString(display);
  for (char& c : name) {
    if (c == ':' || c == '/' || c == '.') c = '_';
  }
  const auto lockFile = std::filesystem::temp_directory_path() / ("qv-gui-keyboard" + name);
  lock_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) return;
  // Without a window manager keys go to the window under the pointer, which on
  // a shared display may be another process's: give ours the X focus outright.
  const Window target = XWindowOf(display, top->GetScreenRect());
  if (!target) return;
  XRaiseWindow(display, target);
  XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  window.SetFocus();
  Flush();
  focused_ = RunUntil([&] { return wxWindow::FindFocus() == &window; });
}

KeyboardFocus::~KeyboardFocus() {
  // Keys sent so far have been routed by the server once it answers.
  if (Display* display = XDisplay()) XSync(display, False);
  if (lock_ >= 0) ::close(lock_);
}

std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name) {
  RepaintAndWait(window);
  // The display's contents, as a person would see them: with no window
  // manager on the virtual display the window's screen rectangle is all its own.
  const wxRect area = window.GetScreenRect();
  if (area.IsEmpty()) return {};
  return SaveImage(kit::ReadScreenArea(area), name);
}

wxBitmap SolidSquare(const wxColour& colour, int size) {
  wxImage image(size, size);
  image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

std::filesystem::path SaveImage(const wxImage& image, const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(ScreenshotFolder(), error);
  const auto path = ScreenshotFolder() / (name + ".png");
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!image.SaveFile(path.string(), wxBITMAP_TYPE_PNG)) return {};
  return path;
}

wxWindow* WaitForModalWindow(const std::function<bool(wxWindow&)>& matches) {
  wxWindow* found = nullptr;
  RunUntil([&] {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(w);
      if (dialog && dialog->IsModal() && dialog->IsShownOnScreen() && matches(*dialog)) {
        found = dialog;
      }
    }
    return found != nullptr;
  });
  if (found) {
    found->Update();
    Flush();
  }
  return found;
}

namespace {

std::vector<wxDialog*> OpenModalDialogs() {
  std::vector<wxDialog*> open;
  for (wxWindow* w : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) {
      open.push_back(dialog);
    }
  }
  return open;
}

}  // namespace

int RunModal(const std::function<int()>& show, const std::function<void()>& driver) {
  wxTheApp->CallAfter([driver] {
    driver();
    // Input the driver sent may still be on its way; a dialog still open after
    // that is a failure, and is closed so that the test ends instead of hanging.
    if (!RunUntil([] { return OpenModalDialogs().empty(); })) {
      ADD_FAILURE() << "a modal dialog was left open";
      for (wxDialog* dialog : OpenModalDialogs()) dialog->EndModal(wxID_CANCEL);
    }
  });
  return show();
}

}  // namespace qv::testing::gui
