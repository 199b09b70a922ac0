// Reflection of the skins folder: part-template skins, the character looks and their facing
// components, so templates carry them and scripts reach them by name.
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/skin_part.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"

RT_TYPE(SkinPartType) {
  for (int v = 0; v <= 21; ++v) t.Value(std::string(Skin::SkinPartTypeName(v)), SkinPartType(v));
}
RT_TYPE(Skin::Head3DType) {
  RT_ENUM_VALUES(t, Skin::Head3DType, NoUse, DefaultBall, Normal3D);
}
RT_TYPE(Skin::JointSkinPartType) {
  RT_ENUM_VALUES(t, Skin::JointSkinPartType, None, Head, Torso, LeftHand, RightHand, LeftLeg, RightLeg);
}

RT_TYPE(Skin::CharacterSkin, rt::ScriptBehaviour) {
  using S = Skin::CharacterSkin;
  t.Field("amounts", &S::amounts);
  t.Method("LoadSkinPart", &S::LoadSkinPart);
  t.Method("UnLoadSkinPart", &S::UnLoadSkinPart);
  t.Method("UnLoadSkinPartAll", &S::UnLoadSkinPartAll);
  t.Method("UnLoadAllSkinPart", &S::UnLoadAllSkinPart);
  t.Method("GetJointVisibleValue", &S::GetJointVisibleValue);
}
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
