#include "shared/dataSingleton.h"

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
