#pragma once

#include "host/Host.h"

namespace engine {

// What a native executable hands the host: the window where this build has one, and the JVM
// that stands in for Android's runtime where a JDK was found when it was built. The game's
// executable runs with it as it is; the developer executable adds its own modes to it.
HostSetup nativeHostSetup();

}  // namespace engine
