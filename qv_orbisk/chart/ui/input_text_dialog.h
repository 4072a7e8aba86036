// The entry of a text drawing's text, face, size and colour when it is first
// placed (dialog 11001): the text box previews the face, size and colour; OK
// needs a text and says so at the box instead of closing without one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "qv_orbisk/chart/drawing/text_object.h"

class wxColourPickerCtrl;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

class CInputTextDlg : public wxDialog {
 public:
  static constexpr int kResource = 11001;
  static constexpr int kTextId = 12008;
  static constexpr int kSizeId = 12017;
  static constexpr int kFaceId = 12018;
  static constexpr int kColourId = 12019;
  static constexpr const char* kEmptyTextNote = "Type the text to write on the chart.";

  // The size list's point sizes shown from a font's pixel height, and the
  // pixel height of a typed size (taken as pixels at 96 dots per inch).
  static int SizeOfHeight(int pixelHeight, int dpi);
  static int HeightOfSize(int size, int dpi);

  CInputTextDlg(wxWindow* parent, const TextEntry& initial);
  // The entry as OK leaves it (the colour opaque).
  TextEntry GetEntry() const;
  // The dialog now open (null: none), for the road run and tests.
  static CInputTextDlg* Current();

  wxTextCtrl* TextBox() const { return text_; }
  wxComboBox* SizeBox() const { return size_; }
  wxComboBox* FaceBox() const { return face_; }
  wxColourPickerCtrl* ColourPicker() const { return colour_; }
  bool IsNoteShown() const;
  // As the user's OK: closes only with a text.
  void PressOk();

  // How the dialog is shown; modal by default, tests answer for the user.
  using Shower = std::function<int(CInputTextDlg& dialog)>;
  static void SetShower(Shower shower);
  static int ShowEntry(CInputTextDlg& dialog);

 private:
  void Preview();
  int Dpi() const;

  wxTextCtrl* text_ = nullptr;
  wxComboBox* face_ = nullptr;
  wxComboBox* size_ = nullptr;
  wxColourPickerCtrl* colour_ = nullptr;
  wxStaticText* note_ = nullptr;
};

// Makes every first placement of a text drawing ask through the dialog.
void install_text_entry_dialog();
