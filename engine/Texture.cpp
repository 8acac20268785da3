#include "engine/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

// A density of zero or less becomes 1, because size divides by it. Pictures made by fromFile
// arrive here with no pixels, so their examination waits for ensurePixels.
Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
                 bool placeholder, int density)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      pixels_(std::move(pixels)),
      placeholder_(placeholder),
      density_(density > 0 ? density : 1) {
  examinePixels();
}

void Texture::examinePixels() {
  if (pixels_.size() != byteSize()) {
    facts_ = Facts();
    return;
  }
  examine(pixels_.data(), width_, height_, facts_);
}

void Texture::examine(const uint8_t* px, int width, int height, Facts& f) {
  f = Facts();
  if (width <= 0 || height <= 0) return;
  // Each scan stops at the first pixel that says no: only opaque or flat pictures are read
  // whole, once, here.
  const size_t n = size_t(width) * size_t(height);
  bool opaque = true;
  for (size_t i = 0; opaque && i < n; ++i) opaque = px[i * 4 + 3] == 255;
  bool flat = true;
  for (size_t i = 1; flat && i < n; ++i) flat = std::memcmp(px + i * 4, px, 4) == 0;
  f.opaque = opaque;
  f.flat = flat;
  if (flat) f.flatColor = {px[0], px[1], px[2], px[3]};
  if (opaque)
    f.pieces.assign(1, PicturePiece{0, 0, width, height, true});
  else
    meshPicture(px, width, height, f.pieces);
  f.core = largestOpaque(f.pieces);
  f.bounds = {0, 0, 0, 0, false};
  for (const PicturePiece& p : f.pieces) {
    const bool first = f.bounds.x1 == 0;
    f.bounds = {first ? p.x0 : std::min(f.bounds.x0, p.x0),
                first ? p.y0 : std::min(f.bounds.y0, p.y0), std::max(f.bounds.x1, p.x1),
                std::max(f.bounds.y1, p.y1), false};
  }
  f.piecesKnown = true;
}

namespace {

// A rectangle of RGBA pixels copied out of a picture of the given width.
void crop(const std::vector<uint8_t>& from, int fromWidth, const PicturePiece& r,
          std::vector<uint8_t>& out) {
  const size_t w = size_t(r.x1 - r.x0);
  out.resize(w * size_t(r.y1 - r.y0) * 4);
  for (int y = r.y0; y < r.y1; ++y)
    std::memcpy(&out[size_t(y - r.y0) * w * 4], &from[(size_t(y) * size_t(fromWidth) + r.x0) * 4],
                w * 4);
}

}  // namespace

void Texture::examineSlots() {
  std::vector<uint8_t> scratch;
  for (Slot& s : slots_) {
    if (s.facts.piecesKnown) continue;
    crop(pixels_, width_, s.rect, scratch);
    examine(scratch.data(), s.rect.x1 - s.rect.x0, s.rect.y1 - s.rect.y0, s.facts);
  }
}

void Texture::joinAtlas(Ref<Texture> atlas, size_t slot) {
  for (const Place& p : places_)
    if (p.atlas == atlas) return;
  places_.push_back({std::move(atlas), slot});
  adoptAtlasFacts();
}

PicturePiece Texture::atlasRect(size_t place) const {
  return place < places_.size() ? places_[place].atlas->slots_[places_[place].slot].rect
                                : PicturePiece{0, 0, width_, height_, false};
}

bool Texture::adoptAtlasFacts() {
  // Every place holds the same pixels: what one atlas read of them stands for all.
  for (const Place& p : places_) {
    const Facts& f = p.atlas->slots_[p.slot].facts;
    if (!f.piecesKnown) continue;
    if (!facts_.piecesKnown) facts_ = f;
    return true;
  }
  return false;
}

