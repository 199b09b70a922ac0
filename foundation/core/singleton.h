#pragma once
// Singleton bases: plain objects created on first access, and scene-component singletons.
#include <memory>
#include <string>

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"

namespace foundation_detail {
// The simple class name of a type ("DebugHelper" for ns::DebugHelper).
std::string SimpleTypeName(const std::type_info& type);

// Registers, once per Owner, a reset of the statics that drops the instance held in `slot`.
template <class Owner, class T>
void RegisterInstanceReset(std::shared_ptr<T>& slot) {
  static const bool once = [&slot] {
    rt::Statics::Register(SimpleTypeName(typeid(T)), [&slot] { slot.reset(); });
    return true;
  }();
  (void)once;
}
}  // namespace foundation_detail

// Plain-object singleton. Instances are shared so objects obtained before DestroyInstance stay usable.
template <class T>
class Singleton {
 public:
  static const std::shared_ptr<T>& ins() {
    if (!_ins) {
      foundation_detail::RegisterInstanceReset<Singleton>(_ins);
      _ins = std::make_shared<T>();
    }
    return _ins;
  }
  static const std::shared_ptr<T>& GetInstance() { return ins(); }
  // Drops the reference; nothing is disposed.
  static void DestroyInstance() { _ins.reset(); }
  // A new T that is not the registered instance.
  static std::shared_ptr<T> Create() { return std::make_shared<T>(); }
  static bool HasInstance() { return _ins != nullptr; }

 protected:
  static inline std::shared_ptr<T> _ins;
};

// Plain singleton that lives for the whole run.
namespace QMV::Client::Common {
template <class T>
class HSingleton {
 public:
  static T& Instance() {
    static T instance;
    return instance;
  }
};
}  // namespace QMV::Client::Common

// Component singleton made on demand: reading Instance with no live instance creates a scene object
// named after T with a T on it. The object survives scene loads.
template <class T>
class SingletonBehavior : public rt::ScriptBehaviour {
 public:
  static T* Instance() {
    if (!_instance) rt::GameObject::Create(foundation_detail::SimpleTypeName(typeid(T)))->template AddComponent<T>();
    return _instance.get();
  }
  static T* GetInstance() { return Instance(); }
  static bool HasInstance() { return bool(_instance); }

  // Derived classes that override it call the base.
  void Awake() override {
    if (!_instance) _instance = static_cast<T*>(this);
    rt::Object::KeepAcrossScenes(gameObject());
  }

 protected:
  static inline rt::Ref<T> _instance;
};

// Component singleton that is never created on access. A second one destroys its own object while
// it is created; the first stays the instance.
template <class T>
class SingletonComponent : public rt::ScriptBehaviour {
 public:
  static T* Instance() { return instance.get(); }

  void Awake() override {
    if (instance && instance.get() != this) {
      rt::Object::DestroyImmediate(gameObject());
      return;
    }
    instance = static_cast<T*>(this);
  }
  void OnDestroy() override {
    // A rejected duplicate must not clear the real instance.
    if (instance.get() == this) instance.reset();
  }

 protected:
  static inline rt::Ref<T> instance;
};
