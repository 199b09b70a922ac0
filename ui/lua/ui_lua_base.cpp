/*
 * Pairs an engine component with a script table, so that panels and widgets can be written in Lua.
 * Awake creates the table and stores the engine objects in it, and lifecycle events, button clicks
 * and timer ticks are then passed on to it. Release undoes the pairing, after which script calls
 * by name do nothing. The type registration at the end exposes the methods that scripts call back.
 */
#include "ui/lua/ui_lua_base.h"

#include <array>

#include "foundation/core/qx_object.h"
#include "foundation/core/timers.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "ui/core/ui_panel_async_task.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The classes bound by marker type 0 to 14 (the extended vertical layout group is the game's own).
constexpr std::array<const char*, 15> kMarkerClasses = {"rt.InputField",
                                                        "rt.ScrollRect",
                                                        "rt.Button",
                                                        "rt.Toggle",
                                                        "rt.ToggleGroup",
                                                        "rt.Slider",
                                                        "rt.Dropdown",
                                                        "rt.GridLayoutGroup",
                                                        "rt.Image",
                                                        "rt.RawImage",
                                                        "rt.Text",
                                                        "rt.CanvasGroup",
                                                        "rt.VerticalLayoutGroup",
                                                        "rt.HorizontalLayoutGroup",
                                                        "VerticalLayoutGroupExt"};
constexpr int kButton = 2, kLazyButton = 1001;

// The first component of `go` of the registered class, or null (also for an unregistered class).
rt::Component* ComponentOf(rt::GameObject* go, const char* qualifiedName) {
  // Matches the class itself or a subclass, in component order, and skips components already
  // destroyed.
  const rt::TypeInfo* want = rt::TypeRegistry::FindQualified(qualifiedName);
  if (!want) return nullptr;
  for (rt::Component* c : go->components()) {
    const rt::TypeInfo* t = rt::TypeRegistry::TypeOfObject(c);
    if (c->IsAlive() && t && (t == want || t->IsSubclassOf(want))) return c;
  }
  return nullptr;
}

// lua[key] = an engine object (nil for null).
void SetObject(const rt::lua::LuaTable& table, const std::string& key, rt::Object* o) {
  lua_State* L = table.state();
  if (!L || !table.valid()) return;
  rt::lua::detail::StackGuard g(L);
  table.Push(L);
  lua_pushlstring(L, key.data(), key.size());
  // As its nearest bound class (a host subclass the scripts do not know reads as its base).
  rt::lua::detail::PushVariant(L, rt::Variant::FromObject(o));
  // At this point the value is at -1, the key at -2 and the table at -3. The raw write bypasses
  // __newindex, so a metatable on the panel cannot intercept the field.
  lua_rawset(L, -3);
}

}  // namespace

// ---- binding and lifecycle ----

void UILuaBase::Awake() {
  // An instance made from a template is created under the template's name plus the engine's
  // seven-character copy suffix: the prototype goes by the template's name.
  const std::string& n = gameObject()->name();
  // "LoginPanel(Clone)" has 17 characters; dropping the last seven leaves "LoginPanel". This comes
  // before CreateTable so that the object already has its final name there.
  if (n.size() >= 7 && n.back() == ')') gameObject()->SetName(n.substr(0, n.size() - 7));
  if (!LuaMgr::ins()) return;
  lua = CreateTable();
  // Without a table neither OnAwake nor the script's Awake runs, and later calls by name return
  // false.
  if (!lua.valid()) return;
  SetObject(lua, "transform", transform());
  SetObject(lua, "gameObject", gameObject());
  SetObject(lua, "cs", this);
  // The three fields are set by now, so both the host hook and the script's Awake, which follows
  // it, can use them.
  OnAwake();
  TryCallLuaFunction("Awake");
}

void UILuaBase::Start() {
  OnStart();
  TryCallLuaFunction("Start");
}

void UILuaBase::OnDestroy() {
  // Both script calls come before Release, which clears the fields they may need and lets the
  // table go.
  TryCallLuaFunction("OnDestroy");
  TryCallLuaFunction("dtor");
  Release();
}

