/*
 * Gives the scripts one class of static functions for interface, sound, effect and scene-object
 * work, and registers it with the binding. A call usually goes straight to the class that owns the
 * work, such as AreaClick, AudioMgr or EffectsLoader, with at most a null check before it;
 * splitting text, finding a clip's length and testing for nil are done here. The registration at
 * the end also runs the Describe functions, which add the other groups to the same class. Its
 * state is static and returns to its starting values in the reset block.
 */
#include "ui/lua/lua_code_bridge.h"

#include "app/resources/effects_loader.h"
#include "combat/audio/audio_effect_info.h"
#include "combat/audio/audio_mgr.h"
#include "foundation/util/extension.h"
#include "foundation/util/stopwatch.h"
#include "net/battle/msg.h"
#include "net/battle/msg_stream.h"
#include "net/battle/msg_stream_reflect.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/render/handheld.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/area_click.h"
#include "ui/lua/lua_mgr.h"

// These values repeat the initializers in the header, so a changed starting value of is_toutiao
// must be changed in both places.
RT_STATIC_RESET(LuaCodeBridge, {
  LuaCodeBridge::_my_map.clear();
  LuaCodeBridge::is_toutiao = 5;
  LuaCodeBridge::g_sw().Reset();
  LuaCodeBridge::web_site_url = LuaCodeBridge::kWebSite;
});

// The stopwatch is built on the first call, which may be the one in the reset block. Keeping it
// inside the function lets the header get by with a forward declaration of Stopwatch.
Stopwatch& LuaCodeBridge::g_sw() {
  static Stopwatch sw;
  return sw;
}

namespace {
// The UTF-8 form of one UTF-16 code unit; empty for a surrogate half, which no UTF-8 text holds.
std::string Utf8Of(int unit) {
  // Only the low 16 bits count, so 0x1002C is read as 0x2C, a comma.
  const uint32_t c = uint32_t(unit) & 0xFFFFu;
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9.
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0xD800 || c > 0xDFFF) {
    // Three bytes carry 4, 6 and 6 bits: 0xFF0C becomes EF BC 8C.
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}
}  // namespace

std::vector<std::string> LuaCodeBridge::StringSplit(const std::string& str, int split) {
  const std::string sep = Utf8Of(split);
  std::vector<std::string> out;
  // A surrogate half leaves no separator. Searching for an empty string would match at start each
  // time without moving on, so the loop would never end; the whole text is returned as one piece
  // instead. A split of 0 is not this case, as it gives a separator of one zero byte.
  if (sep.empty()) return {str};
  size_t start = 0;
  // The search compares bytes, yet in valid UTF-8 it cannot match inside another character,
  // because lead and continuation bytes differ. Moving on by the separator's size, not by 1, keeps
  // the rest of a multi-byte separator out of the next piece.
  for (size_t at; (at = str.find(sep, start)) != std::string::npos; start = at + sep.size())
    out.push_back(str.substr(start, at - start));
  // The text after the last separator is added even when empty, so the result has at least one
  // piece: "a,,b" gives "a", "" and "b", "a," gives "a" and "", and an empty text gives one empty
  // piece.
  out.push_back(str.substr(start));
  return out;
}

void LuaCodeBridge::EventsFire(const std::string&, const std::string&) {}

void LuaCodeBridge::PlayVideo(const std::string& videoName) {
  // The name comes from downloaded scripts: it must stay inside the videos folder.
  if (videoName.empty() || !rt::IsSafeBundleName(videoName)) return;
  rt::Handheld::PlayFullScreenMovie("AssetBundles/videos/" + videoName, rt::Color::black,
                                    rt::FullScreenMovieControlMode::Hidden);
}

// The script has to keep the returned id, since UnRegisterAreaClick takes nothing else to find the
// registration.
int LuaCodeBridge::RegisterAreaClick(rt::Transform* transf, std::function<void(bool)> callback) {
  return AreaClick::Ins()->AddCheck(transf, std::move(callback));
}

void LuaCodeBridge::UnRegisterAreaClick(int id) { AreaClick::Ins()->CancelCheck(id); }

void LuaCodeBridge::UIPosCorrect(rt::Transform* transf) { AreaClick::Ins()->ScreenPosCorrect(transf, 20); }

