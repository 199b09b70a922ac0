/*
 * Advances the characters' timers and applies their landing effects, turning, balance, steps,
 * input, flight and standing forces. Each system's Run walks an entity table, resolves an entity
 * into a Body and skips it when a needed part is missing. The systems pass results to each other
 * through fields on those parts: StandupSystem, for instance, sets the flag that
 * PlayerMiscUpdateSystem tests and the factor that ApplyGravitySystem multiplies by. RegisterAll
 * hands six systems to the frame updater and four to the fixed updater, and a static initialiser
 * calls it and sets the execution order.
 */
#include "characters/body/body_systems.h"

#include <algorithm>
#include <cmath>

#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/player_terrain_collision_detector.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "net/battle/battle_server.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/math.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"

using rt::ForceMode;
using rt::Rigidbody;
using rt::Vector3;
using Part = PlayerRigidbodiesRoot::Type;

namespace {

// One live entity's cached parts; null when the entity is dirty or its hub is gone.
struct Body {
  PlayerPhysicsMisc* misc = nullptr;
  PlayerRootScript* player = nullptr;
  PlayerInfo* info = nullptr;
};

// True only when misc, player and info were all found, so after a true result callers use these
// three without null checks. The parts below them, such as stand, step, move or health, still need
// a check of their own. On false, b may be half filled and must not be used.
bool Resolve(const DOTS::EntityPtr& e, Body& b) {
  if (!e || e->IsDirty) return false;
  b.misc = e->misc.get();
  b.player = e->controller.get();
  if (!b.misc || !b.player) return false;
  b.info = b.misc->info.get();
  return b.info != nullptr;
}

bool Alive(const Body& b) { return !b.info->isNotAlive; }
// PlayerInfoSystem adds frame time to this counter, so a negative value works as a delay: from -2
// it passes zero after about two seconds.
bool DroppedIn(const Body& b) { return b.info->timeForPlayerDropFromSky > 0; }

// The local user's stick for the own character, the received value for others; an invalid
// received value reads as neutral.
float VerticalInput(const Body& b) {
  if (PlayerRootScript::IsSelf(b.player)) {
    JoyStick* s = JoyStick::ins();
    return s ? s->mStickY : 0.0f;
  }
  float y = b.misc->stand ? b.misc->stand->JoyStickY : 0.0f;
  // Callers turn this value into forces, so an invalid one must not get past here.
  return IsVaild(y) ? y : 0.0f;
}

Rigidbody* PartOf(const Body& b, int type) { return b.player->GetRigidbody(type); }

void PlayRandom(rt::AudioSource* src, const std::vector<rt::Ref<rt::AudioClip>>& clips, float volume) {
  if (!src || clips.empty()) return;
  // Needs Range to leave out its upper bound, since an index equal to size() would be outside the
  // list.
  auto& clip = clips[size_t(rt::Random::Range(0, int(clips.size())))];
  if (clip) src->PlayOneShot(clip.get(), volume);
}

}  // namespace

void PlayerMiscUpdateSystem::Run(const DOTS::EntityTable& list) {
  const float d = rt::Time::deltaTime();
  // The pull is added once per frame, without frame time: at normal speed about one frame per
  // physics step. In slow motion several frames share one step and their pulls add up there
  // (four at time scale 0.3), dragging the body down past what the stand lift holds; scaled by the
  // time scale, a step gets the pull of normal speed.
  const float scale = rt::Time::timeScale();
  // At scale 0.3 each frame adds -180, so three or four frames sharing a step sum to between -540
  // and -720, close to the -600 of normal speed. Above scale 1 the pull stays at -600.
  const Vector3 shinPull = scale < 1 ? Vector3(0, -600 * scale, 0) : Vector3(0, -600, 0);
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    if (PlayerHealth* h = b.player->health.get()) {
      h->timeFromAwake += d;
      h->timeFromReduceHpFormHit += d;
      // Runs only while the character is dead; a single frame alive sets it back to zero, so a
      // later death is timed from the start.
      h->timeForDeath = b.info->isNotAlive ? h->timeForDeath + d : 0.0f;
    }
    if (PlayerDefence* s = b.player->playerDefence.get()) {
      s->timeForUsed += d;
      s->timeForLastDefenceRun += d;
    }
    // StandupSystem keeps this flag true while the last ground contact is under 0.3 s old and the
    // drop is over. The pull works against the upward force that StandSystem puts on the head.
    if (b.misc->stand && b.misc->stand->enableForce) {
      if (Rigidbody* kl = PartOf(b, Part::KL)) kl->AddForce(shinPull, ForceMode::Force);
      if (Rigidbody* kr = PartOf(b, Part::KR)) kr->AddForce(shinPull, ForceMode::Force);
    }
  }
}

