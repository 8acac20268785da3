#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

// A decoded picture. Its pixels (RGBA, 8 bits each, rows from the top) stay in memory until
// a renderer has uploaded them, or are dropped at once where nothing draws.
class Texture : public RefCounted {
 public:
  Texture(std::string name, int width, int height, std::vector<uint8_t> pixels, bool placeholder);
  ~Texture() override;

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {float(width_), float(height_)}; }
  bool isPlaceholder() const { return placeholder_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  void releasePixels();
  size_t byteSize() const { return size_t(width_) * size_t(height_) * 4; }

  // Renderer's handle (a GPU texture name); 0 until uploaded.
  uint32_t gpuHandle = 0;
  // The renderer frees a picture's GPU copy when the picture itself goes.
  using ReleaseHook = void (*)(Texture& texture);
  static void setReleaseHook(ReleaseHook hook);

  // The placeholder drawn for a picture that is missing or cannot be decoded: a magenta and
  // black checkerboard, large enough to be seen and to be touched.
  static constexpr int kPlaceholderSize = 100;

 private:
  std::string name_;
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  bool placeholder_;
};

// Decodes PNG (and the other formats the decoder knows) from memory. False for empty,
// truncated or garbage data.
bool decodeImage(const uint8_t* data, size_t size, int& width, int& height,
                 std::vector<uint8_t>& rgba);

// Textures by file name: loaded on first use, shared afterwards.
class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  // Never null: a bad picture gives one log line and the placeholder.
  Ref<Texture> addImage(const std::string& path);
  Texture* find(const std::string& path) const;
  void removeAll();
  size_t count() const { return textures_.size(); }
  size_t byteSize() const;
  // Where nothing is drawn (headless), decoded pixels are dropped once the size is known.
  void setKeepPixels(bool keep) { keepPixels_ = keep; }
  // Drops the pictures that nothing but the cache holds (the placeholders of bad pictures
  // stay, so each is reported once). Returns how many went.
  size_t removeUnused();
  // Where every picture costs memory twice over (a GPU copy), the pictures of a screen that
  // was left go with it: the scene manager then calls removeUnused at every scene change.
  void setEvictUnused(bool on) { evictUnused_ = on; }
  bool evictsUnused() const { return evictUnused_; }

 private:
  std::unordered_map<std::string, Ref<Texture>> textures_;
  bool keepPixels_ = true;
  bool evictUnused_ = false;
};

}  // namespace engine
