/*
 * Wraps a kit::WebView as an HTML editor or read-only view and tells listeners the page's text and
 * whether it has changed. The view class drives the web control; the window class puts it in a
 * panel, adds the toolbar when editable, and passes the reports on. A text goes in through
 * SetHtml(), posted, and LoadHtml(). It comes back after a load or a change of content through
 * Report() and Judge(), first to the window and from there to its own listeners. The page answers
 * through callbacks, so those check a weak window reference before using the object.
 */
#include "qv_orbisk/formula/ui/html_edit_wnd.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "kit/wx/web_view.h"

// The one table behind the toolbar, Execute() and the button states. Its order is the toolbar's,
// and CQvHtmlEditWnd::Create() places separators by position, so a row put in between shifts the
// groups. The last field marks buttons that stay pressed.
const std::vector<HtmlEditCommand>& html_edit_commands() {
  static const std::vector<HtmlEditCommand> commands{
      {57635, "cut", "Cut", false},
      {57634, "copy", "Copy", false},
      {57637, "paste", "Paste", false},
      {57643, "undo", "Undo", false},
      {57642, "selectAll", "Select All", false},
      {3156, "indent", "Indent", false},
      {3152, "outdent", "Outdent", false},
      {3159, "bold", "Bold", true},
      {3155, "italic", "Italic", true},
      {3150, "underline", "Underline", true},
      {3158, "insertUnorderedList", "Bullets", true},
      {3153, "insertOrderedList", "Numbering", true},
      {3154, "justifyLeft", "Left", true},
      {3157, "justifyCenter", "Center", true},
      {3151, "justifyRight", "Right", true},
  };
  return commands;
}

namespace {
// Points into the static table, so the result stays valid; null for an unknown id.
const HtmlEditCommand* find_command(int id) {
  const auto& commands = html_edit_commands();
  const auto it = std::find_if(commands.begin(), commands.end(),
                               [id](const HtmlEditCommand& c) { return c.id == id; });
  return it == commands.end() ? nullptr : &*it;
}
}  // namespace

// ---- CQvHtmlEditView -------------------------------------------------------

CQvHtmlEditView::CQvHtmlEditView(bool editable)
    : editable_(editable), web_(std::make_unique<kit::WebView>()) {
  web_->SetDocumentsOnly();
}

CQvHtmlEditView::~CQvHtmlEditView() = default;

bool CQvHtmlEditView::Create(wxWindow* parent, wxWindowID id) {
  if (!web_->Create(parent, id)) return false;
  // Only an editable view is in design mode; a read-only one never enters it.
  web_->SetDesignMode(editable_);
  web_->SetLoadListener([this](const kit::WebView::LoadResult&) { Report(); });
  // A change that isn't of the content is passed over here; the editable window puts its own
  // handler in place of this one.
  web_->SetChangeHandler([this](bool content) {
    if (content) Report();
  });
  return true;
}

wxWindow* CQvHtmlEditView::Window() const { return web_->Window(); }

void CQvHtmlEditView::LoadHtml(const std::string& html) { web_->SetHtml(html); }

bool CQvHtmlEditView::Execute(int id) {
  const HtmlEditCommand* command = find_command(id);
  // False for an unknown id or before Create(); the toolbar's handler then lets the event go on.
  if (!command || !Window()) return false;
  web_->ExecCommand(command->command);
  return true;
}

bool CQvHtmlEditView::IsOn(int id) const {
  return std::find(on_.begin(), on_.end(), id) != on_.end();
}

// Asks only for commands with an on/off state. `names` and `ids` are filled side by side, so
// answer i belongs to ids[i]. `done` runs once the answer is stored, and not at all if the window
// has gone.
void CQvHtmlEditView::RefreshStates(std::function<void()> done) {
  std::vector<std::string> names;
  std::vector<int> ids;
  for (const HtmlEditCommand& command : html_edit_commands())
    if (command.onOff) {
      names.push_back(command.command);
      ids.push_back(command.id);
    }
  wxWeakRef<wxWindow> window = Window();
  web_->QueryCommandStates(
      names, [this, window, ids, done = std::move(done)](const std::vector<bool>& on) {
        if (!window) return;
        on_.clear();
        // Stops at the shorter list: a command without an answer counts as off.
        for (std::size_t i = 0; i < ids.size() && i < on.size(); ++i)
          if (on[i]) on_.push_back(ids[i]);
        if (done) done();
      });
}

// Gives the text without its mark, and whether it differs from the reference. The mark's three
// bytes are cut, so a mark followed by "<p>x</p>" gives "<p>x</p>"; "ab" is too short and gives an
// empty text.
std::pair<std::string, bool> CQvHtmlEditView::Judge(std::string html) {
  // A text that does not start with markup starts with a byte-order mark.
  if (!html.empty() && html[0] != '<') html = html.size() < 3 ? std::string() : html.substr(3);
  // The first text with content becomes the reference and stays so, which is why its own report is
  // never modified. Later texts are compared exactly, letter case included.
  if (reference_.empty()) reference_ = html;
  const bool modified = html != reference_;
  return {std::move(html), modified};
}

