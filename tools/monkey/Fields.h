#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/Layer.h"

namespace monkey {

// Catches the named fields a screen (or the shared record) writes for a dump, so that the
// invariants can read them by name. Entries are reused from one capture to the next, so a
// capture allocates nothing once every name has been seen.
class FieldCapture : public engine::FieldWriter {
 public:
  void clear() {
    for (Entry& e : entries_) e.present = false;
  }

  void field(const char* name, int value) override { entry(name).ints.assign(1, value); }
  void field(const char* name, bool value) override { entry(name).ints.assign(1, value ? 1 : 0); }
  void field(const char* name, double value) override { entry(name).reals.assign(1, value); }
  void field(const char* name, const int* values, size_t count) override {
    entry(name).ints.assign(values, values + count);
  }
  void field(const char* name, const double* values, size_t count) override {
    entry(name).reals.assign(values, values + count);
  }
  using engine::FieldWriter::field;

  bool has(const char* name) const { return find(name) != nullptr; }
  // A single integer field (ints, bools and bytes), or fallback when it is missing.
  int integer(const char* name, int fallback) const {
    const Entry* e = find(name);
    return e && e->ints.size() == 1 ? e->ints[0] : fallback;
  }
  // An integer list, or null when it is missing.
  const std::vector<int>* list(const char* name) const {
    const Entry* e = find(name);
    return e ? &e->ints : nullptr;
  }

 private:
  struct Entry {
    std::string name;
    std::vector<int> ints;
    std::vector<double> reals;
    bool present = false;
  };
  Entry& entry(const char* name) {
    for (Entry& e : entries_) {
      if (e.name == name) {
        e.present = true;
        e.ints.clear();
        e.reals.clear();
        return e;
      }
    }
    entries_.push_back({name, {}, {}, true});
    return entries_.back();
  }
  const Entry* find(const char* name) const {
    for (const Entry& e : entries_)
      if (e.present && e.name == name) return &e;
    return nullptr;
  }
  std::vector<Entry> entries_;
};

}  // namespace monkey
