// The colouring of one line by the editor's styler, without a window, and
// the bookmark and row interface of the editor on the display.

#include "kit/wx/syntax_edit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>

namespace {

// One character per byte: '.' plain, 'q' quoted, 'a', 'b' the two classes.
std::string Styles(const kit::SyntaxStyler& styler, std::string_view line) {
  std::string styles;
  styler.StyleLine(line, styles);
  std::string shown;
  for (char style : styles) shown += ".qab"[static_cast<unsigned char>(style)];
  return shown;
}

TEST(SyntaxStylerTest, WordsBetweenSeparatorsTakeTheirClassAndQuotesEndAtTheirLine) {
  kit::SyntaxScheme scheme;
  scheme.separators = " ,()+";
  scheme.quote = '\'';
  scheme.classes = {{0xFF0000, {"MA", "HIGH", ""}}, {0x00FF00, {"HIGH", "COLORRED"}}};
  const kit::SyntaxStyler styler(scheme);
  struct Case {
    const char* line;
    const char* styles;
  };
  const Case cases[] = {
      {"MA(HIGH)", "aa.aaaa."},          // the first class holding a word wins
      {"MAX(HIGHS)", ".........."},      // a keyword inside a longer word is none
      {"X, COLORRED", "...bbbbbbbb"},    //
      {"'MA' MA", "qqqq.aa"},            // a keyword in quotes is text
      {"MA'open text", "aaqqqqqqqqqq"},  // a quote ends a word and runs to the line's end
      {"ma+Ma+MA", "......aa"},          // letter case counts
      {"", ""},                          //
  };
  for (const Case& c : cases) EXPECT_EQ(Styles(styler, c.line), c.styles) << c.line;
  // Styles append: a range of lines is styled into one buffer.
  std::string styles = "x";
  styler.StyleLine("MA", styles);
  EXPECT_EQ(styles.size(), 3u);
  EXPECT_EQ(styler.StyleOfWord(""), kit::kSyntaxPlainStyle);
}

TEST(SyntaxEditTest, RowsColumnsAndBookmarksCountFromOne) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "edit", wxPoint(30, 30), wxSize(400, 300));
  auto* edit = new kit::SyntaxEdit(frame, wxID_ANY);
  edit->SetText("one\ntwo\n\nfour");
  EXPECT_EQ(edit->RowCount(), 4);
  EXPECT_EQ(edit->GetRowText(2), "two");
  EXPECT_EQ(edit->GetRowText(5), "");
  edit->InsertText(2, 4, "!");
  edit->InsertText(9, 99, "?");  // past the end: at the end of the last row
  EXPECT_EQ(edit->GetText(), "one\ntwo!\n\nfour?");
  edit->SetCaret(4, 3);
  EXPECT_EQ(edit->CaretRow(), 4);
  EXPECT_EQ(edit->CaretColumn(), 3);
  edit->ToggleBookmark(3);
  edit->SetBookmark(1, true);
  edit->SetBookmark(1, true);  // once only
  edit->SetBookmark(7, true);  // no such row
  EXPECT_EQ(edit->Bookmarks(), (std::vector<int>{1, 3}));
  edit->ToggleBookmark(3);
  EXPECT_EQ(edit->Bookmarks(), (std::vector<int>{1}));
  edit->ClearBookmarks();
  EXPECT_TRUE(edit->Bookmarks().empty());
  frame->Destroy();
}

}  // namespace
