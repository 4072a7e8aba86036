// An HTML description in a window: read-only (the formula manager's and the
// pattern page's descriptions, the function help) or editable under a
// formatting toolbar (1153). Over the kit's web view in its documents-only
// form: a description from an imported file or a synchronised store runs no
// script and loads nothing from the network.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "qv_orbisk/common/link_object_container.h"

class wxToolBar;
namespace kit {
class WebView;
}

// Told the document's HTML after each load and each edit, and whether it
// differs from the first text reported.
class HtmlEditViewListener : public LinkableObject<0> {
 public:
  virtual ~HtmlEditViewListener() = default;
  virtual void OnHtmlChanged(const std::string& html, bool modified) = 0;
};
class HtmlEditWndListener : public LinkableObject<0> {
 public:
  virtual ~HtmlEditWndListener() = default;
  virtual void OnHtmlChanged(const std::string& html, bool modified) = 0;
};

// The editing commands of the toolbar and the document's command names.
struct HtmlEditCommand {
  int id;
  const char* command;  // the document's command
  const char* caption;
  bool onOff;  // the button shows whether it is on at the caret
};
const std::vector<HtmlEditCommand>& html_edit_commands();

// The document view: loads texts, reports them with the reference-text rule,
// runs the editing commands.
class CQvHtmlEditView : public SubjectSourceImpl<HtmlEditViewListener> {
 public:
  explicit CQvHtmlEditView(bool editable);
  ~CQvHtmlEditView() override;
  bool Create(wxWindow* parent, wxWindowID id);
  wxWindow* Window() const;
  bool Editable() const { return editable_; }
  kit::WebView& Web() { return *web_; }

  void LoadHtml(const std::string& html);
  // An id of html_edit_commands(); false for any other.
  bool Execute(int id);
  // The on/off state of each on/off command, by id, as last asked.
  bool IsOn(int id) const;
  // Asks the states again; `done` once they arrived.
  void RefreshStates(std::function<void()> done);
  const std::string& ReferenceText() const { return reference_; }
  // The text of the last report.
  const std::string& LastReported() const { return last_; }
  // The document read and reported now (also what the engine's update does).
  void Report();
  // The reference-text rule on one report: the text passed on and whether it
  // is modified.
  std::pair<std::string, bool> Judge(std::string html);

 private:
  bool editable_;
  std::unique_ptr<kit::WebView> web_;
  std::string reference_;
  std::string last_;
  std::vector<int> on_;
};

class CQvHtmlEditWnd : public wxPanel,
                       public SubjectSourceImpl<HtmlEditWndListener>,
                       public HtmlEditViewListener {
 public:
  static constexpr int kToolbarResource = 1153;
  static constexpr int kSetHtmlMessage = 6430;

  explicit CQvHtmlEditWnd(bool editable);
  ~CQvHtmlEditWnd() override;

  // As an ordinary child window.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  // In the place of the parent's child of that id: same id and rectangle, the
  // child destroyed (a sizer holding it holds this window instead).
  bool CreateInPlaceOf(int id, wxWindow* parent);
  // The text reaches the document on a later pass of the event loop, in the
  // order given.
  void SetHtml(const std::string& html);

  bool Editable() const { return editable_; }
  wxToolBar* Toolbar() const { return toolbar_; }
  CQvHtmlEditView& View() { return view_; }

  // HtmlEditViewListener
  void OnHtmlChanged(const std::string& html, bool modified) override;

 private:
  void UpdateToolbar();

  bool editable_;
  CQvHtmlEditView view_;
  wxToolBar* toolbar_ = nullptr;
};

// A read-only description window for another window's pane.
CQvHtmlEditWnd* make_html_description(wxWindow* parent, wxWindowID id = wxID_ANY);
