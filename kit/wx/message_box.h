#pragma once

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace kit {

// The captions the program's message boxes carry.
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kErrorCaption = "Error";

// What a message box would show: its owner (may be none), text, caption and
// wxMessageDialog style (buttons and icon, e.g. wxOK | wxICON_ERROR).
struct MessageBoxRequest {
  wxWindow* parent = nullptr;
  std::string text;
  std::string caption;
  long style = 0;
};

// Answers a request with the id of the button pressed (wxID_OK, wxID_CANCEL,
// wxID_YES, wxID_NO).
using MessageBoxFunction = std::function<int(const MessageBoxRequest&)>;

// Every message box of the program goes through this one function, so that a
// test can read what would have been shown and answer it.
int MessageBox(const std::string& text, const std::string& caption, long style,
               wxWindow* parent = nullptr);
int ShowWarning(const std::string& text, wxWindow* parent = nullptr);
int ShowError(const std::string& text, wxWindow* parent = nullptr);

// Replaces the function that shows message boxes (an empty one restores the
// real dialog) and returns the one that was in place. UI thread only.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

// A replacement for the lifetime of a scope: records every request and answers
// each with `answer`.
class ScopedMessageBoxCapture {
 public:
  explicit ScopedMessageBoxCapture(int answer);
  ~ScopedMessageBoxCapture();
  ScopedMessageBoxCapture(const ScopedMessageBoxCapture&) = delete;
  ScopedMessageBoxCapture& operator=(const ScopedMessageBoxCapture&) = delete;

  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }

 private:
  std::vector<MessageBoxRequest> shown_;
  MessageBoxFunction previous_;
};

}  // namespace kit
