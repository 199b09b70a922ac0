/*
 * Two scene-wide objects, each reached through its own ins(), carry out the gallery's script
 * calls. The terrain one copies given scene objects under their holders and loads characters by
 * name, reporting success as a bool. The statue one passes each call on to the statues in its list
 * whose CurrentStatueID matches, and these index into slot lists gathered from their children in
 * Awake. Both kinds of list are snapshots, so statues or slots added later are unknown until the
 * list is built again.
 */
#include "characters/skins/skin_gallery.h"

#include "app/resources/effects_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/ui_resources_loader.h"
#include "characters/skins/asset_names.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/renderer.h"

// Both ins_ fields are private, so this struct is the friend through which the static reset
// reaches them.
struct SkinGalleryReset {
  static void Run() {
    SkinGalleryTerrainController::ins_.reset();
    SkinGallerySpriteMgr::ins_.reset();
  }
};
RT_STATIC_RESET(SkinGallery, { SkinGalleryReset::Run(); });

// ---- terrain ----

void SkinGalleryTerrainController::OnDestroy() {
  // Awake lets the newest instance take over ins_, so an older one destroyed afterwards must not
  // clear its successor's entry.
  if (ins_.get() == this) ins_.reset();
}

// The position is set after parenting and is local, so x, y and z count from the holder, not from
// the scene's origin. A null original or a failed copy gives false.
bool SkinGalleryTerrainController::CopyUnder(rt::GameObject* original, rt::Transform* parent, float x, float y,
                                             float z) {
  if (!original) return false;
  auto* copy = static_cast<rt::GameObject*>(rt::Object::Instantiate(original, parent, false));
  if (!copy) return false;
  copy->transform()->SetLocalPosition({x, y, z});
  return true;
}

bool SkinGalleryTerrainController::AddNewFillbackGround(float posx, float posy, float posz) {
  return CopyUnder(Background.get(), BGHolder.get(), posx, posy, posz);
}

bool SkinGalleryTerrainController::AddNewSkinGallery(float posx, float posy, float posz) {
  return CopyUnder(SkinGalleryObj.get(), SkinGalleryHolder.get(), posx, posy, posz);
}

bool SkinGalleryTerrainController::SetCubePos(float posx, float posy, float posz) {
  if (!RightCubePos) return false;
  // Unlike the copies, the marker is moved with SetPosition rather than SetLocalPosition, so its
  // coordinates are not relative to a holder.
  RightCubePos->transform()->SetPosition({posx, posy, posz});
  return true;
}

bool SkinGalleryTerrainController::AddNewNPC(const std::string& npcname) {
  // The name becomes part of a path below, so it must be checked before it is joined: "guard_1"
  // gives "Game/SkinGalleryNPC/guard_1.prefab", while a name with a slash or a dot is refused and
  // logged.
  if (!IsPlainAssetName(npcname)) {
    rt::Debug::LogError("refusing gallery character name \"" + npcname + "\"");
    return false;
  }
  MiscLoader* loader = MiscLoader::ins();
  rt::GameObject* npc =
      loader ? loader->LoadAndInstantiate("Game/SkinGalleryNPC", "Game/SkinGalleryNPC/" + npcname + ".prefab")
             : nullptr;
  if (!npc) return false;
  npc->transform()->SetParent(NPCHolder.get(), false);
  return true;
}

// ---- statues ----

void SkinGallerySpriteController::Awake() {
  // Clearing first keeps a repeated call from doubling the slots. The two lists grow together, one
  // entry per child even when it has no SpriteRenderer, so the same index means the same slot in
  // both.
  SpriteobjList.clear();
  sprites.clear();
  rt::Transform* t = transform();
  for (int i = 0; i < t->childCount(); ++i) {
    rt::GameObject* child = t->GetChild(i)->gameObject();
    SpriteobjList.emplace_back(child);
    sprites.emplace_back(child->GetComponent<rt::SpriteRenderer>());
  }
}

void SkinGallerySpriteController::SetSpriteVisible(int index, int visible) {
  // With three slots, indexes 1 to 3 are accepted and 3 reaches element 2. Testing for less than 1
  // first keeps a negative index from turning into a huge size_t.
  if (index < 1 || size_t(index) > SpriteobjList.size() || (visible != 0 && visible != 1)) return;
  if (rt::GameObject* slot = SpriteobjList[size_t(index - 1)].get()) slot->SetActive(visible == 1);
}

