#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pictures and sounds are found under one resource root (the build's resource folder by
// default, or a folder given on the command line). Paths are relative to it ("main/main.png").
class Resources {
 public:
  static void setRoot(std::string root);
  static const std::string& root();
  static std::string fullPath(const std::string& relative);
  // Reads a whole file; false when it is missing or unreadable.
  static bool readFile(const std::string& relative, std::vector<uint8_t>& out);
};

}  // namespace engine
