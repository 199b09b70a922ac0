// Reflection of the skins folder: part-template skins, the character looks and their facing
// components, the showcase avatars and the skin gallery, so templates carry them and scripts reach
// them by name.
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/d3_player.h"
#include "characters/skins/h_player_mgr.h"
#include "characters/skins/h_skeleton.h"
#include "characters/skins/player_base.h"
#include "characters/skins/skin_gallery.h"
#include "characters/skins/skin_part.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

RT_TYPE(SkinPartType) {
  // The names come from Skin::SkinPartTypeName instead of a list here, for 0 through 21 inclusive,
  // which makes 22 values. A part type numbered 22 or higher stays unregistered until the bound is
  // raised.
  for (int v = 0; v <= 21; ++v) t.Value(std::string(Skin::SkinPartTypeName(v)), SkinPartType(v));
}
// The macro takes the enumerator names one by one, so a value added to the enum has to be added to
// this list too.
RT_TYPE(Skin::Head3DType) { RT_ENUM_VALUES(t, Skin::Head3DType, NoUse, DefaultBall, Normal3D); }
RT_TYPE(Skin::JointSkinPartType) {
  RT_ENUM_VALUES(t, Skin::JointSkinPartType, None, Head, Torso, LeftHand, RightHand, LeftLeg, RightLeg);
}

// The strings are the names that templates and scripts use, separate from the C++ names. When a
// member is renamed, its string has to stay as it is, or users of the old name no longer find it.
RT_TYPE(Skin::CharacterSkin, rt::ScriptBehaviour) {
  using S = Skin::CharacterSkin;
  t.Field("amounts", &S::amounts);
  t.Method("LoadSkinPart", &S::LoadSkinPart);
  t.Method("UnLoadSkinPart", &S::UnLoadSkinPart);
  // This and the next entry bind two separate methods with similar names; they are not aliases, so
  // a script has to pick the right one.
  t.Method("UnLoadSkinPartAll", &S::UnLoadSkinPartAll);
  t.Method("UnLoadAllSkinPart", &S::UnLoadAllSkinPart);
  t.Method("GetJointVisibleValue", &S::GetJointVisibleValue);
}
// Base entry of the part types that follow, which name it as their base and repeat none of its
// fields. A field common to the parts belongs here, and one for a single part in that part's own
// entry, as offset is for the head.
RT_TYPE(Skin::SkinPart, rt::ScriptBehaviour) {
  using P = Skin::SkinPart;
  t.Field("usingCount", &P::usingCount);
  t.Field("ArtShowType", &P::ArtShowType);
  t.Field("isUse3DHead", &P::isUse3DHead);
  t.Field("headType", &P::headType);
  t.Field("OriginPos", &P::OriginPos);
  t.Field("OriginScale", &P::OriginScale);
  t.Field("OriginBoxColliderSize", &P::OriginBoxColliderSize);
}
RT_TYPE(Skin::SkinPartArmLeft, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartArmRight, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartElbowLeft, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartElbowRight, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartHandLeft, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartHandRight, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartHead, Skin::SkinPart) { t.Field("offset", &Skin::SkinPartHead::offset); }
RT_TYPE(Skin::SkinPartHip, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartKneeLeft, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartKneeRight, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartLegLeft, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartLegRight, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartNeck, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartTorso, Skin::SkinPart) {}
RT_TYPE(Skin::SkinPartEffect, Skin::SkinPart) {}
// An empty body registers the type with its base but lists no field or method of its own, so the
// component is known by name while its members stay out of reflection.
RT_TYPE(Skin::SkinMountPoint, rt::ScriptBehaviour) {}
RT_TYPE(Skin::SetSkinPartColor, rt::ScriptBehaviour) {}

RT_TYPE(PlayerHeadVisual, rt::ScriptBehaviour) {
  using H = PlayerHeadVisual;
  t.Field("Ball", &H::Ball);
  t.Field("Materials", &H::Materials);
  t.Field("thisColor", &H::thisColor);
  t.Method("SetBallMode", &H::SetBallMode);
}
RT_TYPE(PlayerColor, rt::ScriptBehaviour) { t.Field("hasDoubleCheck", &PlayerColor::hasDoubleCheck); }
RT_TYPE(CharacterMiscSet, rt::ScriptBehaviour) {
  using M = CharacterMiscSet;
  t.Field("HeadKing", &M::HeadKing);
  t.Field("HeadName", &M::HeadName);
  t.Field("HeadTriangle", &M::HeadTriangle);
  t.Field("HeadTeam", &M::HeadTeam);
  t.Field("HeadTriangleBlue", &M::HeadTriangleBlue);
  t.Field("HeadTriangleGreen", &M::HeadTriangleGreen);
  t.Field("offset", &M::offset);
  t.Method("RefreshMiscSetting", &M::RefreshMiscSetting);
}
RT_TYPE(FixedRotationSkin, rt::ScriptBehaviour) {}
RT_TYPE(ChangeLocalRotation, rt::ScriptBehaviour) {}
RT_TYPE(NewChangeLocalPosition, rt::ScriptBehaviour) { t.Field("revert", &NewChangeLocalPosition::revert); }
RT_TYPE(NewChangeLocalRotation, rt::ScriptBehaviour) { t.Field("revert", &NewChangeLocalRotation::revert); }
RT_TYPE(TryUseSkin, rt::ScriptBehaviour) { t.Field("SkinId", &TryUseSkin::SkinId); }
RT_TYPE(SkinInfoData, rt::ScriptBehaviour) {}
RT_TYPE(SkinInfomation, rt::ScriptBehaviour) {}

