#include "host/SceneDump.h"

#include "engine/ImageButton.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace engine {
namespace {

// NodeKind::Node breaks out to the final return, which also catches a value outside the enum, so
// the result is never null.
const char* kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Scene:
      return "scene";
    case NodeKind::Layer:
      return "layer";
    case NodeKind::Sprite:
      return "sprite";
    case NodeKind::Menu:
      return "menu";
    case NodeKind::Button:
      return "button";
    case NodeKind::Node:
      break;
  }
  return "node";
}

// A screen's or the shared record's named fields, as members of the object w has open.
class JsonFieldWriter : public FieldWriter {
 public:
  explicit JsonFieldWriter(JsonWriter& w) : w_(w) {}
  void field(const char* name, int value) override { w_.field(name, value); }
  void field(const char* name, bool value) override { w_.field(name, value); }
  void field(const char* name, double value) override { w_.field(name, value); }
  // A count of zero still writes the key, with an empty array.
  void field(const char* name, const int* values, size_t count) override {
    w_.key(name);
    w_.beginArray();
    for (size_t i = 0; i < count; ++i) w_.integer(values[i]);
    w_.endArray();
  }
  void field(const char* name, const double* values, size_t count) override {
    w_.key(name);
    w_.beginArray();
    for (size_t i = 0; i < count; ++i) w_.number(values[i]);
    w_.endArray();
  }

 private:
  JsonWriter& w_;
};

}  // namespace

void SceneDump::writeNode(JsonWriter& w, const Node& node) {
  w.beginObject();
  w.field("kind", kindName(node.kind()));
  if (node.tag() != Node::kNoTag) w.field("tag", node.tag());
  w.pair("position", node.position().x, node.position().y);
  w.pair("anchor", node.anchorPoint().x, node.anchorPoint().y);
  w.pair("scale", node.scaleX(), node.scaleY());
  w.field("rotation", double(node.rotation()));
  w.field("opacity", int(node.opacity()));
  w.field("visible", node.isVisible());
  // What a test waits on before it touches a node: it is at rest once none of the actions
  // that end runs (an endless repeat, a drifting sky, never ends).
  const size_t ending = SceneManager::instance().actionManager().endingActionsInTarget(&node);
  if (ending) w.field("actions", double(ending));

  if (const auto* sprite = dynamic_cast<const Sprite*>(&node)) {
    w.key("texture");
    if (const Texture* t = sprite->texture())
      w.string(t->name());
    else
      w.null();
    const Rect& r = sprite->textureRect();
    w.key("rect");
    w.beginArray();
    w.number(r.origin.x);
    w.number(r.origin.y);
    w.number(r.size.width);
    w.number(r.size.height);
    w.endArray();
  }
  if (const auto* button = dynamic_cast<const ImageButton*>(&node)) {
    w.key("image");
    if (const Texture* t = button->currentImage())
      w.string(t->name());
    else
      w.null();
    w.field("enabled", button->isEnabled());
    // Its picture's size, before the scale: with the anchor, where a touch reaches it.
    w.pair("size", button->contentSize().width, button->contentSize().height);
  }
  if (const auto* menu = dynamic_cast<const Menu*>(&node)) w.field("enabled", menu->isEnabled());
  if (const auto* layer = dynamic_cast<const Layer*>(&node)) {
    const char* name = layer->className();
    if (name && *name) {
      w.field("class", name);
      w.key("fields");
      w.beginObject();
      JsonFieldWriter fields(w);
      layer->writeFields(fields);
      w.endObject();
    }
  }

  w.key("children");
  w.beginArray();
  for (const auto& child : node.children()) writeNode(w, *child);
  w.endArray();
  w.endObject();
}

void SceneDump::writeFields(JsonWriter& w) {
  SceneManager& sm = SceneManager::instance();
  w.key("scene");
  if (const Scene* scene = sm.runningScene())
    writeNode(w, *scene);
  else
    w.null();

  if (SharedFieldsProvider provider = sharedFieldsProvider()) {
    // Written in place and taken back if the record does not exist yet.
    std::string& out = w.buffer();
    // The mark is taken before the key is written, so cutting back to it removes the key, the
    // opening brace and whatever fields the provider wrote before returning false.
    const size_t mark = out.size();
    w.key("shared");
    w.beginObject();
    JsonFieldWriter fields(w);
    if (provider(fields))
      w.endObject();
    else
      out.resize(mark);
  }

  w.key("engine");
  w.beginObject();
  w.field("listeners", double(sm.eventDispatcher().listenerCount()));
  w.field("running", sm.isAnimating());
  // The one field that differs between runs at different densities.
  w.field("density", sm.textureCache().density());
  w.endObject();
}

}  // namespace engine
