/*
 * Keeps shared pointers in order and looks them up by address, not by content. The list shares
 * ownership, so an object lives at least as long as it is listed; duplicates and null entries are
 * accepted.
 */
#pragma once
// An ordered list of base objects.
#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/core/qx_object.h"

class Vector {
 public:
  std::vector<std::shared_ptr<QXObject>> list;

  // Room for 100 entries is taken up front, so the first 100 pushes do not reallocate.
  Vector() { list.reserve(100); }
  void PushBack(std::shared_ptr<QXObject> obj) { list.push_back(std::move(obj)); }
  void PushFront(std::shared_ptr<QXObject> obj) { list.insert(list.begin(), std::move(obj)); }
  bool Contains(const QXObject* obj) const {
    return std::any_of(list.begin(), list.end(), [obj](const auto& o) { return o.get() == obj; });
  }
  // First occurrence.
  void Remove(const QXObject* obj) {
    auto it = std::find_if(list.begin(), list.end(), [obj](const auto& o) { return o.get() == obj; });
    if (it != list.end()) list.erase(it);
  }
  // Every occurrence of that very object.
  void RemoveAll(const QXObject* obj) {
    list.erase(std::remove_if(list.begin(), list.end(), [obj](const auto& o) { return o.get() == obj; }), list.end());
  }
  void Clear() { list.clear(); }
  int Count() const { return int(list.size()); }
  // A shallow copy: the new list can be changed on its own, but its entries are the same objects.
  std::shared_ptr<Vector> Clone() const {
    auto v = std::make_shared<Vector>();
    v->list = list;
    return v;
  }
  // at() throws when i is out of range; a negative i becomes a huge size_t and throws too.
  std::shared_ptr<QXObject>& operator[](int i) { return list.at(size_t(i)); }
  const std::shared_ptr<QXObject>& operator[](int i) const { return list.at(size_t(i)); }
  int GetCount(const QXObject* obj) const {
    return int(std::count_if(list.begin(), list.end(), [obj](const auto& o) { return o.get() == obj; }));
  }
};
