// soundgen: renders one recipe file into a 16-bit PCM mono WAV at 44100 Hz.
//
//   soundgen RECIPE OUT.wav
//
// A recipe is a list of lines; '#' starts a comment. Each line is a command word
// followed by key=value settings, and for melody/drums a ':' and a list of steps.
//
//   length 1.5                  total length in seconds (default: end of the last sound)
//   peak 0.8                    the mix is scaled so its loudest sample is at this level
//   voice  at=0 dur=0.3 wave=sine f=880>440 amp=1 attack=0.005 release=0.1 ...
//   melody at=0 beat=0.25 wave=square amp=0.4 repeat=2 : C5 E5 G5/2 - C5+E5+G5/4
//   drums  at=0 beat=0.25 amp=0.6 repeat=4 : k - h - s - h h
//
// voice settings (melody notes take the same ones, per note):
//   wave     sine | square | triangle | saw | noise
//   f        frequency contour in Hz: "440", "440>880", "500>900>600" (points spread
//            evenly over the sound, glided exponentially between them)
//   amp      level before the final normalisation
//   attack, release   linear fade in/out times in seconds
//   decay    exponential decay time constant in seconds (0 = none)
//   vib, vibdepth     vibrato rate in Hz and depth in semitones
//   filter   lp | hp | bp, with cut (contour in Hz, like f) and q
//   duty     pulse width of the square wave, 0..1
// melody steps: NOTE[/beats] where NOTE is like C5, F#4, Bb3, "-" for a rest, and a
// chord is notes joined by '+'. 'legato' (fraction of the step that sounds) and
// 'transpose' (semitones) apply to the whole line.
// A '#' at the start of a word begins a comment.
// drum steps: k (kick), s (snare), h (hi-hat), c (clap), '-' (rest), each one beat.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Filter { None, LowPass, HighPass, BandPass };

struct Voice {
  double at = 0;
  double dur = 0.1;
  Wave wave = Wave::Sine;
  std::vector<double> freq{440.0};
  double amp = 1.0;
  double attack = 0.002;
  double release = 0.01;
  double decay = 0;
  double vib = 0;
  double vibDepth = 0;
  Filter filter = Filter::None;
  std::vector<double> cut{1000.0};
  double q = 0.7;
  double duty = 0.5;
  std::uint32_t seed = 1;
};

struct Recipe {
  std::optional<double> length;
  double peak = 0.85;
  std::vector<Voice> voices;
};

struct ParseError {
  int line;
  std::string message;
};

[[noreturn]] void fail(int line, const std::string& message) {
  throw ParseError{line, message};
}

double toNumber(const std::string& text, int line) {
  try {
    std::size_t used = 0;
    double value = std::stod(text, &used);
    if (used != text.size()) fail(line, "not a number: " + text);
    return value;
  } catch (const std::logic_error&) {
    fail(line, "not a number: " + text);
  }
}

std::vector<double> toContour(const std::string& text, int line) {
  std::vector<double> points;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, '>')) points.push_back(toNumber(part, line));
  if (points.empty()) fail(line, "empty contour");
  for (double p : points)
    if (p <= 0) fail(line, "contour points must be positive: " + text);
  return points;
}

