#pragma once

#include "host/JsonWriter.h"

namespace engine {

class Node;

// What a "dump" line holds beside "t" and "type": the running scene as a node tree (during a
// transition, the incoming scene), the game's shared record once it exists, and the state of
// the engine's input routing and frame loop.
class SceneDump {
 public:
  // Writes the fields "scene", "shared" (left out while there is no record) and "engine"
  // into the object that w has open.
  static void writeFields(JsonWriter& w);
  // One node and its subtree, children in drawing order.
  static void writeNode(JsonWriter& w, const Node& node);
};

}  // namespace engine
