/*
 * Wraps the toolkit's styled-text control, whose lines and positions count from 0, behind rows and
 * columns that count from 1. Colouring runs on request: the control reports which bytes lack a
 * style, StyleRange widens that to whole lines, the styler gives a style per byte, and the result
 * goes back to the control in one call. Setting a scheme replaces the styler and has the whole
 * text styled again. Create makes the control that the text, caret, bookmark and colour methods
 * use without a check, so it must succeed before they are called.
 */
#include "kit/wx/syntax_edit.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/stc/stc.h>

namespace kit {

namespace {

// The marker number of the bookmark and the margin that shows it.
constexpr int kBookmarkMarker = 1;
constexpr int kMarkerMargin = 1;

}  // namespace

// Bytes index the separator table as unsigned char, since a plain char of 0x80 or above could be
// negative and read outside it. Words of class 0 get style 2, those of class 1 style 3, and so on.
SyntaxStyler::SyntaxStyler(const SyntaxScheme& scheme) : quote_(scheme.quote) {
  for (unsigned char c : scheme.separators) separator_[c] = true;
  // StyleRange passes lines with their line end; were it not a separator, "MA\n" would be looked
  // up whole and the keyword missed.
  separator_[static_cast<unsigned char>('\n')] = true;
  separator_[static_cast<unsigned char>('\r')] = true;
  for (std::size_t i = 0; i < scheme.classes.size(); ++i)
    for (const auto& word : scheme.classes[i].words)
      if (!word.empty()) words_.emplace_back(word, SyntaxClassStyle(i));
  // Sorted by word, the first class's entry first among equal words.
  std::stable_sort(words_.begin(), words_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The search lands on the first of equal words, and the stable sort left these in class order: a
// word in classes 0 and 1 gets style 2, not 3.
int SyntaxStyler::StyleOfWord(std::string_view word) const {
  auto it = std::lower_bound(words_.begin(), words_.end(), word,
                             [](const auto& entry, std::string_view w) { return entry.first < w; });
  return it != words_.end() && it->first == word ? it->second : kSyntaxPlainStyle;
}

void SyntaxStyler::StyleLine(std::string_view line, std::string& styles) const {
  const std::size_t base = styles.size();
  // The bytes start out plain, so separators and unknown words need no further writing.
  styles.append(line.size(), static_cast<char>(kSyntaxPlainStyle));
  const auto fill = [&](std::size_t from, std::size_t to, int style) {
    std::fill(styles.begin() + static_cast<std::ptrdiff_t>(base + from),
              styles.begin() + static_cast<std::ptrdiff_t>(base + to), static_cast<char>(style));
  };
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // The quote is tested before the separators, so a quote character listed among them still
    // opens a quoted text. With no quote set, the first test keeps a zero byte in the text from
    // opening one.
    if (quote_ && c == quote_) {
      // To the closing quote, or to the end of the line.
      std::size_t end = line.find(quote_, i + 1);
      // One past the closing quote, so both quote characters take the quote style: in "'MA' MA"
      // the closing one is at 3 and end becomes 4.
      end = end == std::string_view::npos ? line.size() : end + 1;
      fill(i, end, kSyntaxQuoteStyle);
      i = end;
      continue;
    }
    if (separator_[static_cast<unsigned char>(c)]) {
      ++i;
      continue;
    }
    // The byte at i is neither quote nor separator here, so the word has at least one byte and the
    // loop moves on.
    std::size_t end = i + 1;
    while (end < line.size() && !separator_[static_cast<unsigned char>(line[end])] &&
           !(quote_ && line[end] == quote_))
      ++end;
    const int style = StyleOfWord(line.substr(i, end - i));
    if (style != kSyntaxPlainStyle) fill(i, end, style);
    i = end;
  }
}

SyntaxEdit::SyntaxEdit() = default;

SyntaxEdit::SyntaxEdit(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, pos, size);
}

SyntaxEdit::~SyntaxEdit() = default;

// The id given goes to the inner control, while the panel gets one of its own. The control is a
// child window that the panel destroys, so ctrl_ is not deleted here.
bool SyntaxEdit::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxPanel::Create(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE)) return false;
  ctrl_ = new wxStyledTextCtrl(this, id, wxDefaultPosition, wxDefaultSize,
                               wxHSCROLL | wxVSCROLL | wxBORDER_THEME | wxWANTS_CHARS);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(ctrl_, 1, wxEXPAND);
  SetSizer(sizer);

  // With the container lexer the control colours nothing itself and raises the style-needed event
  // instead.
  ctrl_->SetLexer(wxSTC_LEX_CONTAINER);
  ctrl_->UsePopUp(wxSTC_POPUP_NEVER);  // the owner's menu is shown instead
  // Restricts the notifications to text changes; the styles StyleRange sets would otherwise be
  // reported as modifications too.
  ctrl_->SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
  ctrl_->SetMarginWidth(0, 0);
  ctrl_->SetMarginType(kMarkerMargin, wxSTC_MARGIN_SYMBOL);
  ctrl_->SetMarginMask(kMarkerMargin, 1 << kBookmarkMarker);
  ctrl_->SetMarginWidth(kMarkerMargin, 16);
  ctrl_->MarkerDefine(kBookmarkMarker, wxSTC_MARK_BOOKMARK, wxColour(0x20, 0x40, 0xA0),
                      wxColour(0x60, 0xA0, 0xFF));
  ctrl_->SetTabWidth(4);
  ctrl_->Bind(wxEVT_STC_MODIFIED, &SyntaxEdit::OnModified, this);
  ctrl_->Bind(wxEVT_STC_STYLENEEDED, &SyntaxEdit::OnStyleNeeded, this);
  // The control keeps a right click to itself even without its own menu:
  // the request goes on to the owner as from this window.
  ctrl_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
    wxContextMenuEvent request(wxEVT_CONTEXT_MENU, GetId(), event.GetPosition());
    request.SetEventObject(this);
    ProcessWindowEvent(request);
  });
  // Gives styler_ a value before the control first asks for styles, as StyleRange uses it
  // unchecked.
  SetScheme({});
  return true;
}

