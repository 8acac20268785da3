#include "game/shared/dataSingleton.h"

dataSingleton* dataSingleton::m_pInstance = nullptr;

dataSingleton* dataSingleton::getInstance() {
  // Made with the plain allocator and outside the reference counting on purpose: nothing
  // releases it, and the static pointer keeps it reachable until the process ends.
  if (!m_pInstance) m_pInstance = new dataSingleton();
  return m_pInstance;
}

dataSingleton::~dataSingleton() = default;

bool dataSingleton::init() {
  return engine::Layer::init();
}

bool writeSharedFields(engine::FieldWriter& w) {
  const dataSingleton* d = dataSingleton::m_pInstance;
  if (!d) return false;
  w.field("safeCount", d->safeCount);
  w.field("hazardCount", d->hazardCount);
  const double size[2] = {d->winSize.width, d->winSize.height};
  w.field("winSize", size, 2);
  w.field("gameType", d->gameType);
  return true;
}
