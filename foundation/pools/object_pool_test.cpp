/*
 * Exercises the plain-object pools once at start and then logs the length of one queue every
 * frame. Start holds two objects of the first type at the same time, so the pool must supply two,
 * and both are back in the queue when the block ends.
 */
#include "foundation/pools/object_pool_test.h"

#include "foundation/pools/memory_pool_test.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

namespace {
// Gives the object back when the scope ends, as a disposal scope does.
template <class T>
struct DisposeAtEnd {
  std::shared_ptr<T> t;
  ~DisposeAtEnd() {
    if (t) t->Dispose();
  }
};
}  // namespace

ObjectPoolTestObject2::~ObjectPoolTestObject2() { rt::Debug::LogError("111111111"); }
ObjectPoolTestObject::~ObjectPoolTestObject() { rt::Debug::LogError("111111111"); }

// Takes a shared reference first, so the object stays alive while the pool queues or drops it; an
// object without a shared owner is left alone.
void ObjectPoolTestObject::Dispose() {
  if (std::shared_ptr<ObjectPoolTestObject> self = weak_from_this().lock()) Recycle(self);
}

void ObjectPoolTest::Start() {
  {
    DisposeAtEnd<ObjectPoolTestObject2> outer{ObjectPoolTestObject2::Alloc()};
    {
      DisposeAtEnd<ObjectPoolTestObject2> inner{ObjectPoolTestObject2::Alloc()};
      ObjectPoolTestObject2::Recycle(inner.t);  // the disposal after it is ignored
    }
  }
  DisposeAtEnd<ObjectPoolTestObject> single{ObjectPoolTestObject::Alloc()};
}

void ObjectPoolTest::Update() { rt::Debug::Log(std::to_string(Base::ObjectPool<ObjectPoolTestObject2>::Reserve())); }

RT_TYPE(ObjectPoolTest, rt::ScriptBehaviour) {}
RT_TYPE(MemoryPoolTest, rt::ScriptBehaviour) {}
