/*
 * Exercises the event bus with components and plain objects that register a handler, fire at it,
 * and then withdraw it in different ways. The firings go through one helper that demands a
 * receiver, so the log shows either a handler's line or the bus's error. Most handlers answer
 * whether a static reference is still set; clearing it turns the answer false, and the next firing
 * drops the entry. The type registrations at the end let the bus find the method handlers by name.
 */
#include "foundation/core/events_testcase.h"

#include "foundation/core/events.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

namespace {

// The group is fixed, so "test1" reaches the key uitest1, which is also the handler's method name.
void Fire(const char* name, Base::Events::Params values = {}) {
  Base::Events::ins()->Fire("ui", name, true, std::move(values));
}

std::string Received(const rt::Variant& v) { return v.IsNull() ? std::string("null") : v.ToString(); }

// The value shares ownership of the object and carries its registered type, which the bus needs to
// look up the handler.
rt::Variant HostOf(const std::shared_ptr<void>& p, const std::type_info& type) {
  return rt::Variant::FromHost(p, rt::TypeRegistry::Get(type));
}

}  // namespace

// ---- Base.EventsTestcase ----

namespace Base {

void EventsTestcase::Awake() {
  // Empties the whole bus, including entries other code has added.
  Events::ins()->Clear(true);
  ins_ = this;
}

void EventsTestcase::Start() {
  if (!GetComponent<EventsTestcaseUserObjectTest_method4>())
    gameObject()->AddComponent<EventsTestcaseUserObjectTest_method4>();
  StartRoutine(WaitASecond());
}

rt::Routine EventsTestcase::WaitASecond() { co_await rt::WaitForSeconds(1); }

void EventsTestcase::Update() { counter += rt::Time::deltaTime(); }

void EventsTestcase::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
  Events::ins()->Clear(true);
}

}  // namespace Base

void Testcase::EventsTestcase::Start() { gameObject()->AddComponent<Base::EventsTestcase>(); }

// ---- delegate and method entries of a component ----

void EventsTestcaseUserObjectTest_delegate::Start() {
  // Captures nothing and reads only the static reference, so it can still be called once the
  // component is gone.
  Base::Events::ins()->Add("ui", "test1", [](const rt::Variant& v) {
    rt::Debug::Log("EventsTestcaseUserObjectTest_delegate received " + Received(v));
    return bool(self);
  });
  Fire("test1", {rt::Variant(5.0f)});
  StartRoutine(DestroyLater(3));
}

rt::Routine EventsTestcaseUserObjectTest_delegate::DestroyLater(float seconds) {
  co_await rt::WaitForSeconds(seconds);
  rt::Object::Destroy(gameObject());
}

// With no other test1 entry, the first firing is answered true. After the reset the second is
// received but answered false, which drops the entry and logs an error; the third finds an empty
// list and logs only the error.
void EventsTestcaseUserObjectTest_delegate::OnDestroy() {
  Fire("test1", {rt::Variant(5.0f)});
  self.reset();
  Fire("test1", {rt::Variant(5.0f)});
  Fire("test1", {rt::Variant(5.0f)});
}

void EventsTestcaseUserObjectTest_method::Start() {
  Base::Events::ins()->Add("ui", "test1", this);
  Fire("test1", {rt::Variant(5.0f)});
  StartRoutine(DestroyLater(3));
}

bool EventsTestcaseUserObjectTest_method::uitest1(float value) {
  rt::Debug::Log("EventsTestcaseUserObjectTest_method received " + rt::Variant(value).ToString());
  return bool(self);
}

rt::Routine EventsTestcaseUserObjectTest_method::DestroyLater(float seconds) {
  co_await rt::WaitForSeconds(seconds);
  rt::Object::Destroy(gameObject());
}

void EventsTestcaseUserObjectTest_method::OnDestroy() {
  Fire("test1", {rt::Variant(5.0f)});
  // From here the handler can no longer answer true, so the next firing drops the entry and the
  // last finds none.
  self.reset();
  Fire("test1", {rt::Variant(5.0f)});
  Fire("test1", {rt::Variant(5.0f)});
}

// ---- plain objects ----

std::shared_ptr<Test1> Test1::Create() {
  auto t = std::make_shared<Test1>();
  // Set before registering, because uitest2 answers true only for the object held here.
  reference = t.get();
  Fire("test2");
  Base::Events::ins()->Add("ui", "test2", HostOf(t, typeid(Test1)));
  Fire("test2");
  return t;
}