bool SyntaxEdit::HasEditFocus() const { return ctrl_ && wxWindow::FindFocus() == ctrl_; }

// Colours are unpacked from 0xRRGGBB: 0x2040A0 becomes 0x20, 0x40, 0xA0. A colour left from a
// longer earlier scheme does no harm, because no byte keeps its style after the restyling below.
void SyntaxEdit::SetScheme(const SyntaxScheme& scheme) {
  styler_ = std::make_unique<SyntaxStyler>(scheme);
  const auto colour = [](unsigned rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  };
  ctrl_->StyleSetForeground(kSyntaxPlainStyle, *wxBLACK);
  ctrl_->StyleSetForeground(kSyntaxQuoteStyle, colour(scheme.quoteColour));
  for (std::size_t i = 0; i < scheme.classes.size(); ++i)
    ctrl_->StyleSetForeground(SyntaxClassStyle(i), colour(scheme.classes[i].colour));
  // Everything styled before is styled again.
  ctrl_->StartStyling(0);
  ctrl_->SetStyling(0, kSyntaxPlainStyle);
  // Under the container lexer this marks the text as unstyled from 0 and asks for styles up to its
  // end, which -1 stands for, so OnStyleNeeded runs for the whole text.
  ctrl_->Colourise(0, -1);
}

void SyntaxEdit::SetTextFont(const wxFont& font) {
  if (!font.IsOk()) return;
  // StyleClearAll copies the default style, font and colours alike, over the others. The colours
  // of styles 0 to 31 are therefore read before it and put back after it.
  ctrl_->StyleSetFont(wxSTC_STYLE_DEFAULT, const_cast<wxFont&>(font));
  const auto styles = [this] {
    std::vector<std::pair<int, wxColour>> kept;
    for (int style = 0; style < wxSTC_STYLE_DEFAULT; ++style)
      kept.emplace_back(style, ctrl_->StyleGetForeground(style));
    return kept;
  }();
  ctrl_->StyleClearAll();
  for (const auto& [style, colour] : styles) ctrl_->StyleSetForeground(style, colour);
}

std::string SyntaxEdit::GetText() const {
  const wxCharBuffer text = ctrl_->GetTextRaw();
  return std::string(text.data(), text.length());
}