void PlayerInfoSystem::Run(const DOTS::EntityTable& list) {
  const float d = rt::Time::deltaTime();
  // When true, no entity gets landing effects in this run, but the timers below still advance.
  const bool tie = DevConfig::MemoryOrCpuUseageTypeIsTie();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    PlayerInfo& info = *b.info;
    info.timeForPlayerDropFromSky += d;
    info.timeIntervalForLastJump += d;
    info.timeVertialTerrain += d;
    // Ground contact has to coincide with a touch timer above 0.395 s, so a short hop that never
    // gets that far gives no shake, sound or particles. The timers must be advanced before this
    // line, because it skips the rest of the loop body.
    if (!(info.areOnTheTerrained && info.timeForPlayerTouchTerrained > 0.395f && !tie && info.landParticle)) continue;
    if (ScreenShocker* shaker = ScreenShocker::ins()) shaker->PostShock(info.down_001);
    PlayRandom(info.audioSource.get(), info.onTheTerrainSoundsList, Settings::EffectVolume());
    // The child particle systems are searched for at the first landing and kept. Children added
    // afterwards are not picked up, and a kept reference that has become null is skipped below.
    if (!info.cacheLooked) {
      info.cacheLooked = true;
      for (auto* p : info.landParticle->gameObject()->GetComponentsInChildren<rt::ParticleSystem>(true))
        info.cache.emplace_back(p);
    }
    for (auto& ref : info.cache) {
      if (auto* p = ref.get()) {
        p->transform()->SetPosition(info.landPosition);
        p->Play();
      }
    }
  }
}

void YAxisRotationSystem::Run(const DOTS::EntityTable& list) {
  const float d = rt::Time::deltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    Rigidbody* hip = b.player->hipRig.get();
    if (!hip) continue;
    rt::Transform* t = hip->transform();
    Vector3 p = t->position();
    // The target lies 10 units along world +z when looking right and along -z when looking left.
    // Its x in the hip's own space is the sideways offset that is left to turn away: 0 gives no
    // torque, and 0.5 gives -5000 * d about the up axis.
    Vector3 target = b.player->isLookRightNow ? p + Vector3(0, 0, 10) : p - Vector3(0, 0, 10);
    float x = t->InverseTransformPoint(target).x;
    hip->AddTorque(Vector3::up * d * 10000 * (-x), ForceMode::Acceleration);
  }
}

void KeepBalanceSystem::Run(const DOTS::EntityTable& list) {
  const float d = rt::Time::deltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b) || !DroppedIn(b) || !b.info->areOnTheTerrained) continue;
    Rigidbody* ll = PartOf(b, Part::LL);
    Rigidbody* lr = PartOf(b, Part::LR);
    // A missing part counts as a zero vector, so it adds nothing to the sum below and has the
    // smallest possible x in the comparison.
    Vector3 uL = ll ? ll->transform()->up() : Vector3::zero;
    Vector3 uR = lr ? lr->transform()->up() : Vector3::zero;
    // The side whose up vector leans less along x takes the push, and a tie goes to KR. With uL.x
    // = 0.1 and uR.x = -0.4, KL is pushed.
    Rigidbody* pushed = std::fabs(uL.x) < std::fabs(uR.x) ? PartOf(b, Part::KL) : PartOf(b, Part::KR);
    if (!pushed) continue;
    Vector3 v = uL + uR;
    float m = b.info->stepStatus != 0 ? 1.0f : 1.5f;
    // Height is dropped, so the push is purely horizontal. When the up vectors sum to (0.2, 1.8,
    // 0.1) and m is 1.5, the force is (3000, 0, 1500) * d; while stepping, m is 1 and the push is
    // a third weaker.
    pushed->AddForce(Vector3(v.x, 0, v.z) * 10000 * m * d, ForceMode::Acceleration);
  }
}

