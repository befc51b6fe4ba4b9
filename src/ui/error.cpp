#include "ui/error.h"

#include "ui/utf8.h"

namespace ui {

namespace {
std::string fill(const std::string& pattern, const std::string& value) {
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] == '%' && (pattern[i + 1] == 's' || pattern[i + 1] == 'd'))
      return pattern.substr(0, i) + value + pattern.substr(i + 2);
  }
  return pattern;
}
}  // namespace

std::string formatMessage(const std::string& pattern, const std::string& value) {
  return fill(pattern, value);
}

std::string formatMessage(const std::string& pattern, long long value) {
  return fill(pattern, std::to_string(value));
}

std::string errorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string applicationTitle(const std::string& programPath) {
  std::string name = programPath;
  auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  auto dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  for (std::size_t i = 1; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 'A' && c <= 'Z') name[i] = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace ui
