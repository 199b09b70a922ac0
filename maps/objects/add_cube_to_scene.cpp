/*
 * Records the pose of each template once, then stamps out copies at those poses on command. The
 * host's update only sends the command; the copies are made in the command handler. The pose
 * arrays run parallel to `GameObjects`, so one index serves all four lists.
 */
#include "maps/objects/add_cube_to_scene.h"

#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(AddCubeToScene, SyncableMapObject) {
  t.Field("GameObjects", &AddCubeToScene::GameObjects);
  t.Field("TimeInterval", &AddCubeToScene::TimeInterval);
}

void AddCubeToScene::OnAwake() {
  // The arrays follow the templates, whatever length the template gave them.
  const size_t n = GameObjects.size();
  initPositions.resize(n);
  rotation.resize(n);
  Scale.resize(n);
  for (size_t i = 0; i < n; ++i) {
    rt::GameObject* go = GameObjects[i].get();
    // An empty slot is skipped, not removed, so later poses keep the index of their template.
    if (!go) continue;
    initPositions[i] = go->transform()->position();
    rotation[i] = go->transform()->rotation();
    Scale[i] = go->transform()->localScale();
  }
}

void AddCubeToScene::OnUpdate() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr || !mgr->GameHasStartForMap()) {
    CurrentTime = 0;
    return;
  }
  if (BattleServer::IsHost() && CurrentTime > TimeInterval) {
    CurrentTime = 0;
    SendMapCustomCmd(kAddCopies);
  }
}

void AddCubeToScene::OnSyncMapCustomCmd(int32_t cmd) {
  // Any command restarts the count, on whichever client receives it.
  CurrentTime = 0;
  if (cmd != kAddCopies) return;
  for (size_t i = 0; i < GameObjects.size() && i < initPositions.size(); ++i) {
    const rt::GameObject* tpl = GameObjects[i].get();
    if (!tpl) continue;
    auto* copy = rt::Object::Instantiate(tpl, transform(), false);
    if (!copy) continue;
    copy->SetActive(true);
    // The recorded pose is used, so a template that has moved since creation still yields copies
    // at its first place.
    copy->transform()->SetPosition(initPositions[i]);
    copy->transform()->SetLocalScale(Scale[i]);
    copy->transform()->SetRotation(rotation[i]);
  }
}