void PlayerStepSystem::Run(const DOTS::EntityTable& list) {
  const float d = rt::Time::deltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    PhysicsMisc::PlayerStep* step = b.misc->step.get();
    if (!step) continue;
    step->timeForTick += d;
    step->soundsTick += d;
    PlayerInfo& info = *b.info;
    // Both ticks advance before this test, so the waiting time also runs while the character
    // stands still or is in the air.
    if (!(info.timeForPlayerTouchTerrained < 0.1f && info.stepStatus != 0 && step->timeForTick > 0.1f)) continue;
    Rigidbody* ll = PartOf(b, Part::LL);
    Rigidbody* lr = PartOf(b, Part::LR);
    Vector3 uL = ll ? ll->transform()->up() : Vector3::zero;
    Vector3 uR = lr ? lr->transform()->up() : Vector3::zero;
    // Crossing 90 degrees between the two up vectors flips isLeft. Resetting the tick then blocks
    // another flip for 0.1 s, as the angle can stay above 90 for several frames.
    if (!(Vector3::Angle(uR, uL) > 90)) continue;
    info.isLeft = !info.isLeft;
    step->timeForTick = 0;
    if (!step->soundArray.empty() && step->soundsTick > 0.1f) {
      // Reset even when the volume is zero or the character is dead, so the sound interval runs
      // the same whether or not a clip is played.
      step->soundsTick = 0;
      float vol = Settings::EffectVolume();
      if (vol > 0 && Alive(b)) PlayRandom(b.player->audioSource.get(), step->soundArray, vol);
    }
  }
}

void PlayerOptUpdateSystem::Run(const DOTS::EntityTable& list) {
  JoyStick* stick = JoyStick::ins();
  const float stickX = stick ? stick->StickX() : 0.0f;
  const float stickY = stick ? stick->mStickY : 0.0f;
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    PlayerRootScript* player = b.player;
    PlayerInfo& info = *b.info;
    if (info.isNotAlive) continue;
    if (PlayerRootScript::IsSelf(player)) {
      if (!player->isRobot && !player->IsAI) {
        // Zero stops the leg swaps in PlayerStepSystem and selects the stronger 1.5 factor in
        // KeepBalanceSystem.
        info.stepStatus = 0;
        FireJoyStick* fire = FireJoyStick::ins();
        ThrowJoyStick* thr = ThrowJoyStick::ins();
        if (rt::Transform* aim = player->aimTargetTransform.get()) {
          // Fire wins when both sticks are held, and with neither held the aim keeps its last
          // rotation. While flying, the fire stick's own rotation is used even for a forward shot;
          // the throw stick makes no such exception.
          if (fire && fire->mDown) {
            aim->SetRotation(fire->fireForward && !player->flyAble ? fire->GetForwardRotationAim(player->isLookRightNow)
                                                                   : fire->rotationAim);
          } else if (thr && thr->mDown) {
            aim->SetRotation(thr->throwForward ? thr->GetForwardRotationAim(player->isLookRightNow) : thr->rotationAim);
          }
        }
        if (player->flyAble) {
          player->Fly(Vector3(0, stickY, -stickX), 0.5f);
        } else {
          if (stick && stick->PCJumpPressed) player->Jump(false, false);
          if (MobileInput* mi = MobileInput::ins(); mi && mi->mJumpPressed) {
            player->Jump(false, false);
            // Clearing the press makes one touch give one jump. With multi-jump enabled it stays
            // set, and Jump is called each frame until the press is cleared elsewhere.
            if (!DevConfig::EnableMultiJump) mi->mJumpPressed = false;
          }
          // hasJumped lets one upward push jump once. With the stick held, y = 0.6 jumps, 0.8 does
          // nothing, 0 keeps the latch, -0.1 clears it and 0.3 jumps again; letting go of the
          // stick clears it as well.
          if (!stick || !stick->mIsDown) {
            player->hasJumped = false;
          } else if (!player->hasJumped && stickY > 0) {
            player->Jump(false, false);
            player->hasJumped = true;
          } else if (stickY < 0 && player->hasJumped) {
            player->hasJumped = false;
          }
          // Stick values within 0.05 of the centre are ignored. The direction is also recorded in
          // motivationStatus, the field from which the replay branch further down drives other
          // characters.
          if (stickX < -0.05f) {
            player->Left();
            player->motivationStatus = player->motivationStatus | MotivationStatus::GoLSide;
          }
          if (stickX > 0.05f) {
            player->Right();
            player->motivationStatus = player->motivationStatus | MotivationStatus::GoRSide;
          }
        }
      }
      // Outside the manual-input block, so it also covers an own character that is a robot or AI:
      // as long as the drop counter is negative, the defence is ended every frame.
      if (info.timeForPlayerDropFromSky < 0 && player->playerDefence) player->playerDefence->Over();
      continue;
    }
    // Every other character replays its received bits; offline, bots are driven by their driver alone.
    if (player->IsAI && !BattleServer::IsNetwork()) continue;
    // Reads the field anew for each test, so a change made by an earlier Jump or Left call would
    // be seen by the next one.
    auto bits = [&] { return int(player->motivationStatus); };
    if (player->flyAble) {
      const bool jump = IsBits(bits(), int(MotivationStatus::VerticalTerrainJump)) ||
                        IsBits(bits(), int(MotivationStatus::TerrainJump));
      float j = jump ? 1.0f : 0.0f;
      // Uses the same sign as the own character's -stickX: right is -1 and left is 1, with right
      // winning if both bits are set. The bits hold no downward input, so the vertical part is 0
      // or 1.
      float h = IsBits(bits(), int(MotivationStatus::GoRSide))   ? -1.0f
                : IsBits(bits(), int(MotivationStatus::GoLSide)) ? 1.0f
                                                                 : 0.0f;
      player->Fly(Vector3(0, j, h), 0.5f);
      continue;
    }
    if (IsBits(bits(), int(MotivationStatus::VerticalTerrainJump))) player->Jump(true, true);
    if (IsBits(bits(), int(MotivationStatus::TerrainJump))) player->Jump(true, false);
    if (IsBits(bits(), int(MotivationStatus::GoLSide))) player->Left();
    if (IsBits(bits(), int(MotivationStatus::GoRSide))) player->Right();
  }
}