// The length is passed along, so zero bytes in the text are kept. Clearing a text and adding one
// are separate changes: the change handler hears of both, and both can be undone until ClearUndo.
void SyntaxEdit::SetText(std::string_view text) {
  ctrl_->ClearAll();
  ctrl_->AddTextRaw(text.data(), static_cast<int>(text.size()));
}

int SyntaxEdit::RowCount() const { return ctrl_->GetLineCount(); }

std::string SyntaxEdit::GetRowText(int row) const {
  if (row < 1 || row > RowCount()) return {};
  const int start = ctrl_->PositionFromLine(row - 1);
  const int end = ctrl_->GetLineEndPosition(row - 1);
  const wxCharBuffer text = ctrl_->GetTextRangeRaw(start, end);
  return std::string(text.data(), text.length());
}

// Out-of-range places are pulled to the nearest real one. In "one\ntwo", row 2 column 3 is 4 + 3 -
// 1 = 6, and row 9 column 99 is 7, the end of the text. Even an empty text has one line, so the
// row range is not empty.
int SyntaxEdit::PositionOf(int row, int column) const {
  row = std::clamp(row, 1, RowCount());
  const int start = ctrl_->PositionFromLine(row - 1);
  const int end = ctrl_->GetLineEndPosition(row - 1);
  return std::clamp(start + column - 1, start, end);
}

void SyntaxEdit::InsertText(int row, int column, std::string_view text, bool replaceSelection) {
  const int position = PositionOf(row, column);
  if (replaceSelection && HasSelection()) {
    ctrl_->SetCurrentPos(position);
    ctrl_->ReplaceSelectionRaw(std::string(text).c_str());
    return;
  }
  // The copy supplies the closing zero byte that the control needs and a string_view does not
  // promise.
  ctrl_->InsertTextRaw(position, std::string(text).c_str());
}

// Caret and anchor are read before the insertion, since the control may move them with the text.
void SyntaxEdit::InsertAtCaret(std::string_view text) {
  const int position = ctrl_->GetCurrentPos();
  const int anchor = ctrl_->GetAnchor();
  const int length = static_cast<int>(text.size());
  ctrl_->InsertTextRaw(position, std::string(text).c_str());
  if (anchor == position) {
    ctrl_->GotoPos(position + length);
    return;
  }
  // The selected text stays selected, the caret at the same end of it.
  const auto shifted = [&](int at) { return at >= position ? at + length : at; };
  // In "abcd" with "bc" selected and the caret at 3, "XY" goes in at 3 and the selection stays 1
  // to 3. With the caret at 1, the text becomes "aXYbcd" and caret and anchor move to 3 and 5.
  ctrl_->SetCurrentPos(anchor < position ? position : position + length);
  ctrl_->SetAnchor(shifted(anchor));
}

void SyntaxEdit::SetCaret(int row, int column) { ctrl_->GotoPos(PositionOf(row, column)); }

int SyntaxEdit::CaretRow() const { return ctrl_->LineFromPosition(ctrl_->GetCurrentPos()) + 1; }

// Counts bytes from the start of the line, so behind one two-byte UTF-8 letter the caret is at
// column 3.
int SyntaxEdit::CaretColumn() const {
  const int position = ctrl_->GetCurrentPos();
  return position - ctrl_->PositionFromLine(ctrl_->LineFromPosition(position)) + 1;
}

void SyntaxEdit::SelectAll() { ctrl_->SelectAll(); }
bool SyntaxEdit::HasSelection() const {
  return ctrl_->GetSelectionStart() != ctrl_->GetSelectionEnd();
}
void SyntaxEdit::ScrollToRow(int row) { ctrl_->SetFirstVisibleLine(std::max(row, 1) - 1); }
int SyntaxEdit::FirstVisibleRow() const { return ctrl_->GetFirstVisibleLine() + 1; }

bool SyntaxEdit::CanUndo() const { return ctrl_->CanUndo(); }
bool SyntaxEdit::CanRedo() const { return ctrl_->CanRedo(); }
void SyntaxEdit::Undo() { ctrl_->Undo(); }
void SyntaxEdit::Redo() { ctrl_->Redo(); }
void SyntaxEdit::ClearUndo() { ctrl_->EmptyUndoBuffer(); }
void SyntaxEdit::Cut() { ctrl_->Cut(); }
void SyntaxEdit::Copy() { ctrl_->Copy(); }
void SyntaxEdit::Paste() { ctrl_->Paste(); }

