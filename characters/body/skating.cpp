/*
 * Pushes characters along a slippery surface while their body colliders are inside its trigger.
 * Each surface keeps one counted record per character, created on the first collider to enter and
 * removed in Update some frames after the last one leaves. The sliding strength and the id of the
 * surface in charge live in the character's SkatingWidget, so overlapping surfaces do not push it
 * together. SkatingAttenuation wears that strength down on contact. Records are reused through a
 * static pool that lasts as long as any started surface.
 */
#include "characters/body/skating.h"

#include <algorithm>
#include <cmath>

#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/combat/player_info.h"
#include "foundation/config/const.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

struct SkatingReset {
  static void Run() {
    Skating::reuseForce = 0;
    Skating::mSkatingDataPool.clear();
    Skating::mSkatingDataPoolReferenceCount = 0;
  }
};
RT_STATIC_RESET(Skating, { SkatingReset::Run(); });

namespace {
// A body collider of a character: on a player layer, under the "Rigidbodies" holder.
bool IsBodyCollider(const rt::GameObject* go) {
  if (!go || !CONST::Layer::IsPlayerLayer(go->layer())) return false;
  rt::Transform* parent = go->transform()->parent();
  return parent && parent->gameObject()->name() == "Rigidbodies";
}

// The surfaces set this rate to 0 while they push a character, and to 3000 when they let go or the
// character flies.
void SetRate(PlayerRootScript* hub, float rate) {
  if (hub && hub->physics && hub->physics->move) hub->physics->move->rateForAdded = rate;
}
}  // namespace

void Skating::SkatingData::SetData(PlayerRootScript* controller, int referenceCount, int exitFrame) {
  mController = controller;
  triggerReferenceCount = referenceCount;
  triggerExitFrameCount = exitFrame;
}

std::shared_ptr<Skating::SkatingData> Skating::Spawn() {
  if (mSkatingDataPool.empty()) return std::make_shared<SkatingData>();
  std::shared_ptr<SkatingData> d = std::move(mSkatingDataPool.back());
  mSkatingDataPool.pop_back();
  return d;
}

void Skating::Recycle(const std::shared_ptr<SkatingData>& targetSkatingData) {
  if (!targetSkatingData) return;
  targetSkatingData->OnRecycle();
  mSkatingDataPool.push_back(targetSkatingData);
}

// Colliders that are not limbs are rejected, so they cannot upset the counts. The info is taken
// from the root of the hierarchy, and a true result guarantees it is not null.
bool Skating::JudgeTriggerCommonPart(rt::Collider* targetCollider, PlayerInfo*& info) {
  info = nullptr;
  if (!targetCollider || !IsBodyCollider(targetCollider->gameObject())) return false;
  rt::Transform* root = targetCollider->transform()->root();
  info = root ? root->GetComponent<PlayerInfo>() : nullptr;
  return info != nullptr;
}

void Skating::Start() {
  started_ = true;
  ++mSkatingDataPoolReferenceCount;
}

// A surface destroyed before its Start was never counted, so it must not lower the count. The last
// counted one empties the pool.
void Skating::OnDestroy() {
  if (!started_) return;
  if (--mSkatingDataPoolReferenceCount <= 0) mSkatingDataPool.clear();
}

void Skating::OnTriggerEnter(rt::Collider* other) {
  PlayerInfo* info = nullptr;
  if (!JudgeTriggerCommonPart(other, info)) return;
  auto it = mSkatingDataDic.find(info->luuid());
  // A character has many limb colliders and each one enters separately. Two limbs in and one out
  // leaves the count at 1, so the character is still on the surface.
  if (it != mSkatingDataDic.end() && it->second) {
    ++it->second->triggerReferenceCount;
    return;
  }
  std::shared_ptr<SkatingData> d = Spawn();
  d->SetData(info->GetComponent<PlayerRootScript>(), 1, rt::Time::frameCount());
  mSkatingDataDic[info->luuid()] = d;
}

void Skating::OnTriggerExit(rt::Collider* other) {
  PlayerInfo* info = nullptr;
  if (!JudgeTriggerCommonPart(other, info)) return;
  auto it = mSkatingDataDic.find(info->luuid());
  if (it == mSkatingDataDic.end() || !it->second) {
    rt::Debug::LogError("滑冰的引用计数对应不上");
    return;
  }
  --it->second->triggerReferenceCount;
  // The record stays for now and only the frame is noted. Update decides later whether the
  // character has really left.
  it->second->triggerExitFrameCount = rt::Time::frameCount();
}