void MovetivationSystem::Run(const DOTS::EntityTable& list) {
  const float s = rt::Time::fixedDeltaTime();
  const float t = rt::Time::deltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    PhysicsMisc::Movetivation* move = b.misc->move.get();
    if (!move) continue;
    // Fades for grounded characters too, because it comes before the flyAble test. At 0.95 per
    // run, about half is left after 14 runs.
    move->flyNormal *= 0.95f;
    PlayerRootScript* player = b.player;
    if (!player->flyAble) continue;
    if (b.info->timeForPlayerDropFromSky >= 0) {
      const float k = player->aggress ? player->aggress->motivateFactor : 1.0f;
      const float r = move->rateForAdded;
      const Vector3 lift = Vector3::up * 0.37f;
      Rigidbody* torso = player->rigTorso.get();
      // All parts get the push scaled by the rate r, then the torso gets one of its own without r;
      // the constant lift that follows is shared out in the same way.
      for (auto& ref : player->allRigidbodies)
        if (auto* rb = ref.get()) rb->AddForce(move->flyNormal * r * k * t, ForceMode::Acceleration);
      if (torso) torso->AddForce(move->flyNormal * k * t, ForceMode::Acceleration);
      for (auto& ref : player->allRigidbodies)
        if (auto* rb = ref.get()) rb->AddForce(lift * r * k * t, ForceMode::Acceleration);
      if (torso) torso->AddForce(lift * k * t, ForceMode::Acceleration);
    }
    // Both hands are pulled down equally but get opposite forward forces, which drives them apart.
    // This sits outside the drop test, so it also acts while the counter is still negative.
    if (Rigidbody* lh = player->rigidbodyLeftHand.get())
      lh->AddForce((move->down * 2000 + move->forward * 2000) * s, ForceMode::Acceleration);
    if (Rigidbody* rh = player->rigidbodyRightHand.get())
      rh->AddForce((move->down * 2000 + move->forward * (-2000)) * s, ForceMode::Acceleration);
  }
}

void StandupSystem::Run(const DOTS::EntityTable& list) {
  // When time has almost stopped, enableForce and the fall factor keep their last values.
  if (rt::Time::timeScale() < 0.1f) return;
  const float s = rt::Time::fixedDeltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b)) continue;
    PhysicsMisc::Standup* stand = b.misc->stand.get();
    if (!stand) continue;
    PlayerRootScript* player = b.player;
    if (!player->flyAble && !player->isRobot && !player->IsAI) {
      if (Rigidbody* hip = PartOf(b, Part::Hip)) {
        float y = VerticalInput(b);
        // The clamp is 0 for any y of -0.5 or more, so only a stick pulled past halfway down
        // presses on the hip. At y = -1 it gives -0.5, a force of -60000 * s.
        hip->AddForce(Vector3::up * 60 * s * rt::Math::Clamp(y + 0.5f, -1.0f, 0.0f) * 2000, ForceMode::Acceleration);
      }
    }
    stand->enableForce = b.info->timeForPlayerTouchTerrained < 0.3f && b.info->timeForPlayerDropFromSky > 0;
    // The factor grows by the step length in the air and reaches 1 after one second, so the extra
    // pull in ApplyGravitySystem builds up during a fall. Ground contact or flight returns it to 0
    // at once.
    if (b.info->areOnTheTerrained || player->flyAble)
      stand->forceForGravitationalEnergy = 0;
    else
      stand->forceForGravitationalEnergy = rt::Math::Clamp(stand->forceForGravitationalEnergy + s, 0.0f, 1.0f);
  }
}

