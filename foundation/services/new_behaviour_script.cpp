/*
 * Runs two sample routines that log a marker, wait and log another, one waiting on a thread job
 * and the other on a polled condition.
 */
#include "foundation/services/new_behaviour_script.h"

#include <atomic>

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/vector.h"

RT_STATIC_RESET(NewBehaviourScript1, {
  NewBehaviourScript1::job = nullptr;
  NewBehaviourScript1::lastDistance = 0;
});

namespace {
void Distances() {
  const rt::Vector3 a(1, 2, 3), b(-4, 5.5f, 0.25f);
  float d = 0;
  for (int round = 0; round < 3000000; ++round)
    for (int i = 0; i < 8; ++i) d = rt::Vector3::Distance(a, b);
  // Stored atomically because this runs on the job's thread; a reader that may overlap it needs an
  // atomic load too.
  std::atomic_ref<float>(NewBehaviourScript1::lastDistance).store(d);
}

std::shared_ptr<Engine::Base::Async::WaitForThreadJob> StartJob() {
  if (!NewBehaviourScript1::job) NewBehaviourScript1::job = Distances;
  return std::make_shared<Engine::Base::Async::WaitForThreadJob>(NewBehaviourScript1::job);
}
}  // namespace

rt::Routine NewBehaviourScript1::Run() {
  rt::Debug::LogError("1111111");
  auto wait = StartJob();
  co_await wait;
  rt::Debug::LogError("2222222222");
}

rt::Routine NewBehaviourScript2::Run() {
  rt::Debug::LogError("1111111");
  // The lambda captures this, so the component must outlive the wait. The counter is not set back,
  // so a second run passes at its first poll.
  auto wait = std::make_shared<Engine::Base::Async::WaitForLambada>([this] { return ++counter <= 50; });
  co_await wait;
  rt::Debug::LogError("2222222222");
}

RT_TYPE(NewBehaviourScript1, rt::ScriptBehaviour) {}
RT_TYPE(NewBehaviourScript2, rt::ScriptBehaviour) {}