void SkinGallerySpriteController::SetSceneSprite(int index, const std::string& path, const std::string& name) {
  if (index < 1 || size_t(index) > sprites.size()) return;
  rt::SpriteRenderer* sr = sprites[size_t(index - 1)].get();
  UIResourcesLoader* ui = UIResourcesLoader::ins();
  // The folder is passed by itself and again as the front of the picture's name: path "a/b" and
  // name "c" ask for "a/b/c" with the ending ".png".
  if (sr && ui) sr->SetSprite(ui->LoadSprite(path, path + "/" + name, ".png"));
}

void SkinGallerySpriteController::AddSpriteEffect(int index, const std::string& path, const std::string& name, float x,
                                                  float y, float z) {
  // Index 0 here is the slot that SetSpriteVisible and SetSceneSprite call 1. A slot without a
  // SpriteRenderer gets no effect, although the effect hangs on the slot object and not on the
  // renderer.
  if (index < 0 || size_t(index) >= sprites.size() || !sprites[size_t(index)]) return;
  EffectsLoader* effects = EffectsLoader::ins();
  rt::GameObject* slot = SpriteobjList[size_t(index)].get();
  if (!effects || !slot) return;
  if (rt::GameObject* fx = effects->LoadEffect(path, name, slot->transform(), true))
    fx->transform()->SetLocalPosition({x, y, z});
}

void SkinGallerySpriteController::DeleteSpriteAllEffect(int index) {
  if (index < 0 || size_t(index) >= SpriteobjList.size()) return;
  rt::GameObject* slot = SpriteobjList[size_t(index)].get();
  if (!slot) return;
  rt::Transform* t = slot->transform();
  // Counting down keeps the indexes still to be visited valid, whether or not Destroy detaches a
  // child at once.
  for (int i = t->childCount() - 1; i >= 0; --i) rt::Object::Destroy(t->GetChild(i)->gameObject());
}

void SkinGallerySpriteMgr::Awake() {
  ins_ = this;
  ResetSkinGalleryNpcControllers();
}

void SkinGallerySpriteMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

// Rebuilds the list from the controllers below this object. Call it again after statues are added,
// since Awake gathers them only once.
void SkinGallerySpriteMgr::ResetSkinGalleryNpcControllers() {
  SkinGalleryControllers.clear();
  for (SkinGallerySpriteController* c : GetComponentsInChildren<SkinGallerySpriteController>(true))
    SkinGalleryControllers.emplace_back(c);
}

// Works on the instance in ins(), not on `this`, and does nothing when there is none. Every statue
// with the id is served, so two statues sharing an id both change.
template <class F>
void SkinGallerySpriteMgr::ForStatue(int statueid, F&& f) {
  SkinGallerySpriteMgr* mgr = ins();
  if (!mgr) return;
  // The loop runs over a copy, so a call that leads to ResetSkinGalleryNpcControllers can't
  // invalidate the iteration.
  const std::vector<rt::Ref<SkinGallerySpriteController>> statues = mgr->SkinGalleryControllers;
  for (const auto& ref : statues)
    if (SkinGallerySpriteController* s = ref.get(); s && s->CurrentStatueID == statueid) f(*s);
}

// An unknown statue id is silently ignored. The slot index goes through unchanged here and in the
// three methods below, so each keeps its statue method's counting from 1 or from 0.
void SkinGallerySpriteMgr::SetSpriteVisible(int statueid, int index, int visible) {
  ForStatue(statueid, [&](SkinGallerySpriteController& s) { s.SetSpriteVisible(index, visible); });
}

void SkinGallerySpriteMgr::SetSetSceneSprite(int statueid, int index, const std::string& path,
                                             const std::string& name) {
  ForStatue(statueid, [&](SkinGallerySpriteController& s) { s.SetSceneSprite(index, path, name); });
}

void SkinGallerySpriteMgr::AddSpriteEffect(int statueid, int index, const std::string& path, const std::string& name,
                                           float x, float y, float z) {
  ForStatue(statueid, [&](SkinGallerySpriteController& s) { s.AddSpriteEffect(index, path, name, x, y, z); });
}

void SkinGallerySpriteMgr::DeleteSpriteAllEffect(int statueid, int index) {
  ForStatue(statueid, [&](SkinGallerySpriteController& s) { s.DeleteSpriteAllEffect(index); });
}
