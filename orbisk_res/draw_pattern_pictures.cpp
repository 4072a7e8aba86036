// Draws the candlestick patterns' pictures of the resource bundle, one PNG a
// pattern named by its picture id ("pictures/10040.png"), from the bars the
// pattern functions are tested with: a short lead-in in the trend the
// pattern asks for, then the pattern's candles, white rising and black
// falling, on magenta (shown transparent), with a triangle over the last
// candle in the colour of the mark it gives (green bullish, red bearish,
// yellow indecision). Run by the bundle's build; it needs no display.
//
//   draw_pattern_pictures <stage folder> <content list> <bundle list>
//
// writes the pictures under <stage folder>/pictures and <bundle list>: the
// names of <content list> followed by those of the pictures.
#include <cryptopp/crc.h>
#include <cryptopp/filters.h>
#include <cryptopp/zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "qv_orbisk/formula/candle_pattern_cases.h"
#include "qv_orbisk/formula/pattern_picture_map.h"

namespace {

constexpr int kWidth = 120, kHeight = 90;
constexpr int kCandleWidth = 9, kCandleStep = 14;
constexpr int kMargin = 8;

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kMagenta{255, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

class Picture {
 public:
  Picture() : pixels_(static_cast<std::size_t>(kWidth * kHeight), kMagenta) {}
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
      pixels_[static_cast<std::size_t>(y * kWidth + x)] = c;
  }
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Set(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, Rgb c) {
    Fill(x0, y0, x1, y0, c);
    Fill(x0, y1, x1, y1, c);
    Fill(x0, y0, x0, y1, c);
    Fill(x1, y0, x1, y1, c);
  }
  // A filled triangle pointing down at (x, y), `size` pixels high.
  void Pointer(int x, int y, int size, Rgb c) {
    for (int row = 0; row < size; ++row) Fill(x - row, y - row, x + row, y - row, c);
  }
  const std::vector<Rgb>& Pixels() const { return pixels_; }

 private:
  std::vector<Rgb> pixels_;
};

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  CryptoPP::CRC32 crc;
  crc.Update(reinterpret_cast<const CryptoPP::byte*>(body.data()), body.size());
  CryptoPP::byte sum[4];
  crc.Final(sum);
  // The library gives the sum's bytes lowest first; PNG stores it highest
  // first.
  png.append({static_cast<char>(sum[3]), static_cast<char>(sum[2]), static_cast<char>(sum[1]),
              static_cast<char>(sum[0])});
}

// A PNG of 8-bit RGB rows.
std::string encode_png(const Picture& picture) {
  std::string raw;
  for (int y = 0; y < kHeight; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& p = picture.Pixels()[static_cast<std::size_t>(y * kWidth + x)];
      raw.push_back(static_cast<char>(p.r));
      raw.push_back(static_cast<char>(p.g));
      raw.push_back(static_cast<char>(p.b));
    }
  }
  std::string z;
  CryptoPP::StringSource(raw, true, new CryptoPP::ZlibCompressor(new CryptoPP::StringSink(z)));

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, kWidth);
  put32(header, kHeight);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

// The lead-in: three candles of the fixtures' lead shape (body 1, shadows
// 0.75) stepping towards the pattern's first open.
std::vector<candle_test::Bar> lead_in(const candle_test::PatternCase& c) {
  std::vector<candle_test::Bar> bars;
  if (c.trend == candle_test::Trend::kNone || c.candles.empty()) return bars;
  const bool rising = c.trend == candle_test::Trend::kRising;
  const double start = c.candles.front().o;
  for (int i = 3; i >= 1; --i) {
    const double close = rising ? start - 1.2 * (i - 1) : start + 1.2 * (i - 1);
    const double open = rising ? close - 1 : close + 1;
    bars.push_back({open, std::max(open, close) + 0.75, std::min(open, close) - 0.75, close});
  }
  return bars;
}

Picture draw(const candle_test::PatternCase& c) {
  std::vector<candle_test::Bar> bars = lead_in(c);
  const std::size_t lead = bars.size();
  bars.insert(bars.end(), c.candles.begin(), c.candles.end());
  double top = -1e300, bottom = 1e300;
  for (const auto& b : bars) {
    top = std::max(top, b.h);
    bottom = std::min(bottom, b.l);
  }
  const double span = std::max(top - bottom, 1e-9);
  const int markRoom = 10;  // for the triangle over the last candle
  const double scale = (kHeight - 2 * kMargin - markRoom) / span;
  const auto y_of = [&](double price) {
    return kMargin + markRoom + static_cast<int>(std::lround((top - price) * scale));
  };
  const int n = static_cast<int>(bars.size());
  const int left = (kWidth - ((n - 1) * kCandleStep + kCandleWidth)) / 2;

  Picture picture;
  for (int i = 0; i < n; ++i) {
    const auto& b = bars[static_cast<std::size_t>(i)];
    const int x0 = left + i * kCandleStep, x1 = x0 + kCandleWidth - 1, mid = x0 + kCandleWidth / 2;
    // The lead-in is drawn in grey: it only shows the trend.
    const Rgb ink = static_cast<std::size_t>(i) < lead ? Rgb{128, 128, 128} : kBlack;
    picture.Fill(mid, y_of(b.h), mid, y_of(b.l), ink);
    const int yo = y_of(b.o), yc = y_of(b.c);
    if (b.c >= b.o) {
      picture.Fill(x0, std::min(yo, yc), x1, std::max(yo, yc), kWhite);
      picture.Frame(x0, std::min(yo, yc), x1, std::max(yo, yc), ink);
    } else {
      picture.Fill(x0, std::min(yo, yc), x1, std::max(yo, yc), ink);
    }
  }
  const Rgb mark = c.mark == 10 ? Rgb{0, 128, 0} : c.mark == 20 ? Rgb{230, 200, 0} : Rgb{255, 0, 0};
  const int lastMid = left + (n - 1) * kCandleStep + kCandleWidth / 2;
  picture.Pointer(lastMid, y_of(bars.back().h) - 3, 5, mark);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: draw_pattern_pictures <stage folder> <content list> <bundle list>\n";
    return 2;
  }
  const std::filesystem::path stage = argv[1];
  std::filesystem::create_directories(stage / "pictures");
  std::ifstream in(argv[2]);
  std::ofstream list(argv[3], std::ios::trunc);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) list << line << '\n';

  std::set<std::string> drawn;
  for (const candle_test::PatternCase& c : candle_test::all_pattern_cases()) {
    if (!drawn.insert(c.name).second) continue;  // the first fixture of a name
    const std::optional<int> id = FindPatternPicture(c.name);
    if (!id) {
      std::cerr << "no picture id for " << c.name << "\n";
      return 1;
    }
    const std::string name = "pictures/" + std::to_string(*id) + ".png";
    std::ofstream file(stage / name, std::ios::binary | std::ios::trunc);
    file << encode_png(draw(c));
    if (!file) {
      std::cerr << "cannot write " << (stage / name) << "\n";
      return 1;
    }
    list << name << '\n';
  }
  if (drawn.size() != PatternPictureMap().size()) {
    std::cerr << drawn.size() << " patterns have fixtures, " << PatternPictureMap().size()
              << " have pictures\n";
    return 1;
  }
  return list ? 0 : 1;
}