void LuaCodeBridge::BuildNewPos(rt::Transform* transf, rt::Vector3 targetPos, rt::Vector3 offset) {
  AreaClick::BuildNewPos(transf, targetPos, offset);
}

void LuaCodeBridge::ClearAudioInfos() { AudioEffectInfo::ClearAudioInfos(); }

void LuaCodeBridge::RegisterAudioInfo(int audioEventInt, const std::string& path, const std::string& name, int inQueue,
                                      float delayTime) {
  AudioEffectInfo::RegisterAudioInfo(audioEventInt, path, name, inQueue, delayTime);
}

void LuaCodeBridge::RegisterSingletonAudio(const std::string& sAudioClipPath, const std::string& sAudioClipName,
                                           float fDelay) {
  AudioMgr::RegisterSingletonAudio(sAudioClipPath, sAudioClipName, fDelay);
}

void LuaCodeBridge::PlayUISound(const std::string& sAudioClipName) { AudioMgr::PlayUISound(sAudioClipName); }

// Ownership is shared, so the message stays alive while a script or a later BattleServerSend still
// holds it.
std::shared_ptr<MsgStream> LuaCodeBridge::CreateMsgLuaMsg() { return Msg::MsgLuaMsg(); }

std::shared_ptr<MsgStream> LuaCodeBridge::CreateMsgLuaMsgCustom() { return Msg::MsgLuaMsgCustom(); }

rt::GameObject* LuaCodeBridge::GameObjectInstantiate(rt::GameObject* obj, rt::Transform* parent, bool stay) {
  // Only the source object is checked; a null parent is passed on to Instantiate as it is.
  if (!obj) return nullptr;
  return rt::Object::Instantiate(obj, parent, stay);
}

void LuaCodeBridge::GameObjectDestroy(rt::GameObject* obj) {
  if (obj) rt::Object::Destroy(obj);
}

bool LuaCodeBridge::TransformDestroyFirstChild(rt::Transform* obj) {
  return ExtensionTransform::DestroyFirstChild(obj);
}
bool LuaCodeBridge::TransformDestroyChild(rt::Transform* obj, int index) {
  return ExtensionTransform::DestroyChild(obj, index);
}
rt::Transform* LuaCodeBridge::TransformTryGetChild(rt::Transform* obj, int index) {
  return ExtensionTransform::TryGetChild(obj, index);
}

void LuaCodeBridge::ForceRebuildLayoutImmediate(rt::RectTransform* layoutRoot) {
  if (layoutRoot) rt::LayoutRebuilder::ForceRebuildLayoutImmediate(layoutRoot);
}

rt::GameObject* LuaCodeBridge::CreateEffect(const std::string& folder, const std::string& effectPath,
                                            rt::Transform* parent, bool uniform) {
  EffectsLoader* loader = EffectsLoader::ins();
  if (!loader) return nullptr;
  rt::GameObject* go = loader->LoadEffect(folder, effectPath, parent, true);
  if (!go) return nullptr;
  // Because the world position was kept, the local values depend on the parent: under an
  // unrotated, unscaled parent at x = 5, an effect at the world origin has local x = -5. The reset
  // puts it right on the parent at scale one and leaves the rotation alone.
  if (uniform) {
    go->transform()->SetLocalPosition(rt::Vector3::zero);
    go->transform()->SetLocalScale(rt::Vector3::one);
  }
  return go;
}

// A result of 0 covers a missing animator or controller, an empty name and no match, so a caller
// cannot tell these from a clip of zero length.
float LuaCodeBridge::GetClipLength(rt::Animator* animator, const std::string& clipName) {
  if (!animator || clipName.empty()) return 0;
  rt::AnimatorController* controller = animator->runtimeAnimatorController();
  if (!controller) return 0;
  // Walks the clips in the controller's order, skipping null entries; with duplicate names the
  // earlier clip decides.
  for (rt::AnimationClip* clip : controller->animationClips())
    if (clip && clip->name() == clipName) return clip->length();
  return 0;
}

std::vector<std::string> LuaCodeBridge::NewListString() { return {}; }

bool LuaCodeBridge::IsNativeNil(const rt::Variant& user_data) {
  if (user_data.kind() == rt::VariantKind::Null) return true;
  // A script can still hold a reference after the host object was destroyed. Such a value is not
  // nil to the script, so the object itself has to be asked. Values of other kinds, such as 0,
  // false or an empty text, give false.
  if (user_data.kind() == rt::VariantKind::Object) return !rt::IsAlive(user_data.AsObject());
  return false;
}

