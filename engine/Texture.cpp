#include "engine/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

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
  opaque_ = flat_ = piecesKnown_ = false;
  pieces_.clear();
  core_ = {0, 0, 0, 0, true};
  bounds_ = {0, 0, 0, 0, false};
  if (width_ <= 0 || height_ <= 0 || pixels_.size() != byteSize()) return;
  // Each scan stops at the first pixel that says no: only opaque or flat pictures are read
  // whole, once, here.
  const uint8_t* px = pixels_.data();
  const size_t n = size_t(width_) * size_t(height_);
  bool opaque = true;
  for (size_t i = 0; opaque && i < n; ++i) opaque = px[i * 4 + 3] == 255;
  bool flat = true;
  for (size_t i = 1; flat && i < n; ++i) flat = std::memcmp(px + i * 4, px, 4) == 0;
  opaque_ = opaque;
  flat_ = flat;
  if (flat) flatColor_ = {px[0], px[1], px[2], px[3]};
  if (opaque)
    pieces_.assign(1, PicturePiece{0, 0, width_, height_, true});
  else
    meshPicture(px, width_, height_, pieces_);
  core_ = largestOpaque(pieces_);
  bounds_ = {0, 0, 0, 0, false};
  for (const PicturePiece& p : pieces_) {
    const bool first = bounds_.x1 == 0;
    bounds_ = {first ? p.x0 : std::min(bounds_.x0, p.x0), first ? p.y0 : std::min(bounds_.y0, p.y0),
               std::max(bounds_.x1, p.x1), std::max(bounds_.y1, p.y1), false};
  }
  piecesKnown_ = true;
}

namespace {
Texture::ReleaseHook gReleaseHook = nullptr;
}

void Texture::setReleaseHook(ReleaseHook hook) {
  gReleaseHook = hook;
}

Texture::~Texture() {
  if (gpuHandle != 0 && gReleaseHook) gReleaseHook(*this);
}

void Texture::releasePixels() {
  std::vector<uint8_t>().swap(pixels_);
}

std::vector<uint8_t> Texture::takePixels() {
  std::vector<uint8_t> out;
  out.swap(pixels_);
  return out;
}

void Texture::unload() {
  if (source_ == Source::Given) return;
  if (gpuHandle != 0 && gReleaseHook) gReleaseHook(*this);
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
  opaque_ = flat_ = false;
  flatColor_ = {};
  piecesKnown_ = false;
  pieces_.clear();
  core_ = {0, 0, 0, 0, true};
  bounds_ = {0, 0, 0, 0, false};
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
  while (pos + 12 <= n) {
    const size_t length = size_t(d[pos]) << 24 | size_t(d[pos + 1]) << 16 |
                          size_t(d[pos + 2]) << 8 | size_t(d[pos + 3]);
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
  std::vector<uint8_t> bytes;
  int w = 0, h = 0;
  if (Resources::readFile(Resources::picturePath(name_, density_), bytes, kMaxPictureFileBytes) !=
          Resources::Read::Ok ||
      !decodeImage(bytes.data(), bytes.size(), w, h, pixels_) || w != width_ || h != height_) {
    releasePixels();
    return false;
  }
  examinePixels();
  return true;
}

TextureCache::~TextureCache() = default;

int TextureCache::density() {
  if (density_ == 0) setDensity(chooser_ ? chooser_() : 1);
  return density_;
}

void TextureCache::setDensity(int density) {
  density = std::clamp(density, 1, Resources::kMaxDensity);
  if (density == density_) return;
  density_ = density;
  logWrite(kLogInfo, kEngineLogTag, "pictures at %dx", density);
  for (auto& [path, entry] : textures_) {
    if (entry.density == density) continue;
    entry.density = density;
    load(path, density, entry.texture.get());
  }
}

Ref<Texture> TextureCache::load(const std::string& path, int density, Texture* into) {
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
  textures_.emplace(path, Entry{tex, d});
  return tex;
}

Texture* TextureCache::find(const std::string& path) const {
  auto it = textures_.find(path);
  return it == textures_.end() ? nullptr : it->second.texture.get();
}

void TextureCache::removeAll() {
  textures_.clear();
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
  return removed;
}

size_t TextureCache::residentBytes() const {
  size_t total = 0;
  for (const auto& [name, entry] : textures_) total += entry.texture->residentBytes();
  return total;
}

void TextureCache::unloadAll() {
  for (auto& [name, entry] : textures_) entry.texture->unload();
}

size_t TextureCache::byteSize() const {
  size_t total = 0;
  for (const auto& [name, entry] : textures_) total += entry.texture->byteSize();
  return total;
}

}  // namespace engine
