// The shaped, always-on-top picture window that the start-up shows from the
// moment the settings are loaded until the main frame is created, with one
// line of progress text. Its shape is the picture less the key colour (the
// colour of its top-left pixel) at each row's outer ends.
#pragma once

#include <string>

#include <wx/frame.h>
#include <wx/image.h>

// A pixel is transparent when the sum of the absolute differences of its red,
// green and blue values from the key colour is at most this.
inline constexpr int kSplashColourTolerance = 1;

class CQvSplashScreen : public wxFrame {
 public:
  static constexpr int kPicture = 1099;
  // The size the label is placed for, at 96 dpi.
  static constexpr int kReferenceWidth = 400;
  static constexpr int kReferenceHeight = 250;

  CQvSplashScreen();
  bool Show(bool show = true) override;

  // Sets the text and draws it at once, though start-up keeps the
  // user-interface thread busy.
  void SetProgressText(const std::string& text);
  const std::string& GetProgressText() const { return text_; }
  const wxImage& picture() const { return picture_; }
  // The key colour of the shape: the picture's top-left pixel.
  wxColour key_colour() const;

 private:
  void OnPaint(wxPaintEvent& event);

  wxImage picture_;
  std::string text_;
  bool shaped_ = false;
};
