// The game's executable: the host with what this build has natively (NativeSetup.h).
#include "host/NativeSetup.h"

int main(int argc, char** argv) {
  return engine::Host::main(argc, argv, engine::nativeHostSetup());
}