void LuaCodeBridge::EvalLuaScript(const std::string& lua) { LuaMgr::TryEvalLuaScript(lua); }

// The quoted names are what the scripts call, so renaming a C++ function is harmless to them only
// while its string here stays the same.
RT_TYPE(LuaCodeBridge) {
  // ToString is an instance method, unlike the other functions registered in this block, so it
  // needs an object to be called on.
  t.Constructor<>();
  t.Method("ToString", &LuaCodeBridge::ToString);
  // Registered by address, so the scripts work on the C++ variable itself and see 5 again after a
  // static reset.
  t.StaticField("is_toutiao", &LuaCodeBridge::is_toutiao);
  t.Method("StringSplit", &LuaCodeBridge::StringSplit);
  t.Method("EventsFire", &LuaCodeBridge::EventsFire);
  t.Method("PlayVideo", &LuaCodeBridge::PlayVideo);
  t.Method("RegisterAreaClick", &LuaCodeBridge::RegisterAreaClick);
  t.Method("UnRegisterAreaClick", &LuaCodeBridge::UnRegisterAreaClick);
  t.Method("UIPosCorrect", &LuaCodeBridge::UIPosCorrect);
  t.Method("BuildNewPos", &LuaCodeBridge::BuildNewPos);
  t.Method("ClearAudioInfos", &LuaCodeBridge::ClearAudioInfos);
  t.Method("RegisterAudioInfo", &LuaCodeBridge::RegisterAudioInfo);
  t.Method("RegisterSingletonAudio", &LuaCodeBridge::RegisterSingletonAudio);
  t.Method("PlayUISound", &LuaCodeBridge::PlayUISound);
  t.Method("CreateMsgLuaMsg", &LuaCodeBridge::CreateMsgLuaMsg);
  t.Method("CreateMsgLuaMsgCustom", &LuaCodeBridge::CreateMsgLuaMsgCustom);
  t.Method("GameObjectInstantiate", &LuaCodeBridge::GameObjectInstantiate);
  t.Method("GameObjectDestroy", &LuaCodeBridge::GameObjectDestroy);
  t.Method("TransformDestroyFirstChild", &LuaCodeBridge::TransformDestroyFirstChild);
  t.Method("TransformDestroyChild", &LuaCodeBridge::TransformDestroyChild);
  t.Method("TransformTryGetChild", &LuaCodeBridge::TransformTryGetChild);
  t.Method("ForceRebuildLayoutImmediate", &LuaCodeBridge::ForceRebuildLayoutImmediate);
  // A pointer to a function does not carry its default arguments, so the false for uniform is
  // given again here and must match the header.
  t.Method("CreateEffect", &LuaCodeBridge::CreateEffect).Defaults({rt::Variant(false)});
  t.Method("GetClipLength", &LuaCodeBridge::GetClipLength);
  t.Method("NewListString", &LuaCodeBridge::NewListString);
  t.Method("IsNativeNil", &LuaCodeBridge::IsNativeNil);
  t.Method("EvalLuaScript", &LuaCodeBridge::EvalLuaScript);
  // Each call adds its group to the same builder, so all groups share one set of names with the
  // functions above. A new group stays invisible to the scripts until its Describe function is
  // called from here.
  LuaCodeBridge::DescribeBattle(t);
  LuaCodeBridge::DescribeModes(t);
  LuaCodeBridge::DescribeAccountRequests(t);
  LuaCodeBridge::DescribeSettings(t);
  LuaCodeBridge::DescribeText(t);
  LuaCodeBridge::DescribeTime(t);
  LuaCodeBridge::DescribeGallery(t);
  LuaCodeBridge::DescribeMenu(t);
  LuaCodeBridge::DescribeMapEditor(t);
  LuaCodeBridge::DescribeScenes(t);
  LuaCodeBridge::DescribeShell(t);
  LuaCodeBridge::DescribeVoice(t);
  LuaCodeBridge::DescribeSdk(t);
  LuaCodeBridge::DescribeMapBatch(t);
  LuaCodeBridge::DescribeMapCapture(t);
}
