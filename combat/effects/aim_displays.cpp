/*
 * Hides or colours aim markers, pushes a character along its aim and leaves fading copies of its
 * look behind. LeaveRenderer finds the look through the character's root, then poses a
 * switched-off copy again with Reuse or makes a new one with Copy. Each copy is listed in Kept;
 * AfterImageLife switches it off when its time is up, and being inactive is what marks it as free.
 * Forget must run before the list is walked, since the loops use the copies without checking them
 * for null.
 */
#include "combat/effects/aim_displays.h"

#include <span>
#include <vector>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/fade_out_sprite_renderer.h"
#include "combat/effects/shrink_with_time.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

RT_TYPE(PlayerRendererTrailer, rt::ScriptBehaviour) {
  t.Field("distanceMutliplier", &PlayerRendererTrailer::distanceMutliplier);
}
RT_TYPE(ThrowAimer, rt::ScriptBehaviour) {}
RT_TYPE(AfterImageLife, rt::ScriptBehaviour) { t.Field("time", &AfterImageLife::time); }
RT_TYPE(WeaponAimer, rt::ScriptBehaviour) {}

void WeaponAimer::Awake() {
  sp = GetComponent<rt::SpriteRenderer>();
  if (rt::SpriteRenderer* s = sp.get()) s->SetEnabled(false);
}

void ThrowAimer::Awake() { sp = GetComponentInChildren<rt::SpriteRenderer>(true); }

void ThrowAimer::SetColor(const rt::Color& c) {
  if (rt::SpriteRenderer* s = sp.get()) s->SetColor(c);
}

// Searched from the root, so the trailer need not sit above the aim object. Until this has run,
// Trail does nothing.
void PlayerRendererTrailer::Start() { tagPlayerAim = transform()->root()->GetComponentInChildren<TagPlayerAim>(true); }

void PlayerRendererTrailer::Trail(PlayerRootScript* controller, bool lineVisible) {
  TagPlayerAim* aim = tagPlayerAim.get();
  if (!controller || !aim) return;
  const rt::Vector3 offset = aim->transform()->forward() * distanceMutliplier;
  // Each body gets the same offset, so the parts of the character keep their distances to one
  // another.
  for (auto* body : controller->GetComponentsInChildren<rt::Rigidbody>(true))
    body->MovePosition(body->position() + offset);
  if (!lineVisible) return;
  // The object found only leads to the root: LeaveRenderer copies the whole look, not just the
  // lines.
  if (rt::Transform* lines = controller->transform()->Find("LineRenderers")) LeaveRenderer(lines->gameObject());
}