// Applies one key=value setting to a voice; returns false when the key is not a voice key
// so melody/drum lines can take their own keys first.
bool applyVoiceKey(Voice& v, const std::string& key, const std::string& value, int line) {
  if (key == "at") {
    v.at = toNumber(value, line);
  } else if (key == "dur") {
    v.dur = toNumber(value, line);
  } else if (key == "wave") {
    static const std::map<std::string, Wave> waves{{"sine", Wave::Sine},
                                                   {"square", Wave::Square},
                                                   {"triangle", Wave::Triangle},
                                                   {"saw", Wave::Saw},
                                                   {"noise", Wave::Noise}};
    auto it = waves.find(value);
    if (it == waves.end()) fail(line, "unknown wave: " + value);
    v.wave = it->second;
  } else if (key == "f") {
    v.freq = toContour(value, line);
  } else if (key == "amp") {
    v.amp = toNumber(value, line);
  } else if (key == "attack") {
    v.attack = toNumber(value, line);
  } else if (key == "release") {
    v.release = toNumber(value, line);
  } else if (key == "decay") {
    v.decay = toNumber(value, line);
  } else if (key == "vib") {
    v.vib = toNumber(value, line);
  } else if (key == "vibdepth") {
    v.vibDepth = toNumber(value, line);
  } else if (key == "filter") {
    static const std::map<std::string, Filter> filters{
        {"lp", Filter::LowPass}, {"hp", Filter::HighPass}, {"bp", Filter::BandPass}};
    auto it = filters.find(value);
    if (it == filters.end()) fail(line, "unknown filter: " + value);
    v.filter = it->second;
  } else if (key == "cut") {
    v.cut = toContour(value, line);
  } else if (key == "q") {
    v.q = toNumber(value, line);
  } else if (key == "duty") {
    v.duty = toNumber(value, line);
  } else if (key == "seed") {
    v.seed = static_cast<std::uint32_t>(toNumber(value, line));
  } else {
    return false;
  }
  return true;
}

// Note name to frequency, equal temperament with A4 = 440 Hz.
double noteFrequency(const std::string& name, double transpose, int line) {
  static const std::map<char, int> steps{{'C', -9}, {'D', -7}, {'E', -5}, {'F', -4},
                                         {'G', -2}, {'A', 0},  {'B', 2}};
  if (name.empty() || !steps.contains(name[0])) fail(line, "bad note: " + name);
  int semis = steps.at(name[0]);
  std::size_t pos = 1;
  if (pos < name.size() && name[pos] == '#') {
    ++semis;
    ++pos;
  } else if (pos < name.size() && name[pos] == 'b') {
    --semis;
    ++pos;
  }
  if (pos >= name.size()) fail(line, "note needs an octave: " + name);
  int octave = static_cast<int>(toNumber(name.substr(pos), line));
  double n = semis + 12.0 * (octave - 4) + transpose;
  return 440.0 * std::pow(2.0, n / 12.0);
}

void addDrum(Recipe& r, char kind, double at, double amp, std::uint32_t seed, int line) {
  Voice v;
  v.at = at;
  v.amp = amp;
  v.seed = seed;
  switch (kind) {
    case 'k':  // a sine that drops fast in pitch reads as a kick
      v.wave = Wave::Sine;
      v.freq = {160, 45};
      v.dur = 0.22;
      v.decay = 0.09;
      v.attack = 0.001;
      v.release = 0.03;
      break;
    case 's':
      v.wave = Wave::Noise;
      v.dur = 0.18;
      v.decay = 0.05;
      v.filter = Filter::BandPass;
      v.cut = {2500};
      v.q = 0.8;
      v.amp = amp * 0.8;
      r.voices.push_back(v);
      v.wave = Wave::Triangle;  // the body of the snare
      v.filter = Filter::None;
      v.freq = {220, 160};
      v.dur = 0.1;
      v.amp = amp * 0.5;
      break;
    case 'h':
      v.wave = Wave::Noise;
      v.dur = 0.06;
      v.decay = 0.015;
      v.filter = Filter::HighPass;
      v.cut = {7000};
      v.amp = amp * 0.45;
      break;
    case 'c':
      v.wave = Wave::Noise;
      v.dur = 0.12;
      v.decay = 0.03;
      v.filter = Filter::BandPass;
      v.cut = {1500};
      v.q = 1.5;
      break;
    default:
      fail(line, std::string("unknown drum: ") + kind);
  }
  r.voices.push_back(v);
}

