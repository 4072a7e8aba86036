#include "qv_orbisk/desktop/ui/announcement_dlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <utility>

#include "kit/wx/resource_bundle.h"
#include "kit/wx/show_at_its_size.h"
#include "qv_orbisk/desktop/ui/html_ctrl.h"

namespace qv2 {
namespace {

// The width the text forms open with, before the user resizes them.
constexpr int kTextWidth = 420;
// The room between the text and the dialog's edges, as the layout has it.
constexpr int kTextMargin = 20;

// Dropping the manager's hold on a dialog closes it.
class DialogHold : public AnnouncementWindow {
 public:
  explicit DialogHold(AnnouncementDlg* dialog) : dialog_(dialog) {}
  ~DialogHold() override {
    if (dialog_) dialog_->Destroy();
  }

 private:
  wxWeakRef<AnnouncementDlg> dialog_;
};

}  // namespace

AnnouncementDlg::AnnouncementDlg(const AnnouncementRecord& record) : record_(record) {}

AnnouncementDlg::~AnnouncementDlg() = default;

AnnouncementDlg::Form AnnouncementDlg::FormOf(const AnnouncementRecord& record) {
  if (record.body.empty()) return Form::kHeadline;
  const std::string& body = record.body;
  return body.rfind("http", 0) == 0 || body.rfind("www", 0) == 0 ? Form::kWeb : Form::kText;
}

bool AnnouncementDlg::Create() {
  const auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, nullptr, kResource)) return false;
  OnInitDialog();
  RoadProbe probe{"announcement", [this] { return Ready(); },
                  [this] {
                    return "announcement " + std::to_string(record_.id) + " (privilege " +
                           std::to_string(record_.privilege) + "): " + record_.headline;
                  },
                  this};
  // It pops up when the server's push comes, whatever a run sent meanwhile.
  probe.opens_by_itself = true;
  // The text's lines stand whole above OK: they end where the text's wrapped
  // lines need to, which is below the room the layout gave them when the box
  // is too low for them.
  probe.fault = [this]() -> std::string {
    const wxWindow* ok = FindWindow(wxID_OK);
    if (!text_ || !ok) return {};
    text_->InvalidateBestSize();
    const int lines_end = text_->GetPosition().y + text_->GetBestSize().y;
    const wxRect button = ok->GetRect();
    if (lines_end <= button.GetTop() && button.GetBottom() < GetClientSize().y) return {};
    return "the text's lines (down to " + std::to_string(lines_end) + " px) run under OK (" +
           std::to_string(button.GetTop()) + ".." + std::to_string(button.GetBottom()) +
           " px) in an inside " + std::to_string(GetClientSize().x) + "x" +
           std::to_string(GetClientSize().y) + " px";
  };
  probe_ = AddRoadProbe(std::move(probe));
  return true;
}

void AnnouncementDlg::OnInitDialog() {
  Centre();
  font_ = wxFont(wxFontInfo(kFontPoints).FaceName(kFontFace));
  text_ = dynamic_cast<wxStaticText*>(FindWindow(wxID_STATIC));
  if (!text_) return;
  const Form form = GetForm();
  if (form == Form::kHeadline) {
    // The caption stays the layout's.
    text_->SetFont(font_);
    label_ = record_.headline;
  } else {
    SetTitle(wxString::FromUTF8(record_.headline));
    label_ = record_.body;
  }
  if (form != Form::kWeb) {
    WrapText();
    Fit();
    // Its text wrapped for this inside: the first show keeps it, also under
    // a window manager whose borders are not known yet (the text's last line
    // ran under OK in a box that lost them from its inside).
    kit::KeepsItsInsideOnShow(*this);
    SetMinSize(wxSize(kTextWidth / 2, GetSize().y / 2));
    Centre();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      event.Skip();
      WrapText();
    });
    return;
  }
  text_ = nullptr;
  view_ = std::make_unique<CQvHtmlCtrl>();
  if (!view_->CreateInPlaceOf(wxID_STATIC, this)) {
    view_.reset();
    return;
  }
  view_->SetLoginAware(false);
  view_->SetLoadListener([this](const kit::WebView::LoadResult&) { page_loaded_ = true; });
  // "www..." has no scheme, which the page view needs.
  view_->Navigate(record_.body.rfind("www", 0) == 0 ? "http://" + record_.body : record_.body);
  SetSize(wxSize(kWebWidth, kWebHeight));
  Layout();
  Centre();
}

void AnnouncementDlg::WrapText() {
  if (!text_) return;
  const int width = IsShown() ? GetClientSize().x - kTextMargin : kTextWidth;
  text_->SetLabel(wxString::FromUTF8(label_));
  text_->Wrap(std::max(width, 40));
  text_->InvalidateBestSize();
  text_->SetMinSize(wxSize(std::max(width, 40), text_->GetBestSize().y));
}

bool AnnouncementDlg::Ready() const {
  if (!IsShown()) return false;
  return GetForm() != Form::kWeb || !view_ || page_loaded_;
}

std::unique_ptr<AnnouncementWindow> AnnouncementDialogPresenter::ShowDialog(
    const AnnouncementRecord& record) {
  auto* dialog = new AnnouncementDlg(record);
  if (!dialog->Create()) {
    dialog->Destroy();
    return nullptr;
  }
  // The push comes whenever the server sends it: shown without taking the
  // keyboard from what the user is typing (a search box's drop-down closes
  // when it loses the focus, an Enter meant for an order would close the
  // pop-up instead).
  dialog->ShowWithoutActivating();
  if (shown_) shown_(record);
  return std::make_unique<DialogHold>(dialog);
}

CAnnouncementManagerImpl& StartAnnouncementManager(AnnouncementDialogPresenter::Shown shown) {
  CAnnouncementManagerImpl& manager = get_announcement_manager();
  manager.SetPresenter(std::make_unique<AnnouncementDialogPresenter>(std::move(shown)));
  manager.ResumePopups();
  return manager;
}

}  // namespace qv2
