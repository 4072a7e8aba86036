// The script editor's "General" page: a script's short name (fixed once the
// script is stored), full name, placement ("Main Panel" or "New Panel") and
// HTML description. It keeps nothing beyond its controls: every change goes
// at once, trimmed, to its listeners (the task panel).
#pragma once

#include <string>

#include <wx/panel.h>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/formula/ui/html_edit_wnd.h"

class wxChoice;
class wxStaticText;
class wxTextCtrl;

class ScriptNameConfigWndListener : public LinkableObject<0> {
 public:
  virtual ~ScriptNameConfigWndListener() = default;
  virtual void OnShortNameChanged(const std::string& name) = 0;
  virtual void OnFullNameChanged(const std::string& name) = 0;
  virtual void OnDescriptionChanged(const std::string& html, bool modified) = 0;
  virtual void OnPlacementChanged(bool mainPanel) = 0;
};

class CFormulaScriptNameConfigWnd : public wxPanel,
                                    public SubjectSourceImpl<ScriptNameConfigWndListener>,
                                    public HtmlEditWndListener {
 public:
  static constexpr int kShortNameId = 12021;
  static constexpr int kFullNameId = 12022;
  static constexpr int kDescriptionId = 12023;
  static constexpr int kPlacementId = 12037;

  // `storedName` empty: a new script, whose short name may be typed.
  CFormulaScriptNameConfigWnd(std::string storedName, std::string shortName, std::string fullName,
                              bool mainPanel, std::string description, bool descriptionEditable);
  ~CFormulaScriptNameConfigWnd() override;

  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

  wxTextCtrl& ShortNameEdit() { return *shortName_; }
  wxTextCtrl& FullNameEdit() { return *fullName_; }
  wxChoice& Placement() { return *placement_; }
  CQvHtmlEditWnd& Description() { return *description_; }

  // HtmlEditWndListener: the description's edits, trimmed, to the listeners.
  void OnHtmlChanged(const std::string& html, bool modified) override;

 private:
  void PlaceControls(const wxSize& size);

  std::string storedName_, shortNameText_, fullNameText_, descriptionText_;
  bool mainPanel_;
  bool descriptionEditable_;
  wxStaticText* labels_[4] = {};
  wxTextCtrl* shortName_ = nullptr;
  wxTextCtrl* fullName_ = nullptr;
  wxChoice* placement_ = nullptr;
  CQvHtmlEditWnd* description_ = nullptr;
};
