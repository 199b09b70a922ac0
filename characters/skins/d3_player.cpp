/*
 * Builds a menu avatar in two stages: LoadSkinPart only records which skin each part should have,
 * and StartLoad or a colour change then makes CreateAvatar load the skeleton and the recorded
 * parts. CreateAvator indexes the skeleton's bones by name, rebinds the skinned parts to them,
 * moves their extra bones across and hangs boneless parts on slots. The bone dictionary is
 * refilled on each build, while the ignore list of one build tells the next which skeleton
 * children to keep. The camera half renders the avatar's layer into a texture, and the touch pads
 * form a stack whose top one turns the model.
 */
#include "characters/skins/d3_player.h"

#include <fmt/format.h>

#include "app/resources/skin3d_loader.h"
#include "characters/cameras/target_turn.h"
#include "characters/skins/asset_names.h"
#include "characters/skins/h_player_mgr.h"
#include "characters/skins/h_skeleton.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/renderer.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Returns a copy, because callers reparent or destroy the children while looping, which would
// change the transform's own list under them.
std::vector<rt::Transform*> ChildrenOf(const rt::Transform* t) { return {t->children().begin(), t->children().end()}; }

void SetLayerBelow(rt::Transform* t, int layer) {
  t->gameObject()->SetLayer(layer);
  for (rt::Transform* c : t->children()) SetLayerBelow(c, layer);
}

}  // namespace

D3Player::D3Player() {
  _helpList.reserve(128);
  _skeletonDictionary.reserve(128);
}

rt::GameObject* D3Player::model() const { return m_3dModel.get(); }
rt::Camera* D3Player::camera() const { return m_Camera.get(); }

// ---- dressing ----

void D3Player::CreatePhysics(int skinColor) {
  // The colour has to be stored before the build, since ReplaceDefaultPartColor reads it while the
  // parts are being attached.
  m_SkinColor = skinColor;
  CreateAvatar(m_3dModel.get(), m_skeleton, false);
}

void D3Player::UpdateSkinColor(int skinColor) {
  // A colour change rebuilds the avatar from its parts, so an unchanged colour is filtered out
  // first.
  if (skinColor != m_SkinColor) CreatePhysics(skinColor);
}

void D3Player::LoadSkinPart(const std::string& part, const std::string& skinId, bool isAni) {
  (void)isAni;
  // The first part requested after a StartLoad begins a new outfit: the earlier ids are cleared
  // and the slot-hung parts destroyed at once. Further calls before the next StartLoad add to that
  // outfit.
  if (m_isReload) {
    UnLoadSkinAll();
    m_isReload = false;
  }
  // The list is searched linearly and an existing entry is overwritten in place, so a part name
  // keeps its position and the parts load in a stable order.
  for (auto& [name, info] : m_skinIdsDict)
    if (name == part) {
      info.SetData(part, skinId);
      return;
    }
  m_skinIdsDict.emplace_back(part, HDressInfo(part, skinId));
}

void D3Player::UnLoadSkinAll() {
  for (auto& entry : m_skinIdsDict) entry.second.Clear();
  DropCachedParts();
}

// The slot-hung parts are destroyed last first, and forgotten, so a later unload or rebuild never
// reaches objects that are gone.
void D3Player::DropCachedParts() {
  // A reference is empty if its object was already destroyed elsewhere, hence the test before each
  // destruction.
  for (auto it = m_Cached.rbegin(); it != m_Cached.rend(); ++it)
    if (*it) rt::Object::DestroyImmediate(it->get());
  m_Cached.clear();
}

void D3Player::StartLoad(const std::string& skeleton, bool isShowSpecail) {
  // Only marks the outfit as built; nothing is cleared until LoadSkinPart is called again, so a
  // repeated StartLoad builds the same outfit.
  m_isReload = true;
  CreateAvatar(m_3dModel.get(), skeleton, isShowSpecail);
}

