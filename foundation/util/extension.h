/*
 * Static templates that look for a component on an object, then its parents, then its children,
 * and build fetching, replacing and destroying on that. Null objects are accepted throughout and
 * give null, an empty list or no action. The vector helpers stand apart, and the child helpers all
 * go through one range check.
 */
#pragma once
// Component look-ups over an object and its hierarchy, fetch-or-add, replace and destroy, and a few
// vector helpers.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/math/vector.h"

class Extension {
 public:
  // The object's Ts, then the parent query's, then the children query's (both include the object).
  template <class T>
  static std::vector<T*> GetComponentsFully(rt::GameObject* obj, bool include = false) {
    // The three results are appended without removing duplicates, so a component on the object
    // itself can appear three times; callers that count or change each entry must allow for that.
    std::vector<T*> out;
    if (!obj) return out;
    auto own = obj->GetComponents<T>();
    auto up = obj->GetComponentsInParent<T>(include);
    auto down = obj->GetComponentsInChildren<T>(include);
    out.insert(out.end(), own.begin(), own.end());
    out.insert(out.end(), up.begin(), up.end());
    out.insert(out.end(), down.begin(), down.end());
    return out;
  }
  template <class T>
  static T* FetchComponent(rt::GameObject* obj) {
    if (!obj) return nullptr;
    if (T* t = obj->GetComponent<T>()) return t;
    return obj->AddComponent<T>();
  }
  template <class T>
  static T* GetComponentFully(rt::GameObject* obj) {
    if (!obj) return nullptr;
    // The nearest match wins: the object's own component hides one on a parent, and a parent's
    // hides one on a child.
    if (T* t = obj->GetComponent<T>()) return t;
    if (T* t = obj->GetComponentInParent<T>()) return t;
    return obj->GetComponentInChildren<T>();
  }
  template <class T>
  static T* ReplaceComponent(rt::GameObject* obj) {
    if (!obj) return nullptr;
    // DestroyImmediate comes before the add so that old and new do not exist side by side. Only
    // the one component GetComponent returns is removed; further Ts stay.
    if (T* t = obj->GetComponent<T>()) rt::Object::DestroyImmediate(t);
    return obj->AddComponent<T>();
  }
  template <class T>
  static void DestroyComponent(rt::GameObject* obj) {
    if (obj)
      if (T* t = obj->GetComponent<T>()) rt::Object::Destroy(t);
  }
  template <class T>
  static void DestroyComponentFully(rt::GameObject* obj) {
    // The component destroyed may sit on a parent or child when the object has none of its own.
    if (T* t = GetComponentFully<T>(obj)) rt::Object::Destroy(t);
  }
  // The same on a component's object.
  template <class T>
  static T* FetchComponent(rt::Component* c) {
    return c ? FetchComponent<T>(c->gameObject()) : nullptr;
  }
  template <class T>
  static T* GetComponentFully(rt::Component* c) {
    return c ? GetComponentFully<T>(c->gameObject()) : nullptr;
  }

  static rt::Vector3 Multiply(const rt::Vector3& a, const rt::Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static rt::Vector3 SwapXZ(const rt::Vector3& v) { return {v.z, v.y, v.x}; }
  // True when the whole part of |y| holds an odd number of divint steps: with divint 90, y = 270.9
  // gives 270 / 90 = 3, true; 180 gives 2, false; -90 gives 1, true.
  static bool NeedRotateYSwapXZ(const rt::Vector3& v, int divint) {
    if (divint == 0) return false;
    double y = std::trunc(std::fabs(double(v.y)));
    // Values above 2e18 count as 0 steps, since a large enough double does not fit in long long.
    long long q = y > 2e18 ? 0 : (long long)y / divint;
    return q % 2 == 1;
  }
  static bool IsVaild(const rt::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

// Guarded child access; indices from scripts are range-checked, negative ones included.
class ExtensionTransform {
 public:
  static bool DestroyFirstChild(rt::Transform* obj) { return DestroyChild(obj, 0); }
  static bool DestroyChild(rt::Transform* obj, int index) {
    rt::Transform* c = TryGetChild(obj, index);
    if (!c) return false;
    rt::Object::Destroy(c->gameObject());
    return true;
  }
  // The range check also covers an object without children, where index 0 is already out of range,
  // so DestroyFirstChild returns false there.
  static rt::Transform* TryGetChild(rt::Transform* obj, int index) {
    if (!obj || index < 0 || index >= obj->childCount()) return nullptr;
    return obj->children()[size_t(index)];
  }
};

namespace Serializable {
// A forward declaration is enough to declare ToSerialize; code that calls it needs the full
// definition.
struct Vector3;
}

// Engine vectors into map-record vectors (defined with the map records, above this folder).
class SerializableExtension {
 public:
  static Serializable::Vector3 ToSerialize(const rt::Vector3& v);
};
