// Without libFuzzer (the g++ builds, the sanitizer one among them) a fuzz target is run over
// the files it is given and over damaged copies of each: every prefix length at a few dozen
// cuts, the bytes overwritten with noise, and single bytes flipped through the file. The
// damages are fixed, so a failure replays the same way every time.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

size_t inputs = 0;

void run(const std::vector<uint8_t>& bytes, size_t size) {
  LLVMFuzzerTestOneInput(bytes.data(), size);
  ++inputs;
}

void replay(const std::vector<uint8_t>& original) {
  const size_t n = original.size();
  run(original, n);
  // Cut short: every length up to 64 bytes (the headers), then 32 cuts through the rest.
  for (size_t cut = 0; cut < n && cut <= 64; ++cut) run(original, cut);
  for (size_t k = 1; k < 32; ++k) run(original, n * k / 32);
  // Noise of the same length, and the header kept with noise behind it.
  uint32_t x = 2463534242u;
  auto next = [&x] {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return uint8_t(x);
  };
  for (size_t keep : {size_t(0), size_t(8), size_t(16), size_t(64)}) {
    std::vector<uint8_t> noisy = original;
    for (size_t i = keep; i < n; ++i) noisy[i] = next();
    run(noisy, n);
  }
  // One byte flipped at a time, at 64 places spread over the file and over its header.
  for (size_t k = 0; k < 64 && n > 0; ++k) {
    std::vector<uint8_t> flipped = original;
    const size_t at = k < 32 ? k % n : (n * (k - 32)) / 32;
    flipped[at] ^= 0xFF;
    run(flipped, n);
  }
}

bool readAll(const std::filesystem::path& p, std::vector<uint8_t>& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t files = 0;
  // Paths after --as-is are run once each, undamaged: inputs kept because they once stopped
  // a target are replayed exactly as they were found.
  bool asIs = false;
  for (int a = 1; a < argc; ++a) {
    if (std::string_view(argv[a]) == "--as-is") {
      asIs = true;
      continue;
    }
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(argv[a])) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(argv[a]))
        if (e.is_regular_file()) paths.push_back(e.path());
    } else {
      paths.emplace_back(argv[a]);
    }
    for (const auto& p : paths) {
      std::vector<uint8_t> bytes;
      if (!readAll(p, bytes)) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        return 2;
      }
      if (asIs)
        run(bytes, bytes.size());
      else
        replay(bytes);
      ++files;
    }
  }
  std::printf("replayed %zu inputs made from %zu files\n", inputs, files);
  // No file at all means the corpus was not where the test expected it: that is a failure.
  return files > 0 ? 0 : 1;
}
