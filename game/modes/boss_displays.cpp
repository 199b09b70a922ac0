/*
 * Finds the character that owns the aim display, eases the display toward that character's aim
 * target while it flies, and hides the displays on request.
 */
#include "game/modes/boss_displays.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(BossParticle, rt::ScriptBehaviour) {}
RT_TYPE(BossAim, rt::ScriptBehaviour) {}
RT_TYPE(BossNormal, rt::ScriptBehaviour) {}

void BossAim::Awake() {
  controller = GetComponentInParent<PlayerRootScript>(true);
  gameObject()->SetActive(false);
}

void BossAim::Update() {
  PlayerRootScript* p = controller.get();
  if (!p || !p->flyAble || !p->aimTargetTransform) return;
  const rt::Quaternion to = p->aimTargetTransform->rotation();
  // The step is a share of the remaining angle: at 0.02 s per frame it covers 8 percent, so the
  // turn slows as it closes in.
  transform()->SetRotation(rt::Quaternion::Slerp(transform()->rotation(), to, 4 * rt::Time::deltaTime()));
}

void BossNormal::Hide() { gameObject()->SetActive(false); }
