/*
 * Holds the reset, registration and teardown of the voice hooks. The reset drops the manager
 * reference and returns the static door's fields to their initial values.
 */
#include "account/bridge/voice_mgr.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct VoiceMgrReset {
  static void Run() { VoiceMgr::ins_.reset(); }
};
RT_STATIC_RESET(VoiceMgr, {
  VoiceMgrReset::Run();
  VoiceButtJoint::_volumeScaleRate = 0.5f;
  VoiceButtJoint::sVoiceController = nullptr;
  VoiceButtJoint::LogEnable = false;
});
RT_TYPE(AVoiceModeMgr, rt::ScriptBehaviour) {}
RT_TYPE(VoiceMgr, rt::ScriptBehaviour) { t.Method("StartDownload", &VoiceMgr::StartDownload); }

void VoiceMgr::StartDownload(const std::string& /*fileid*/) {}

void VoiceMgr::DestroyVoiceMgr() {
  VoiceMgr* mgr = ins();
  if (!mgr) return;
  // Only the mode component goes; the voice manager and its reference stay.
  if (AVoiceModeMgr* mode = mgr->GetComponent<AVoiceModeMgr>()) rt::Object::DestroyImmediate(mode);
}
