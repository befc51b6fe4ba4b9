#pragma once
// The files of assets/ built into the program, by their path below assets/.
#include <span>
#include <string_view>

namespace assets {

struct Asset {
  const char* name;  // for example "pictures/skin.png"
  const unsigned char* begin;
  const unsigned char* end;
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
  }
};

std::span<const Asset> all();
// Looks an asset up by its path, ignoring letter case; nullptr if there is none.
const Asset* find(std::string_view name);

}  // namespace assets
