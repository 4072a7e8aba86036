/*
 * Runs two small modal dialogs, one asking for a line of text and one that accepts itself after a
 * countdown. Each ShowDialog builds a dialog on the stack from the stored values; its constructor
 * creates the controls, measures the texts, has a layout function compute the rectangles and
 * places the controls by them. The buttons and the countdown end the modal loop with 1 or 2, and
 * ShowDialog turns everything but 1 into 2.
 */
#include "qv_orbisk/common/ui/input_box.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdio>

#include "kit/wx/window_messages.h"
#include "qv_orbisk/common/ui/small_dialog_layout.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// The scale is relative to 96 DPI, separately for each axis: 144 DPI gives 1.5. A DPI that is not
// positive counts as 1.0, so the layout never gets a zero scale.
DialogScale ScaleOf(const wxWindow& window) {
  const wxSize dpi = window.GetDPI();
  return DialogScale{dpi.x > 0 ? dpi.x / 96.0 : 1.0, dpi.y > 0 ? dpi.y / 96.0 : 1.0};
}

wxSize IconSize(wxWindow& window) { return wxArtProvider::GetSizeHint(wxART_MESSAGE_BOX, &window); }

// The common frame of both dialogs: a fixed-size modal dialog whose controls
// stand where the layout puts them.
class SmallDialog : public wxDialog {
 public:
  SmallDialog(wxWindow* parent, const std::string& caption)
      : wxDialog(parent, wxID_ANY, Wx(caption), wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {}

  // Id 1 is kIcon in both public classes. The bitmap uses the same art client as IconSize, so the
  // icon and the room measured for it belong together.
  wxStaticBitmap* AddIcon(const wxArtID& art) {
    return new wxStaticBitmap(this, 1, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX));
  }

  // The layout describes the client area, so the caption and borders come on top of it. The size
  // must be set before centring, which works from the current size.
  void Finish(const wxSize& client) {
    SetClientSize(client);
    CentreOnParent();
    Refresh();
  }
};

class InputBoxDialog : public SmallDialog {
 public:
  InputBoxDialog(wxWindow* parent, const std::string& caption, const std::string& prompt,
                 const std::string& text, bool refuseEmpty)
      : SmallDialog(parent, caption), refuseEmpty_(refuseEmpty) {
    auto* icon = AddIcon(wxART_QUESTION);
    auto* label = new wxStaticText(this, CInputBox::kPrompt, Wx(prompt));
    edit_ = new wxTextCtrl(this, CInputBox::kEdit, Wx(text));
    auto* ok = new wxButton(this, CInputBox::kOk, "&OK");
    auto* cancel = new wxButton(this, CInputBox::kCancel, "&Cancel");
    // The return key presses the default button, the escape key cancels.
    ok->SetDefault();
    // The cancel button has its own id instead of wxID_CANCEL, so Escape and the close box find it
    // only through this setting.
    SetEscapeId(CInputBox::kCancel);

    const InputBoxLayout l = layout_input_box(ScaleOf(*this), GetTextExtent(Wx(caption)).x,
                                              label->GetTextExtent(Wx(prompt)), IconSize(*this));
    icon->SetSize(l.icon);
    label->SetSize(l.prompt);
    edit_->SetSize(l.edit);
    ok->SetSize(l.ok);
    cancel->SetSize(l.cancel);
    Finish(l.client);
    edit_->SetFocus();
    // With the whole text selected, typing replaces the initial text at once.
    edit_->SelectAll();

    // Neither handler skips its event, so the dialog's default button handling does not run and
    // the codes given here are the ones ShowModal returns.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(2); });
  }

  std::string Text() const { return edit_->GetValue().utf8_string(); }

 private:
  void OnOK() {
    // Only a text of no characters is refused; a single blank is accepted.
    if (refuseEmpty_ && edit_->GetValue().empty()) {
      wxBell();
      return;
    }
    EndModal(1);
  }

  wxTextCtrl* edit_;
  bool refuseEmpty_;
};

class CountDownDialog : public SmallDialog {
 public:
  CountDownDialog(wxWindow* parent, const std::string& caption, const std::string& message,
                  int seconds)
      : SmallDialog(parent, caption), messages_(*this), seconds_(seconds) {
    auto* icon = AddIcon(wxART_WARNING);
    auto* text = new wxStaticText(this, CCountDownMessageDlg::kMessage, Wx(message));
    ok_ = new wxButton(this, CCountDownMessageDlg::kOk, "&OK");
    auto* cancel = new wxButton(this, CCountDownMessageDlg::kCancel, "&Cancel");
    ok_->SetDefault();
    SetEscapeId(CCountDownMessageDlg::kCancel);

    std::vector<wxSize> lines;
    // An empty line is measured as one blank, which gives it the height of a text line.
    for (const std::string& line : split_message_lines(message)) {
      lines.push_back(text->GetTextExtent(Wx(line.empty() ? " " : line)));
    }
    const CountDownLayout l = layout_count_down_dialog(
        ScaleOf(*this), lines, GetTextExtent(Wx(caption)).x, IconSize(*this));
    icon->SetSize(l.icon);
    text->SetSize(l.message);
    ok_->SetSize(l.ok);
    cancel->SetSize(l.cancel);
    Finish(l.client);
    ok_->SetFocus();

    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(1); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(2); });
    messages_.OnTimer([this](unsigned id) { OnTimer(id); });
    // With zero or negative seconds no timer starts, and the dialog waits for the user under a
    // plain "&OK".
    if (seconds_ > 0) {
      messages_.SetTimer(CCountDownMessageDlg::kCountDownTimer, std::chrono::milliseconds(1000));
    }
  }

 private:
  void OnTimer(unsigned id) {
    if (id != CCountDownMessageDlg::kCountDownTimer) return;
    // Starting from 3, the first tick shows "OK (2s)", the second "OK (1s)", and the third finds 1
    // and accepts, so zero is never shown.
    const int before = seconds_--;
    if (before == 1) {
      // The timer stops before the dialog ends; a further tick would count below zero and relabel
      // a button of a closing dialog.
      messages_.KillTimer(id);
      EndModal(1);
      return;
    }
    char label[32];
    std::snprintf(label, sizeof label, "OK (%ds)", seconds_);
    ok_->SetLabel(label);
  }

  kit::WindowMessageMap messages_;
  wxButton* ok_;
  int seconds_;
};

}  // namespace

// Only the value 1 turns the refusal on; any other number leaves it off.
CInputBox::CInputBox(std::string text, int refuseEmpty)
    : text_(std::move(text)), refuseEmpty_(refuseEmpty == 1) {}

int CInputBox::ShowDialog(const std::string& caption, const std::string& prompt, wxWindow* parent) {
  InputBoxDialog dialog(parent, caption, prompt, text_, refuseEmpty_);
  const int result = dialog.ShowModal();
  // A cancelled dialog leaves the former text in place, and the next ShowDialog starts from
  // whatever is stored.
  if (result == 1) text_ = dialog.Text();
  return result == 1 ? 1 : 2;
}

CCountDownMessageDlg::CCountDownMessageDlg(std::string caption, std::string message, int seconds)
    : seconds_(seconds), message_(std::move(message)), caption_(std::move(caption)) {}

int CCountDownMessageDlg::ShowDialog(wxWindow* parent) {
  // The dialog counts down its own copy of the seconds, so each call starts from the full time.
  CountDownDialog dialog(parent, caption_, message_, seconds_);
  return dialog.ShowModal() == 1 ? 1 : 2;
}