void Skating::Update() {
  const float t = rt::Time::deltaTime();
  const int frame = rt::Time::frameCount();
  const int64_t self = GetInstanceID();
  for (auto& [key, data] : mSkatingDataDic) {
    // Reset for each character, because the slope start below may overwrite it for one of them.
    reuseForce = forceFactor * t;
    if (!data) continue;
    PlayerRootScript* hub = data->mController.get();
    SkatingWidget* widget = hub ? hub->mSkatingWidget.get() : nullptr;
    // A flying boss is not pushed and loses its stored slide. The continue also passes over the
    // removal test, so the record stays while the flight lasts.
    if (hub && hub->flyAble) {
      SetRate(hub, 3000);
      if (widget) widget->displacementFactor = 0;
      continue;
    }
    // The first surface to claim the widget pushes alone. Others wait until the id is back to
    // kNoSurface.
    if (hub && widget &&
        (widget->currentTakeEffectComponentInstanceID == self ||
         widget->currentTakeEffectComponentInstanceID == SkatingWidget::kNoSurface)) {
      widget->currentTakeEffectComponentInstanceID = self;
      // With almost no slide left the force would be close to zero, so on a slope a starting value
      // sets the character moving.
      if (std::fabs(widget->displacementFactor) < 0.01f && slopeRadian > 0.01f) {
        widget->displacementFactor = slopeStartDisplacementFactor;
        reuseForce = widget->displacementFactor * forceFactor * t;
      }
      // The tangent turns the forward push into a matching vertical one: at 45 degrees k is 1 and
      // both are equal, if the limit allows it. The clamp is needed because the tangent grows
      // without bound on steep slopes.
      const float k = std::clamp(std::tan(slopeRadian), -slopeRadianForForceFactor, slopeRadianForForceFactor);
      const float f = widget->displacementFactor;
      for (const rt::Ref<rt::Rigidbody>& ref : hub->allRigidbodies) {
        rt::Rigidbody* rb = ref.get();
        if (rb && rb->gameObject()->activeInHierarchy())
          rb->AddForce({0, k * f * reuseForce, reuseForce * f}, rt::ForceMode::Acceleration);
      }
      SetRate(hub, 0);
    }
    // Limbs that bounce off briefly should not end the slide. After a last exit at frame 100 the
    // record is due from frame 111. Keys are only collected here, since erasing inside this loop
    // would invalidate its iterator.
    if (data->triggerReferenceCount <= 0 && data->triggerExitFrameCount + 10 < frame) reuseIntList.push_back(key);
  }
  for (auto it = reuseIntList.rbegin(); it != reuseIntList.rend(); ++it) {
    auto found = mSkatingDataDic.find(*it);
    if (found == mSkatingDataDic.end()) continue;
    std::shared_ptr<SkatingData> data = found->second;
    if (data && data->triggerReferenceCount > 0) continue;
    if (PlayerRootScript* hub = data ? data->mController.get() : nullptr) {
      SkatingWidget* widget = hub->mSkatingWidget.get();
      // Control is given up only if this surface holds it. A character already claimed by another
      // surface keeps that claim and its rate.
      if (widget && widget->currentTakeEffectComponentInstanceID == self) {
        SetRate(hub, 3000);
        widget->currentTakeEffectComponentInstanceID = SkatingWidget::kNoSurface;
      }
    }
    // The local shared pointer keeps the record alive past the erase, so it can still go back to
    // the pool.
    mSkatingDataDic.erase(found);
    Recycle(data);
  }
  reuseIntList.clear();
}

// Moves the slide towards zero without crossing it: 0.05 with a step of 0.08 becomes 0, not -0.03.
// Each limb in contact takes its own step, so more limbs touching slow the character sooner.
void SkatingAttenuation::OnCollisionStay(const rt::Collision& collision) {
  rt::Collider* other = collision.collider();
  if (!other || !IsBodyCollider(other->gameObject())) return;
  rt::Transform* root = other->transform()->root();
  SkatingWidget* widget = root ? root->GetComponent<SkatingWidget>() : nullptr;
  if (!widget) return;
  const float step = rt::Time::deltaTime() * attenuationFactor;
  float& f = widget->displacementFactor;
  if (f > 0)
    f = std::max(0.0f, f - step);
  else if (f < 0)
    f = std::min(0.0f, f + step);
}