void CQvHtmlEditView::Report() {
  wxWeakRef<wxWindow> window = Window();
  web_->GetHtml([this, window](bool ok, const std::string& html) {
    // Tested before any member is used, because the answer may come after the window has been
    // destroyed.
    if (!ok || !window) return;
    const auto [text, modified] = Judge(html);
    last_ = text;
    this->for_each(
        [&](HtmlEditViewListener* listener) { listener->OnHtmlChanged(text, modified); });
  });
}

// ---- CQvHtmlEditWnd --------------------------------------------------------

CQvHtmlEditWnd::CQvHtmlEditWnd(bool editable) : editable_(editable), view_(editable) {}

// The view holds this window as a listener, so it is detached while both still exist.
CQvHtmlEditWnd::~CQvHtmlEditWnd() { view_.detach(this); }

bool CQvHtmlEditWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size) {
  if (!wxPanel::Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_THEME)) return false;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (editable_) {
    toolbar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS);
    const auto& commands = html_edit_commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const HtmlEditCommand& command = commands[i];
      // Splits the 15 buttons by position into 5 for editing, 2 for indenting, 3 for style, 2 for
      // lists and 3 for alignment.
      if (i == 5 || i == 7 || i == 10 || i == 12) toolbar_->AddSeparator();
      toolbar_->AddTool(command.id, command.caption, wxNullBitmap, command.caption,
                        command.onOff ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    toolbar_->Realize();
    toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
      if (!view_.Execute(event.GetId())) event.Skip();
    });
    sizer->Add(toolbar_, 0, wxEXPAND);
  }
  if (!view_.Create(this, wxID_ANY)) return false;
  sizer->Add(view_.Window(), 1, wxEXPAND);
  SetSizer(sizer);
  view_.attach(this);
  // Takes the place of the handler set in the view's Create(), so it must come after it. Changed
  // content still leads to a report, whose OnHtmlChanged() refreshes the buttons; other changes
  // refresh the buttons alone.
  if (editable_)
    view_.Web().SetChangeHandler([this](bool content) {
      if (content)
        view_.Report();
      else
        UpdateToolbar();
    });
  return true;
}

bool CQvHtmlEditWnd::CreateInPlaceOf(int id, wxWindow* parent) {
  if (!parent) return false;
  // Looked up before Create(), because the new window takes the same id and the search could then
  // find that one.
  wxWindow* placeholder = parent->FindWindow(id);
  if (!placeholder) return false;
  const wxRect rect = placeholder->GetRect();
  wxSizer* holder = placeholder->GetContainingSizer();
  if (!Create(parent, id, rect.GetPosition(), rect.GetSize())) return false;
  // The new window takes over the sizer's slot before the placeholder goes, so the layout keeps
  // its place.
  if (holder) holder->Replace(placeholder, this);
  placeholder->Destroy();
  return true;
}

void CQvHtmlEditWnd::SetHtml(const std::string& html) {
  // Posted: the caller's handler ends before the document changes; texts
  // posted one after another arrive in order.
  wxWeakRef<wxWindow> self(this);
  CallAfter([self, html] {
    // By the time this runs the window may be gone, which empties the weak reference, or may not
    // have been created, which leaves the view without a window; the text is then dropped.
    if (auto* window = static_cast<CQvHtmlEditWnd*>(self.get()))
      if (window->view_.Window()) window->view_.LoadHtml(html);
  });
}

void CQvHtmlEditWnd::UpdateToolbar() {
  if (!toolbar_) return;
  wxWeakRef<wxWindow> self(this);
  view_.RefreshStates([self, this] {
    // The states arrive later, so the window is checked again. ToggleTool() sends no tool event,
    // so showing a state doesn't run its command.
    if (!self) return;
    for (const HtmlEditCommand& command : html_edit_commands())
      if (command.onOff) toolbar_->ToggleTool(command.id, view_.IsOn(command.id));
  });
}

void CQvHtmlEditWnd::OnHtmlChanged(const std::string& html, bool modified) {
  // A report may mean new formatting, so the buttons are refreshed as well; their states follow on
  // their own, and the listeners needn't wait for them.
  UpdateToolbar();
  this->for_each([&](HtmlEditWndListener* listener) { listener->OnHtmlChanged(html, modified); });
}

// Makes a read-only view, owned by `parent`; null if it couldn't be created, so the caller must
// check.
CQvHtmlEditWnd* make_html_description(wxWindow* parent, wxWindowID id) {
  auto* window = new CQvHtmlEditWnd(false);
  if (!window->Create(parent, id)) {
    window->Destroy();
    return nullptr;
  }
  return window;
}
