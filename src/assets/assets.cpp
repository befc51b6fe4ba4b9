/*
 * Finds an asset by scanning all() in order, comparing lengths before letters, so the first entry
 * that matches wins and an exact path is needed.
 */
#include "assets/assets.h"

#include <cctype>

namespace assets {

const Asset* find(std::string_view name) {
  for (const Asset& a : all()) {
    std::string_view n(a.name);
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(n[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return &a;
  }
  return nullptr;
}

}  // namespace assets
