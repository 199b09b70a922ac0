#pragma once
// Binds one script object to one panel or widget: at creation the script host makes the object
// from the prototype named after the scene object, the object gets "transform", "gameObject" and
// "cs", and from then on the component's lifecycle reaches the object's functions by name
// ("Awake", "Start", "OnShow", "OnClose", "OnDestroy", "dtor"). Also gives each panel child
// control binding, click forwarding, private timers, a deferred task queue and host calls by name.
// Without a script host, or without a prototype, the component stays unbound and calls nothing.
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"
#include "runtime/lua/lua_ref.h"

class Timers;
class UIPanelAsyncTask;
class UILuaBase : public rt::ScriptBehaviour {
 public:
  // The bound script object; invalid when none could be made.
  rt::lua::LuaTable lua;
  rt::Ref<UIPanelAsyncTask> _async_task;
  std::shared_ptr<Timers> _timer;

  // ---- steps, in slot order ----
  // The new script object (the base makes none).
  virtual rt::lua::LuaTable CreateTable() { return {}; }
  virtual void OnRelease() {}
  virtual void OnAwake() {}
  virtual void OnStart() {}

  const rt::lua::LuaTable& GetLuaTable() const { return lua; }
  // lua[name](lua): true when called, false without an object or such a function.
  bool TryCallLuaFunction(const std::string& name);
  void OnShow();
  void OnClose();

  // Binds the control at `path` under this object into lua[key] by its marker type (buttons get a
  // click handler named `userdata`); false when nothing is at `path`.
  bool AutoBind(const std::string& key, const std::string& path, int type, const std::string& userdata);
  void BindButton(const std::string& key, rt::Button* btn, const std::string& func);
  // A click listener calling the script function `function_name` of the object.
  void OnClick(rt::Button* btn, const std::string& function_name);
  // The text control of the child at path `name`, or null.
  rt::Text* GetText(const std::string& name);

  // Timers of this panel on a private timer service made on first use (named after the object);
  // they stop with the panel. 0 for a delay of at most 0.02 s (a fast call at the next tick).
  int64_t SetTimeout(float delay, VoidFuncVoid cb, int repeatCount = 1);
  int64_t SetTimeoutSteady(float delay, VoidFuncVoid cb, int repeatCount = 1);
  void CancleTimer(int64_t id);
  // Forgets the service with every pending timer.
  void ClearTimer();
  const std::shared_ptr<Timers>& timers() const { return _timer; }

  // Queues the script function as a deferred task (one per frame), run once and then dropped;
  // nothing for none.
  void AddAsyncTask(VoidFuncVoid cb, bool auto_stop, bool auto_destroy, float destroy_limit);
  void ClearAllAsyncTask();
  // A public host method of this component's class by name: without arguments (a log line when
  // there is none) or with the array's values (quiet when there is none).
  void CallNativeMethod0(const std::string& method);
  void CallNativeMethodN(const std::string& method, const std::vector<rt::Variant>& par);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Timers& EnsureTimers();
  void Release();
};
