// The scripts' skin gallery functions: the scene and the gallery controllers; while a controller
// is absent they answer false or do nothing.
#include "app/scene/scene_mgr.h"
#include "characters/skins/skin_gallery.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

// Passes script calls on to two singletons: SkinGalleryTerrainController for the placing
// functions, and SkinGallerySpriteMgr for the sprites, their effects and the NPC reset. Nothing is
// kept between calls: each forwarder fetches its singleton again through ins() and tests it before
// use. Loading the scene needs neither of them and goes straight to SceneMgr. DescribeGallery
// binds the functions to the names that scripts call.
void LuaCodeBridge::GoSceneSkinGallery() { SceneMgr::LoadLevel("SkinGallery"); }

// False has two sources, a missing controller and the controller's own refusal, and the script
// cannot tell them apart. The three placing functions below answer the same way.
bool LuaCodeBridge::AddNewFillbackGround(float posx, float posy, float posz) {
  SkinGalleryTerrainController* c = SkinGalleryTerrainController::ins();
  return c && c->AddNewFillbackGround(posx, posy, posz);
}

bool LuaCodeBridge::AddNewSkinGallery(float posx, float posy, float posz) {
  SkinGalleryTerrainController* c = SkinGalleryTerrainController::ins();
  return c && c->AddNewSkinGallery(posx, posy, posz);
}

bool LuaCodeBridge::SetCubePos(float posx, float posy, float posz) {
  SkinGalleryTerrainController* c = SkinGalleryTerrainController::ins();
  return c && c->SetCubePos(posx, posy, posz);
}

bool LuaCodeBridge::AddNewNPC(const std::string& npcname) {
  SkinGalleryTerrainController* c = SkinGalleryTerrainController::ins();
  return c && c->AddNewNPC(npcname);
}

void LuaCodeBridge::ResetSkinGalleryNpcControllers() {
  if (SkinGallerySpriteMgr* m = SkinGallerySpriteMgr::ins()) m->ResetSkinGalleryNpcControllers();
}

// visible stays an int and is handed on unconverted, so the manager alone decides what its values
// mean.
void LuaCodeBridge::SkinGallerySetSpriteVisible(int statueid, int index, int visible) {
  if (SkinGallerySpriteMgr* m = SkinGallerySpriteMgr::ins()) m->SetSpriteVisible(statueid, index, visible);
}

void LuaCodeBridge::SkinGallerySetSetSceneSprite(int statueid, int index, const std::string& path,
                                                 const std::string& name) {
  if (SkinGallerySpriteMgr* m = SkinGallerySpriteMgr::ins()) m->SetSetSceneSprite(statueid, index, path, name);
}

// With no result to return, a call made while the manager is absent is dropped without a sign to
// the script.
void LuaCodeBridge::SkinGalleryAddSpriteEffect(int statueid, int index, const std::string& path,
                                               const std::string& name, float x, float y, float z) {
  if (SkinGallerySpriteMgr* m = SkinGallerySpriteMgr::ins()) m->AddSpriteEffect(statueid, index, path, name, x, y, z);
}

void LuaCodeBridge::SkinGalleryDeleteSpriteAllEffect(int statueid, int index) {
  if (SkinGallerySpriteMgr* m = SkinGallerySpriteMgr::ins()) m->DeleteSpriteAllEffect(statueid, index);
}

// The strings are what gets registered, apart from the C++ names: if a method is renamed, keep its
// string or the scripts that use it stop finding it.
void LuaCodeBridge::DescribeGallery(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("GoSceneSkinGallery", &B::GoSceneSkinGallery);
  t.Method("AddNewFillbackGround", &B::AddNewFillbackGround);
  t.Method("AddNewSkinGallery", &B::AddNewSkinGallery);
  t.Method("SetCubePos", &B::SetCubePos);
  t.Method("AddNewNPC", &B::AddNewNPC);
  t.Method("ResetSkinGalleryNpcControllers", &B::ResetSkinGalleryNpcControllers);
  t.Method("SkinGallerySetSpriteVisible", &B::SkinGallerySetSpriteVisible);
  t.Method("SkinGallerySetSetSceneSprite", &B::SkinGallerySetSetSceneSprite);
  t.Method("SkinGalleryAddSpriteEffect", &B::SkinGalleryAddSpriteEffect);
  t.Method("SkinGalleryDeleteSpriteAllEffect", &B::SkinGalleryDeleteSpriteAllEffect);
}
