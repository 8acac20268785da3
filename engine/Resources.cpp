#include "engine/Resources.h"

#include <cstdio>

namespace engine {
namespace {
std::string& rootRef() {
  static std::string r = "res";
  return r;
}
}  // namespace

void Resources::setRoot(std::string root) {
  rootRef() = std::move(root);
}
const std::string& Resources::root() {
  return rootRef();
}

std::string Resources::fullPath(const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return relative;
  return rootRef() + "/" + relative;
}

bool Resources::readFile(const std::string& relative, std::vector<uint8_t>& out) {
  out.clear();
  std::FILE* f = std::fopen(fullPath(relative).c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace engine
