#pragma once
// Particle systems as state: playing, paused or stopped, a particle count and the main settings.
// Nothing is simulated; emitted particles stay until cleared.
#include "runtime/engine/component.h"
#include "runtime/math/color.h"
#include "runtime/render/renderer.h"

namespace rt {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

struct ParticleSystemMainModule {
  Color startColor = Color::white;
  float startSize = 1;
  float startLifetime = 5;
  float startSpeed = 5;
  float duration = 5;
  bool loop = true;
  bool playOnAwake = true;
  int maxParticles = 1000;
  float simulationSpeed = 1;
};

class ParticleSystem final : public Component {
 public:
  ParticleSystemMainModule main;

  // With children, systems on child objects follow.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleSystemStopBehavior b = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Adds n particles (up to maxParticles) whatever the state.
  void Emit(int count);
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  bool isEmitting() const { return state_ == State::Playing; }
  int particleCount() const { return count_; }
  // How many times Play started this system (tests of effect triggers read it).
  int playCount() const { return plays_; }

  void Awake() override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class F>
  void ForTree(bool withChildren, F&& f);
  State state_ = State::Stopped;
  int count_ = 0;
  int plays_ = 0;
};

class ParticleSystemRenderer final : public Renderer {
 public:
  ParticleSystemRenderer();
};

}  // namespace rt
