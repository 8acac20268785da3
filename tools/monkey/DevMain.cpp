// The developer executable: the game's, with the monkey as one more mode of the host.
#include "host/NativeSetup.h"
#include "tools/monkey/Monkey.h"

int main(int argc, char** argv) {
  engine::HostSetup setup = engine::nativeHostSetup();
  setup.runMonkey = &monkey::runOnHost;
  return engine::Host::main(argc, argv, setup);
}
