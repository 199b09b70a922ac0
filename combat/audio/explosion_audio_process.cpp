/*
 * Collects sounds in a list and empties it into fresh players each time the summed frame time
 * passes the window.
 */
#include "combat/audio/explosion_audio_process.h"

#include "combat/audio/auto_destroy_audio.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/render/camera.h"

void ExplosionAudioProcess::Add(const ExplosionAudioInfo& info) {
  // With maxCount 4 a fifth record still enters at size 4; a sixth is refused.
  if (int(timeBatchAudios.size()) <= maxCount) timeBatchAudios.push_back(info);
}

void ExplosionAudioProcess::Update() {
  elapsedTime += rt::Time::deltaTime();
  if (elapsedTime <= timeInSec) return;
  elapsedTime = 0;
  if (timeBatchAudios.empty()) return;
  if (rt::Camera* cam = rt::Camera::main()) {
    for (auto it = timeBatchAudios.rbegin(); it != timeBatchAudios.rend(); ++it)
      cam->gameObject()->AddComponent<AutoDestroyAudio>()->Play(it->clip.get(), it->volume);
  }
  // Also cleared without a camera, so those sounds are dropped, not played late.
  timeBatchAudios.clear();
}
