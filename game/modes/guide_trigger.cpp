/*
 * Passes level events on to the tutorial director as a trigger type with optional text parameters,
 * and does nothing while there is no director. The position trigger builds on this: when the local
 * character's collider enters, it sends its id and destroys its own object.
 */
#include "game/modes/guide_trigger.h"

#include "characters/body/player_root_script.h"
#include "game/modes/guide_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

RT_TYPE(GuideTriggerBase, rt::ScriptBehaviour) { t.Field("triggerType", &GuideTriggerBase::triggerType); }
RT_TYPE(GuidePosTrigger, GuideTriggerBase) {
  t.Field("posId", &GuidePosTrigger::posId);
  t.Field("hasTriggered", &GuidePosTrigger::hasTriggered);
}

void GuideTriggerBase::Trigger() {
  if (GuideMgr* mgr = GuideMgr::ins()) mgr->TriggerDrama(triggerType);
}

void GuideTriggerBase::Trigger(const std::string& key1, const std::string& value1) {
  GuideMgr* mgr = GuideMgr::ins();
  if (!mgr || key1.empty() || value1.empty()) return;
  mgr->TriggerDrama(triggerType, GuideTriggerParams{{key1, value1}});
}

void GuideTriggerBase::Trigger(const std::string& key1, const std::string& value1, const std::string& key2,
                               const std::string& value2) {
  GuideMgr* mgr = GuideMgr::ins();
  if (!mgr || key1.empty() || value1.empty() || key2.empty() || value2.empty()) return;
  mgr->TriggerDrama(triggerType, GuideTriggerParams{{key1, value1}, {key2, value2}});
}

void GuidePosTrigger::OnTriggerEnter(rt::Collider* other) {
  if (hasTriggered || !other) return;
  // Looks at the root, so whichever limb's collider enters first counts as the character.
  auto* character = other->transform()->root()->GetComponent<PlayerRootScript>();
  if (!character || character != PlayerRootScript::self()) return;
  // Set before the delivery, so further colliders of the same body cannot fire it again while the
  // object still exists.
  hasTriggered = true;
  // Step conditions compare text exactly, so posId 3 completes a step that asks for "3".
  Trigger("posId", std::to_string(posId));
  rt::Object::Destroy(gameObject());
}