Recipe parse(std::istream& in) {
  Recipe recipe;
  std::string text;
  int lineNo = 0;
  std::uint32_t nextSeed = 1;
  while (std::getline(in, text)) {
    ++lineNo;
    // '#' opens a comment only at a word start, so sharps like F#4 survive.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])))) {
        text.erase(i);
        break;
      }
    }
    std::string head = text, tail;
    if (auto colon = text.find(':'); colon != std::string::npos) {
      head = text.substr(0, colon);
      tail = text.substr(colon + 1);
    }
    std::stringstream words(head);
    std::string command;
    if (!(words >> command)) continue;

    if (command == "length" || command == "peak") {
      std::string value;
      if (!(words >> value)) fail(lineNo, command + " needs a value");
      if (command == "length")
        recipe.length = toNumber(value, lineNo);
      else
        recipe.peak = toNumber(value, lineNo);
      continue;
    }
    if (command != "voice" && command != "melody" && command != "drums")
      fail(lineNo, "unknown command: " + command);

    Voice base;
    base.seed = nextSeed++;
    double beat = 0.25, legato = 0.9, transpose = 0;
    int repeat = 1;
    std::string setting;
    while (words >> setting) {
      auto eq = setting.find('=');
      if (eq == std::string::npos) fail(lineNo, "expected key=value: " + setting);
      std::string key = setting.substr(0, eq), value = setting.substr(eq + 1);
      if (command != "voice" && key == "beat") {
        beat = toNumber(value, lineNo);
      } else if (command != "voice" && key == "repeat") {
        repeat = static_cast<int>(toNumber(value, lineNo));
      } else if (command == "melody" && key == "legato") {
        legato = toNumber(value, lineNo);
      } else if (command == "melody" && key == "transpose") {
        transpose = toNumber(value, lineNo);
      } else if (!applyVoiceKey(base, key, value, lineNo)) {
        fail(lineNo, "unknown key: " + key);
      }
    }

    if (command == "voice") {
      if (!tail.empty()) fail(lineNo, "voice takes no steps");
      recipe.voices.push_back(base);
      continue;
    }

    std::vector<std::string> steps;
    std::stringstream stepWords(tail);
    for (std::string s; stepWords >> s;) steps.push_back(s);
    if (steps.empty()) fail(lineNo, command + " needs steps after ':'");

    double t = base.at;
    for (int pass = 0; pass < repeat; ++pass) {
      for (const std::string& step : steps) {
        if (command == "drums") {
          if (step.size() != 1) fail(lineNo, "a drum step is one letter: " + step);
          if (step != "-") addDrum(recipe, step[0], t, base.amp, nextSeed++, lineNo);
          t += beat;
          continue;
        }
        std::string notes = step;
        double beats = 1;
        if (auto slash = step.find('/'); slash != std::string::npos) {
          notes = step.substr(0, slash);
          beats = toNumber(step.substr(slash + 1), lineNo);
        }
        if (notes != "-") {
          std::stringstream chord(notes);
          for (std::string note; std::getline(chord, note, '+');) {
            Voice v = base;
            v.at = t;
            v.dur = beats * beat * legato;
            v.freq = {noteFrequency(note, transpose, lineNo)};
            recipe.voices.push_back(v);
          }
        }
        t += beats * beat;
      }
    }
  }
  return recipe;
}

// Exponential glide through evenly spaced contour points; x runs 0..1 over the sound.
double contourAt(const std::vector<double>& points, double x) {
  if (points.size() == 1) return points[0];
  double pos = std::clamp(x, 0.0, 1.0) * static_cast<double>(points.size() - 1);
  auto i = std::min(static_cast<std::size_t>(pos), points.size() - 2);
  double frac = pos - static_cast<double>(i);
  return points[i] * std::pow(points[i + 1] / points[i], frac);
}

