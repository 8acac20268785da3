#include "engine/Texture.h"

#include <stb/stb_image.h>

#include <cstring>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
                 bool placeholder)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      pixels_(std::move(pixels)),
      placeholder_(placeholder) {}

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

bool decodeImage(const uint8_t* data, size_t size, int& width, int& height,
                 std::vector<uint8_t>& rgba) {
  if (!data || size == 0 || size > size_t(1) << 30) return false;
  if (!pngChunksFit(data, size)) return false;
  int w = 0, h = 0, channels = 0;
  // Refuse absurd sizes before decoding: a few bytes of header must not cost gigabytes.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) return false;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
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

TextureCache::~TextureCache() = default;

Ref<Texture> TextureCache::addImage(const std::string& path) {
  auto it = textures_.find(path);
  if (it != textures_.end()) return it->second;

  std::vector<uint8_t> bytes;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  Ref<Texture> tex;
  if (!Resources::readFile(path, bytes)) {
    logWrite(kLogError, kEngineLogTag, "picture %s: missing or unreadable, drawn as a placeholder",
             path.c_str());
  } else if (!decodeImage(bytes.data(), bytes.size(), w, h, rgba)) {
    logWrite(kLogError, kEngineLogTag, "picture %s: cannot be decoded, drawn as a placeholder",
             path.c_str());
  } else {
    tex = make<Texture>(path, w, h, std::move(rgba), false);
  }
  if (!tex) {
    tex = make<Texture>(path, Texture::kPlaceholderSize, Texture::kPlaceholderSize,
                        placeholderPixels(), true);
  }
  if (!keepPixels_) tex->releasePixels();
  textures_.emplace(path, tex);
  return tex;
}

Texture* TextureCache::find(const std::string& path) const {
  auto it = textures_.find(path);
  return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeAll() {
  textures_.clear();
}

size_t TextureCache::removeUnused() {
  size_t removed = 0;
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->refCount() == 1 && !it->second->isPlaceholder()) {
      it = textures_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

size_t TextureCache::byteSize() const {
  size_t total = 0;
  for (const auto& [name, tex] : textures_) total += tex->byteSize();
  return total;
}

}  // namespace engine
