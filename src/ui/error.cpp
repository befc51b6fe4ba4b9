/*
 * Builds the error box's text and its title from plain strings.
 */
#include "ui/error.h"

#include "ui/utf8.h"

namespace ui {

std::string errorBoxText(const std::string& message) {
  // Without the unsigned cast a UTF-8 byte could compare as negative. "Disk full" gains a stop,
  // since 'l' sorts after it; "Failed!" does not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string applicationTitle(const std::string& programPath) {
  std::string name = programPath;
  auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  for (std::size_t i = 1; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace ui