rt::GameObject* D3Player::LoadPart(const std::string& part, const std::string& id) {
  // Part names and ids come from the scripts and become bundle and asset paths.
  if (!IsPlainAssetName(part) || !IsPlainAssetName(id)) {
    rt::Debug::LogError(fmt::format("refusing showcase part \"{}\" with id \"{}\"", part, id));
    return nullptr;
  }
  Skin3dLoader* loader = Skin3dLoader::ins();
  if (!loader) return nullptr;
  // The id is both the folder and the file name: part "Hat" with id "7" loads "Hat/7/7.prefab"
  // from the bundle "Hat/7".
  return loader->LoadAndInstantiate(part + "/" + id, fmt::format("{0}/{1}/{2}.prefab", part, id, id));
}

bool D3Player::HasOutfitEntry(const std::string& name) const {
  for (const auto& entry : m_skinIdsDict)
    if (entry.first == name) return true;
  return false;
}

rt::GameObject* D3Player::CreateAvatar(rt::GameObject* original, const std::string& skeleton, bool isShowSpecail) {
  // The dictionary points at bones of the previous build, which may be about to disappear, so it
  // is emptied before anything else and refilled by CombineSkeleton.
  _helpList.clear();
  _skeletonDictionary.clear();
  // A different skeleton id discards the live model and forces the loading branch below. With the
  // same id, the live skeleton is cleaned and reused.
  if (skeleton != m_skeleton) {
    if (rt::IsAlive(original)) rt::Object::DestroyImmediate(original);
    original = nullptr;
    m_skeleton = skeleton;
  }
  // Every build hangs the outfit's boneless parts afresh: the earlier ones go first, or a rebuild
  // on the same skeleton (a colour change) would hang them twice.
  DropCachedParts();
  if (rt::IsAlive(original)) {
    CleanSkeleton(original);
  } else {
    // An empty id loads skeleton "1", but m_skeleton stays empty, so a later request with an empty
    // id still counts as the same skeleton.
    rt::GameObject* loaded = LoadPart(SKELETON, m_skeleton.empty() ? "1" : m_skeleton);
    if (!loaded) return nullptr;
    if (m_CachedSkeleton) rt::Object::DestroyImmediate(m_CachedSkeleton.get());
    // The copy is taken while the skeleton is still bare, before any outfit part is attached to
    // it. It is kept hidden and inactive, and a newly loaded skeleton replaces it.
    auto* copy = static_cast<rt::GameObject*>(rt::Object::Instantiate(loaded));
    m_CachedSkeleton = copy;
    // Reset first, so that a failed copy cannot leave the slot reference of the previous one
    // behind.
    m_CachedSkeletonSlot = nullptr;
    if (copy) {
      copy->hideFlags = rt::HideFlags::HideInHierarchy;
      copy->SetActive(false);
      m_CachedSkeletonSlot = copy->GetComponent<HSkeleton>();
    }
    loaded->transform()->SetParent(transform(), false);
    m_SkeletonSlot = loaded->GetComponent<HSkeleton>();
    m_3dModel = loaded;
    // Needs m_3dModel to be the new skeleton already, because the turning script is looked up or
    // added on it.
    ResetTouchPad();
    original = loaded;
  }
  std::vector<rt::GameObject*> parts;
  std::vector<std::string> names;
  for (const auto& [name, info] : m_skinIdsDict) {
    // Entries cleared by UnLoadSkinAll keep their name but have no id, and "-1" stands for an
    // unworn part; neither is loaded.
    if (info.part.empty() || info.skinId.empty() || info.skinId == "-1") continue;
    if (rt::GameObject* part = LoadPart(info.part, info.skinId)) {
      // Both lists grow together and a part that fails to load enters neither, so names[i] belongs
      // to parts[i] in CombineBone.
      parts.push_back(part);
      names.push_back(info.part);
    }
  }
  return CreateAvator(original, parts, names, isShowSpecail);
}

