/*
 * Lowers one counter per blow and turns its end into a delayed removal. Calculate reduces value
 * and sends the result; OnSyncMapCustomCmd stores what arrives and calls Destroy at 0 or below.
 * Destroy plays, raises the event and sets a time mark, while the removal itself waits for Tick. A
 * Time object also expires through Calculate, so its end takes the same path as a blow.
 */
#include "maps/objects/map_object_destructible.h"

#include <algorithm>
#include <limits>

#include "characters/body/player_root_script.h"
#include "foundation/config/settings.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

namespace {

// Once, on the local character's own source at the sound-effect volume; nothing without one.
void PlayOnLocalCharacter(rt::AudioClip* clip) {
  PlayerRootScript* local = PlayerRootScript::self();
  rt::AudioSource* src = local ? local->audioSource.get() : nullptr;
  if (src && clip) src->PlayOneShot(clip, Settings::EffectVolume());
}

}  // namespace

void MapObjectDestructible::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd);
  // Only Time objects get a real mark here; the others keep theirs, kNever by default, so the
  // expiry test in Tick does not fire for them.
  if (eDestroyWay == DestroyWay::Time) markValue = rt::Time::fixedTime();
}

void MapObjectDestructible::Calculate(int how, PlayerRootScript* who, const rt::RaycastHit&, const rt::Vector3&) {
  damager = who;
  // Saturating: the black hole's blow is the largest int.
  const int64_t lost = eDestroyWay == DestroyWay::Times ? 1 : int64_t(how);
  // A value of -5 hit for 2147483647 would leave the int32 range, hence the 64-bit difference and
  // the floor.
  value = int32_t(std::max<int64_t>(int64_t(value) - lost, std::numeric_limits<int32_t>::min()));
  SendMapCustomCmd(value);
}

void MapObjectDestructible::OnSyncMapCustomCmd(int32_t k) {
  value = k;
  if (k <= 0) {
    Destroy(true, true, true);
    return;
  }
  PlayOnLocalCharacter(calculateAudioClip.get());
}

void MapObjectDestructible::Tick() {
  const float now = rt::Time::fixedTime();
  // A Time object with value 5 marked at 12 expires on the first tick past 17: the blow of 5
  // leaves 0, and value > 0 then stops a second one.
  if (value > 0 && now > markValue + float(value)) Calculate(value, nullptr, rt::RaycastHit{}, transform()->forward());
  if (now > delayRemoveMarkTime + delayRemoveTime) {
    // Reset first, so the removal is not repeated if Tick runs again before the object is gone.
    delayRemoveMarkTime = kNever;
    if (MultiPlayerMgr* room = MultiPlayerMgr::ins(); room && room->HasSyncMapObject(this))
      room->RemoveSyncMapObject(this);
    rt::Object::Destroy(gameObject());
  }
}

void MapObjectDestructible::Destroy(bool effect, bool audio, bool event) {
  rt::Transform* t = transform();
  if (rt::Prefab* tpl = onDestroyEffectTemplate.get(); effect && tpl) tpl->Instantiate(t->position(), t->rotation());
  if (audio) PlayOnLocalCharacter(onDestroyAudioClip.get());
  delayRemoveMarkTime = rt::Time::fixedTime();
  if (event) {
    destroyEvent.Call(this);
    destroyEvent.Clear();
  }
}

RT_TYPE(MapObjectDestructible::DestroyWay) {
  using W = MapObjectDestructible::DestroyWay;
  RT_ENUM_VALUES(t, W, Time, Times, HP);
}
RT_TYPE(MapObjectDestructible, BombTicker) {
  using D = MapObjectDestructible;
  t.Field("eDestroyWay", &D::eDestroyWay);
  t.Field("value", &D::value);
  t.Field("markValue", &D::markValue);
  t.Field("calculateAudioClip", &D::calculateAudioClip);
  t.Field("delayRemoveTime", &D::delayRemoveTime);
  t.Field("delayRemoveMarkTime", &D::delayRemoveMarkTime);
  t.Field("onDestroyEffectTemplate", &D::onDestroyEffectTemplate);
  t.Field("onDestroyAudioClip", &D::onDestroyAudioClip);
}
