#pragma once
// The hooks of battle voice chat. No voice service is installed here: a received message's
// download does nothing, and ending the battle's voice chat removes the voice mode manager that a
// service would have put on the voice manager's object.
#include <string>

#include "runtime/engine/component.h"

enum class eVoiceMode : int { RealTime = 0, OfflineVoice = 1 };

// What a voice service's controller offers the voice mode manager.
class IVoiceControl {
 public:
  virtual ~IVoiceControl() = default;
  virtual eVoiceMode VoiceMode() const = 0;
  virtual void VoiceMode(eVoiceMode mode) = 0;
  virtual void OnUpdate() = 0;
  virtual void OnApplicationPause(bool pause) = 0;
};

// The static door to the installed voice controller (none is installed here).
class VoiceButtJoint {
 public:
  static inline float _volumeScaleRate = 0.5f;
  static inline IVoiceControl* sVoiceController = nullptr;
  static inline bool LogEnable = false;
  // Every frame, from the persistent root.
  static void OnUpdate() {
    if (sVoiceController) sVoiceController->OnUpdate();
  }
  static void OnApplicationPause(bool pause) {
    if (sVoiceController) sVoiceController->OnApplicationPause(pause);
  }
  static void SetVolumeScaleRate(float value) { _volumeScaleRate = value; }
  static float GetVolumeScaleRate() { return _volumeScaleRate; }
};

// The per-mode half of a voice service, a component on the voice manager's object.
class AVoiceModeMgr : public rt::ScriptBehaviour {
 public:
  virtual void SetController(IVoiceControl* controller) = 0;
};

// Carried by a scene that offers voice chat; nothing creates it.
class VoiceMgr : public rt::ScriptBehaviour {
 public:
  // The live voice manager, or null.
  static VoiceMgr* ins() { return ins_.get(); }

  // Another player's voice message `fileid` (as read from the room, with the writer's final 0);
  // nothing plays it here, a voice service overrides it.
  virtual void StartDownload(const std::string& fileid);
  // The voice manager's mode manager, when both exist, is destroyed at once.
  static void DestroyVoiceMgr();

  void Awake() override { ins_ = this; }

 private:
  static inline rt::Ref<VoiceMgr> ins_;
  friend struct VoiceMgrReset;
};
