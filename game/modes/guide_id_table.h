#pragma once
// The id tables through which tutorial objects of a level find each other: each object adds
// itself under the id its author gave it when it is created and leaves when destroyed.
#include <map>
#include <string>

#include "runtime/engine/log.h"
#include "runtime/engine/object.h"

template <class T>
class GuideIdTable {
 public:
  // Of two objects with one id the first stays; the second is reported with `duplicateText` + id.
  void Add(int32_t id, T* c, const char* duplicateText) {
    auto it = entries.find(id);
    if (it != entries.end() && it->second) {
      rt::Debug::LogError(duplicateText + std::to_string(id));
      return;
    }
    entries[id] = c;
  }
  // Only the object's own entry goes: a rejected duplicate leaves the first in place.
  void Remove(int32_t id, const T* c) {
    auto it = entries.find(id);
    if (it != entries.end() && (!it->second || it->second.get() == c)) entries.erase(it);
  }
  T* Get(int32_t id) const {
    auto it = entries.find(id);
    return it == entries.end() ? nullptr : it->second.get();
  }
  void Clear() { entries.clear(); }

  std::map<int32_t, rt::Ref<T>> entries;
};
