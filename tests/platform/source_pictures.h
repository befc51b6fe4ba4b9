#pragma once
// The artwork's PNG files as the source tree holds them: the program embeds
// only the pictures' packed runs, which the tests hold against these.
#include <SDL.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/draw/pictures.h"

// "pictures/skin.png" -> the file under assets/ of the source tree.
inline std::string sourcePicturePath(const std::string& name) {
  return std::string(TIBERLUND_SOURCE_DIR) + "/assets/" + name;
}

// The file read into an ARGB8888 surface (the caller frees it); nullptr when
// there is no such picture.
inline SDL_Surface* loadSourcePicture(const std::string& name) {
  std::ifstream in(sourcePicturePath(name), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.empty() ? nullptr : platform::decodePng(bytes.data(), bytes.size());
}
