#pragma once
// Self-check components of the event bus: each runs a fixed script of registrations and firings
// and logs what its handlers receive, so a developer can watch the bus keep and drop entries.
#include <memory>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/variant.h"

namespace Base {

// Empties the bus at creation and destruction; adds the Remove self-check and counts time.
class EventsTestcase : public rt::ScriptBehaviour {
 public:
  static EventsTestcase* ins() { return ins_.get(); }
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  float counter = 0;

 private:
  rt::Routine WaitASecond();
  static inline rt::Ref<EventsTestcase> ins_;
};

}  // namespace Base

namespace Testcase {
class EventsTestcase : public rt::ScriptBehaviour {
 public:
  void Start() override;
};
}  // namespace Testcase

// A delegate for ("ui", "test1") that answers true while the component's reference is set.
class EventsTestcaseUserObjectTest_delegate : public rt::ScriptBehaviour {
 public:
  void Awake() override { self = this; }
  void Start() override;
  void OnDestroy() override;
  static inline rt::Ref<EventsTestcaseUserObjectTest_delegate> self;

 private:
  rt::Routine DestroyLater(float seconds);
};

// The same with a method entry, handler uitest1(float).
class EventsTestcaseUserObjectTest_method : public rt::ScriptBehaviour {
 public:
  void Awake() override { self = this; }
  void Start() override;
  void OnDestroy() override;
  bool uitest1(float value);
  static inline rt::Ref<EventsTestcaseUserObjectTest_method> self;

 private:
  rt::Routine DestroyLater(float seconds);
};

// A plain object registered for ("ui", "test2"): the bus holds it, so it keeps receiving after
// its creator is gone; when the bus lets it go it fires again and logs "Release".
class Test1 : public std::enable_shared_from_this<Test1> {
 public:
  // Fires before registering (no receiver), registers, fires again (handled).
  static std::shared_ptr<Test1> Create();
  ~Test1();
  bool uitest2();
  static inline Test1* reference = nullptr;
  int received = 0;
};

// A plain object that registers for ("ui", "test2") and gives itself up in Dispose.
class Test2 : public std::enable_shared_from_this<Test2> {
 public:
  static std::shared_ptr<Test2> Create();
  bool uitest2();
  // A handled firing, the reference cleared, two more firings (the entry goes), "Release".
  void Dispose();
  static inline Test2* reference = nullptr;
};

class EventsTestcaseUserObjectTest_method2 : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnDestroy() override;

 private:
  rt::Routine Run();
};

class EventsTestcaseUserObjectTest_method3 : public rt::ScriptBehaviour {
 public:
  void Start() override;
};

// Registers itself with an always-true handler; after 1 s destroys its object, removing itself
// from the bus first, so the required firing after that finds no receiver.
class EventsTestcaseUserObjectTest_method4 : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnDestroy() override;
  bool uitest1(float value);

 private:
  rt::Routine DestroyLater(float seconds);
};