void SyntaxEdit::SetBookmark(int row, bool on) {
  if (row < 1 || row > RowCount()) return;
  // The control would stack a second marker on the same line, and one deletion would then leave
  // the other; this keeps a row to one.
  if (on == HasBookmark(row)) return;
  if (on)
    ctrl_->MarkerAdd(row - 1, kBookmarkMarker);
  else
    ctrl_->MarkerDelete(row - 1, kBookmarkMarker);
}

void SyntaxEdit::ToggleBookmark(int row) { SetBookmark(row, !HasBookmark(row)); }

bool SyntaxEdit::HasBookmark(int row) const {
  return row >= 1 && row <= RowCount() && (ctrl_->MarkerGet(row - 1) & (1 << kBookmarkMarker));
}

std::vector<int> SyntaxEdit::Bookmarks() const {
  std::vector<int> rows;
  // The search includes the line it starts from, hence line + 1 to get past a hit; a negative
  // result ends it.
  for (int line = ctrl_->MarkerNext(0, 1 << kBookmarkMarker); line >= 0;
       line = ctrl_->MarkerNext(line + 1, 1 << kBookmarkMarker))
    rows.push_back(line + 1);
  return rows;
}

void SyntaxEdit::ClearBookmarks() { ctrl_->MarkerDeleteAll(kBookmarkMarker); }

int SyntaxEdit::StyleAt(int row, int column) const {
  const int position = PositionOf(row, column);
  // Text that was not shown yet may have no styles, so they are brought up to and including this
  // byte first.
  ctrl_->Colourise(0, position + 1);
  return ctrl_->GetStyleAt(position);
}

unsigned SyntaxEdit::StyleColour(int style) const {
  const wxColour colour = ctrl_->StyleGetForeground(style);
  return (unsigned(colour.Red()) << 16) | (unsigned(colour.Green()) << 8) | colour.Blue();
}

void SyntaxEdit::OnModified(wxStyledTextEvent& event) {
  // Lets other handlers of the event run too. The change handler is called inside the control's
  // notification, where the text must not be changed again.
  event.Skip();
  if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) && changed_)
    changed_();
}

void SyntaxEdit::OnStyleNeeded(wxStyledTextEvent& event) {
  StyleRange(ctrl_->GetEndStyled(), event.GetPosition());
}

// Styling can stop in the middle of a line after an edit, but whether a byte is quoted depends on
// its line from the start, so the range grows to whole lines. In "ab\n'cd' e\nfg", bytes 5 to 7
// become 3 to 10.
void SyntaxEdit::StyleRange(int start, int end) {
  const int first = ctrl_->LineFromPosition(start);
  const int last = ctrl_->LineFromPosition(std::max(start, end));
  const int from = ctrl_->PositionFromLine(first);
  const int to =
      last + 1 < ctrl_->GetLineCount() ? ctrl_->PositionFromLine(last + 1) : ctrl_->GetLength();
  // The control's own bytes, without a copy; each line on its own (a quote
  // ends with its line), the styles of all of them set at once.
  const char* text = ctrl_->GetRangePointer(from, to - from);
  if (!text || to <= from) return;
  const std::string_view range(text, static_cast<std::size_t>(to - from));
  // Clearing keeps the buffer's memory for the next call.
  range_styles_.clear();
  for (std::size_t at = 0; at < range.size();) {
    std::size_t next = range.find('\n', at);
    // The line end stays with its line and gets a style as well, so the styles match the bytes of
    // the range one to one.
    next = next == std::string_view::npos ? range.size() : next + 1;
    styler_->StyleLine(range.substr(at, next - at), range_styles_);
    at = next;
  }
  // Sets where writing begins; the styles then move the control's styled mark on to `to`, where
  // the next request starts.
  ctrl_->StartStyling(from);
  ctrl_->SetStyleBytes(static_cast<int>(range_styles_.size()), range_styles_.data());
}

}  // namespace kit
