#pragma once
// A voice engine for tests: a controller that records every call made on it (install it as
// VoiceButtJoint::sVoiceController), and a voice manager whose recordings always start.
#include <string>
#include <vector>

#include "account/bridge/voice_mgr.h"

class RecordingVoiceController final : public AVoiceController {
 public:
  std::vector<std::string> calls;

  void OnInit(const std::string& openId) override {
    calls.push_back("OnInit " + openId);
    _openId = openId;
    _hasInit = true;
  }
  void Uninit() override { calls.push_back("Uninit"); }
  bool EnableMic(bool value) override {
    calls.push_back(std::string("EnableMic ") + (value ? "true" : "false"));
    IsEnableMic = value;
    return true;
  }
  bool EnableSpeaker(bool value) override {
    calls.push_back(std::string("EnableSpeaker ") + (value ? "true" : "false"));
    IsEnableSpeaker = value;
    return true;
  }
  void OnApplicationPause(bool pause) override {
    calls.push_back(std::string("OnApplicationPause ") + (pause ? "true" : "false"));
  }
  void OnUpdate() override { calls.push_back("OnUpdate"); }
  AVoiceModeMgr* AutoNewVoiceModeMgr(rt::GameObject*, eVoiceMode) override {
    calls.push_back("AutoNewVoiceModeMgr");
    return nullptr;
  }
};

class RecordingVoiceMgr final : public VoiceMgr {
 public:
  int recordings = 0;
  bool StartRecord() override {
    ++recordings;
    return true;
  }
};