void D3Player::CleanSkeleton(rt::GameObject* original) {
  rt::Transform* skeleton = original->transform();
  for (rt::Transform* child : ChildrenOf(skeleton)) {
    // The ignore list still holds the names recorded by the previous build, so this must run
    // before CreateAvator clears it. What is not listed, such as meshes merged from the old
    // outfit, is removed.
    if (m_IgnoreList.count(child->gameObject()->name())) continue;
    // Destroy takes effect only later in the frame, so the child is detached first; otherwise the
    // build that follows would still find it under the skeleton.
    child->SetParent(nullptr);
    rt::Object::Destroy(child->gameObject());
  }
  rt::Transform* bip = skeleton->Find(ROOT_BONE);
  if (!bip) return;
  std::vector<rt::Transform*> open{bip};
  while (!open.empty()) {
    rt::Transform* t = open.back();
    open.pop_back();
    for (rt::Transform* child : ChildrenOf(t)) {
      const std::string& name = child->gameObject()->name();
      // Effects that earlier parts left among the bones are removed, while "EffectHolder" stays
      // and is searched in turn. Other bones that were added stay too, and the next
      // CombineSkeleton enters them by name like the skeleton's own.
      if (name.starts_with(EFFECT_START) && name != EFFECT_HOLDER) {
        child->SetParent(nullptr);
        rt::Object::DestroyImmediate(child->gameObject());
      } else {
        open.push_back(child);
      }
    }
  }
}

rt::GameObject* D3Player::CreateAvator(rt::GameObject* skeleton, const std::vector<rt::GameObject*>& parts,
                                       const std::vector<std::string>& names, bool isShowSpecial) {
  // The steps depend on their order: the bone dictionary must be filled before meshes are rebound,
  // and extra bones must move to the skeleton before their part is destroyed. A mesh bone unknown
  // to the dictionary still refers to the part's own transform, which CopyAdditional then moves
  // across instead of cloning, so the reference stays valid.
  m_IgnoreList.clear();
  for (rt::GameObject* part : parts) ShowSpecial(part->transform(), isShowSpecial);
  CombineSkeleton(skeleton->transform());
  CombineBone(skeleton->transform(), parts, names, isShowSpecial);
  for (rt::GameObject* part : parts)
    if (rt::Transform* bip = part->transform()->Find(ROOT_BONE)) CopyAdditional(bip);
  // The merged parts' meshes and extra bones now live on the skeleton.
  for (rt::GameObject* part : parts)
    if (rt::IsAlive(part) && part->transform()->Find(ROOT_BONE)) rt::Object::DestroyImmediate(part);
  // Done last so that meshes, bones and slot-hung parts that have just arrived take the avatar's
  // layer; the private camera draws no other.
  SetLayerBelow(skeleton->transform(), m_layer);
  return skeleton;
}

void D3Player::ShowSpecial(rt::Transform* t, bool show) {
  for (rt::Transform* child : t->children()) {
    // A matching object is switched as a whole and its children are not visited. Other objects are
    // only passed through, and the part's root itself is never tested.
    if (EndsWith(child->gameObject()->name(), EFFECT_SPECIAL_END))
      child->gameObject()->SetActive(show);
    else
      ShowSpecial(child, show);
  }
}

// Every transform of the subtree by name; the subtree's list is walked from its end and the first
// entry of a name wins.
void D3Player::EnterBones(rt::Transform* subtree) {
  _helpList.clear();
  for (rt::Transform* t : subtree->gameObject()->GetComponentsInChildren<rt::Transform>(true))
    _helpList.emplace_back(t);
  // emplace leaves an existing name alone, which also holds across calls: an entry from an earlier
  // subtree is not replaced by a later one.
  for (auto it = _helpList.rbegin(); it != _helpList.rend(); ++it)
    if (*it) _skeletonDictionary.emplace((*it)->gameObject()->name(), *it);
  _helpList.clear();
}

