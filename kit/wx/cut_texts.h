// Texts a window shows cut: a caption, a label or a drop-down's item that
// has less room on screen than it needs to read whole. Meant for checks of
// a shown window at its size (tests and road runs), not for drawing.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace kit {

struct CutText {
  // The top-level window's title and the kind of control, e.g.
  // "Time & Sales: grid column".
  std::string where;
  std::string text;
  // Screen pixels: the room the text has and what it needs.
  int room = 0;
  int needs = 0;
};

// Every cut text of the shown windows in `top` (itself included): report
// grid columns' captions against their width; static texts, buttons, check
// boxes and radio buttons against their size; drop-downs' items against the
// box's width. Hidden windows and their children are left out.
std::vector<CutText> FindCutTexts(wxWindow& top);

// One line a cut text ("where: "text" has 80 of 95 px"), "; " between them;
// empty text when there is none.
std::string DescribeCutTexts(const std::vector<CutText>& cut);

}  // namespace kit