// Topology-preserving state-variable filter: stays stable while the cutoff sweeps.
class SvFilter {
 public:
  double process(double x, double cutoff, double q, Filter mode) {
    double g = std::tan(std::numbers::pi * std::min(cutoff, kRate * 0.45) / kRate);
    double k = 1.0 / std::max(q, 0.05);
    double hp = (x - (k + g) * s1_ - s2_) / (1 + g * (g + k));
    double bp = g * hp + s1_;
    double lp = g * bp + s2_;
    s1_ = g * hp + bp;
    s2_ = g * bp + lp;
    switch (mode) {
      case Filter::LowPass:
        return lp;
      case Filter::HighPass:
        return hp;
      case Filter::BandPass:
        return bp;
      case Filter::None:
        break;
    }
    return x;
  }

 private:
  double s1_ = 0, s2_ = 0;
};

void render(const Voice& v, std::vector<double>& mix) {
  const auto start = static_cast<std::size_t>(std::llround(v.at * kRate));
  const auto count = static_cast<std::size_t>(std::llround(v.dur * kRate));
  if (start + count > mix.size()) mix.resize(start + count, 0.0);
  std::uint32_t noise = v.seed * 2654435761u + 12345u;
  double phase = 0;
  SvFilter filter;
  for (std::size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
    double f = contourAt(v.freq, x);
    if (v.vib > 0) f *= std::pow(2.0, v.vibDepth * std::sin(2 * std::numbers::pi * v.vib * t) / 12);
    phase += f / kRate;
    phase -= std::floor(phase);
    double s = 0;
    switch (v.wave) {
      case Wave::Sine:
        s = std::sin(2 * std::numbers::pi * phase);
        break;
      case Wave::Square:
        s = phase < v.duty ? 0.7 : -0.7;
        break;
      case Wave::Triangle:
        s = 4 * std::abs(phase - 0.5) - 1;
        break;
      case Wave::Saw:
        s = 0.7 * (2 * phase - 1);
        break;
      case Wave::Noise:
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        s = static_cast<double>(noise) / 2147483648.0 - 1.0;
        break;
    }
    if (v.filter != Filter::None) s = filter.process(s, contourAt(v.cut, x), v.q, v.filter);
    double env = 1;
    if (v.attack > 0 && t < v.attack) env *= t / v.attack;
    double left = v.dur - t;
    if (v.release > 0 && left < v.release) env *= std::max(left, 0.0) / v.release;
    if (v.decay > 0) env *= std::exp(-t / v.decay);
    mix[start + i] += s * env * v.amp;
  }
}

void put16(std::ostream& out, std::uint16_t v) {
  std::array<char, 2> b{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b.data(), b.size());
}

void put32(std::ostream& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool writeWav(const std::string& path, const std::vector<double>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (double s : samples) {
    auto q = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
    put16(out, static_cast<std::uint16_t>(q));
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soundgen RECIPE OUT.wav\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  Recipe recipe;
  try {
    recipe = parse(in);
  } catch (const ParseError& e) {
    std::cerr << argv[1] << ":" << e.line << ": " << e.message << "\n";
    return 1;
  }
  if (recipe.voices.empty()) {
    std::cerr << argv[1] << ": no sounds in recipe\n";
    return 1;
  }

  std::vector<double> mix;
  for (const Voice& v : recipe.voices) render(v, mix);
  if (recipe.length)
    mix.resize(static_cast<std::size_t>(std::llround(*recipe.length * kRate)), 0.0);

  // A few milliseconds of fade at both ends so a sound never starts or stops on a click.
  const std::size_t fade = std::min<std::size_t>(mix.size() / 2, kRate / 500);
  for (std::size_t i = 0; i < fade; ++i) {
    double g = static_cast<double>(i) / static_cast<double>(fade);
    mix[i] *= g;
    mix[mix.size() - 1 - i] *= g;
  }

  double loudest = 0;
  for (double s : mix) loudest = std::max(loudest, std::abs(s));
  if (loudest <= 0) {
    std::cerr << argv[1] << ": recipe renders silence\n";
    return 1;
  }
  const double gain = recipe.peak / loudest;
  for (double& s : mix) s *= gain;

  if (!writeWav(argv[2], mix)) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