void D3Player::CombineSkeleton(rt::Transform* skeleton) {
  // The main skeleton is entered before the extension bones, so its bones win where names are
  // shared. Each name recorded here is both kept by CleanSkeleton and skipped when a part's
  // children are merged.
  if (rt::Transform* bip = skeleton->Find(ROOT_BONE)) {
    m_IgnoreList[ROOT_BONE] = true;
    EnterBones(bip);
  }
  for (rt::Transform* child : skeleton->children()) {
    const std::string& name = child->gameObject()->name();
    if (!EndsWith(name, EXTEND_BONE)) continue;
    m_IgnoreList[name] = true;
    EnterBones(child);
  }
}

rt::Transform* D3Player::Bone(const std::string& name) const {
  auto it = _skeletonDictionary.find(name);
  // Null means either that no such bone was entered or that it has been destroyed since; callers
  // treat both as a bone the skeleton lacks.
  return it == _skeletonDictionary.end() ? nullptr : it->second.get();
}

void D3Player::CombineBone(rt::Transform* skeleton, const std::vector<rt::GameObject*>& parts,
                           const std::vector<std::string>& names, bool isShowSpecial) {
  for (size_t i = 0; i < parts.size(); ++i) {
    rt::GameObject* part = parts[i];
    rt::Transform* pt = part->transform();
    // A part with its own "Bip01" gives up its other children to the skeleton, and CreateAvator
    // destroys the remains. Its bone roots are skipped here because CopyAdditional handles what is
    // extra below "Bip01".
    if (pt->Find(ROOT_BONE)) {
      for (rt::Transform* child : ChildrenOf(pt))
        if (!m_IgnoreList.count(child->gameObject()->name())) CombineBoneHelper(child, skeleton);
      continue;
    }
    for (rt::Transform* child : pt->children()) {
      ReplaceDefaultPartColor(child->gameObject()->GetComponent<rt::Renderer>());
      // Colouring goes no deeper than two levels, and the second level is visited only under a
      // child that has at least two children.
      if (child->childCount() >= 2)
        for (rt::Transform* grandchild : child->children())
          ReplaceDefaultPartColor(grandchild->gameObject()->GetComponent<rt::Renderer>());
    }
    // A boneless part stays a whole object instead of being merged, so it is remembered here for
    // DropCachedParts to destroy before the next build.
    m_Cached.emplace_back(part);
    if (m_CachedSkeletonSlot) m_CachedSkeletonSlot->SetSlot(names[i], pt, false);
    if (m_SkeletonSlot) m_SkeletonSlot->SetSlot(names[i], pt, true);
    if (HasOutfitEntry(names[i]))
      if (auto* animator = part->GetComponent<rt::Animator>()) animator->SetEnabled(isShowSpecial);
  }
}

void D3Player::CombineBoneHelper(rt::Transform* child, rt::Transform* parent) {
  auto* smr = child->gameObject()->GetComponent<rt::SkinnedMeshRenderer>();
  if (smr && smr->enabled() && child->gameObject()->activeSelf()) {
    if (rt::Transform* root = smr->rootBone())
      if (rt::Transform* bone = Bone(root->gameObject()->name())) smr->SetRootBone(bone);
    // Bones are replaced in place, keeping order and length, because the mesh's weights refer to
    // them by index. A null entry, or one the skeleton has no bone for, is left as it is.
    std::vector<rt::Transform*> bones = smr->bones();
    for (rt::Transform*& b : bones)
      if (b)
        if (rt::Transform* bone = Bone(b->gameObject()->name())) b = bone;
    smr->SetBones(bones);
    ReplaceDefaultPartColor(smr);
  }
  // The node moves before its children are handled, and they are attached to it again one by one,
  // so the part's hierarchy is kept below the new parent.
  HSkeleton::ChangeParent(child, parent, true);
  for (rt::Transform* grandchild : ChildrenOf(child)) CombineBoneHelper(grandchild, child);
}

// Walks the part's bones that the skeleton also has; a bone of the part's own goes, with its
// local values, under the skeleton bone named like its parent.
void D3Player::CopyAdditional(rt::Transform* node) {
  for (rt::Transform* child : ChildrenOf(node)) {
    // A shared bone is only descended into. An unknown one moves with its whole subtree, so there
    // is no need to go further below it.
    if (Bone(child->gameObject()->name())) {
      CopyAdditional(child);
    } else if (rt::Transform* bone = Bone(node->gameObject()->name())) {
      HSkeleton::ChangeParent(child, bone, true);
    }
  }
}

