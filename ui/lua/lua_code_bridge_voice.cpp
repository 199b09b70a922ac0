// The script facade's voice-chat functions: the volume scale and the room hooks reach the voice
// adapter; with no voice service the rest answer fixed values.
#include "account/bridge/voice_mgr.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

// Goes to VoiceButtJoint, while the two room hooks go to VoiceMgr; the rest of the functions here
// reach neither.
void LuaCodeBridge::SetVolumeScaleRate(float value) { VoiceButtJoint::SetVolumeScaleRate(value); }
void LuaCodeBridge::EnterRoom() { VoiceMgr::EnterRoom(); }
void LuaCodeBridge::ExitRoom() { VoiceMgr::ExitRoom(); }
// The setters ignore their arguments and keep nothing, so a value set here can't be read back
// through the getters below.
void LuaCodeBridge::Uninit() {}
void LuaCodeBridge::SetMicVolume(float) {}
void LuaCodeBridge::SetSpeakerVolume(float) {}
void LuaCodeBridge::SetVoiceType(int) {}
void LuaCodeBridge::SetMgrType(int) {}
void LuaCodeBridge::SetRoomID(const std::string&) {}
// Answers false whether the script asks for on or off, in agreement with GetMicState, which stays
// 0.
bool LuaCodeBridge::EnableMic(bool) { return false; }
bool LuaCodeBridge::EnableSpeaker(bool) { return false; }
int LuaCodeBridge::GetMicState() { return 0; }
int LuaCodeBridge::GetSpeakerState() { return 0; }
int LuaCodeBridge::VoiceMgrType() { return 0; }

// The functions that do nothing are registered too, so a script that calls them still finds them
// under their names.
void LuaCodeBridge::DescribeVoice(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("SetVolumeScaleRate", &B::SetVolumeScaleRate);
  t.Method("EnterRoom", &B::EnterRoom);
  t.Method("ExitRoom", &B::ExitRoom);
  t.Method("Uninit", &B::Uninit);
  t.Method("SetMicVolume", &B::SetMicVolume);
  t.Method("SetSpeakerVolume", &B::SetSpeakerVolume);
  t.Method("SetVoiceType", &B::SetVoiceType);
  t.Method("SetMgrType", &B::SetMgrType);
  t.Method("SetRoomID", &B::SetRoomID);
  t.Method("EnableMic", &B::EnableMic);
  t.Method("EnableSpeaker", &B::EnableSpeaker);
  t.Method("GetMicState", &B::GetMicState);
  t.Method("GetSpeakerState", &B::GetSpeakerState);
  t.Method("VoiceMgrType", &B::VoiceMgrType);
}