namespace {
Texture::ReleaseHook gReleaseHook = nullptr;
Texture::DecodedSource gDecodedSource = nullptr;

// The pixels of a picture's file, from the platform's decoder where it has them, else
// decoded here from the file; false (the pixels left empty or partial) where neither gives
// pixels of the size expected. `read` says what reading the file gave (Ok where it was not
// read).
bool pixelsOfFile(const std::string& file, int width, int height, std::vector<uint8_t>& rgba,
                  Resources::Read& read) {
  read = Resources::Read::Ok;
  if (gDecodedSource && gDecodedSource(file, width, height, rgba)) {
    if (rgba.size() == size_t(width) * size_t(height) * 4) return true;
    logWrite(kLogWarn, kEngineLogTag,
             "picture %s: the platform's pixels are not its size, decoded here", file.c_str());
  }
  std::vector<uint8_t> bytes;
  int w = 0, h = 0;
  read = Resources::readFile(file, bytes, kMaxPictureFileBytes);
  return read == Resources::Read::Ok && decodeImage(bytes.data(), bytes.size(), w, h, rgba) &&
         w == width && h == height;
}

}  // namespace

void Texture::setReleaseHook(ReleaseHook hook) {
  gReleaseHook = hook;
}

void Texture::setDecodedSource(DecodedSource source) {
  gDecodedSource = source;
}

Texture::~Texture() {
  // The members are still alive here, so the hook can read the handle and the size.
  if (gpuHandle != 0 && gReleaseHook) gReleaseHook(*this);
}

void Texture::releasePixels() {
  // Swapping with an empty vector gives the memory back; clear would keep the capacity.
  std::vector<uint8_t>().swap(pixels_);
}

std::vector<uint8_t> Texture::takePixels() {
  std::vector<uint8_t> out;
  // pixels_ is left empty, so a later ensurePixels decodes a file's picture again, while pixels
  // given to the constructor are gone for good.
  out.swap(pixels_);
  return out;
}

void Texture::unload() {
  // Given pixels have no file to be decoded from again.
  if (source_ == Source::Given) return;
  if (gpuHandle != 0 && gReleaseHook) gReleaseHook(*this);
  // Zeroed after the hook has run, so that the destructor does not release the same handle a
  // second time.
  gpuHandle = 0;
  releasePixels();
}

uint64_t Texture::nextSerial() {
  static uint64_t last = 0;
  return ++last;
}

void Texture::reset(int width, int height, Source source, int density) {
  serial_ = nextSerial();
  source_ = Source::File;  // so that unload lets go of whatever it had
  unload();
  width_ = width;
  height_ = height;
  source_ = source;
  placeholder_ = source == Source::Placeholder;
  density_ = density > 0 ? density : 1;
  // What the old pixels held says nothing of the new ones (a flat picture's colour would be
  // drawn for the placeholder), and the pieces are in pixels of the old size: all of it waits
  // for the new pixels.
  facts_ = Facts();
  places_.clear();
  slots_.clear();
}

Ref<Texture> Texture::fromFile(std::string name, int width, int height, int density,
                               bool decodable) {
  auto t = make<Texture>(std::move(name), width, height, std::vector<uint8_t>(), false, density);
  t->source_ = Source::File;
  t->decodable_ = decodable;
  return t;
}

Ref<Texture> Texture::placeholder(std::string name, bool decodable) {
  auto t = make<Texture>(std::move(name), kPlaceholderSize, kPlaceholderSize,
                         std::vector<uint8_t>(), true, 1);
  t->source_ = Source::Placeholder;
  t->decodable_ = decodable;
  return t;
}

namespace {

// A PNG's chunks must each fit in the file: the decoder would otherwise size its buffers
// from a length the file does not have (an 8 KiB file claiming a 1.7 GB chunk) before
// finding out. Other formats pass unchanged.
bool pngChunksFit(const uint8_t* d, size_t n) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n < 8 || std::memcmp(d, kSignature, 8) != 0) return true;
  size_t pos = 8;
  // A chunk takes 12 bytes besides its data: length, type and checksum.
  while (pos + 12 <= n) {
    const size_t length = size_t(d[pos]) << 24 | size_t(d[pos + 1]) << 16 |
                          size_t(d[pos + 2]) << 8 | size_t(d[pos + 3]);
    // Compared by subtraction, so that a huge length cannot overflow. With 100 bytes and a chunk
    // at 33, at most 55 bytes of data fit, and a length of 56 is refused.
    if (length > n - pos - 12) return false;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + length;
  }
  return false;  // cut short before its end chunk
}

}  // namespace

