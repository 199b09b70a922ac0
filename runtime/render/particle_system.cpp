#include "runtime/render/particle_system.h"

#include <algorithm>
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/render/material.h"

namespace rt {

namespace {
// Reused by every walk of a subtree's systems (each swing plays its particle, and a visit starts no
// other walk); made with room at load rather than at the first walk, mid-fight.
std::vector<ParticleSystem*> g_tree = [] {
  std::vector<ParticleSystem*> room;
  room.reserve(64);
  return room;
}();
}  // namespace

void ParticleSystem::Awake() {
  // The engine gives every particle system its renderer.
  if (!GetComponent<ParticleSystemRenderer>()) gameObject()->AddComponent<ParticleSystemRenderer>();
  if (main.playOnAwake) Play(false);
}

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  if (!withChildren) {
    f(this);
    return;
  }
  gameObject()->GetComponentsInChildren(true, g_tree);
  for (ParticleSystem* p : g_tree) f(p);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem* p) {
    if (p->state_ != State::Playing) ++p->plays_;
    p->state_ = State::Playing;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior b) {
  ForTree(withChildren, [b](ParticleSystem* p) {
    p->state_ = State::Stopped;
    if (b == ParticleSystemStopBehavior::StopEmittingAndClear) p->count_ = 0;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem* p) {
    if (p->state_ == State::Playing) p->state_ = State::Paused;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem* p) { p->count_ = 0; });
}

void ParticleSystem::Emit(int n) {
  if (n > 0) count_ = std::min(main.maxParticles, count_ + n);
}

ParticleSystemRenderer::ParticleSystemRenderer() {
  SetSharedMaterial(Material::GetDefault("Particles/Standard Unlit"));
}

}  // namespace rt
