#pragma once
// Components, behaviours and script behaviours with their callbacks.
//
// Properties follow one convention: the getter has the engine's property name (`enabled()`), the
// setter is `Set` + the name (`SetEnabled`).
#include <functional>
#include <memory>
#include <typeinfo>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/object.h"

namespace rt {

class Collider;
class Collision;
class ScriptBehaviour;
class Routine;
class RoutineTask;
class Coroutine;
enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

class Component : public Object {
 public:
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const override;
  void SetName(std::string_view n) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // Bodies in game_object.h.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  void SendMessage(std::string_view method, SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void SendMessage(std::string_view method, const std::string& arg,
                   SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void SendMessageUpwards(std::string_view method, SendMessageOptions opt = SendMessageOptions::RequireReceiver);
  void SendMessageUpwards(std::string_view method, const std::string& arg,
                          SendMessageOptions opt = SendMessageOptions::RequireReceiver);

  // True for components that take callbacks now: a behaviour must be enabled, every component's object active.
  bool isActiveAndEnabled() const;
  // Whether Awake has completed (creation callback).
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

  // Callbacks. Runtime components use them too (a body joins the world on enable).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void OnDestroy() {}
  // Callback of ScriptBehaviours only; present here so the engine can dispatch without a cast.
  virtual bool IsBehaviour() const { return false; }
  // This component as a script behaviour, or null: a virtual call where a cast would walk RTTI.
  virtual ScriptBehaviour* AsScriptBehaviour() { return nullptr; }
  virtual bool enabledFlag() const { return true; }

  // Creation order, the tie-break of callback order.
  uint64_t creationSeq() const { return seq_; }

 private:
  friend class GameObject;
  friend class EngineCore;
  GameObject* gameObject_ = nullptr;
  uint64_t seq_ = 0;
  bool awoken_ = false;
  bool inAwake_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enableCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool skipDestroyCallback_ = false;
  bool inLists_ = false;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool IsBehaviour() const override { return true; }
  bool enabledFlag() const override { return enabled_; }

 private:
  bool enabled_ = true;
};

// Script behaviour: the per-step callbacks, application events, physics events and routines.
class ScriptBehaviour : public Behaviour {
 public:
  // One bit per per-step callback list the behaviour is in.
  enum FrameCallbackBit : uint16_t { kFixedUpdateBit = 1, kUpdateBit = 2, kLateUpdateBit = 4 };

  // Default bodies mark the behaviour as not using the callback, so the engine drops it from that list.
  virtual void FixedUpdate() { wants_ &= ~kFixedUpdateBit; }
  virtual void Update() { wants_ &= ~kUpdateBit; }
  virtual void LateUpdate() { wants_ &= ~kLateUpdateBit; }
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}
  virtual void OnCollisionEnter(const Collision&) { wants_ &= ~kCollisionEnter; }
  virtual void OnCollisionStay(const Collision&) { wants_ &= ~kCollisionStay; }
  virtual void OnCollisionExit(const Collision&) { wants_ &= ~kCollisionExit; }
  virtual void OnTriggerEnter(Collider*) { wants_ &= ~kTriggerEnter; }
  virtual void OnTriggerStay(Collider*) { wants_ &= ~kTriggerStay; }
  virtual void OnTriggerExit(Collider*) { wants_ &= ~kTriggerExit; }
  // A joint on this object broke under `breakForce` and was destroyed.
  virtual void OnJointBreak(float breakForce) {}

  // Runs the routine now up to its first wait. Fails (error log, null handle) on an inactive object.
  Coroutine StartRoutine(Routine routine);
  Coroutine StartRoutine(std::string_view name, Routine routine);
  void StopRoutine(const Coroutine& handle);
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

  ScriptBehaviour* AsScriptBehaviour() override { return this; }
  // The contact and trigger callbacks, for the physics layer's delivery: false once the
  // callback's default body ran (the behaviour does not use it), so pairs nobody listens to cost
  // nothing.
  enum PhysicsCallback : uint16_t {
    kCollisionEnter = 8,
    kCollisionStay = 16,
    kCollisionExit = 32,
    kTriggerEnter = 64,
    kTriggerStay = 128,
    kTriggerExit = 256,
  };
  bool WantsCallback(PhysicsCallback c) const { return (wants_ & c) != 0; }

 private:
  friend class EngineCore;
  uint16_t wants_ = kFixedUpdateBit | kUpdateBit | kLateUpdateBit | kCollisionEnter | kCollisionStay | kCollisionExit |
                    kTriggerEnter | kTriggerStay | kTriggerExit;
};

// Callback order of a type: lower runs first; 0 is the default; ties run in creation order.
class ExecutionOrder {
 public:
  template <class T>
  static void Set(int order) {
    SetFor(typeid(T), order);
  }
  static void SetFor(const std::type_info& type, int order);
  static int Get(const std::type_info& type);
};

}  // namespace rt
