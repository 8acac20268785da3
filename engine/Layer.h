#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Node.h"

namespace engine {

// Named fields of a screen, as a dump shows them.
class FieldWriter {
 public:
  virtual ~FieldWriter() = default;
  virtual void field(const char* name, int value) = 0;
  virtual void field(const char* name, bool value) = 0;
  virtual void field(const char* name, double value) = 0;
  virtual void field(const char* name, const int* values, size_t count) = 0;
  virtual void field(const char* name, const double* values, size_t count) = 0;
  void field(const char* name, const std::vector<int>& v) { field(name, v.data(), v.size()); }
  void field(const char* name, float v) { field(name, double(v)); }
  void field(const char* name, int8_t v) { field(name, int(v)); }
  void field(const char* name, uint8_t v) { field(name, int(v)); }
};

// A layer covers the window. It is placed by its lower-left corner and scales about its
// centre. Screens are layers; they name their class and fields for dumps.
class Layer : public Node {
 public:
  static Ref<Layer> create();
  Layer();
  ~Layer() override;
  bool init() override;
  NodeKind kind() const override { return NodeKind::Layer; }

  // The screen's class name; empty for a plain layer.
  virtual const char* className() const { return ""; }
  virtual void writeFields(FieldWriter&) const {}

  // Back-key events reach onKeyReleased while the layer runs and key events are enabled.
  void setKeyEventsEnabled(bool on);
  bool keyEventsEnabled() const { return keyListener_ != nullptr; }
  virtual void onKeyReleased(KeyCode, Event*) {}

 private:
  Ref<KeyListener> keyListener_;
};

// The process-wide record a game keeps outside its screens, shown by dumps beside the scene
// tree. The provider writes its fields and returns true, or returns false while the record
// does not exist yet.
using SharedFieldsProvider = bool (*)(FieldWriter&);
void setSharedFieldsProvider(SharedFieldsProvider provider);
SharedFieldsProvider sharedFieldsProvider();

}  // namespace engine
