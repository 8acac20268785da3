#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"
#include "engine/PictureMesh.h"
#include "engine/Ref.h"

namespace engine {

// A picture. Its pixels (RGBA, 8 bits each, rows from the top) are in memory only while they
// are needed: one read from a file is decoded when a renderer first draws it (or its pixels
// are taken from the platform, where that decoded the file already: setDecodedSource), and
// the renderer takes the pixels over for its GPU copy. Where nothing draws, nothing is
// decoded.
//
// A picture is made at several densities: at density d it has d pixels per design pixel.
// Everything outside the renderer sees its design size, so layouts, hit rectangles and
// texture rectangles are the same whichever density was loaded.
class Texture : public RefCounted {
 public:
  // A picture of the given pixels, which it keeps until a renderer takes them.
  Texture(std::string name, int width, int height, std::vector<uint8_t> pixels, bool placeholder,
          int density = 1);
  ~Texture() override;

  const std::string& name() const { return name_; }
  // The size of its pixels, as the renderer uploads them.
  int width() const { return width_; }
  int height() const { return height_; }
  // Pixels per design pixel.
  int density() const { return density_; }
  // The size in design pixels: what sprites, buttons and texture rectangles measure.
  Size size() const { return {float(width_) / float(density_), float(height_) / float(density_)}; }
  bool isPlaceholder() const { return placeholder_; }
  // Which picture this is, unique in the process: a picture that goes may leave its address
  // to another, and one reloaded at another density shows other pixels, so a frame that is
  // compared with the last one shown (ShownFrame) tells pictures apart by this.
  uint64_t serial() const { return serial_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Decodes the pixels if they are not in memory (a picture read from a file, or the
  // placeholder); false when they cannot be had.
  bool ensurePixels();
  void releasePixels();
  // Hands the CPU copy over (to a renderer that uploads it and has no further use for it).
  std::vector<uint8_t> takePixels();
  // Lets go of the CPU and GPU copies of a picture that can decode them again; the next draw
  // does. Pixels given to the constructor stay.
  void unload();

  // What the pixels hold, found once when they arrive (they may go later), so that drawing
  // can leave out blending and what cannot be seen. Until a picture has had its pixels it is
  // taken as neither opaque nor flat, which costs only speed.
  bool isOpaque() const { return facts_.opaque; }
  // Every pixel the same colour (straight alpha), as flatColor gives it.
  bool isFlat() const { return facts_.flat; }
  Color4B flatColor() const { return facts_.flatColor; }
  // What of the picture can be seen, cut into pieces (in its pixels, at its density) that are
  // either fully opaque or blended; see meshPicture. Known once its pixels have arrived at the
  // density it has now; until then drawing takes the whole picture as one piece.
  bool piecesKnown() const { return facts_.piecesKnown; }
  const std::vector<PicturePiece>& pieces() const { return facts_.pieces; }
  // The bounds of its pieces, and its largest opaque rectangle (largestOpaque), known with
  // them: all zero for a picture with nothing to show or nothing opaque.
  const PicturePiece& shownBounds() const { return facts_.bounds; }
  const PicturePiece& opaqueCore() const { return facts_.core; }

  // A picture may be drawn from an atlas: one texture that holds a folder's pictures side by
  // side, laid out at asset time (tools/atlas writes the index) and put together from the
  // pictures' own files when one of them is first drawn, so that a screen draws from one
  // texture in a few calls. The picture
  // keeps its own name, size and density; only the renderer draws its pixels from the
  // atlas's rectangle (`atlasRect`, in the atlas's pixels), through the atlas's one GPU copy.
  // What the picture holds (opacity, pieces) is read once for all its atlas's pictures, when
  // the atlas's pixels arrive.
  //
  // A picture drawn beside the pictures of several folders (a button over several screens)
  // may have a place in each of their atlases as well as in its own folder's, its own first:
  // each place holds the same pixels, and the renderer draws it from the one its neighbours
  // in the frame are drawn from, so that it costs no texture of its own.
  size_t atlasPlaces() const { return places_.size(); }
  Texture* atlas(size_t place = 0) const {
    return place < places_.size() ? places_[place].atlas.get() : nullptr;
  }
  PicturePiece atlasRect(size_t place = 0) const;
  // Which of its atlas's slots the picture has (see the atlas's slot calls below).
  size_t atlasSlot(size_t place = 0) const {
    return place < places_.size() ? places_[place].slot : 0;
  }
  // A member of an atlas takes what was read of its pixels when an atlas of its came in;
  // false while that is not known.
  bool adoptAtlasFacts();

  // An atlas's GPU copy may also be filled a picture at a time: a platform whose first
  // screen's pictures arrive one by one makes each ready as it comes, so that what is left at
  // the first draw is the last one alone. The renderer makes the copy empty (clearSlots: no
  // slot is in it), then puts each slot's pixels in their area as slotPixels gives them, and
  // before it draws a picture from a copy checks that its slot is in it (slotFilled): a
  // picture loaded after its atlas's copy was made has its place filled at its first draw.
  bool slotFilled(size_t slot) const { return slot < slots_.size() && slots_[slot].filled; }
  void clearSlots();
  // The pixels of one slot's area (`area`, in the atlas's pixels): its picture's own, from its
  // file, with the edges repeated outward as when the atlas is put together whole; clear
  // where the file gives none (said once). What the picture holds is read off them, and the
  // slot counts as in the copy from then on.
  void slotPixels(size_t slot, std::vector<uint8_t>& out, PicturePiece& area);
  size_t byteSize() const { return size_t(width_) * size_t(height_) * 4; }
  // What its pixels take now: a CPU copy, a GPU copy (as the renderer stores it: one pixel
  // for a flat picture), or both.
  size_t residentBytes() const {
    const size_t gpu = gpuHandle == 0 ? 0 : facts_.flat ? 4 : byteSize();
    return pixels_.size() + gpu;
  }

  // Renderer's handle (a GPU texture name); 0 until uploaded.
  uint32_t gpuHandle = 0;
  // The renderer frees a picture's GPU copy when the picture itself goes.
  using ReleaseHook = void (*)(Texture& texture);
  static void setReleaseHook(ReleaseHook hook);
  // A platform that has pictures decoded already (the browser decodes each file as it
  // arrives, off its main thread, with its own decoder) hands their pixels over here, in
  // place of the decoding of their files when they are first drawn. The source is given a
  // picture's file under the resource root ("2x/main/main.png") and the size its header
  // gave; it fills rgba with that many pixels (RGBA, 8 bits each, straight alpha, rows from
  // the top, as decodeImage gives them) and says true, or says false and the file is decoded
  // here. Without a source (the native platforms) every file is decoded here.
  using DecodedSource = bool (*)(const std::string& file, int width, int height,
                                 std::vector<uint8_t>& rgba);
  static void setDecodedSource(DecodedSource source);

  // The placeholder drawn for a picture that is missing or cannot be decoded: a magenta and
  // black checkerboard, large enough to be seen and to be touched.
  static constexpr int kPlaceholderSize = 100;

 private:
  friend class TextureCache;
  // What the pixels hold (see isOpaque and the pieces), read wherever pixels arrive.
  struct Facts {
    bool opaque = false;
    bool flat = false;
    Color4B flatColor;
    bool piecesKnown = false;
    std::vector<PicturePiece> pieces;
    PicturePiece bounds{0, 0, 0, 0, false};
    PicturePiece core{0, 0, 0, 0, true};
  };
  static void examine(const uint8_t* rgba, int width, int height, Facts& out);
  // One picture's place in an atlas, and what was read of it.
  struct Slot {
    std::string path;  // the picture's, as the cache knows it ("buttons/back.png")
    PicturePiece rect;
    Facts facts;
    // Its place in the atlas's copy holds what it is to hold: its picture, or clear where the
    // picture's file was there and gave no pixels.
    bool filled = false;
  };
  // The atlas's pixels arrived: what each of its pictures holds is read off them.
  void examineSlots();
  // An atlas's pixels: its pictures, each from its own file.
  bool composeAtlas();
  // A member of the atlas now, at the slot given (its own folder's atlas first).
  void joinAtlas(Ref<Texture> atlas, size_t slot);
  enum class Source { Given, File, Placeholder, Atlas };
  // What the cache makes: a file's picture of a known size, decoded when first drawn (where
  // something draws), or the placeholder.
  static Ref<Texture> fromFile(std::string name, int width, int height, int density,
                               bool decodable);
  static Ref<Texture> placeholder(std::string name, bool decodable);
  // The same picture at another density (or a placeholder now): the copies go.
  void reset(int width, int height, Source source, int density);
  // Reads opaque_, flat_, flatColor_ and the pieces off the pixels: wherever pixels arrive.
  void examinePixels();

  static uint64_t nextSerial();
  std::string name_;
  uint64_t serial_ = nextSerial();
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  bool placeholder_;
  int density_;
  Source source_ = Source::Given;
  bool decodable_ = true;  // false where nothing draws
  Facts facts_;
  // A picture in atlases: each atlas and which of its slots. An atlas: its slots.
  struct Place {
    Ref<Texture> atlas;
    size_t slot;
  };
  std::vector<Place> places_;
  std::vector<Slot> slots_;
};

// The largest picture file the decoder takes; a larger one is refused before it is read.
constexpr size_t kMaxPictureFileBytes = size_t(1) << 30;

// Decodes PNG (and the other formats the decoder knows) from memory. False for empty,
// truncated or garbage data.
bool decodeImage(const uint8_t* data, size_t size, int& width, int& height,
                 std::vector<uint8_t>& rgba);
// The size alone, from the header, once the file's structure holds (for a PNG: every chunk
// fits and it ends); false where decodeImage would refuse for the same reasons.
bool readImageSize(const uint8_t* data, size_t size, int& width, int& height);

// Textures by file name: loaded on first use, shared afterwards.
class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  // Never null: a bad picture gives one log line and the placeholder. The picture is read at
  // the cache's density; one missing there comes from the nearest density that has it, lower
  // or higher (the lower of two as near), with one log line.
  Ref<Texture> addImage(const std::string& path);
  Texture* find(const std::string& path) const;
  void removeAll();
  size_t count() const { return textures_.size(); }
  // Pixel bytes of every picture, decoded or not.
  size_t byteSize() const;
  // What the pictures' CPU and GPU copies take now.
  size_t residentBytes() const;
  // Every picture lets go of its copies (a scene that is no longer seen took most of them;
  // what is drawn next is decoded again).
  void unloadAll();
  // A picture's size is read from its file's header once the file's structure has been
  // checked; its pixels are decoded when it is first drawn. Where nothing is drawn
  // (headless), keep is false and pictures refuse to decode.
  void setKeepPixels(bool keep) { keepPixels_ = keep; }
  // Drops the pictures that nothing but the cache holds (the placeholders of bad pictures
  // stay, so each is reported once). Returns how many went.
  size_t removeUnused();
  // Where every picture costs memory twice over (a GPU copy), the pictures of a screen that
  // was left go with it: the scene manager then calls removeUnused at every scene change.
  void setEvictUnused(bool on) { evictUnused_ = on; }
  bool evictsUnused() const { return evictUnused_; }

  // The density pictures are loaded at. Until it is set, the first picture asks the chooser
  // (the scene manager, which knows the screen), or takes 1 without one. Changing it reloads
  // the pictures held now at the new density, in place: whoever holds one keeps it, at the
  // same design size.
  void setDensity(int density);
  int density();
  using DensityChooser = int (*)();
  void setDensityChooser(DensityChooser chooser) { chooser_ = chooser; }

 private:
  struct Entry {
    Ref<Texture> texture;
    int density;  // the density it was asked for (a fallback is loaded from another)
  };
  Ref<Texture> load(const std::string& path, int density, Texture* into);
  Ref<Texture> loadAlone(const std::string& path, int density, Texture* into);
  // A folder's atlas at a density, as its index (<d>x/<folder>/atlas.txt) gives it: the
  // atlas and which place each picture has in it, its folder's own and those of other
  // folders that it holds too. Null where the folder has none.
  struct Atlas {
    Ref<Texture> texture;
    std::unordered_map<std::string, size_t> slots;  // picture ("menu/start.png") -> slot
  };
  const Atlas* atlasOf(const std::string& folder, int density);
  // The picture takes its place in the atlas (the slot its index gives it), unless its size
  // is not the one the index says.
  static void place(Texture& picture, const Atlas& atlas, size_t slot);

  std::unordered_map<std::string, Entry> textures_;
  // By "<d>x/<folder>"; an empty Atlas where the folder has none.
  std::unordered_map<std::string, Atlas> atlases_;
  bool keepPixels_ = true;
  bool evictUnused_ = false;
  int density_ = 0;  // 0: not chosen yet
  DensityChooser chooser_ = nullptr;
};

}  // namespace engine