bool readImageSize(const uint8_t* data, size_t size, int& width, int& height) {
  if (!data || size == 0 || size > kMaxPictureFileBytes) return false;
  if (!pngChunksFit(data, size)) return false;
  int w = 0, h = 0, channels = 0;
  // Refuse absurd sizes before decoding: a few bytes of header must not cost gigabytes.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) return false;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
  width = w;
  height = h;
  return true;
}

bool decodeImage(const uint8_t* data, size_t size, int& width, int& height,
                 std::vector<uint8_t>& rgba) {
  int w = 0, h = 0, channels = 0;
  if (!readImageSize(data, size, w, h)) return false;
  // The final 4 asks for RGBA whatever channels the file has, which is what the copy below counts
  // on.
  stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
  if (!px) return false;
  width = w;
  height = h;
  rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return true;
}

namespace {

std::vector<uint8_t> placeholderPixels() {
  const int n = Texture::kPlaceholderSize;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // Squares of 10 pixels: (0, 0) and (10, 10) are magenta, (10, 0) is black.
      bool magenta = ((x / 10) + (y / 10)) % 2 == 0;
      uint8_t* p = &px[(size_t(y) * n + x) * 4];
      p[0] = magenta ? 255 : 0;
      p[1] = 0;
      p[2] = magenta ? 255 : 0;
      p[3] = 255;
    }
  }
  return px;
}

}  // namespace

bool Texture::ensurePixels() {
  if (!pixels_.empty() || source_ == Source::Given) return pixels_.size() == byteSize();
  if (!decodable_) return false;
  if (source_ == Source::Placeholder) {
    pixels_ = placeholderPixels();
    examinePixels();
    return true;
  }
  if (source_ == Source::Atlas) return composeAtlas();
  Resources::Read read;
  if (!pixelsOfFile(Resources::picturePath(name_, density_), width_, height_, pixels_, read)) {
    releasePixels();
    return false;
  }
  examinePixels();
  return true;
}

namespace {

// As tools/atlas leaves room for.
constexpr int kAtlasExtrude = 2;

// The part of an atlas of the given size that a picture's place (`rect`) fills: the place and
// the picture's edges repeated around it.
PicturePiece extrudedArea(const PicturePiece& rect, int width, int height) {
  return {std::max(0, rect.x0 - kAtlasExtrude), std::max(0, rect.y0 - kAtlasExtrude),
          std::min(width, rect.x1 + kAtlasExtrude), std::min(height, rect.y1 + kAtlasExtrude),
          false};
}

// A picture's pixels (the size of `rect`) put at `rect`, its edges repeated outward over
// `area`, into pixels `toWidth` wide whose first is at (toX, toY) of the atlas.
void putExtruded(const uint8_t* px, const PicturePiece& rect, const PicturePiece& area, uint8_t* to,
                 int toWidth, int toX, int toY) {
  const int w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  for (int y = area.y0; y < area.y1; ++y) {
    const int sy = std::clamp(y - rect.y0, 0, h - 1);
    uint8_t* row = to + size_t(y - toY) * size_t(toWidth) * 4;
    const uint8_t* from = px + size_t(sy) * size_t(w) * 4;
    for (int x = area.x0; x < rect.x0; ++x) std::memcpy(row + size_t(x - toX) * 4, from, 4);
    std::memcpy(row + size_t(rect.x0 - toX) * 4, from, size_t(w) * 4);
    for (int x = rect.x1; x < area.x1; ++x)
      std::memcpy(row + size_t(x - toX) * 4, from + size_t(w - 1) * 4, 4);
  }
}

// The pixels of the picture (`path`, at the density given) whose place in an atlas is
// `rect`. False where there are none: its place stays clear. A picture that is not there
// (still on its way, or lost) is said where it is loaded, and drawn alone as the placeholder;
// one that is there was checked when it was loaded, so this is a file that changed or broke
// since, said here.
bool placePixels(const std::string& path, int density, const PicturePiece& rect,
                 std::vector<uint8_t>& px, Resources::Read& read) {
  if (pixelsOfFile(Resources::picturePath(path, density), rect.x1 - rect.x0, rect.y1 - rect.y0, px,
                   read))
    return true;
  if (read == Resources::Read::Ok)
    logWrite(kLogError, kEngineLogTag, "picture %s: cannot be decoded, drawn clear", path.c_str());
  return false;
}

}  // namespace

