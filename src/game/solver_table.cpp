#include "game/solver_table.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace game::cross {

namespace {

constexpr auto kBinomial = [] {
  std::array<std::array<std::uint32_t, 34>, 34> c{};
  for (int n = 0; n < 34; ++n) {
    c[n][0] = 1;
    for (int k = 1; k <= n; ++k) c[n][k] = c[n - 1][k - 1] + (k < n ? c[n - 1][k] : 0);
  }
  return c;
}();
static_assert(kBinomial[33][16] == 1166803110u);

std::uint32_t u32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;  // the table is little-endian, as is every machine the game builds for
}

std::uint64_t u64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

}  // namespace

std::uint32_t rankOf(std::uint64_t holes) {
  std::uint32_t r = 0;
  int j = 0;
  for (; holes; holes &= holes - 1) r += kBinomial[__builtin_ctzll(holes)][++j];
  return r;
}

bool PositionTable::Set::contains(std::uint32_t rank) const {
  if (entries == 0) return false;
  // The last block whose first rank is not above `rank`.
  std::uint32_t lo = 0, hi = blocks;
  while (hi - lo > 1) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (u32(index + 8 * mid) <= rank)
      lo = mid;
    else
      hi = mid;
  }
  std::uint32_t value = u32(index + 8 * lo);
  if (value >= rank) return value == rank;
  std::uint64_t bit = u32(index + 8 * lo + 4);
  // At least 57 bits from `bit` on (the codes end in 8 zero bytes).
  auto window = [&] { return u64(codes + bit / 8) >> (bit % 8); };
  const int k = static_cast<int>(window() & 31);
  bit += 5;
  const std::uint64_t low = (std::uint64_t{1} << k) - 1;
  const std::uint32_t n = std::min<std::uint32_t>(kBlockEntries, entries - lo * kBlockEntries);
  for (std::uint32_t i = 1; i < n; ++i) {
    std::uint64_t w = window(), q = 0;
    while (!(w & 0x00FFFFFFFFFFFFFFull)) {  // a long run of 0 bits
      q += 56;
      bit += 56;
      w = window();
    }
    const int z = __builtin_ctzll(w);
    q += z;
    bit += z + 1;
    const std::uint64_t r = z + 1 + k <= 57 ? (w >> (z + 1)) & low : window() & low;
    value += static_cast<std::uint32_t>((q << k) + r + 1);
    bit += k;
    if (value >= rank) return value == rank;
  }
  return false;
}

PositionTable::PositionTable(std::string_view bytes) : bytes_(bytes), winnable_(17), lost_(33) {
  auto bad = [](const char* what) {
    throw std::runtime_error(std::string("solver table: ") + what);
  };
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 8 || std::memcmp(b, "TBST", 4) != 0 || b[4] != 1) bad("not a table");
  everyLostPegs_ = b[5];
  const int sets = b[6];
  if (everyLostPegs_ < 17 || everyLostPegs_ > 31 || bytes.size() < 8 + 24u * sets)
    bad("bad header");
  for (int s = 0; s < sets; ++s) {
    const unsigned char* h = b + 8 + 24 * s;
    Set set;
    set.entries = u32(h + 4);
    set.blocks = u32(h + 8);
    const std::uint32_t index = u32(h + 12), codes = u32(h + 16), length = u32(h + 20);
    if (set.blocks != (set.entries + kBlockEntries - 1) / kBlockEntries || index > bytes.size() ||
        bytes.size() - index < 8ull * set.blocks || codes > bytes.size() ||
        bytes.size() - codes < length + 8ull)
      bad("a set lies outside the table");
    for (std::uint32_t i = 0; i < set.blocks; ++i)
      if (u32(b + index + 8 * i + 4) > 8ull * length) bad("a block lies outside its codes");
    set.index = b + index;
    set.codes = b + codes;
    const int pegs = h[0];
    if (h[1] == 0 && pegs >= 1 && pegs <= 16 && !winnable_[pegs].entries) {
      winnable_[pegs] = set;
    } else if (h[1] == 1 && pegs >= 2 && pegs <= 31 && !lost_[pegs].entries) {
      lost_[pegs] = set;
    } else {
      bad("a set of unknown kind, or twice");
    }
  }
  if (!lost_[everyLostPegs_].entries) bad("no lost positions");
}

// Undoing the jumps of a game is playing them on the holes the pegs leave
// empty, from the complement of the position to the complement of the start,
// one peg in the centre. So a position with 17 pegs or more can be reached
// and still be won (the table's maker checks that every such win can end in
// the centre) exactly when its complement can: the table keeps the levels of
// 16 pegs and fewer.
bool PositionTable::winnable(Bits p) const {
  const int n = count(p);
  if (n == 0 || n > 32) return false;
  if (n == 32) return p == kStart;
  if (n <= 16) return winnable_[n].contains(rankOf(canonical(p)));
  return winnable_[33 - n].contains(rankOf(canonical(complement(p))));
}

bool PositionTable::lost(Bits p) const {
  const int n = count(p);
  return n >= 2 && n <= 31 && lost_[n].entries && lost_[n].contains(rankOf(canonical(p)));
}

}  // namespace game::cross
