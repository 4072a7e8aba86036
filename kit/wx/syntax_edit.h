// A source-text editor that colours words of keyword classes and quoted
// texts: the styled-text control of the toolkit behind a row-and-column
// interface (rows and columns from 1), a bookmark marker in its margin, undo
// and the clipboard. The control styles only the lines it is about to show,
// each line on its own (a quote ends at the end of its line), so a keystroke
// restyles one line, whatever the length of the text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/panel.h>

class wxStyledTextCtrl;
class wxStyledTextEvent;

namespace kit {

// What the editor colours: each class's words in its colour (0xRRGGBB),
// texts between two quote characters (or from one to the end of the line)
// in the quote colour. A word is a run of characters between separators;
// line ends always separate.
struct SyntaxScheme {
  struct WordClass {
    unsigned colour = 0;
    std::vector<std::string> words;
  };
  std::string separators;
  char quote = 0;  // none
  unsigned quoteColour = 0;
  std::vector<WordClass> classes;
};

// The styles the editor gives: plain text, quoted text, then one per word
// class in scheme order.
inline constexpr int kSyntaxPlainStyle = 0;
inline constexpr int kSyntaxQuoteStyle = 1;
inline constexpr int SyntaxClassStyle(std::size_t index) { return 2 + static_cast<int>(index); }

// The styling of one line, without a window: gives each byte of `line` its
// style. The editor and its benchmark run this.
class SyntaxStyler {
 public:
  explicit SyntaxStyler(const SyntaxScheme& scheme);
  // Appends to `styles` one style per byte of `line`.
  void StyleLine(std::string_view line, std::string& styles) const;
  // The style of a word (plain when it is in no class); the first class
  // holding it wins.
  int StyleOfWord(std::string_view word) const;

 private:
  bool separator_[256] = {};
  char quote_ = 0;
  // Sorted words with their styles, looked up by binary search.
  std::vector<std::pair<std::string, int>> words_;
};

class SyntaxEdit : public wxPanel {
 public:
  SyntaxEdit();
  SyntaxEdit(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~SyntaxEdit() override;
  // A child window with both scroll bars and a border; the control inside
  // has the id given too.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  // The toolkit's control, for what this interface does not offer.
  wxStyledTextCtrl& Control() const { return *ctrl_; }
  // Whether the control has the keyboard focus.
  bool HasEditFocus() const;

  void SetScheme(const SyntaxScheme& scheme);
  void SetTextFont(const wxFont& font);

  // Text. Rows and columns count from 1; a column counts bytes.
  std::string GetText() const;
  void SetText(std::string_view text);
  int RowCount() const;
  // The row's text without its line end; empty for a row that is not there.
  std::string GetRowText(int row) const;
  // Inserts at row and column, replacing the selection when `replaceSelection`.
  void InsertText(int row, int column, std::string_view text, bool replaceSelection = false);
  // Inserts at the caret; a selection stays and is not replaced.
  void InsertAtCaret(std::string_view text);
  void SetCaret(int row, int column);
  int CaretRow() const;
  int CaretColumn() const;
  void SelectAll();
  bool HasSelection() const;
  void ScrollToRow(int row);
  int FirstVisibleRow() const;

  // Undo and the clipboard.
  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  void ClearUndo();
  void Cut();
  void Copy();
  void Paste();

  // The bookmark of a row, shown in the margin.
  void SetBookmark(int row, bool on);
  void ToggleBookmark(int row);
  bool HasBookmark(int row) const;
  // Every row carrying one, in order.
  std::vector<int> Bookmarks() const;
  void ClearBookmarks();

  // The style of the byte at row and column, after styling the text so far.
  int StyleAt(int row, int column) const;
  // The text colour of a style (0xRRGGBB).
  unsigned StyleColour(int style) const;

  // A right click in the control reaches the owner as this window's
  // context-menu request (the control shows no menu of its own).

  // Called after each change of the text (by the user or by a call).
  void SetChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void OnModified(wxStyledTextEvent& event);
  void OnStyleNeeded(wxStyledTextEvent& event);
  // Styles the rows holding the bytes from `start` to `end`.
  void StyleRange(int start, int end);
  int PositionOf(int row, int column) const;

  wxStyledTextCtrl* ctrl_ = nullptr;
  std::unique_ptr<SyntaxStyler> styler_;
  std::function<void()> changed_;
  std::string range_styles_;
};

}  // namespace kit