bool Texture::composeAtlas() {
  // The pictures' own files, each decoded into its place, its edges repeated outward.
  pixels_.assign(byteSize(), 0);
  std::vector<uint8_t> px;
  for (Slot& s : slots_) {
    Resources::Read read;
    if (!placePixels(s.path, density_, s.rect, px, read)) {
      // A file that is there and gives no pixels is not tried again.
      s.filled = read == Resources::Read::Ok;
      continue;
    }
    // What it holds is read off its new pixels, not the clear place it had.
    if (!s.filled) s.facts = Facts();
    s.filled = true;
    putExtruded(px.data(), s.rect, extrudedArea(s.rect, width_, height_), pixels_.data(), width_, 0,
                0);
  }
  examineSlots();
  return true;
}

void Texture::clearSlots() {
  for (Slot& s : slots_) s.filled = false;
}

void Texture::slotPixels(size_t slot, std::vector<uint8_t>& out, PicturePiece& area) {
  Slot& s = slots_[slot];
  area = extrudedArea(s.rect, width_, height_);
  const int areaWidth = area.x1 - area.x0;
  out.assign(size_t(areaWidth) * size_t(area.y1 - area.y0) * 4, 0);
  s.filled = true;
  std::vector<uint8_t> px;
  Resources::Read read;
  if (!placePixels(s.path, density_, s.rect, px, read)) {
    s.facts = Facts();
    return;
  }
  putExtruded(px.data(), s.rect, area, out.data(), areaWidth, area.x0, area.y0);
  examine(px.data(), s.rect.x1 - s.rect.x0, s.rect.y1 - s.rect.y0, s.facts);
}

TextureCache::~TextureCache() = default;

int TextureCache::density() {
  // setDensity clamps to at least 1, so the chooser is asked once and not again until removeAll.
  if (density_ == 0) setDensity(chooser_ ? chooser_() : 1);
  return density_;
}

void TextureCache::setDensity(int density) {
  density = std::clamp(density, 1, Resources::kMaxDensity);
  if (density == density_) return;
  density_ = density;
  logWrite(kLogInfo, kEngineLogTag, "pictures at %dx", density);
  // The atlases of the old density go once their pictures have moved to the new one's.
  atlases_.clear();
  for (auto& [path, entry] : textures_) {
    if (entry.density == density) continue;
    entry.density = density;
    load(path, density, entry.texture.get());
  }
}

const TextureCache::Atlas* TextureCache::atlasOf(const std::string& folder, int density) {
  const std::string key = std::to_string(density) + "x/" + folder;
  auto it = atlases_.find(key);
  if (it != atlases_.end()) return it->second.texture ? &it->second : nullptr;
  const std::string index = key + "/atlas.txt";
  std::vector<uint8_t> bytes;
  // An index lists a folder's pictures in a line each: a few KiB.
  constexpr size_t kMaxIndexBytes = 64 * 1024;
  const Resources::Read read = Resources::readFile(index, bytes, kMaxIndexBytes);
  if (read == Resources::Read::Missing) {
    // One that is still on its way (the page brings the files in) is looked for again.
    if (!Resources::coming(index)) atlases_.emplace(key, Atlas());
    return nullptr;
  }
  Atlas atlas;
  std::vector<Texture::Slot> slots;
  int width = 0, height = 0;
  bool ok = true, ended = false;
  const std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  while (ok && !ended && at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    char kind[16] = {}, name[256] = {};
    int x = 0, y = 0, w = 0, h = 0;
    if (width == 0) {
      ok = std::sscanf(line.c_str(), "atlas %d %d", &width, &height) == 2 && width > 0 &&
           height > 0 && width <= 8192 && height <= 8192;
      continue;
    }
    const int n = std::sscanf(line.c_str(), "%15s %255s %d %d %d %d", kind, name, &x, &y, &w, &h);
    if (n == 6 && std::strcmp(kind, "picture") == 0 && x >= 0 && y >= 0 && w > 0 && h > 0 &&
        x + w <= width && y + h <= height) {
      // A picture of the folder by its file name; one of another folder's by its path.
      const std::string path = std::strchr(name, '/') ? name : folder + "/" + name;
      atlas.slots.emplace(path, slots.size());
      slots.push_back({path, {x, y, x + w, y + h, false}, {}});
    } else if (n == 2 && std::strcmp(kind, "end") == 0 &&
               std::strtoul(name, nullptr, 10) == slots.size()) {
      ended = true;
    } else {
      ok = false;
    }
  }
  if (read != Resources::Read::Ok || !ok || !ended) {
    logWrite(kLogWarn, kEngineLogTag,
             "atlas %s/atlas.txt: cannot be read, its pictures are drawn alone", folder.c_str());
    atlases_.emplace(key, Atlas());
    return nullptr;
  }
  atlas.texture = Texture::fromFile(folder + "/atlas.txt", width, height, density, keepPixels_);
  atlas.texture->source_ = Texture::Source::Atlas;
  atlas.texture->slots_ = std::move(slots);
  const Atlas& made = atlases_.emplace(key, std::move(atlas)).first->second;
  // Pictures of other folders that it holds and that were loaded before it was read take
  // their place in it now.
  for (const auto& [path, slot] : made.slots) {
    if (path.compare(0, folder.size() + 1, folder + "/") == 0) continue;
    auto held = textures_.find(path);
    if (held == textures_.end() || held->second.density != density) continue;
    Texture& t = *held->second.texture;
    if (!t.isPlaceholder() && t.density() == density) place(t, made, slot);
  }
  return &made;
}

