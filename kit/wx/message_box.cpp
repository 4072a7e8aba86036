#include "kit/wx/message_box.h"

#include <wx/msgdlg.h>
// after msgdlg.h, which it builds on
#include <wx/generic/msgdlgg.h>

namespace kit {

namespace {

// The toolkit's own message box, drawn by wxWidgets: it behaves the same on
// every desktop, and its modal loop lets posted work run.
int ShowRealMessageBox(const MessageBoxRequest& request) {
  wxGenericMessageDialog dialog(request.parent, wxString::FromUTF8(request.text),
                                wxString::FromUTF8(request.caption), request.style);
  return dialog.ShowModal();
}

MessageBoxFunction& CurrentFunction() {
  static MessageBoxFunction function = ShowRealMessageBox;
  return function;
}

}  // namespace

int MessageBox(const std::string& text, const std::string& caption, long style, wxWindow* parent) {
  return CurrentFunction()(MessageBoxRequest{parent, text, caption, style});
}

int ShowWarning(const std::string& text, wxWindow* parent) {
  return MessageBox(text, kWarningCaption, wxOK | wxICON_WARNING, parent);
}

int ShowError(const std::string& text, wxWindow* parent) {
  return MessageBox(text, kErrorCaption, wxOK | wxICON_ERROR, parent);
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
  MessageBoxFunction previous = std::move(CurrentFunction());
  CurrentFunction() = function ? std::move(function) : MessageBoxFunction(ShowRealMessageBox);
  return previous;
}

ScopedMessageBoxCapture::ScopedMessageBoxCapture(int answer) {
  previous_ = SetMessageBoxFunction([this, answer](const MessageBoxRequest& request) {
    shown_.push_back(request);
    return answer;
  });
}

ScopedMessageBoxCapture::~ScopedMessageBoxCapture() { SetMessageBoxFunction(std::move(previous_)); }

}  // namespace kit
