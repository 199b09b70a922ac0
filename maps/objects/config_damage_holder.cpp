/*
 * Counts the touches of each character and stops reacting to one that has used up its damage_per.
 * A touch is counted first; then the host takes health, and a struck body part shows the hit on
 * whichever machine counted it. Setting canDestroy turns the holder off.
 */
#include "maps/objects/config_damage_holder.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"

int ConfigDamageHolder::TimesOf(const PlayerRootScript* p) const {
  for (const Info& i : infos)
    if (i.target.get() == p) return i.times;
  return 0;
}

void ConfigDamageHolder::OnCollisionEnter(const rt::Collision& c) {
  if (canDestroy) return;
  rt::GameObject* other = c.gameObject();
  if (!other) return;
  // Counting goes by the root character, so two limbs touching the holder draw on the same
  // allowance.
  PlayerRootScript* character = other->transform()->root()->GetComponent<PlayerRootScript>();
  if (!character) return;
  RigidbodiesBodyUnit* part = other->GetComponent<RigidbodiesBodyUnit>();
  // With damage_per 1 the first touch finds 0 and goes on; the second finds 1 and stops here.
  if (TimesOf(character) >= damage_per) return;
  Info* info = nullptr;
  for (Info& i : infos)
    if (i.target.get() == character) info = &i;
  // The pointer is taken from the new entry itself, since growing the vector may move the earlier
  // ones.
  if (!info) info = &infos.emplace_back(Info{character, 0});
  ++info->times;
  // A touch by a weapon has already been counted above, though it neither takes health nor shows a
  // hit.
  const bool weapon = part && part->thisIsWeapon;
  if (BattleServer::IsHost() && !weapon)
    if (PlayerHealth* h = character->health.get()) h->TakeDamage(nullptr, damage);
  if (part && !weapon)
    part->TakeDamageWithParticlePreShow(float(damage), transform()->position(), transform()->forward());
}

RT_TYPE(ConfigMapObjectBase, rt::ScriptBehaviour) {
  t.Field("canDestroy", &ConfigMapObjectBase::canDestroy);
  t.Property("CanDestroy", &ConfigMapObjectBase::CanDestroy);
}
RT_TYPE(ConfigDamageHolder::Info) {
  t.Field("target", &ConfigDamageHolder::Info::target);
  t.Field("times", &ConfigDamageHolder::Info::times);
}
RT_TYPE(ConfigDamageHolder, ConfigMapObjectBase) {
  using D = ConfigDamageHolder;
  t.Field("damage", &D::damage);
  t.Field("damage_per", &D::damage_per);
  t.Field("time_destroy", &D::time_destroy);
  t.Field("infos", &D::infos);
}