void TextureCache::place(Texture& t, const Atlas& atlas, size_t slot) {
  Texture& whole = *atlas.texture;
  Texture::Slot& at = whole.slots_[slot];
  const PicturePiece& r = at.rect;
  if (r.x1 - r.x0 != t.width() || r.y1 - r.y0 != t.height()) {
    logWrite(kLogWarn, kEngineLogTag, "picture %s: not the size %s says, not drawn from it",
             t.name().c_str(), whole.name().c_str());
    return;
  }
  // An atlas put together while this picture was not there yet holds a clear place for it.
  // Pixels put together and not yet drawn are put together again, with it, at its next draw;
  // a GPU copy has its place filled by the renderer when it is first drawn from there.
  if (!at.filled) {
    if (whole.gpuHandle == 0 && !whole.pixels_.empty()) whole.unload();
    at.facts = Texture::Facts();
  }
  t.joinAtlas(atlas.texture, slot);
}

Ref<Texture> TextureCache::load(const std::string& path, int density, Texture* into) {
  Ref<Texture> t = loadAlone(path, density, into);
  // A picture that its folder's atlas holds at this density, as the index has it, is drawn
  // from there.
  const size_t slash = path.rfind('/');
  if (t->isPlaceholder() || t->density() != density || path[0] == '/' ||
      slash == std::string::npos || slash == 0)
    return t;
  const Atlas* own = atlasOf(path.substr(0, slash), density);
  if (own) {
    auto slot = own->slots.find(path);
    if (slot != own->slots.end()) {
      const PicturePiece& r = own->texture->slots_[slot->second].rect;
      if (r.x1 - r.x0 != t->width() || r.y1 - r.y0 != t->height()) {
        logWrite(kLogWarn, kEngineLogTag, "picture %s: not the size its atlas says, drawn alone",
                 path.c_str());
        return t;
      }
      place(*t, *own, slot->second);
    }
  }
  // Then the other folders' atlases that hold it too, as far as they have been read (one read
  // later takes it in then), in the order of their names so that every run draws alike.
  const std::string prefix = std::to_string(density) + "x/";
  const size_t first = t->atlasPlaces();
  for (const auto& [key, atlas] : atlases_) {
    if (!atlas.texture || &atlas == own || key.compare(0, prefix.size(), prefix)) continue;
    auto other = atlas.slots.find(path);
    if (other != atlas.slots.end()) place(*t, atlas, other->second);
  }
  std::sort(t->places_.begin() + ptrdiff_t(first), t->places_.end(),
            [](const Texture::Place& a, const Texture::Place& b) {
              return a.atlas->name() < b.atlas->name();
            });
  return t;
}

