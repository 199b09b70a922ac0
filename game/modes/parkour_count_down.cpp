/*
 * Shows the race's countdown numbers on 3D text. The ten-second object is driven from outside, one
 * SetText per number, while the five-second one runs its own routine and destroys itself at the
 * end. Both look up their parts in Awake and are removed with the scene.
 */
#include "game/modes/parkour_count_down.h"

#include "app/scene/destroy_when_scene_changed.h"
#include "combat/audio/audio_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/render/text_mesh.h"

RT_TYPE(ParkourCountDown10, rt::ScriptBehaviour) {}
RT_TYPE(ParkourCountDown5, rt::ScriptBehaviour) {}

namespace {
void GoWithTheScene(rt::GameObject* go) {
  // The object may already carry the component, so a second one is avoided.
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
}
}  // namespace

void ParkourCountDown10::Awake() {
  animator = GetComponent<rt::Animator>();
  text = GetComponentInChildren<rt::TextMesh>(true);
  GoWithTheScene(gameObject());
}

void ParkourCountDown10::SetText(const std::string& str) {
  rt::TextMesh* t = text.get();
  rt::Animator* ani = animator.get();
  if (!t || !ani) return;
  AudioMgr::PlayInGameSound(gameObject(), "count_down_01.wav");
  // From its start: each number replays the state.
  ani->Play("count down", -1, 0);
  t->SetText(str);
}

void ParkourCountDown5::Awake() {
  text = GetComponentInChildren<rt::TextMesh>(true);
  GoWithTheScene(gameObject());
}

void ParkourCountDown5::SetText(const std::string& str) {
  if (rt::TextMesh* t = text.get()) t->SetText(str);
}

void ParkourCountDown5::StartWithReviveMode() { StartRoutine(CoRevive()); }

rt::Routine ParkourCountDown5::CoRevive() {
  for (int i = 0; i < 5; ++i) {
    SetText(std::to_string(5 - i) + "秒后复活");
    // Real time, so the count goes on when the game's time scale is 0. The passes show 5, 4, 3, 2
    // and 1, and the object goes a second after the 1.
    co_await rt::WaitForSecondsRealtime{1};
  }
  rt::Object::Destroy(gameObject());
}
