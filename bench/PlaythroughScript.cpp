// Writes the command line's script of a whole play through all four games (the one the
// play-through benchmark runs), for a seed whose layouts let every item be reached, so the
// real executable can replay it in a window: `partygame --seed N --script FILE`.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/GamePlay.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCRIPT_FILE\n(prints the seed to replay it with)\n", argv[0]);
    return 2;
  }
  const uint64_t seed = bench::PlayThrough().findPlayableSeed();
  if (!seed) {
    std::fprintf(stderr, "no seed lets every item of the four games be reached\n");
    return 1;
  }
  std::string script =
      "# A play through all four games; replay with --seed " + std::to_string(seed) + "\n";
  bench::setUpEngine(seed);
  bench::recordInto(&script);
  bench::PlayThrough p;
  const bool ok = p.run();
  bench::recordInto(nullptr);
  bench::tearDownEngine();
  if (!ok) {
    std::fprintf(stderr, "the recorded run failed: %s\n", p.why.c_str());
    return 1;
  }
  std::ofstream out(argv[1]);
  out << script;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(seed));
  return 0;
}
