/*
 * Turns resource names into paths under one root folder and reads whole files within a size bound.
 * The root, the remembered density folders and the coming check live in function-local statics, so
 * each is set up on first use. Changing the root forgets the density folders, and the next query
 * looks at the disk again.
 */
#include "engine/Resources.h"

#include <sys/stat.h>

#include <cstdio>

namespace engine {
namespace {
std::string& rootRef() {
  static std::string r = "res";
  return r;
}
// Looked up once per root: the folders do not come and go while the game runs.
int& presentRef() {
  // -1 means not looked up yet; 0 is a real answer (no density folder) and is kept.
  static int present = -1;
  return present;
}
Resources::ComingCheck& comingRef() {
  static Resources::ComingCheck check = nullptr;
  return check;
}
}  // namespace

void Resources::setComingCheck(ComingCheck check) {
  comingRef() = check;
}

bool Resources::coming(const std::string& relative) {
  return comingRef() && comingRef()(relative);
}

void Resources::setRoot(std::string root) {
  rootRef() = std::move(root);
  presentRef() = -1;
}

std::string Resources::fullPath(const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return relative;
  return rootRef() + "/" + relative;
}

Resources::Read Resources::readFile(const std::string& relative, std::vector<uint8_t>& out,
                                    size_t maxBytes) {
  out.clear();
  std::FILE* f = std::fopen(fullPath(relative).c_str(), "rb");
  if (!f) return Read::Missing;
  // The size is asked of the open file, so a link is judged by what it leads to.
  struct stat st {};
  if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return Read::Missing;
  }
  if (uint64_t(st.st_size) > maxBytes) {
    std::fclose(f);
    return Read::TooLarge;
  }
  out.reserve(size_t(st.st_size));
  uint8_t buf[65536];
  size_t n;
  Read result = Read::Ok;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // out never holds more than maxBytes, so the subtraction cannot wrap. With maxBytes 100000 and
    // 65536 bytes read, a further chunk may hold at most 34464.
    if (n > maxBytes - out.size()) {
      result = Read::TooLarge;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  if (result == Read::Ok && std::ferror(f)) result = Read::Missing;
  std::fclose(f);
  // Swapping with an empty vector also gives back the reserved memory, which clear() would keep.
  if (result != Read::Ok) std::vector<uint8_t>().swap(out);
  return result;
}

}  // namespace engine

namespace engine {

std::string Resources::picturePath(const std::string& name, int density) {
  if (!name.empty() && name[0] == '/') return name;
  return std::to_string(density) + "x/" + name;
}

unsigned Resources::densitiesPresent() {
  int& present = presentRef();
  if (present < 0) {
    present = 0;
    for (int d = 1; d <= kMaxDensity; ++d) {
      struct stat st {};
      const std::string dir = fullPath(std::to_string(d) + "x");
      // Folders 1x and 3x alone give 1 | 4 = 5.
      if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) present |= 1 << (d - 1);
    }
  }
  return unsigned(present);
}

}  // namespace engine
