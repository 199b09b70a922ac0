#pragma once
// Small bases of the in-house service framework: serial-numbered disposables, a reference-counted
// base and a state machine whose states are swapped by the machine's owner.
#include <memory>

#include "runtime/engine/object.h"

namespace Kestrel::Framework {

// Objects are numbered 1, 2, 3 ... in construction order (game thread; the counter is not guarded).
class C0 {
 public:
  C0();
  virtual ~C0() = default;
  C0(const C0&) = delete;
  C0& operator=(const C0&) = delete;

  virtual void Dispose() {}

  int runtimeId = 0;
  static inline int incrementId = 0;
};

// Reference-counted base; the count starts at 0.
template <class T>
class CRef {
 public:
  virtual ~CRef() = default;
  int RefCount() const { return refCount; }

 protected:
  int refCount = 0;
};

class StateMachine;

class State : public C0 {
 public:
  virtual void Enter(StateMachine& machine) {}
  virtual void Execute(StateMachine& machine, float delta) {}
  virtual void Exit(StateMachine& machine) {}
};

// The machine holds its owner weakly: a destroyed owner reads as absent.
class StateMachine : public C0 {
 public:
  explicit StateMachine(rt::Object* model);

  // Exit of the current state, then `next` becomes current and gets Enter. A state may change the
  // machine from inside its own Enter or Execute.
  void ChangeState(std::shared_ptr<State> next);
  void Pulse(float delta);
  rt::Object* Model() const { return model.get(); }
  const std::shared_ptr<State>& CurrentState() const { return state; }
  void Dispose() override;

  rt::Ref<rt::Object> model;
  std::shared_ptr<State> state;
};

}  // namespace Kestrel::Framework
