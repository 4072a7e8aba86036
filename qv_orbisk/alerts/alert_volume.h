#pragma once
// Volume thresholds of stock alerts are entered in board lots and kept in
// the condition in shares. An instrument not cached yet has a board lot of
// 0: it counts as one share a lot, so a threshold never collapses to 0 and
// reading one back never divides by zero.

#include <cstdint>

inline int usable_board_lot(int board_lot) { return board_lot > 0 ? board_lot : 1; }

// Lots times the board lot, truncated toward zero.
inline std::int64_t volume_threshold_shares(double lots, int board_lot) {
  return static_cast<std::int64_t>(lots * usable_board_lot(board_lot));
}

// A threshold in shares read back as lots.
inline double volume_threshold_lots(std::int64_t shares, int board_lot) {
  return static_cast<double>(shares) / usable_board_lot(board_lot);
}
