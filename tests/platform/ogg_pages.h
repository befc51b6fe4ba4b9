#pragma once
// Sets the checksum of every whole Ogg page of a file to match its bytes, as
// after patching a header or as a fuzzer's mutation leaves them, so that the
// decoder reads past the checksum. Bytes that are no whole page are skipped.
#include <ogg/ogg.h>

#include <cstddef>
#include <string>

inline void setPageChecksums(std::string& file) {
  std::size_t pos = 0;
  while (pos + 27 <= file.size()) {
    if (file.compare(pos, 4, "OggS") != 0) {
      ++pos;
      continue;
    }
    const std::size_t segments = static_cast<unsigned char>(file[pos + 26]);
    const std::size_t header = 27 + segments;
    std::size_t body = 0;
    if (pos + header <= file.size())
      for (std::size_t i = 0; i < segments; ++i)
        body += static_cast<unsigned char>(file[pos + 27 + i]);
    if (pos + header + body > file.size()) {
      ++pos;
      continue;
    }
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(&file[pos]);
    page.header_len = long(header);
    page.body = reinterpret_cast<unsigned char*>(&file[pos + header]);
    page.body_len = long(body);
    ogg_page_checksum_set(&page);
    pos += header + body;
  }
}
