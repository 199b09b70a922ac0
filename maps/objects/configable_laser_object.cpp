/*
 * Runs a blinking beam through three commands: 1 hides it, 2 shows it and 3 starts the warning
 * effect. OnUpdate keeps the timetable and sends the commands, OnSyncMapCustomCmd carries them
 * out, and FixedUpdate casts and strikes along the beam. ShowLine and ParticlePlay link them: the
 * command handler sets both, and the timetable reads them to see which phase it is in. timeBlink
 * covers one shown and one hidden phase and restarts when the beam shows again.
 */
#include "maps/objects/configable_laser_object.h"

#include "maps/objects/rotate_cmd_with_angle.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/particle_system.h"

RT_TYPE(ConfigableLaserObject, SyncableMapObject) {
  using S = ConfigableLaserObject;
  t.Field("clincherCmd", &S::clincherCmd);
  t.Field("showMode", &S::showMode);
  t.Field("ShowModeBlinkTimeShow", &S::ShowModeBlinkTimeShow);
  t.Field("ShowModeBlinkTimeHide", &S::ShowModeBlinkTimeHide);
  t.Field("ShowModeShowFirst", &S::ShowModeShowFirst);
  t.Field("time", &S::time);
  t.Field("RayLineMaskForDistance", &S::RayLineMaskForDistance);
  t.Field("child", &S::child);
  t.Field("part", &S::part);
  t.Field("SpeedForHostRotation", &S::SpeedForHostRotation);
  t.Field("direction", &S::direction);
  t.Field("RotationDelayTime", &S::RotationDelayTime);
  t.Field("particleObject", &S::particleObject);
  t.Field("particleSystem", &S::particleSystem);
  t.Field("timeBlink", &S::timeBlink);
  t.Field("ShowLine", &S::ShowLine);
  t.Field("ParticlePlay", &S::ParticlePlay);
  t.Field("hasHit", &S::hasHit);
}

void ConfigableLaserObject::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd) | int32_t(SyncMapObjectType::Lerp_Linear);
  part = rayline::FindSpark(gameObject());
  if (rt::ParticleSystem* spark = part.get()) spark->Play();
  child = rayline::FindBeam(gameObject());
  rt::Transform* parent = transform()->parent();
  clincherCmd = parent ? parent->GetComponent<ClincherCmd>() : nullptr;
  // The jaw is held from the start; in this class only command 2 releases it.
  if (ClincherCmd* jaw = clincherCmd.get()) jaw->canHandle = false;
  if (rt::GameObject* fx = particleObject.get()) {
    particleSystem = fx->GetComponentInChildren<rt::ParticleSystem>(true);
    if (rt::ParticleSystem* warn = particleSystem.get()) warn->Stop();
  }
  // This must come after the lookups above, because the command handler does nothing without the
  // beam, spark and warning effect. The timer starts at the end of the shown phase, so with times
  // 5 and 2 it begins at 5 and the beam first shows just after 7.
  if (!ShowModeShowFirst && showMode == ShowMode::Blink) {
    OnSyncMapCustomCmd(1);
    timeBlink = ShowModeBlinkTimeShow;
  }
}

void ConfigableLaserObject::OnSyncMapCustomCmd(int32_t cmd) {
  rt::GameObject* beam = child.get();
  rt::ParticleSystem* spark = part.get();
  rt::ParticleSystem* warn = particleSystem.get();
  // With one of the three effects absent the whole command is dropped, and ShowLine keeps its
  // value.
  if (!beam || !spark || !warn) return;
  ClincherCmd* jaw = clincherCmd.get();
  switch (cmd) {
    case 1:
      ShowLine = false;
      beam->SetActive(false);
      spark->gameObject()->SetActive(false);
      if (jaw) jaw->canHandle = false;
      break;
    case 2:
      ShowLine = true;
      beam->SetActive(true);
      spark->gameObject()->SetActive(true);
      // Showing the beam starts a new cycle; clearing ParticlePlay below lets the next warning be
      // sent.
      timeBlink = 0;
      if (jaw) jaw->canHandle = true;
      ParticlePlay = false;
      break;
    case 3:
      warn->Play();
      ParticlePlay = true;
      break;
    default:
      break;
  }
}

void ConfigableLaserObject::OnUpdate() {
  const float dt = rt::Time::deltaTime();
  if (showMode == ShowMode::Blink) {
    timeBlink += dt;
    const float show = ShowModeBlinkTimeShow, hide = ShowModeBlinkTimeHide;
    // The warning is due kWarnAhead before the cycle ends: with times 5 and 3 it starts just after
    // 6 and the beam follows after 8. If the hidden phase is shorter than 2 s, the warning starts
    // while the beam still shows.
    if (timeBlink > show + hide - kWarnAhead && !ParticlePlay) SendMapCustomCmd(3);
    // ShowLine picks the command: with times 5 and 2, a shown beam is hidden after 5 and a hidden
    // one shown after 7.
    if (timeBlink > show && ShowLine)
      SendMapCustomCmd(1);
    else if (timeBlink > show + hide && !ShowLine)
      SendMapCustomCmd(2);
  }
  // The number behind the direction value multiplies the angle, so it sets the sense of the turn;
  // the frame time keeps the speed independent of frame rate.
  if (BattleServer::IsHost() && CurrentTime > RotationDelayTime)
    transform()->Rotate(rt::Vector3::forward, float(int32_t(direction)) * dt * SpeedForHostRotation);
}

void ConfigableLaserObject::FixedUpdate() {
  // In mode None the cast runs at each physics step whatever ShowLine says; in the other modes a
  // hidden beam neither casts nor strikes.
  if (showMode != ShowMode::None && !ShowLine) return;
  const rayline::Cast c = rayline::CastAndStrike(transform(), -1, kLength, RayLineMaskForDistance);
  // The laser keeps its beam where it is and only resizes and turns it.
  rayline::ShowLongBeam(c, transform(), child ? child->transform() : nullptr, part.get(), {-1, false, -4, 0});
}
