#include "runtime/render/particle_system.h"

#include <algorithm>
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/render/material.h"

namespace rt {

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
  // Reused: every swing plays its particle, and the visits below start no other walk.
  static std::vector<ParticleSystem*> tree;
  gameObject()->GetComponentsInChildren(true, tree);
  for (ParticleSystem* p : tree) f(p);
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