Ref<Texture> TextureCache::loadAlone(const std::string& path, int density, Texture* into) {
  std::vector<uint8_t> bytes;
  int w = 0, h = 0;
  // Only the density asked for is read, and another only where that one is missing: the
  // nearest that has the picture, in either direction, the lower of two as near (the cheaper).
  const bool absolute = !path.empty() && path[0] == '/';
  int from = absolute ? 1 : density;
  using Read = Resources::Read;
  Read read = Resources::readFile(Resources::picturePath(path, from), bytes, kMaxPictureFileBytes);
  for (int step = 1; read == Read::Missing && !absolute && step < Resources::kMaxDensity; ++step) {
    for (int d : {density - step, density + step}) {
      if (d < 1 || d > Resources::kMaxDensity) continue;
      read = Resources::readFile(Resources::picturePath(path, d), bytes, kMaxPictureFileBytes);
      if (read != Read::Missing) {
        from = d;
        break;
      }
    }
  }
  const bool found = read == Read::Ok;
  bool ok = false;
  if (read == Read::TooLarge) {
    logWrite(kLogError, kEngineLogTag,
             "picture %s: larger than the %zu MiB a picture may be, drawn as a placeholder",
             path.c_str(), kMaxPictureFileBytes >> 20);
  } else if (!found) {
    logWrite(kLogError, kEngineLogTag, "picture %s: missing or unreadable, drawn as a placeholder",
             path.c_str());
  } else if (!readImageSize(bytes.data(), bytes.size(), w, h)) {
    logWrite(kLogError, kEngineLogTag, "picture %s: cannot be decoded, drawn as a placeholder",
             path.c_str());
  } else {
    ok = true;
    if (from != density && !absolute)
      logWrite(kLogWarn, kEngineLogTag, "picture %s: not made at %dx, drawn from %dx", path.c_str(),
               density, from);
  }
  if (into) {
    if (ok)
      into->reset(w, h, Texture::Source::File, from);
    else
      into->reset(Texture::kPlaceholderSize, Texture::kPlaceholderSize,
                  Texture::Source::Placeholder, 1);
    return Ref<Texture>(into);
  }
  return ok ? Texture::fromFile(path, w, h, from, keepPixels_)
            : Texture::placeholder(path, keepPixels_);
}

Ref<Texture> TextureCache::addImage(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second.texture;
  const int d = density();
  Ref<Texture> tex = load(path, d, nullptr);
  // The density asked for is stored, not the one found, so a fallback is not reloaded until
  // another density is asked for. Placeholders are stored too, which stops a bad picture from
  // being read and logged at each use.
  textures_.emplace(path, Entry{tex, d});
  return tex;
}

// Looks up without loading; the pointer is borrowed, and null for a path not in the cache.
Texture* TextureCache::find(const std::string& path) const {
  auto it = textures_.find(path);
  return it == textures_.end() ? nullptr : it->second.texture.get();
}

void TextureCache::removeAll() {
  textures_.clear();
  atlases_.clear();
  density_ = 0;
}

size_t TextureCache::removeUnused() {
  size_t removed = 0;
  for (auto it = textures_.begin(); it != textures_.end();) {
    const Texture& t = *it->second.texture;
    if (t.refCount() == 1 && !t.isPlaceholder()) {
      it = textures_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  // An atlas none of whose pictures is held any more goes with them.
  for (auto it = atlases_.begin(); it != atlases_.end();) {
    if (it->second.texture && it->second.texture->refCount() == 1)
      it = atlases_.erase(it);
    else
      ++it;
  }
  return removed;
}

size_t TextureCache::residentBytes() const {
  size_t total = 0;
  for (const auto& [name, entry] : textures_) total += entry.texture->residentBytes();
  for (const auto& [key, atlas] : atlases_)
    if (atlas.texture) total += atlas.texture->residentBytes();
  return total;
}

void TextureCache::unloadAll() {
  for (auto& [name, entry] : textures_) entry.texture->unload();
  for (auto& [key, atlas] : atlases_)
    if (atlas.texture) atlas.texture->unload();
}

size_t TextureCache::byteSize() const {
  size_t total = 0;
  for (const auto& [name, entry] : textures_) total += entry.texture->byteSize();
  return total;
}

}  // namespace engine
