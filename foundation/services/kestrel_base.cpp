/*
 * Numbers objects from a shared counter and runs a state machine's Enter, Execute and Exit calls.
 */
#include "foundation/services/kestrel_base.h"

#include "runtime/engine/statics.h"

namespace Kestrel::Framework {

namespace {
const bool registered = [] {
  rt::Statics::Register("Kestrel.C0", [] { C0::incrementId = 0; });
  return true;
}();
}  // namespace

C0::C0() : runtimeId(++incrementId) { (void)registered; }

StateMachine::StateMachine(rt::Object* owner) : model(owner) {}

void StateMachine::ChangeState(std::shared_ptr<State> next) {
  // Keep the leaving state alive through its own Exit.
  std::shared_ptr<State> leaving = state;
  if (leaving) leaving->Exit(*this);
  state = std::move(next);
  // The local copy keeps this state alive if its own Enter changes the machine again.
  std::shared_ptr<State> entering = state;
  if (entering) entering->Enter(*this);
}

void StateMachine::Pulse(float delta) {
  std::shared_ptr<State> current = state;
  if (current) current->Execute(*this, delta);
}

void StateMachine::Dispose() {
  std::shared_ptr<State> leaving = state;
  // Exit runs before the model is cleared, so the leaving state can still reach it.
  if (leaving) leaving->Exit(*this);
  model.reset();
  state.reset();
}

}  // namespace Kestrel::Framework
