/*
 * Computes the rectangles of two small dialogs from measured text and icon sizes, without touching
 * a window. Both layouts work down from the top margin, fix a right edge from the texts, and
 * derive the button row and client size from that edge.
 */
#include "qv_orbisk/common/ui/small_dialog_layout.h"

#include <algorithm>

InputBoxLayout layout_input_box(const DialogScale& scale, int captionWidth, wxSize prompt,
                                wxSize icon) {
  const int M = scale.sx(10), G = scale.sx(5), BW = scale.sx(80), BH = scale.sy(20),
            EH = scale.sy(20);
  InputBoxLayout l;
  const int X = M + icon.x + 2 * G;
  l.prompt = wxRect(X, M, prompt.x, prompt.y);
  const int Ye = M + prompt.y + G, Yb = Ye + EH;
  const int We = std::max(4 * captionWidth / 3, X + prompt.x);
  l.edit = wxRect(X, Ye, We, EH);
  l.icon = wxRect(M, M + (Yb - M - icon.y) / 2, icon.x, icon.y);
  const int R = X + We;
  // Leaves equal gaps left of, between and right of the buttons: the client width R + 2 * M less
  // both buttons, over three. With R 452 the gap is (452 - 140) / 3 = 104, so Cancel starts at 288
  // and ends at 368, 104 short of 472.
  const int x1 = (R + 2 * (M - BW)) / 3;
  l.ok = wxRect(x1, Yb + 2 * G, BW, BH);
  l.cancel = wxRect(2 * x1 + BW, Yb + 2 * G, BW, BH);
  l.client = wxSize(R + 2 * M, Yb + 2 * G + BH + 4 * M);
  return l;
}

CountDownLayout layout_count_down_dialog(const DialogScale& scale, const std::vector<wxSize>& lines,
                                         int captionWidth, wxSize icon) {
  // The button height takes the horizontal factor, as the system's layout does.
  const int M = scale.sx(10), G = scale.sx(5), BW = scale.sx(80), BH = scale.sx(20);
  int H = 0, W = 0;
  for (const wxSize& line : lines) {
    H = std::max(H, line.y);
    W = std::max(W, static_cast<int>(line.x * 1.2));
  }
  const int N = static_cast<int>(lines.size());
  CountDownLayout l;
  wxRect iconRect(M, M, icon.x, icon.y);
  const int X = M + icon.x + 2 * G;
  // Two buttons and two margins are the least width, which keeps the button gap from going
  // negative: at 180 it is (180 - 140) / 3 = 13.
  const int Rt = std::max({X + W, static_cast<int>(captionWidth * 1.4), 2 * BW + 2 * M});
  wxRect message(X, M, Rt - X, N * H);
  const int T = N * H;
  if (T >= icon.y) {
    iconRect.y += (T - icon.y) / 2;
  } else {
    message.y += (icon.y - T) / 2;
  }
  l.icon = iconRect;
  l.message = message;
  // GetBottom() is the last row inside a rectangle, hence the + 1; the buttons clear whichever of
  // text and icon reaches lower.
  const int y = std::max(message.GetBottom() + 1, iconRect.GetBottom() + 1) + 2 * G;
  const int x1 = (Rt + 2 * (M - BW)) / 3;
  l.ok = wxRect(x1, y, BW, BH);
  l.cancel = wxRect(2 * x1 + BW, y, BW, BH);
  l.client = wxSize(Rt + 2 * M, y + 4 * M + BH);
  return l;
}

// Yields at least one line: empty text gives one empty string.
std::vector<std::string> split_message_lines(const std::string& message) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = message.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(message.substr(start));
      return lines;
    }
    lines.push_back(message.substr(start, end - start));
    start = end + 1;
  }
}
