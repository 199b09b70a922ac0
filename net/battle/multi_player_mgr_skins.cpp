// The festival whole-body costume of the boss level and the head skins it swaps with.
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/skin_part.h"
#include "combat/effects/render_queue_setting.h"
#include "foundation/config/const.h"
#include "foundation/pools/game_object_pool.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"

namespace {

constexpr int kFestivalCostume = 21;
constexpr int kFirstSeat = 1, kLastSeat = 4;

// Hangs a fresh part under `parent` with a layout's local pose.
void Place(rt::GameObject* part, rt::Transform* parent, const rt::Vector3& pos, const rt::Vector3& euler,
           const rt::Vector3& scale) {
  rt::Transform* t = part->transform();
  t->SetParent(parent, false);
  t->SetLocalPosition(pos);
  t->SetLocalEulerAngles(euler);
  t->SetLocalScale(scale);
}

// The body named `part` under the character's "Rigidbodies". Bodies built in code carry short
// names, so a name the folder lacks falls back to the body holding that part's skin mount.
rt::Transform* Body(rt::GameObject* character, const std::string& part) {
  rt::Transform* bodies = character->transform()->Find("Rigidbodies");
  if (!bodies) return nullptr;
  if (rt::Transform* t = bodies->Find(part)) return t;
  const auto* skin = character->GetComponent<Skin::CharacterSkin>();
  if (!skin) return nullptr;
  for (size_t type = 1; type < skin->amounts.size(); ++type)
    if (Skin::SkinPartTypeName(int(type)) == part)
      if (rt::Transform* mount = skin->amounts[type].get()) return mount->parent();
  return nullptr;
}

}  // namespace

std::string MultiPlayerMgr::iSkinidToString(int id) {
  if (id <= 0) return "000";
  if (id < 10) return "00" + std::to_string(id);
  if (id < 100) return "0" + std::to_string(id);
  return std::to_string(id);
}

void MultiPlayerMgr::ClearPlayerSkin(rt::GameObject* obj) {
  if (!obj) return;
  for (RenderQueueSetting* s : obj->GetComponentsInChildren<RenderQueueSetting>(true))
    rt::Object::Destroy(s->gameObject());
}

void MultiPlayerMgr::AddPlayerSkin(rt::GameObject* obj, int skinid) {
  if (skinid <= 0 || !obj) return;
  using Layout = SkinInfoData::CurrentSkinInfo;
  Layout::setCurrentInfo(skinid);
  rt::GameObject* part = PrefabsMgr::Load("Prefabs/Character/head_fiara" + iSkinidToString(skinid), false);
  if (!part) {
    rt::Debug::LogError("can load skin skin id is " + std::to_string(skinid));
    return;
  }
  rt::Transform* parent = nullptr;
  if (Layout::parent == "head") {
    parent = Body(obj, "Head");
  } else {
    rt::Transform* lines = obj->transform()->Find("LineRenderers");
    parent = lines ? lines->Find("Head") : nullptr;
    // The line-drawn head keeps its own drawing order.
    if (auto* q = part->GetComponent<RenderQueueSetting>()) q->SetEnabled(false);
  }
  Place(part, parent, Layout::pos, Layout::rotation, Layout::scale);
}

void MultiPlayerMgr::AddPlayerSkinTotal(PlayerRootScript* p) {
  if (!p) return;
  ClearPlayerSkin(p->gameObject());
  const std::vector<PartSkinInfo>& layout = SkinInfoData::TotalSkinInfo::GetPartSkinInfos(kFestivalCostume);
  SyncablePlayer* player = p->syncPlayer.get();
  if (!player) {
    rt::Debug::LogError("AddPlayerSkinTotal  not a player");
    return;
  }
  const int seat = player->id;
  if (seat < kFirstSeat || seat > kLastSeat) {
    rt::Debug::LogError("playerid is error  " + std::to_string(seat));
    return;
  }
  // The seat is a checked small number, so the costume path stays inside its folder.
  const std::string folder = "Prefabs/Character/SpringFestival00" + std::to_string(seat) + "/";
  for (const PartSkinInfo& info : layout) {
    rt::GameObject* part = PrefabsMgr::Load(folder + info.name, true);
    if (!part) {
      rt::Debug::LogError("can load total skin skin id is " + info.name);
      continue;
    }
    Place(part, Body(p->gameObject(), info.parent), info.pos, info.rotation, info.scale);
  }
  p->SetJointRendererVisible(CONST::Config::JOINT_ALL_UNVISIBLE);
}

void MultiPlayerMgr::ClearPlayerTotalSkin(PlayerRootScript* p) {
  if (!p) return;
  ClearPlayerSkin(p->gameObject());
  p->SetJointRendererVisible(CONST::Config::JOINT_ALL_VISIBLE);
  AddPlayerSkin(p->gameObject(), p->info ? p->info->skinid : 0);
}
