#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pictures and sounds are found under one resource root (the build's resource folder by
// default, or a folder given on the command line). Paths are relative to it
// ("music/click.wav"). Pictures are kept in one folder per density: the picture
// "main/main.png" made at 2 pixels per design pixel is "2x/main/main.png".
class Resources {
 public:
  static constexpr int kMaxDensity = 3;
  static void setRoot(std::string root);
  static std::string fullPath(const std::string& relative);
  // Reads a whole file of at most maxBytes. What is not a regular file (a device, a pipe) or
  // is larger is refused before a byte is read, and the read stops at the bound should the
  // file grow meanwhile: a picture linked to /dev/zero costs nothing.
  enum class Read { Ok, Missing, TooLarge };
  static Read readFile(const std::string& relative, std::vector<uint8_t>& out, size_t maxBytes);
  // The file of a picture at a density (an absolute path is its own file).
  static std::string picturePath(const std::string& name, int density);
  // A bit for each density whose folder is under the root (bit d-1 for density d).
  static unsigned densitiesPresent();

  // A platform that brings the files in while the game runs (the browser fetches them) says
  // which missing ones are still on their way, so that their absence is not taken as final.
  using ComingCheck = bool (*)(const std::string& relative);
  static void setComingCheck(ComingCheck check);
  static bool coming(const std::string& relative);
};

}  // namespace engine