void D3Player::ReplaceDefaultPartColor(rt::Renderer* renderer) {
  // Accepts null because callers pass the result of GetComponent straight in. Only renderers
  // tagged "DefaultSkin" take the skin colour, and they keep their material if none exists for it.
  if (!renderer || !renderer->gameObject()->CompareTag(DEFAULT_SKIN_TAG)) return;
  if (rt::Material* m = HPlayerMgr::GetMaterialBySkinColor(m_SkinColor)) renderer->SetSharedMaterial(m);
}

void D3Player::CombineMesh(rt::Transform* skeleton) {
  if (!rt::IsAlive(skeleton)) return;
  rt::Transform* model = skeleton->Find(ROOT_MODEL);
  if (!model) model = rt::GameObject::Create(ROOT_MODEL, skeleton)->transform();
  // The target object is created once and reused, so a repeated merge replaces its mesh instead of
  // adding a second object.
  if (!m_SkinnedMeshCombined) {
    m_SkinnedMeshCombined = rt::GameObject::Create("combineskin", model);
    m_SkinnedMeshCombined->AddComponent<rt::SkinnedMeshRenderer>();
  }
  auto* combined = m_SkinnedMeshCombined->GetComponent<rt::SkinnedMeshRenderer>();
  std::vector<rt::Vector3> vertices;
  std::vector<int> triangles;
  std::vector<rt::Color> colours;
  const rt::Matrix4x4& toCombined = m_SkinnedMeshCombined->transform()->worldToLocalMatrix();
  for (rt::SkinnedMeshRenderer* smr : skeleton->gameObject()->GetComponentsInChildren<rt::SkinnedMeshRenderer>(true)) {
    // The target lies below the skeleton and is found by the search too; it is skipped, or an
    // earlier result would be merged into the new one.
    rt::Mesh* mesh = smr == combined ? nullptr : smr->sharedMesh();
    if (!mesh) continue;
    // Takes a vertex from its renderer's space through world space into the space of the merged
    // object, so parts with different transforms line up in one mesh.
    const rt::Matrix4x4 m = toCombined * smr->drawTransform()->localToWorldMatrix();
    // Indices count from the start of their own mesh and are shifted by the vertices already
    // collected: after a first mesh of 100 vertices, index 5 of the second becomes 105.
    const int base = int(vertices.size());
    const rt::Color tint = smr->sharedMaterial() ? smr->sharedMaterial()->color() : rt::Color::white;
    for (size_t v = 0; v < mesh->vertices().size(); ++v) {
      vertices.push_back(m.MultiplyPoint3x4(mesh->vertices()[v]));
      colours.push_back(mesh->colors().empty() ? tint : tint * mesh->colors()[v]);
    }
    for (int i : mesh->triangles()) triangles.push_back(base + i);
    // The source is only deactivated, so it is not drawn twice. The search above includes inactive
    // objects, so a later merge still finds it.
    smr->gameObject()->SetActive(false);
  }
  auto* mesh = rt::Object::New<rt::Mesh>();
  mesh->SetName("combineskin");
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  mesh->SetColors(std::move(colours));
  combined->SetSharedMesh(mesh);
  // The colours are baked into the vertices.
  combined->SetSharedMaterial(nullptr);
  SetLayerBelow(model, m_layer);
}

// ---- camera, turning, lifetime ----