void UILuaBase::Release() {
  OnRelease();
  if (lua.valid()) {
    // Scripts may hold the table longer than this component does, so its links to engine objects
    // are removed before the reference is released.
    for (const char* k : {"transform", "gameObject", "cs"}) SetObject(lua, k, nullptr);
    lua.Release();
  }
  _async_task.reset();
  _timer.reset();
}

bool UILuaBase::TryCallLuaFunction(const std::string& name) {
  LuaMgr* host = LuaMgr::ins();
  // False without a host, a table or such a function. A function that was found but failed still
  // counts as true.
  return host && lua.valid() && host->CallObjectFunction(lua, name);
}

void UILuaBase::OnShow() { TryCallLuaFunction("OnShow"); }
void UILuaBase::OnClose() { TryCallLuaFunction("OnClose"); }

// ---- controls ----

bool UILuaBase::AutoBind(const std::string& key, const std::string& path, int type, const std::string& userdata) {
  rt::Transform* child = transform()->Find(path);
  if (!child) return false;
  rt::GameObject* go = child->gameObject();
  // Both button types also attach a click handler, taking userdata as the name of the script
  // function; an empty name attaches none.
  if (type == kButton || type == kLazyButton) {
    auto* btn = go->GetComponent<rt::Button>();
    SetObject(lua, key, btn);
    OnClick(btn, userdata);
  } else if (type >= 0 && type < int(kMarkerClasses.size())) {
    SetObject(lua, key, ComponentOf(go, kMarkerClasses[size_t(type)]));
  } else {
    // A negative type binds the game object on purpose and stays silent; 15, one past the table,
    // binds it too but with a warning.
    if (type >= 0) rt::Debug::LogWarning("unknow mark type found, bind gameobject instead of ui component");
    SetObject(lua, key, go);
  }
  return true;
}

void UILuaBase::BindButton(const std::string& key, rt::Button* btn, const std::string& func) {
  SetObject(lua, key, btn);
  OnClick(btn, func);
}

void UILuaBase::OnClick(rt::Button* btn, const std::string& function_name) {
  if (!btn || function_name.empty()) return;
  // The name is resolved at each click, so the script may define or replace the function after
  // binding. The component is checked again through its reference, as the button can outlast it.
  // Every call adds another listener, so binding twice runs the function twice.
  btn->onClick().AddListener([self = rt::Ref<UILuaBase>(this), function_name] {
    if (UILuaBase* b = self.get()) b->TryCallLuaFunction(function_name);
  });
}

rt::Text* UILuaBase::GetText(const std::string& name) {
  if (name.empty()) return nullptr;
  rt::Transform* child = transform()->Find(name);
  return child ? child->gameObject()->GetComponent<rt::Text>() : nullptr;
}

// ---- timers and tasks ----

Timers& UILuaBase::EnsureTimers() {
  // The service is made on first use, and again after ClearTimer. An updater already on the object
  // is reused and its callback replaced.
  if (_timer) return *_timer;
  _timer = Singleton<Timers>::Create();
  _timer->Name = gameObject()->name();
  auto* updater = gameObject()->GetComponent<MonoUpdaterOne>();
  if (!updater) updater = gameObject()->AddComponent<MonoUpdaterOne>();
  // Weak: a cleared service stops ticking instead of living on in the updater.
  std::weak_ptr<Timers> weak = _timer;
  rt::Ref<UILuaBase> self = this;
  if (updater)
    updater->SetCallback([weak, self] {
      auto t = weak.lock();
      // Ticks only while the service, the component and its script table all exist, so callbacks
      // stop once Release has run.
      if (t && self && self->lua.valid()) t->TickAll();
    });
  return *_timer;
}

int64_t UILuaBase::SetTimeout(float delay, VoidFuncVoid cb, int repeatCount) {
  return EnsureTimers().SetTimeout(delay, std::move(cb), repeatCount);
}

