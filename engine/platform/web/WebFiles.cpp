// What the page's loader (page/boot.js) and the engine tell each other while the files come
// in after the game has started: which missing files are still on their way, which one has
// just arrived, which screen is running (the page holds input back until the files the
// screens it can open need are in), and the pixels of the pictures the page has decoded.
#include <emscripten/emscripten.h>

#include <string>

#include "engine/AudioEngine.h"
#include "engine/Layer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/platform/web/WebPlatform.h"

extern "C" {
int web_file_coming(const char* path);
int web_picture_decoded(const char* path, int width, int height);
void web_picture_take(const char* path, uint8_t* into);
}

namespace {
bool fileComing(const std::string& path) {
  return web_file_coming(path.c_str()) != 0;
}

// The page decodes each picture as its file arrives, with the browser's own decoder off the
// main thread, and holds the pixels until the engine first draws the picture: they are
// copied here and the page lets go of its copy. A picture the page has not decoded (yet, or
// at all) is decoded by the engine, and the page then stops decoding it.
bool decodedByPage(const std::string& file, int width, int height, std::vector<uint8_t>& rgba) {
  if (!web_picture_decoded(file.c_str(), width, height)) return false;
  rgba.resize(size_t(width) * size_t(height) * 4);
  web_picture_take(file.c_str(), rgba.data());
  return true;
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_files_init() {
  engine::Resources::setComingCheck(&fileComing);
  engine::Texture::setDecodedSource(&decodedByPage);
}

// A picture of the title ("main/main.png", at the density the page fetched) is in before the
// app is launched: it is made ready for drawing while the others still come (`drawAhead`:
// some of them are still to come, so that a draw of it out of sight costs the start nothing).
extern "C" EMSCRIPTEN_KEEPALIVE void web_prepare_picture(const char* path, int density,
                                                         int drawAhead) {
  if (engine::WebPlatform* p = engine::WebPlatform::running())
    p->preparePicture(path, density, drawAhead != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_file_arrived(const char* path) {
  engine::AudioEngine::instance().fileArrived(path);
  // Input held back for the files may now be taken, by a frame.
  if (engine::WebPlatform* p = engine::WebPlatform::running()) p->wakeFrames();
}

// The class of the running screen's layer, or "" between screens: the page's loader finds
// there which files input waits for (files.json's inputWaitsFor, by class).
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_screen() {
  const engine::Scene* scene = engine::SceneManager::instance().runningScene();
  if (!scene) return "";
  for (const auto& child : scene->children()) {
    if (const auto* layer = dynamic_cast<const engine::Layer*>(child.get())) {
      const char* name = layer->className();
      if (name && *name) return name;
    }
  }
  return "";
}
