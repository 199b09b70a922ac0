#pragma once
// The hooks of battle voice chat. No voice service is installed here: a received message's
// download does nothing, and ending the battle's voice chat removes the voice mode manager that a
// service would have put on the voice manager's object.
#include <string>
#include <utility>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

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

class AVoiceModeMgr;

// The base of a voice service's controller; none exists here. Its operations in slot order.
class AVoiceController : public IVoiceControl {
 public:
  eVoiceMode VoiceMode() const override { return _voiceMode; }
  void VoiceMode(eVoiceMode mode) override { _voiceMode = mode; }
  virtual void OnInit(const std::string& openId) = 0;
  virtual void Uninit() = 0;
  virtual bool EnableMic(bool value) = 0;
  virtual bool EnableSpeaker(bool value) = 0;
  virtual int GetMicState() { return 0; }
  virtual int GetSpeakerState() { return 0; }
  virtual void SetVoiceEffect(int type) { (void)type; }
  virtual void SetMicVolume(float value) { (void)value; }
  virtual void SetSpeakerVolume(float value) { (void)value; }
  void OnApplicationPause(bool pause) override = 0;
  void OnUpdate() override = 0;
  // The mode manager for `voiceMode`, put on `attach`.
  virtual AVoiceModeMgr* AutoNewVoiceModeMgr(rt::GameObject* attach, eVoiceMode voiceMode) = 0;

  const std::string& RoomId() const { return _cachedRoomId; }
  void RoomId(std::string id) { _cachedRoomId = std::move(id); }
  const std::string& OpenID() const { return _openId; }

 protected:
  bool _hasInit = false;
  std::string _openId;
  std::string _cachedRoomId;
  eVoiceMode _voiceMode = eVoiceMode::RealTime;

 public:
  bool IsEnableMic = false;
  bool IsEnableSpeaker = false;
};

// The static door to the installed voice controller (nothing installs one here).
class VoiceButtJoint {
 public:
  static inline float _volumeScaleRate = 0.5f;
  static inline AVoiceController* sVoiceController = nullptr;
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

  // Starts a voice message's recording: true once one has started. No recording starts here.
  virtual bool StartRecord() { return false; }
  // Another player's voice message `fileid` (as read from the room, with the writer's final 0);
  // nothing plays it here, a voice service overrides it.
  virtual void StartDownload(const std::string& fileid);
  // The scripts' live voice room: nothing here.
  static void EnterRoom() {}
  static void ExitRoom() {}
  // The voice manager's mode manager, when both exist, is destroyed at once.
  static void DestroyVoiceMgr();

  void Awake() override { ins_ = this; }

 private:
  static inline rt::Ref<VoiceMgr> ins_;
  friend struct VoiceMgrReset;
};