int64_t UILuaBase::SetTimeoutSteady(float delay, VoidFuncVoid cb, int repeatCount) {
  return EnsureTimers().SetTimeoutSteady(delay, std::move(cb), repeatCount);
}

void UILuaBase::CancleTimer(int64_t id) {
  if (_timer) _timer->CancleTimer(id);
}

// Dropping the service discards its pending timers, since the updater's callback holds it only
// weakly.
void UILuaBase::ClearTimer() { _timer.reset(); }

void UILuaBase::AddAsyncTask(VoidFuncVoid cb, bool auto_stop, bool auto_destroy, float destroy_limit) {
  if (!cb) return;
  if (!_async_task) {
    _async_task = gameObject()->AddComponent<UIPanelAsyncTask>();
    // Applied only when the queue is created; auto_destroy and destroy_limit of later calls have
    // no effect on an existing queue.
    if (auto_destroy && _async_task) _async_task->SetAutoDestroy(destroy_limit);
  }
  UIPanelAsyncTask* queue = _async_task.get();
  if (!queue) return;
  // The task holds the script function until it has run once.
  auto fn = std::make_shared<VoidFuncVoid>(std::move(cb));
  queue->AddTask(
      [fn] {
        // Moved out before the call, so the script function is freed when this run ends even if
        // the queue keeps the task, and a second run does nothing.
        VoidFuncVoid once = std::move(*fn);
        *fn = nullptr;
        if (once) once();
      },
      auto_stop);
}

void UILuaBase::ClearAllAsyncTask() {
  if (UIPanelAsyncTask* q = _async_task.get()) q->Clear();
}

void UILuaBase::CallNativeMethod0(const std::string& method) {
  rt::Variant self = rt::Variant::FromObject(this);
  // The method is found by its registered name. A failed lookup is logged here, while
  // CallNativeMethodN ignores the result.
  if (!rt::TypeRegistry::Invoke(self, method, {}, nullptr))
    rt::Debug::LogWarning("CallNativeMethod0 can not find the host method " + method);
}

void UILuaBase::CallNativeMethodN(const std::string& method, const std::vector<rt::Variant>& par) {
  rt::TypeRegistry::Invoke(rt::Variant::FromObject(this), method, par, nullptr);
}

// Scripts and CallNativeMethod0 reach these methods by the names given here. The default of 1 for
// the timer methods fills in repeatCount when a script leaves it out.
RT_TYPE(UILuaBase, rt::ScriptBehaviour) {
  t.NoFactory();
  t.Method("TryCallLuaFunction", &UILuaBase::TryCallLuaFunction);
  t.Method("OnShow", &UILuaBase::OnShow);
  t.Method("OnClose", &UILuaBase::OnClose);
  t.Method("AutoBind", &UILuaBase::AutoBind);
  t.Method("BindButton", &UILuaBase::BindButton);
  t.Method("OnClick", &UILuaBase::OnClick);
  t.Method("GetText", &UILuaBase::GetText);
  t.Method("SetTimeout", static_cast<int64_t (UILuaBase::*)(float, VoidFuncVoid, int)>(&UILuaBase::SetTimeout))
      .Defaults({rt::Variant(1)});
  t.Method("SetTimeoutSteady",
           static_cast<int64_t (UILuaBase::*)(float, VoidFuncVoid, int)>(&UILuaBase::SetTimeoutSteady))
      .Defaults({rt::Variant(1)});
  t.Method("CancleTimer", &UILuaBase::CancleTimer);
  t.Method("ClearTimer", &UILuaBase::ClearTimer);
  t.Method("AddAsyncTask", &UILuaBase::AddAsyncTask);
  t.Method("ClearAllAsyncTask", &UILuaBase::ClearAllAsyncTask);
  t.Method("CallNativeMethod0", &UILuaBase::CallNativeMethod0);
  t.Method("CallNativeMethodN", &UILuaBase::CallNativeMethodN);
  t.Method("OnAwake", &UILuaBase::OnAwake);
  t.Method("OnStart", &UILuaBase::OnStart);
  t.Method("OnRelease", &UILuaBase::OnRelease);
}
