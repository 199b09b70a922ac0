#pragma once
// Test component of the plain-object pools and its two pooled types. Both types log the error
// "111111111" when an instance is finally destroyed (it left its pool for good).
#include <memory>

#include "foundation/pools/object_pool.h"
#include "runtime/engine/component.h"

class ObjectPoolTestObject2 : public Base::ObjectRecycleableBase<ObjectPoolTestObject2> {
 public:
  ~ObjectPoolTestObject2() override;
};

// Implements the interface directly: no give-back-once guard.
class ObjectPoolTestObject : public Base::IObjectRecycleable,
                             public std::enable_shared_from_this<ObjectPoolTestObject> {
 public:
  ~ObjectPoolTestObject() override;
  void ctor() override {}
  void dtor() override {}
  void SetHasAlloced(bool v) override { hasAlloced_ = v; }
  bool HasAlloced() const override { return hasAlloced_; }
  int MaxPoolNum() const override { return 50; }
  void Dispose() override;
  static std::shared_ptr<ObjectPoolTestObject> Alloc() { return Base::ObjectPool<ObjectPoolTestObject>::Alloc(); }
  static void Recycle(std::shared_ptr<ObjectPoolTestObject> t) { Base::ObjectPool<ObjectPoolTestObject>::Recycle(t); }

 private:
  bool hasAlloced_ = false;
};

class ObjectPoolTest : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
};