void ApplyGravitySystem::Run(const DOTS::EntityTable& list) {
  if (rt::Time::timeScale() < 0.1f) return;
  const float s = rt::Time::fixedDeltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b) || !DroppedIn(b)) continue;
    PhysicsMisc::Standup* stand = b.misc->stand.get();
    PlayerRigidbodiesRoot* root = b.player->rigidbodiesRoot.get();
    if (!stand || !root) continue;
    // Half a second into a fall the factor is 0.5, and each part gets down * 2500 * s; on the
    // ground it is 0 and nothing is added.
    const Vector3 f = stand->down * s * stand->forceForGravitationalEnergy * 5000;
    for (auto& ref : root->rigidies)
      if (auto* rb = ref.get()) rb->AddForce(f, ForceMode::Acceleration);
  }
}

void StandSystem::Run(const DOTS::EntityTable& list) {
  if (rt::Time::timeScale() < 0.1f) return;
  const float s = rt::Time::fixedDeltaTime();
  for (auto& [key, e] : list) {
    Body b;
    if (!Resolve(e, b) || !DroppedIn(b) || !b.info->areOnTheTerrained) continue;
    PhysicsMisc::Standup* stand = b.misc->stand.get();
    Rigidbody* head = PartOf(b, Part::H);
    if (!stand || !head) continue;
    // At y = -1 this is -1, and subtracting it below moves the spline input up by 1. Robots and
    // sticks at -0.5 or higher give 0 and leave the input as it is.
    float c = b.player->isRobot ? 0.0f : 2 * rt::Math::Clamp(VerticalInput(b) + 0.5f, -1.0f, 0.0f);
    float a = stand->splineForStandLiftNormal.Evaluate(b.info->disFromTerrainFactor - c) * 120000;
    // Scales the lift during the first second after the drop. DroppedIn has already ruled out
    // values of zero or less, so the input lies between 0 and 1.
    if (b.info->timeForPlayerDropFromSky < 1) a *= stand->splineForStandLift.Evaluate(b.info->timeForPlayerDropFromSky);
    // Head speed adds lift whatever its direction: moving at 3 units per second adds 300 * s
    // upwards.
    head->AddForce(Vector3::up * (a + head->velocity().magnitude() * 100) * s, ForceMode::Acceleration);
  }
}

namespace BodySystems {
void RegisterAll() {
  // The function-local static makes the registrations run once however often this is called; a
  // second pass would register each system again and double its forces and timers.
  static const bool once = [] {
    using DOTS::SystemMgr::SystemFixedUpdater;
    using DOTS::SystemMgr::SystemUpdater;
    SystemUpdater::Register(&PlayerMiscUpdateSystem::Run);
    SystemUpdater::Register(&PlayerInfoSystem::Run);
    SystemUpdater::Register(&YAxisRotationSystem::Run);
    SystemUpdater::Register(&KeepBalanceSystem::Run);
    SystemUpdater::Register(&PlayerStepSystem::Run);
    SystemUpdater::Register(&PlayerOptUpdateSystem::Run);
    SystemFixedUpdater::Register(&MovetivationSystem::Run);
    SystemFixedUpdater::Register(&StandupSystem::Run);
    SystemFixedUpdater::Register(&ApplyGravitySystem::Run);
    SystemFixedUpdater::Register(&StandSystem::Run);
    return true;
  }();
  (void)once;
}
}  // namespace BodySystems

namespace {
// Per frame: the info update reads the detectors, the runner's systems use what it measured, and
// the detectors reset last (resetting earlier drops ground contact in frames without a step).
const bool kRegistered = [] {
  // Runs during static initialisation, so no other code has to call it first, and a later call to
  // RegisterAll changes nothing.
  BodySystems::RegisterAll();
  rt::ExecutionOrder::Set<PlayerInfo>(-200);
  rt::ExecutionOrder::Set<SystemRunner>(-100);
  rt::ExecutionOrder::Set<PlayerTerrainCollisionDetector>(100);
  return true;
}();
}  // namespace
