#include "testing/gui/gui_harness.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/window.h>

#include <memory>
#include <system_error>

namespace qv::testing::gui {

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

std::filesystem::path ScreenshotFolder() { return std::filesystem::path(QV_SCREENSHOT_DIR); }

std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name) {
  window.Refresh();
  window.Update();
  Flush();
  // The display's contents, as a person would see them: with no window
  // manager on the virtual display the window's screen rectangle is all its own.
  const wxRect area = window.GetScreenRect();
  if (area.IsEmpty()) return {};
  wxBitmap shot(area.GetSize(), 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  return SaveImage(shot.ConvertToImage(), name);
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

int RunModal(const std::function<int()>& show, const std::function<void()>& driver) {
  wxTheApp->CallAfter([driver] { driver(); });
  return show();
}

}  // namespace qv::testing::gui