RT_TYPE(D3Player, PlayerBase) {
  // Properties go through their accessors, so a write by name runs SetLayer or SetSkeleton,
  // whereas m_SkinColor is bound to the member itself.
  t.Property("Layer", &D3Player::Layer, &D3Player::SetLayer);
  t.Property("Skeleton", &D3Player::Skeleton, &D3Player::SetSkeleton);
  t.Field("m_SkinColor", &D3Player::m_SkinColor);
}

RT_TYPE(HPlayerMgr) {
  using M = HPlayerMgr;
  // NoFactory keeps the registry from creating a manager; the entry is there to make the methods
  // callable by name.
  t.NoFactory();
  t.Method("HCreatePlayer", &M::HCreatePlayer);
  t.Method("SetSkinData", &M::SetSkinData);
  t.Method("StartDress", &M::StartDress);
  t.Method("SetPlayerAct", &M::SetPlayerAct);
  t.Method("UpdatePlayerSkinColor", &M::UpdatePlayerSkinColor);
  t.Method("UpdatePlayerTouch", &M::UpdatePlayerTouch);
  t.Method("ShowCustomCameraRT", &M::ShowCustomCameraRT);
  t.Method("SetPlayerParent", &M::SetPlayerParent);
  t.Method("ReleasePlayer", &M::ReleasePlayer);
  t.Method("BeginUpdtatePlayerHeadPos", &M::BeginUpdtatePlayerHeadPos);
  t.Method("UpdtatePlayerHeadPos", &M::UpdtatePlayerHeadPos);
}

// One key and value pair of a skeleton's slots in storable form; the m_Slot property of HSkeleton
// converts to and from a list of these.
RT_TYPE(SkeletonSlot) {
  t.Field("m_Key", &SkeletonSlot::m_Key);
  t.Field("m_Value", &SkeletonSlot::m_Value);
}
RT_TYPE(SkeletonSlotKVPData) { t.Field("m_KVList", &SkeletonSlotKVPData::m_KVList); }
RT_TYPE(HSkeleton, rt::ScriptBehaviour) {
  // The slots are a dictionary in HSkeleton but are carried as a list of pairs. The getter builds
  // a new list on each read, so changing the result does not alter the skeleton until it is set
  // back. The setter replaces the whole dictionary, so a slot left out of the list is gone.
  t.Property(
       "m_Slot", [](const HSkeleton& s) { return SkeletonSlotKVPData{PairsOf<SkeletonSlot>(s.m_Slot)}; },
       [](HSkeleton& s, const SkeletonSlotKVPData& d) { s.m_Slot = DictionaryOf<SkeletonSlotKVP>(d.m_KVList); })
      .Serialized();
}

// Serves as the base that D3Player names; with NoFactory the registry does not create a bare
// PlayerBase.
RT_TYPE(PlayerBase, rt::ScriptBehaviour) { t.NoFactory(); }

RT_TYPE(SkinGalleryTerrainController, rt::ScriptBehaviour) {
  using C = SkinGalleryTerrainController;
  t.Field("Background", &C::Background);
  t.Field("BGHolder", &C::BGHolder);
  t.Field("SkinGalleryObj", &C::SkinGalleryObj);
  t.Field("SkinGalleryHolder", &C::SkinGalleryHolder);
  t.Field("NPCHolder", &C::NPCHolder);
  t.Field("RightCubePos", &C::RightCubePos);
  t.Method("AddNewFillbackGround", &C::AddNewFillbackGround);
  t.Method("AddNewSkinGallery", &C::AddNewSkinGallery);
  t.Method("SetCubePos", &C::SetCubePos);
  t.Method("AddNewNPC", &C::AddNewNPC);
}
RT_TYPE(SkinGallerySpriteController, rt::ScriptBehaviour) {
  t.Field("CurrentStatueID", &SkinGallerySpriteController::CurrentStatueID);
}
RT_TYPE(SkinGallerySpriteMgr, rt::ScriptBehaviour) {
  using M = SkinGallerySpriteMgr;
  t.Method("ResetSkinGalleryNpcControllers", &M::ResetSkinGalleryNpcControllers);
  t.Method("SetSpriteVisible", &M::SetSpriteVisible);
  t.Method("SetSetSceneSprite", &M::SetSetSceneSprite);
  t.Method("AddSpriteEffect", &M::AddSpriteEffect);
  t.Method("DeleteSpriteAllEffect", &M::DeleteSpriteAllEffect);
}
