// The colours the program's task-panel look mixes from the system's when its
// metrics are refreshed, without a window.
#pragma once

#include <cstdint>

namespace widget {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The toolbox's tint from the button face F and the button highlight H:
// with m the largest channel of F when red is its largest, else its smallest,
// red (H.red + F.red) / 2, green (H.green + 2 F.green - m) / 2, blue
// (H.blue + 2 F.blue - m) / 2, each kept to its low byte.
Rgb ToolboxTint(Rgb face, Rgb highlight);

// The colour a fraction of the way from one colour to another (0: from,
// 1: to), each channel rounded.
Rgb MixColours(Rgb from, Rgb to, double fraction);

}  // namespace widget
