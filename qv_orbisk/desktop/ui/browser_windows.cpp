/*
 * Opens pages in top-level browser frames and ties each frame to a handle, so that dropping the
 * handle closes the frame. The window factory and the news opener share one helper that builds,
 * navigates and shows the frame; installing registers both routes and uninstalling clears them.
 */
#include "qv_orbisk/desktop/ui/browser_windows.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include "qv_orbisk/desktop/ui/browser_frame.h"
#include "qv_orbisk/widgets/news_list.h"

namespace qv2 {
namespace {

// A frame held by whoever opened it; the user may close it first.
class BrowserFrameHandle : public BrowserWindow, public widget::NewsContentWindow {
 public:
  explicit BrowserFrameHandle(CBrowserFrame& frame) : frame_(&frame), top_(frame.TopFrame()) {}
  ~BrowserFrameHandle() override {
    // The weak reference is null once the frame is deleted; a frame the user has closed can linger
    // until idle time, and IsBeingDeleted keeps it from being closed twice.
    if (!top_ || top_->IsBeingDeleted()) return;
    if (frame_) frame_->OnFrameClose();
    top_->Destroy();
  }

 private:
  wxWeakRef<CBrowserFrame> frame_;
  wxWeakRef<wxFrame> top_;
};

std::unique_ptr<BrowserFrameHandle> OpenFrame(const std::string& title, const std::string& url) {
  // Opened from a channel, a web link or a news list: owned by its opener.
  CBrowserFrame* frame = create_browser_frame(true, false, true, false);
  // Callers get null too, so an opener must check before using the window.
  if (!frame) return nullptr;
  frame->CreateCommandBars(1);
  wxFrame* top = frame->TopFrame();
  top->SetTitle(wxString::FromUTF8(title));
  frame->Navigate(url);
  top->Show();
  top->Raise();
  return std::make_unique<BrowserFrameHandle>(*frame);
}

}  // namespace

std::unique_ptr<BrowserWindow> CBrowserFrameWindows::create_window(const std::string& title,
                                                                   const std::string& url) {
  return OpenFrame(title, url);
}

CBrowserFrameWindows& CBrowserFrameWindows::instance() {
  // Static, so the pointer that InstallBrowserFrames registers stays valid after it returns.
  static CBrowserFrameWindows windows;
  return windows;
}

void InstallBrowserFrames() {
  set_program_browser_windows(&CBrowserFrameWindows::instance());
  widget::NewsOpener::instance().SetWindowMaker(
      [](const std::string& url) -> std::unique_ptr<widget::NewsContentWindow> {
        return OpenFrame("News", url);
      });
}

void UninstallBrowserFrames() {
  set_program_browser_windows(nullptr);
  widget::NewsOpener::instance().SetWindowMaker({});
}

}  // namespace qv2
