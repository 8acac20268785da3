/*
 * Enters the engine's host, offering it a window platform only if PARTYGAME_HAVE_DESKTOP is
 * defined.
 */
#include "engine/platform/host/Host.h"

#ifdef PARTYGAME_HAVE_DESKTOP
#include "engine/platform/desktop/DesktopPlatform.h"
#endif

int main(int argc, char** argv) {
  engine::HostSetup setup;
#ifdef PARTYGAME_HAVE_DESKTOP
  setup.createWindowPlatform = &engine::createDesktopPlatform;
#endif
  return engine::Host::main(argc, argv, setup);
}