namespace {

constexpr float kAfterImageTime = 0.5f;

// The after-images made so far, each with the look it copies; a switched-off one is free.
struct KeptImage {
  rt::Ref<rt::GameObject> look, copy;
};
std::vector<KeptImage>& Kept() {
  static std::vector<KeptImage> kept = [] {
    std::vector<KeptImage> v;
    v.reserve(32);
    return v;
  }();
  return kept;
}

// The lists a reuse walks, made with the program with room for a character's look.
template <class T>
std::vector<T*> Room(size_t n) {
  std::vector<T*> v;
  v.reserve(n);
  return v;
}
// Shared by all calls to Reuse, which empties them before it returns true, so the room is kept and
// one Reuse must not run inside another.
std::vector<rt::ScriptBehaviour*> reuseScripts = Room<rt::ScriptBehaviour>(256);
std::vector<FadeOutSpriteRenderer*> reuseFades = Room<FadeOutSpriteRenderer>(128);
RT_STATIC_RESET(AfterImages, { Kept().clear(); });

void Forget(std::vector<KeptImage>& kept) {
  // Drops an entry when either side is gone, and destroys a copy whose look no longer exists, as
  // nothing could match it again. Entries left here have both objects.
  std::erase_if(kept, [](KeptImage& k) {
    if (k.copy && !k.look) rt::Object::Destroy(k.copy.get());
    return !k.copy || !k.look;
  });
}

rt::GameObject* LookOf(rt::GameObject* obj) {
  if (!obj) return nullptr;
  auto* marker = obj->transform()->root()->GetComponentInChildren<TagPlayerRenderers>(true);
  return marker ? marker->gameObject() : nullptr;
}

// A new copy of the look at its place, set to fade and keep.
rt::GameObject* Copy(rt::GameObject* look) {
  rt::Transform* from = look->transform();
  auto* copy = rt::Object::Instantiate<rt::GameObject>(look, from->position(), from->rotation(), nullptr);
  if (!copy) return nullptr;
  if (auto* head = copy->GetComponentInChildren<PlayerHeadVisual>(true)) {
    if (auto* sprite = head->GetComponent<rt::SpriteRenderer>()) sprite->SetEnabled(true);
  }
  // The copy only shows: no script of it runs.
  for (auto* b : copy->GetComponentsInChildren<rt::ScriptBehaviour>(false)) b->SetEnabled(false);
  // The fades are added only after the loop above has switched the scripts off; they are scripts
  // too and would otherwise be switched off with the rest.
  for (auto* line : copy->GetComponentsInChildren<rt::LineRenderer>(false)) {
    line->SetEnabled(true);
    line->gameObject()->AddComponent<FadeOutSpriteRenderer>();
  }
  for (auto* sprite : copy->GetComponentsInChildren<rt::SpriteRenderer>(true)) {
    // An object that has both a line and a sprite already got its fade above and must not get a
    // second.
    if (!sprite->GetComponent<FadeOutSpriteRenderer>()) sprite->gameObject()->AddComponent<FadeOutSpriteRenderer>();
  }
  copy->AddComponent<AfterImageLife>()->time = kAfterImageTime;
  copy->AddComponent<DestroyWhenSceneChanged>();
  Kept().push_back({look, copy});
  return copy;
}

// The look's pose, activity and colours again on a kept copy of it, node by node; false when the
// look's tree no longer matches the copy's (or a line shown now was hidden when it was copied,
// and so has no fade).
bool Repose(const rt::Transform* from, rt::Transform* to, bool top) {
  // Nodes are paired by child index. A false from deeper down leaves the copy partly changed, so
  // the caller must discard it.
  if (from->childCount() != to->childCount()) return false;
  if (top) {
    // The look sits under a character's root and the copy does not, so the top node needs the
    // world pose; nodes below it can use local values.
    to->SetPositionAndRotation(from->position(), from->rotation());
  } else {
    to->SetLocalPosition(from->localPosition());
    to->SetLocalRotation(from->localRotation());
  }
  to->SetLocalScale(from->localScale());
  const rt::GameObject* a = from->gameObject();
  rt::GameObject* b = to->gameObject();
  // The top is always switched on, which takes the copy out of the free ones; lower nodes follow
  // the look.
  b->SetActive(top || a->activeSelf());
  if (const auto* sprite = a->GetComponent<rt::SpriteRenderer>())
    if (auto* mine = b->GetComponent<rt::SpriteRenderer>()) {
      mine->SetSprite(sprite->sprite());
      mine->SetColor(sprite->color());
      mine->SetFlipX(sprite->flipX());
      mine->SetFlipY(sprite->flipY());
      mine->SetEnabled(sprite->enabled());
    }
  if (const auto* line = a->GetComponent<rt::LineRenderer>())
    if (auto* mine = b->GetComponent<rt::LineRenderer>()) {
      if (a->activeSelf() && !b->GetComponent<FadeOutSpriteRenderer>()) return false;
      mine->SetPositions(std::span<const rt::Vector3>(line->GetPositions().data(), line->GetPositions().size()));
      mine->SetStartColor(line->startColor());
      mine->SetEndColor(line->endColor());
      mine->SetStartWidth(line->startWidth());
      mine->SetEndWidth(line->endWidth());
      mine->SetWidthMultiplier(line->widthMultiplier());
      mine->SetEnabled(true);
    }
  for (int i = 0; i < from->childCount(); ++i)
    if (!Repose(from->GetChild(i), to->GetChild(i), false)) return false;
  return true;
}

// A kept copy shown again as a new one: posed, coloured, its scripts off but the fades started.
bool Reuse(rt::GameObject* look, rt::GameObject* copy) {
  // A level start may have set it to shrink away meanwhile.
  if (auto* shrink = copy->GetComponent<ShrinkWithTime>()) rt::Object::DestroyImmediate(shrink);
  // Must come before the head step: it copies each sprite's enabled flag, and the head has to be
  // shown even when the look hides it.
  if (!Repose(look->transform(), copy->transform(), true)) return false;
  if (auto* head = copy->GetComponentInChildren<PlayerHeadVisual>(true))
    if (auto* sprite = head->GetComponent<rt::SpriteRenderer>()) sprite->SetEnabled(true);
  std::vector<rt::ScriptBehaviour*>& scripts = reuseScripts;
  copy->GetComponentsInChildren(false, scripts);
  // The three kinds left out are those Copy added: they fade the copy, time it and remove it.
  for (rt::ScriptBehaviour* b : scripts)
    if (!dynamic_cast<FadeOutSpriteRenderer*>(b) && !dynamic_cast<AfterImageLife*>(b) &&
        !dynamic_cast<DestroyWhenSceneChanged*>(b))
      b->SetEnabled(false);
  std::vector<FadeOutSpriteRenderer*>& fades = reuseFades;
  copy->GetComponentsInChildren(true, fades);
  for (FadeOutSpriteRenderer* f : fades) {
    f->SetEnabled(true);
    f->Restart();
  }
  // The last use ran this down to 0 or below; without a new value the next Update would switch the
  // copy off again.
  if (auto* life = copy->GetComponent<AfterImageLife>()) life->time = kAfterImageTime;
  scripts.clear();
  fades.clear();
  return true;
}

}  // namespace

rt::GameObject* PlayerRendererTrailer::LeaveRenderer(rt::GameObject* obj) {
  rt::GameObject* look = LookOf(obj);
  if (!look) return nullptr;
  std::vector<KeptImage>& kept = Kept();
  Forget(kept);
  for (size_t i = 0; i < kept.size(); ++i) {
    rt::GameObject* copy = kept[i].copy.get();
    // A copy still showing is passed over, so several after-images of one look can be visible
    // together.
    if (kept[i].look.get() != look || copy->activeSelf()) continue;
    if (Reuse(look, copy)) return copy;
    // The look changed its shape since: this copy is of no more use.
    rt::Object::Destroy(copy);
    // Erasing shifts the later entries, so the loop stops here and a new copy is made, without
    // trying other free ones.
    kept.erase(kept.begin() + std::ptrdiff_t(i));
    break;
  }
  return Copy(look);
}

void PlayerRendererTrailer::WarmAfterImages(rt::GameObject* obj, int count) {
  rt::GameObject* look = LookOf(obj);
  if (!look) return;
  std::vector<KeptImage>& kept = Kept();
  Forget(kept);
  // Takes off one for each free copy of this look: with a count of 4 and one free, three are made.
  // Copies still showing do not count.
  for (const KeptImage& k : kept) count -= k.look.get() == look && !k.copy->activeSelf();
  for (; count > 0; --count)
    if (rt::GameObject* copy = Copy(look)) copy->SetActive(false);
}

void AfterImageLife::Update() {
  time -= rt::Time::deltaTime();
  if (time <= 0) gameObject()->SetActive(false);
}