bool Test1::uitest2() {
  ++received;
  rt::Debug::Log("Test1 received test2");
  return reference == this;
}

Test1::~Test1() {
  // The bus no longer holds this object: these firings find no receiver that answers true.
  Fire("test2");
  // The test keeps a newer Test1's reference in place.
  if (reference == this) reference = nullptr;
  Fire("test2");
  Fire("test2");
  rt::Debug::Log("Release");
}

std::shared_ptr<Test2> Test2::Create() {
  auto t = std::make_shared<Test2>();
  reference = t.get();
  Fire("test2");
  Base::Events::ins()->Add("ui", "test2", HostOf(t, typeid(Test2)));
  return t;
}

bool Test2::uitest2() {
  rt::Debug::Log("Test2 received test2");
  return reference == this;
}

// The second firing makes the bus drop its entry, so the caller must hold a reference until this
// returns.
void Test2::Dispose() {
  Fire("test2");
  if (reference == this) reference = nullptr;
  Fire("test2");
  Fire("test2");
  rt::Debug::Log("Release");
}

void EventsTestcaseUserObjectTest_method2::Start() {
  // The returned pointer is discarded, yet the object lives on in its bus entry and answers while
  // reference points to it. If this is the only Test1 and the routine runs to its end, received
  // reaches 5: one firing in Create, three in Run and one in OnDestroy.
  Test1::Create();  // only the bus keeps it
  StartRoutine(Run());
}

rt::Routine EventsTestcaseUserObjectTest_method2::Run() {
  Fire("test2");
  co_await rt::WaitForSeconds(3);
  Fire("test2");
  rt::Object::Destroy(this);
  Fire("test2");
}

void EventsTestcaseUserObjectTest_method2::OnDestroy() { Fire("test2"); }

// The temporary pointer lives to the end of the statement and so keeps the object alive through
// Dispose.
void EventsTestcaseUserObjectTest_method3::Start() { Test2::Create()->Dispose(); }

// ---- Remove ----

void EventsTestcaseUserObjectTest_method4::Start() {
  Base::Events::ins()->Add("ui", "test1", this);
  Fire("test1", {rt::Variant(5.0f)});
  StartRoutine(DestroyLater(1));
}

bool EventsTestcaseUserObjectTest_method4::uitest1(float value) {
  rt::Debug::Log("EventsTestcaseUserObjectTest_method4 received " + rt::Variant(value).ToString());
  return true;
}

rt::Routine EventsTestcaseUserObjectTest_method4::DestroyLater(float seconds) {
  co_await rt::WaitForSeconds(seconds);
  rt::Object::Destroy(gameObject());
}

void EventsTestcaseUserObjectTest_method4::OnDestroy() {
  // The handler always answers true, so no firing would drop it for its answer; Remove takes it
  // out before the next one.
  Base::Events::ins()->Remove(this);
  Fire("test1", {rt::Variant(5.0f)});
}

RT_TYPE(Base::EventsTestcase, rt::ScriptBehaviour) { t.Field("counter", &Base::EventsTestcase::counter); }
RT_TYPE(Testcase::EventsTestcase, rt::ScriptBehaviour) {}
RT_TYPE(EventsTestcaseUserObjectTest_delegate, rt::ScriptBehaviour) {}
RT_TYPE(EventsTestcaseUserObjectTest_method, rt::ScriptBehaviour) {
  // The name must equal group plus event name, and the bool result is what the bus expects of a
  // handler.
  t.Method("uitest1", &EventsTestcaseUserObjectTest_method::uitest1);
}
RT_TYPE(EventsTestcaseUserObjectTest_method2, rt::ScriptBehaviour) {}
RT_TYPE(EventsTestcaseUserObjectTest_method3, rt::ScriptBehaviour) {}
RT_TYPE(EventsTestcaseUserObjectTest_method4, rt::ScriptBehaviour) {
  t.Method("uitest1", &EventsTestcaseUserObjectTest_method4::uitest1);
}
RT_TYPE(Test1) { t.Method("uitest2", &Test1::uitest2); }
RT_TYPE(Test2) { t.Method("uitest2", &Test2::uitest2); }