void D3Player::ShowCustomCameraRT(rt::RawImage* img, int width, int height) {
  // The texture has twice the requested size in each direction, so 300 by 400 gives 600 by 800. It
  // is kept until DestroyCamera, and later calls with another size still show this one.
  if (!m_RT) m_RT = rt::RenderTexture::GetTemporary(2 * width, 2 * height, 24, rt::RenderTextureFormat::ARGB32);
  if (img) img->SetTexture(m_RT.get());
  // One camera per avatar: a second call shows the same picture again.
  if (m_Camera) return;
  rt::GameObject* node = rt::GameObject::Create("CameraNdoe", transform());
  node->transform()->SetLocalPosition({0, 0.93f, 3.4f});
  // The camera sits in front of the avatar on the z axis, so it is turned half way round to look
  // back at it.
  node->transform()->SetLocalRotation(rt::Quaternion::Euler(-1.9f, -180, 0));
  auto* cam = node->AddComponent<rt::Camera>();
  cam->SetClearFlags(rt::CameraClearFlags::SolidColor);
  // Zero alpha leaves the area around the avatar transparent in the texture, so the UI behind the
  // image can show through.
  cam->SetBackgroundColor(rt::Color(0, 0, 0, 0));
  cam->SetDepth(40);
  // The mask is a single bit, 256 for layer 8. It is computed only when the camera is created, so
  // a layer set afterwards does not reach it.
  cam->SetCullingMask(1 << m_layer);
  cam->SetFieldOfView(40);
  cam->SetNearClipPlane(0.03f);
  cam->SetFarClipPlane(200);
  cam->SetTargetTexture(m_RT.get());
  m_Camera = cam;
  rt::GameObject* light = rt::GameObject::Create("Light", transform());
  light->transform()->SetLocalPosition({-0.38f, 2.39f, 1.29f});
  light->transform()->SetEulerAngles({-242.3f, 0, 0});
  light->transform()->SetLocalScale(rt::Vector3::one);
  light->AddComponent<rt::Light>()->type = rt::LightType::Directional;
}

void D3Player::DestroyCamera() {
  // The camera goes before the texture it renders into. Both references are then emptied, so the
  // further call from OnDestroy does nothing twice.
  if (m_Camera) rt::Object::Destroy(m_Camera.get());
  m_Camera = nullptr;
  if (m_RT) rt::RenderTexture::ReleaseTemporary(m_RT.get());
  m_RT = nullptr;
}

void D3Player::DestroyPlayer() { rt::Object::Destroy(gameObject()); }

void D3Player::OnDestroy() {
  DestroyCamera();
  // The spare skeleton was instantiated without a parent, so it would outlive the avatar if it
  // were not destroyed here.
  if (m_CachedSkeleton) rt::Object::Destroy(m_CachedSkeleton.get());
  m_CachedSkeleton = nullptr;
  m_Cached.clear();
}

void D3Player::SetTouchPad(rt::GameObject* touch) {
  // The turning script is found or added on first need. Without a model the pad is still stacked,
  // and ResetTouchPad connects it once a skeleton is loaded.
  if (m_3dModel && !m_TurnScript) {
    m_TurnScript = m_3dModel->GetComponent<TargetTurn>();
    if (!m_TurnScript) m_TurnScript = m_3dModel->AddComponent<TargetTurn>();
  }
  if (touch) {
    auto* pad = touch->GetComponent<TouchPad>();
    if (!pad) return;
    m_TouchPadStack.emplace_back(pad);
    if (m_TurnScript) m_TurnScript->m_TouchPad = pad;
    return;
  }
  // A null argument takes the top pad off and returns control to the one below: after pads A and
  // B, a null call makes A turn the model again.
  if (m_TouchPadStack.empty()) return;
  m_TouchPadStack.pop_back();
  if (!m_TouchPadStack.empty() && m_TurnScript) m_TurnScript->m_TouchPad = m_TouchPadStack.back();
}

void D3Player::ResetTouchPad() {
  if (m_TouchPadStack.empty() || !m_3dModel) return;
  // A new skeleton turns like the old one did.
  m_TurnScript = m_3dModel->GetComponent<TargetTurn>();
  if (!m_TurnScript) m_TurnScript = m_3dModel->AddComponent<TargetTurn>();
  m_TurnScript->m_TouchPad = m_TouchPadStack.back();
}
