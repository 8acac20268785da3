/*
 * Sets up window-sized layers and connects them to back-key events through a listener each layer
 * owns. It also keeps the one process-wide provider of shared fields.
 */
#include "engine/Layer.h"

#include "engine/SceneManager.h"

namespace engine {

namespace {
SharedFieldsProvider gShared = nullptr;
}
void setSharedFieldsProvider(SharedFieldsProvider provider) {
  gShared = provider;
}
SharedFieldsProvider sharedFieldsProvider() {
  return gShared;
}

Ref<Layer> Layer::create() {
  return createAndInit<Layer>();
}

Layer::Layer() {
  setIgnoreAnchorForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
}

Layer::~Layer() = default;

bool Layer::init() {
  setContentSize(SceneManager::instance().winSize());
  return true;
}

void Layer::setKeyEventsEnabled(bool on) {
  EventDispatcher& d = SceneManager::instance().eventDispatcher();
  // Enabling again is skipped only while the dispatcher still has the listener. After
  // removeAllListeners, keyListener_ is still set but no longer registered, so the call goes on
  // and registers a new one.
  if (on == keyEventsEnabled() && (!on || d.hasListener(keyListener_.get()))) return;
  if (keyListener_) d.removeListener(keyListener_.get());
  keyListener_.reset();
  if (!on) return;
  keyListener_ = KeyListener::create();
  keyListener_->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
  d.addKeyListener(keyListener_, this);
}

}  // namespace engine
