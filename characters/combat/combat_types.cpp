// Reflection of the combat folder: identity and score, health, defence, attack, contact, team and
// crown components, so the character template carries them and scripts reach them by name.
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/player_terrain_collision_detector.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/particle_system.h"

// The registered names are the enumerators' identifiers, digits included, so renaming an
// enumerator also changes the name that data and scripts must use.
RT_TYPE(KingType) { RT_ENUM_VALUES(t, KingType, None0, Red1, Gold2, Purple3); }

RT_TYPE(PlayerHealth, rt::ScriptBehaviour) {
  using H = PlayerHealth;
  t.Field("edgeDeathAudioClipList", &H::edgeDeathAudioClipList);
  t.Field("fullHp", &H::fullHp);
  t.Field("curBloodBars", &H::curBloodBars);
  // Registered as a method so that a script can kill the character by name instead of writing to
  // the health fields.
  t.Method("Death", &H::Death);
}

// config_hp and config_time are plain settings, while the two sound arrays hold clips; all four
// are reached by name under the same spelling as the member.
RT_TYPE(PlayerDefence, rt::ScriptBehaviour) {
  using D = PlayerDefence;
  t.Field("soundsArray", &D::soundsArray);
  t.Field("soundsArray2", &D::soundsArray2);
  t.Field("config_hp", &D::config_hp);
  t.Field("config_time", &D::config_time);
}

RT_TYPE(DefenceAnimation, rt::ScriptBehaviour) {
  using A = DefenceAnimation;
  t.Field("ani_start", &A::ani_start);
  t.Field("ani_main", &A::ani_main);
  t.Field("ani_end", &A::ani_end);
  t.Field("part_broken", &A::part_broken);
}

// The list mixes template values with match state. What PlayerAggress reads while fighting, such
// as isNotAlive, layer and timeForPlayerTouchTerrained, isn't part of it, so a script can't get at
// those through this entry.
RT_TYPE(PlayerInfo, rt::ScriptBehaviour) {
  using I = PlayerInfo;
  t.Field("onTheTerrainSoundsList", &I::onTheTerrainSoundsList);
  t.Field("myColor", &I::myColor);
  t.Field("myEffectColor", &I::myEffectColor);
  // What the scripts read and the statistics record carries.
  t.Field("characterName", &I::characterName);
  // From here on the values are counters and identity that change with the match, so a reader by
  // name sees the state at the moment of the call and should not keep a copy.
  t.Field("team_index", &I::team_index);
  t.Field("id_in_room", &I::id_in_room);
  t.Field("base_info_name", &I::base_info_name);
  t.Field("base_info_head_type", &I::base_info_head_type);
  t.Field("base_info_sex", &I::base_info_sex);
  t.Field("base_info_lv", &I::base_info_lv);
  t.Field("base_achieve", &I::base_achieve);
  t.Field("last_kill_timestamp", &I::last_kill_timestamp);
  t.Field("kill_num", &I::kill_num);
  t.Field("kill_num_not_die", &I::kill_num_not_die);
  t.Field("continue_kill_num", &I::continue_kill_num);
  t.Field("continue_kill2more_num", &I::continue_kill2more_num);
  t.Field("score", &I::score);
  t.Field("battle_season_score", &I::battle_season_score);
  t.Field("king_type", &I::king_type);
  t.Field("win_level_count", &I::win_level_count);
  t.Field("king_ids_num", &I::king_ids_num);
  t.Field("king_ids_num_total", &I::king_ids_num_total);
  t.Field("death_num", &I::death_num);
  t.Field("CanTakeDamage", &I::CanTakeDamage);
  t.Field("has_kill_boss", &I::has_kill_boss);
  t.Field("score_kill_self_delta", &I::score_kill_self_delta);
}

RT_TYPE(PlayerTerrainCollisionDetector, rt::ScriptBehaviour) {}
// The body parts are missing from the list because Awake finds them by their tag components; a new
// body part needs a tag in the character, not a field here.
RT_TYPE(PlayerAggress, rt::ScriptBehaviour) {
  using A = PlayerAggress;
  // Set by the template; the body parts are looked up at creation.
  t.Field("stampClips", &A::stampClips);
  t.Field("dropClips", &A::dropClips);
  // Awake scales this by a config factor, so a script that reads it afterwards gets the scaled
  // strength and not the template's number.
  t.Field("stampingHitStrength", &A::stampingHitStrength);
  t.Field("timeStampHit", &A::timeStampHit);
  // This curve shapes punches, kicks and the arm swing that follows a throw, so editing it changes
  // all three.
  t.Field("stampHitSpline", &A::stampHitSpline);
}

RT_TYPE(TeamKeeper, rt::ScriptBehaviour) { t.Field("id", &TeamKeeper::id); }
RT_TYPE(TeamIcon, rt::ScriptBehaviour) {}
RT_TYPE(KingCarrier, rt::ScriptBehaviour) {}
RT_TYPE(KingHead, rt::ScriptBehaviour) {
  using K = KingHead;
  t.Field("img_king1", &K::img_king1);
  t.Field("img_king2", &K::img_king2);
  t.Field("img_king3", &K::img_king3);
  t.Field("EffectKing1", &K::EffectKing1);
  t.Field("EffectKing2", &K::EffectKing2);
  t.Field("EffectKing3", &K::EffectKing3);
}

// A weapon can carry this component too: the husk made by PlayerAggress::SyncDropWeapon has it
// removed.
RT_TYPE(RigidbodiesBodyUnit, rt::ScriptBehaviour) {
  t.Field("hp", &RigidbodiesBodyUnit::hp);
  t.Field("animat", &RigidbodiesBodyUnit::animat);
}
RT_TYPE(PlayerStampingHit, rt::ScriptBehaviour) {
  t.Field("soundsList", &PlayerStampingHit::soundsList);
  t.Field("added", &PlayerStampingHit::added);
  t.Field("alwaysIsStamping", &PlayerStampingHit::alwaysIsStamping);
}
// These values have the same names as common rigid body settings but belong to this component, so
// registering them doesn't by itself touch a body.
RT_TYPE(RigidbodyProperty, rt::ScriptBehaviour) {
  using R = RigidbodyProperty;
  t.Field("angularDrag", &R::angularDrag);
  t.Field("drag", &R::drag);
  t.Field("maxAngularVelocity", &R::maxAngularVelocity);
  t.Field("weightMultiplier", &R::weightMultiplier);
}
// rig names the body meant and maxAngular the limit, so the template has to supply the two
// together.
RT_TYPE(RigidbodyPropertyModifier, rt::ScriptBehaviour) {
  t.Field("maxAngular", &RigidbodyPropertyModifier::maxAngular);
  t.Field("rig", &RigidbodyPropertyModifier::rig);
}
