// Reflection of the combat folder: identity, health, defence, attack, contact and team components.
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/player_terrain_collision_detector.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(PlayerHealth, rt::MonoBehaviour) {}
RT_TYPE(PlayerTerrainCollisionDetector, rt::MonoBehaviour) {}
RT_TYPE(TeamIcon, rt::MonoBehaviour) {}
RT_TYPE(TeamKeeper, rt::MonoBehaviour) { t.Field("id", &TeamKeeper::id); }
RT_TYPE(KingHead, rt::MonoBehaviour) {}
RT_TYPE(RigidbodiesBodyUnit, rt::MonoBehaviour) { t.Field("hp", &RigidbodiesBodyUnit::hp); }
RT_TYPE(PlayerStampingHit, rt::MonoBehaviour) {
  t.Field("added", &PlayerStampingHit::added);
  t.Field("alwaysIsStamping", &PlayerStampingHit::alwaysIsStamping);
}
RT_TYPE(PlayerInfo, rt::MonoBehaviour) {
  using I = PlayerInfo;
  t.Field("onTheTerrainSoundsList", &I::onTheTerrainSoundsList);
  t.Field("myColor", &I::myColor);
  t.Field("myEffectColor", &I::myEffectColor);
}
RT_TYPE(PlayerDefence, rt::MonoBehaviour) {
  t.Field("config_hp", &PlayerDefence::config_hp);
  t.Field("config_time", &PlayerDefence::config_time);
}
RT_TYPE(PlayerAggress, rt::MonoBehaviour) {
  using A = PlayerAggress;
  // Set by the template; the body parts are looked up at creation.
  t.Field("stampClips", &A::stampClips);
  t.Field("dropClips", &A::dropClips);
  t.Field("stampingHitStrength", &A::stampingHitStrength);
  t.Field("timeStampHit", &A::timeStampHit);
  t.Field("stampHitSpline", &A::stampHitSpline);
}
