#pragma once
// The skin gallery menu scene: the scripts lay background fills and gallery blocks, place
// characters from templates, move a marker and dress each statue's sprite slots with pictures and
// effects. Everything from the scripts that names an asset is checked first: an NPC name is one
// plain name (letters, digits, '_' or '-').
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class SkinGalleryTerrainController : public rt::ScriptBehaviour {
 public:
  static SkinGalleryTerrainController* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override;

  bool AddNewFillbackGround(float posx, float posy, float posz);
  bool AddNewSkinGallery(float posx, float posy, float posz);
  bool SetCubePos(float posx, float posy, float posz);
  bool AddNewNPC(const std::string& npcname);

  rt::Ref<rt::GameObject> Background, SkinGalleryObj, RightCubePos;
  rt::Ref<rt::Transform> BGHolder, SkinGalleryHolder, NPCHolder;

 private:
  static bool CopyUnder(rt::GameObject* original, rt::Transform* parent, float x, float y, float z);
  static inline rt::Ref<SkinGalleryTerrainController> ins_;
  friend struct SkinGalleryReset;
};

// A statue: its direct children are its sprite slots.
class SkinGallerySpriteController : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  // Slots from 1; `visible` 1 shows, 0 hides, anything else changes nothing.
  void SetSpriteVisible(int index, int visible);
  // Slots from 1: the UI loader's picture path/name.png.
  void SetSceneSprite(int index, const std::string& path, const std::string& name);
  // Slots from 0: the effect `name` of folder `path` under the slot at (x, y, z).
  void AddSpriteEffect(int index, const std::string& path, const std::string& name, float x, float y, float z);
  // Slots from 0: every child of the slot goes.
  void DeleteSpriteAllEffect(int index);

  int CurrentStatueID = 0;
  std::vector<rt::Ref<rt::GameObject>> SpriteobjList;
  std::vector<rt::Ref<rt::SpriteRenderer>> sprites;
};

class SkinGallerySpriteMgr : public rt::ScriptBehaviour {
 public:
  static SkinGallerySpriteMgr* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  void ResetSkinGalleryNpcControllers();

  void SetSpriteVisible(int statueid, int index, int visible);
  void SetSetSceneSprite(int statueid, int index, const std::string& path, const std::string& name);
  void AddSpriteEffect(int statueid, int index, const std::string& path, const std::string& name, float x, float y,
                       float z);
  void DeleteSpriteAllEffect(int statueid, int index);

  std::vector<rt::Ref<SkinGallerySpriteController>> SkinGalleryControllers;

 private:
  template <class F>
  void ForStatue(int statueid, F&& f);
  static inline rt::Ref<SkinGallerySpriteMgr> ins_;
  friend struct SkinGalleryReset;
};
