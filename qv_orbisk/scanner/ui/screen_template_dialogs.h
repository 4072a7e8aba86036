// The user's own screen templates, kept on the screener's web service:
// "Save as..." (a new template under a typed name, or the criteria over an
// existing one) and "Organize..." (rename in place, delete, reorder; sent
// when OK is pressed). Their web calls run off the user-interface thread in
// the kit's nested wait, so the program keeps drawing; each failure shows
// its own box and the next step still goes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

class ScreenerConfig;
class WebServiceClient;
class wxComboBox;
class wxListCtrl;
class wxTextCtrl;
class wxToolBar;

class CSaveTmplDlg : public wxDialog {
 public:
  static constexpr int kNameEdit = 12302;
  static constexpr int kTemplateCombo = 12303;
  static constexpr int kOverwrite = 12304;
  static constexpr int kSave = 12305;
  static constexpr const char* kEmptyName = "Template name cannot be empty!";
  static constexpr const char* kExists = "Template with this name is existed. Overwrite?";
  static constexpr const char* kNoneSelected = "No template(s) selected!";

  CSaveTmplDlg(wxWindow* parent, WebServiceClient& client, ScreenerConfig& config,
               std::string criteria);

  wxTextCtrl* NameEdit() const { return name_; }
  wxComboBox* TemplateCombo() const { return combo_; }
  // The two commands as their buttons run them.
  void OnSave();
  void OnOverwrite();

 private:
  void Reload();

  WebServiceClient& client_;
  ScreenerConfig& config_;
  std::string criteria_;
  std::vector<int> ids_;  // the combo's items' template ids
  wxTextCtrl* name_ = nullptr;
  wxComboBox* combo_ = nullptr;
};

class CScreenTmplDlg : public wxDialog {
 public:
  static constexpr int kDelete = 3142;
  static constexpr int kMoveUp = 3135;
  static constexpr int kMoveDown = 3136;
  static constexpr int kMoveToTop = 3133;
  static constexpr int kMoveToBottom = 3134;

  CScreenTmplDlg(wxWindow* parent, WebServiceClient& client, ScreenerConfig& config);

  wxListCtrl* List() const { return list_; }
  // The rows as the list shows them: (id, name).
  std::vector<std::pair<int, std::string>> Rows() const;
  void Rename(int row, const std::string& name);
  void Focus(int row);
  void Select(const std::vector<int>& rows);
  // The toolbar's commands and OK, as their buttons run them.
  void RunCommand(int id);
  void OnOk();

 private:
  void Insert(int row, int id, const std::string& name);
  int FocusedRow() const;

  WebServiceClient& client_;
  ScreenerConfig& config_;
  std::map<int, std::string> opening_;  // id -> the name when the dialog opened
  wxListCtrl* list_ = nullptr;
  wxToolBar* toolbar_ = nullptr;
};
