/*
 * Sends a heartbeat over each attached gate session and disposes of a session that fails to
 * answer. Attach puts a component in a shared list, one engine hook ticks that list, and a tick
 * either starts a beat or watches the one in flight. The list owns the components, but these hold
 * their sessions weakly, so a heartbeat does not prolong a session's life.
 */
#include "account/bridge/heart_beat_component.h"

#include <algorithm>

#include "account.pb.h"
#include "proto/opcode_table.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

struct HeartBeatComponentReset {
  static void Run() { HeartBeatComponent::live_.clear(); }
};
RT_STATIC_RESET(HeartBeatComponent, { HeartBeatComponentReset::Run(); });

namespace {
// Zero until the first Attach adds the hook. The static reset leaves it alone, so the hook is not
// added twice.
int g_hook = 0;
}  // namespace

std::shared_ptr<HeartBeatComponent> HeartBeatComponent::Attach(const std::shared_ptr<ETGateBridge::Session>& session) {
  auto c = std::make_shared<HeartBeatComponent>(session);
  live_.push_back(c);
  if (g_hook == 0) g_hook = rt::Engine::AddHook(rt::Engine::Phase::FrameStart, [] { UpdateAll(); });
  return c;
}

void HeartBeatComponent::UpdateAll() {
  // Components whose session went, go with it.
  std::erase_if(live_, [](const std::shared_ptr<HeartBeatComponent>& c) {
    auto s = c->session_.lock();
    return !s || s->IsDisposed();
  });
  const float dt = rt::Time::unscaledDeltaTime();
  // A tick may end a session (and so change the list): run over a copy.
  auto ticking = live_;
  for (const auto& c : ticking) c->Update(dt);
}

// The timer runs on while an answer is awaited, so beats are spaced from start to start: with an
// interval of 5 and an answer after 2 s, the next beat follows about 3 s later.
void HeartBeatComponent::Update(float unscaledDelta) {
  if (failed_) return;
  if (HeartBeatLock) {
    HeartBeatTimer += unscaledDelta;
    if (rt::Time::realtimeSinceStartup() - startedAt_ > ETGateBridge::HeartBeatTimeOut) Fail();
    return;
  }
  if (HeartBeatTimer >= float(HeartBeatInterval)) {
    HeartBeatTimer = 0;
    Beat();
  } else {
    HeartBeatTimer += unscaledDelta;
  }
}

void HeartBeatComponent::Beat() {
  auto session = session_.lock();
  if (!session || session->IsDisposed()) return;
  HeartBeatLock = true;
  startedAt_ = rt::Time::realtimeSinceStartup();
  std::weak_ptr<HeartBeatComponent> self = weak_from_this();
  session->Call(OuterOpcode::Of("C2G_HeartBeat"), account::C2G_HeartBeat{},
                [self](const google::protobuf::Message* answer) {
                  auto c = self.lock();
                  if (!c || c->failed_) return;
                  // A null answer fails the cast as well, so a call that ended without a reply
                  // takes the failure branch.
                  if (dynamic_cast<const account::G2C_HeartBeat*>(answer))
                    c->HeartBeatLock = false;
                  else
                    c->Fail();
                });
}

void HeartBeatComponent::Fail() {
  // Set before Dispose, so that a callback of the pending call arriving during or after it returns
  // early and does not fail a second time.
  failed_ = true;
  auto session = session_.lock();
  if (session) {
    // Its end hook reports the lost gate (when it is the one held).
    session->Dispose();
    if (ETGateBridge::GateSession == session) ETGateBridge::GateSession.reset();
  }
  rt::Debug::Log("掉线TODO!");
}

void SessionListenComponent::Attach(ETGateBridge::Session& session, std::function<void()> DestoryAction) {
  session.AddDisposeListener(std::move(DestoryAction));
}
