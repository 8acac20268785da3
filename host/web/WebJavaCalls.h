#pragma once

#include "engine/JavaBridge.h"

namespace engine {

// The Java bridge's calls as the page's host answers them, for the browser's entry to
// install: the app's Java methods that the game's description names for the page.
JavaCalls& webJavaCalls();

}  // namespace engine
