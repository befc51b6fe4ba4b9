#pragma once
// What is known of the Cross positions that games from the start reach:
// which of them can still be won; at one number of pegs, which of them are
// lost; and at others, those lost ones the solver's search would take long
// for. Made offline by tools/solver_table.cpp (every position reachable from
// the start, one for its eight mirror images, solved level by level) as
// src/game/solver_table.bin, built into the program; standard C++ only.
//
// The bytes, little-endian, offsets from their start:
//   "TBST", version 1, the pegs of the level with every lost position, the
//     number of sets, 0
//   per set, 24 bytes: pegs, kind (0 winnable, 1 lost), 0, 0, entries,
//     blocks, offset of the block index, offset of the codes, their length
//     (u8, u8, u8, u8, then u32s)
//   the block index: per block of 32 entries, its first rank and the bit
//     where its codes start (u32 each)
//   the codes: per block, 5 bits k, then for each further entry the gap to
//     the one before less one, Rice coded: the gap >> k as that many 0 bits
//     and a 1, then its low k bits; bits are read from bit 0 of each byte
//     up; 8 zero bytes follow the last code.
// An entry is the rank of a position's canonical hole mask among the masks
// with as many pegs (the combinatorial number system), so every level's
// ranks lie below C(33, pegs) < 2^32.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/solver_cross.h"

namespace game::cross {

// The rank of a hole mask among the masks of as many pegs: the sum of
// C(i, j) over its set bits, bit i being the j-th from the bottom (j >= 1).
std::uint32_t rankOf(std::uint64_t holes);

constexpr int kBlockEntries = 32;

class PositionTable {
 public:
  // Throws std::runtime_error when the bytes are not a table. The bytes are
  // read where they lie: they must outlive the table.
  explicit PositionTable(std::string_view bytes);

  // `p` can be reached from the start and one peg can still be left.
  bool winnable(Bits p) const;
  // `p` can be reached from the start and one peg cannot be left. With
  // everyLostPegs() pegs, every such position is held; with others, some.
  bool lost(Bits p) const;
  int everyLostPegs() const { return everyLostPegs_; }
  std::size_t bytes() const { return bytes_.size(); }

 private:
  struct Set {
    const unsigned char* index = nullptr;
    const unsigned char* codes = nullptr;
    std::uint32_t entries = 0, blocks = 0;
    bool contains(std::uint32_t rank) const;
  };
  std::string_view bytes_;
  int everyLostPegs_ = 0;
  std::vector<Set> winnable_;  // by pegs, 0..16
  std::vector<Set> lost_;      // by pegs, 0..32
};

// The table built into the program.
const PositionTable& positionTable();

}  // namespace game::cross
