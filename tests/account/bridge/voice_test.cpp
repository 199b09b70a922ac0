// The voice hooks with no voice service, and with the recording engine of the tests plugged in:
// the push-to-talk button, the microphone and speaker buttons with the battle music, the end of a
// round's voice chat, and the adapter's per-frame and pause calls.
#include <gmock/gmock.h>

#include "account/bridge/ui_voice.h"
#include "account/bridge/voice_mgr.h"
#include "app/startup/game_object_singleton.h"
#include "combat/audio/battle_bg_audio.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "tests/support/recording_voice.h"
#include "tests/support/script_event_log.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Sixty ticks make one second of game time, so the six-second recording tested below lasts 360
// frames.
constexpr double kFrame = 1.0 / 60;

class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::Engine::Init(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt::Engine::Tick(kFrame);
  }
  // The push-to-talk widget with its button and its effect (an animator with the recording state).
  UIVoiceMessage* MakeMessageWidget() {
    rt::GameObject* widget = rt::GameObject::Create("UIVoiceMessage");
    button = rt::GameObject::Create("btn");
    rt::GameObject* effect = rt::GameObject::Create("effect");
    animator = effect->AddComponent<rt::Animator>();
    auto* idle = rt::Object::New<rt::AnimationClip>("idle", 1.0f, true);
    auto* yuyin = rt::Object::New<rt::AnimationClip>("yuyin", 1.0f, true);
    auto* controller = rt::Object::New<rt::AnimatorController>();
    // Two states let Recording() tell the recording effect from an animator that merely runs. The
    // name Effects_yuyin must match the one Recording() asks for.
    controller->layers = {{"Base Layer", {{"Idle", idle, 1}, {"Effects_yuyin", yuyin, 1}}, 0, 1}};
    animator->SetRuntimeAnimatorController(controller);
    auto* w = widget->AddComponent<UIVoiceMessage>();
    w->btn = button;
    w->ani = animator;
    // btn and ani have to be set before this tick, because the widget hides the button and the
    // effect at its first frame.
    Frames(1);
    return w;
  }
  bool EffectShown() const { return animator->gameObject()->activeSelf(); }
  // The state name alone is not enough: when the time is up the widget disables the animator and
  // hides its object, so all three must hold for a recording in progress.
  bool Recording() const {
    return animator->enabled() && EffectShown() && animator->GetCurrentAnimatorStateInfo(0).IsName("Effects_yuyin");
  }

  // Both point to engine objects and are replaced by each MakeMessageWidget() call. The table test
  // resets the engine for each row, so a pointer from an earlier row must not be used.
  rt::GameObject* button = nullptr;
  rt::Animator* animator = nullptr;
};

TEST_F(VoiceTest, TheMicrophoneButtonWithNoManagerThePartsManagerAndARecordingOne) {
  enum class Manager { None, Plain, Recording };
  const struct {
    const char* name;
    Manager manager;
    int popMessages;  // after two presses
    bool recording;
  } cases[] = {
      {"no voice manager", Manager::None, 0, false},
      {"a manager that records nothing", Manager::Plain, 2, false},
      {"a recording manager", Manager::Recording, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh engine, otherwise the manager of one row would still be found
    // in the next. Init has to follow the reset before objects are made.
    rt::Statics::ResetAll();
    rt::Engine::Init();
    LuaMgr* events = scripttest::InstallScriptEventLog();
    RecordingVoiceMgr* recorder = nullptr;
    if (c.manager == Manager::Plain) rt::GameObject::Create("VoiceMgr")->AddComponent<VoiceMgr>();
    if (c.manager == Manager::Recording)
      recorder = rt::GameObject::Create("VoiceMgr")->AddComponent<RecordingVoiceMgr>();
    UIVoiceMessage* widget = MakeMessageWidget();
    ASSERT_EQ(UIVoiceMessage::ins(), widget);
    EXPECT_FALSE(button->activeSelf()) << "hidden at the first frame";
    EXPECT_FALSE(EffectShown());
    // Two presses one frame apart: the second comes while the first recording still runs and has
    // to be taken as a new one, not ignored.
    widget->OnClickMic();
    Frames(1);
    widget->OnClickMic();
    const auto pops = scripttest::FiredStarting(events, "ui|pop_msg|");
    // With no manager a press is silent. A manager that does not record gives one message for each
    // press, so two presses give 2.
    EXPECT_EQ(int(pops.size()), c.popMessages);
    for (const std::string& p : pops) EXPECT_EQ(p, "ui|pop_msg|正在录音或者说话!");
    // recorder is null in the first two rows, so they have to leave the loop before the checks
    // that use it.
    if (!c.recording) {
      EXPECT_TRUE(button->activeSelf());
      EXPECT_FALSE(EffectShown());
      continue;
    }
    EXPECT_EQ(recorder->recordings, 2);
    EXPECT_TRUE(Recording());
    EXPECT_FALSE(button->activeSelf());
    // The second press started the 6 s again: game time, not frames.
    Frames(359);
    // 359 frames are 5.98 s after the second press but 360 frames, a full 6 s, after the first. A
    // timer left over from the first press would be at its end here.
    EXPECT_TRUE(Recording()) << "still within 6 s of the second press";
    // Two more frames make 361, about 6.02 s. Going one frame past the mark keeps rounding in the
    // summed frame times from deciding the result.
    Frames(2);
    EXPECT_FALSE(EffectShown());
    EXPECT_FALSE(animator->enabled()) << "playback stopped";
    EXPECT_TRUE(button->activeSelf());
    // The parkour interface's restart hides the button again.
    widget->Restart();
    EXPECT_FALSE(button->activeSelf());
  }
}

TEST_F(VoiceTest, TheSpeakerButtonsAlwaysEndHiddenAndTheMicrophoneStopsAndResumesTheMusic) {
  auto* cam = rt::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<rt::Camera>();
  auto* musicObject = rt::GameObject::Create("BattleBgAudio");
  // The object stays inactive while the component gets its clip, so that the component first
  // becomes active with the list already filled.
  musicObject->SetActive(false);
  auto* music = musicObject->AddComponent<BattleBgAudio>();
  music->clips.push_back(rt::AudioClip::Create("track", 3000, 1, 1000));
  musicObject->SetActive(true);
  music->PlayLobby();
  // The music is heard through a source on the camera, not on its own object. The source is looked
  // up on each call, and a camera without one counts as silent.
  auto playing = [cam] {
    auto* src = cam->GetComponent<rt::AudioSource>();
    return src && !src->activeVoices().empty();
  };
  // Without music at the start, the later check that it stops would pass for nothing.
  ASSERT_TRUE(playing());

  rt::GameObject* panel = rt::GameObject::Create("UIVoice");
  auto* voice = panel->AddComponent<UIVoice>();
  rt::GameObject* openSpeaker = rt::GameObject::Create("btn_open_speacker");
  rt::GameObject* closeSpeaker = rt::GameObject::Create("btn_close_speacker");
  rt::GameObject* openMic = rt::GameObject::Create("btn_open_mic");
  rt::GameObject* closeMic = rt::GameObject::Create("btn_close_mic");
  voice->btn_open_speacker = openSpeaker;
  voice->btn_close_speacker = closeSpeaker;
  voice->btn_open_mic = openMic;
  voice->btn_close_mic = closeMic;
  Frames(1);
  // One digit per button in the order open speaker, close speaker, open microphone, close
  // microphone; "0001" means that only the last is shown.
  auto shown = [&] {
    std::string s;
    for (rt::GameObject* b : {openSpeaker, closeSpeaker, openMic, closeMic}) s += b->activeSelf() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(), "0001") << "only the closing microphone at the first frame";
  voice->OnOpenMicClicked();
  EXPECT_EQ(shown(), "0001");
  EXPECT_FALSE(playing()) << "the music stops while the microphone is open";
  voice->OnCloseMicClicked();
  EXPECT_EQ(shown(), "0010");
  EXPECT_TRUE(playing()) << "and plays again when it closes";
  // Either speaker handler leaves both speaker buttons hidden and does not touch the microphone
  // pair, so the "0010" from closing the microphone stays.
  voice->OnOpenSpeackerClicked();
  EXPECT_EQ(shown(), "0010");
  voice->OnCloseSpeackerClicked();
  EXPECT_EQ(shown(), "0010");
}

TEST_F(VoiceTest, DestroyVoiceMgrRemovesOnlyAModeManagerOfALiveVoiceManager) {
  // The smallest concrete mode manager. It is looked up and removed through its base type, so an
  // empty override is enough.
  struct ModeMgr final : AVoiceModeMgr {
    void SetController(IVoiceControl*) override {}
  };
  VoiceMgr::DestroyVoiceMgr();  // no manager: nothing
  auto* object = rt::GameObject::Create("VoiceMgr");
  object->AddComponent<VoiceMgr>();
  VoiceMgr::DestroyVoiceMgr();  // no mode manager: nothing
  EXPECT_NE(object->GetComponent<VoiceMgr>(), nullptr);
  object->AddComponent<ModeMgr>();
  // Shows that the lookup by base type finds the component; otherwise the null after the removal
  // would prove nothing.
  ASSERT_NE(object->GetComponent<AVoiceModeMgr>(), nullptr);
  VoiceMgr::DestroyVoiceMgr();
  // No frame runs between the call and this check, so a removal put off to the end of the frame
  // would fail it.
  EXPECT_EQ(object->GetComponent<AVoiceModeMgr>(), nullptr) << "at once";
  EXPECT_NE(object->GetComponent<VoiceMgr>(), nullptr);
}

TEST_F(VoiceTest, TheFramesAndPausesReachAnInstalledControllerOnly) {
  auto* root = rt::GameObject::Create("GameObjectSingleton");
  root->AddComponent<GameObjectSingleton>();
  Frames(2);  // nothing installed: nothing to reach
  RecordingVoiceController controller;
  VoiceButtJoint::sVoiceController = &controller;
  Frames(2);
  // The pause calls arrive without a tick, which is why the list below has two OnUpdate entries,
  // from the two frames before, and no more.
  rt::Engine::SendApplicationPause(true);
  rt::Engine::SendApplicationPause(false);
  EXPECT_THAT(controller.calls,
              ::testing::ElementsAre("OnUpdate", "OnUpdate", "OnApplicationPause true", "OnApplicationPause false"));
  // The static holds a raw pointer to a local object, so it must be cleared before the test
  // returns. The frame that follows also shows that clearing it stops the calls: the count stays
  // at 4.
  VoiceButtJoint::sVoiceController = nullptr;
  Frames(1);
  EXPECT_EQ(controller.calls.size(), 4u);
  // The base's fixed answers and the properties over its fields.
  EXPECT_EQ(controller.GetMicState(), 0);
  EXPECT_EQ(controller.GetSpeakerState(), 0);
  controller.VoiceMode(eVoiceMode::OfflineVoice);
  EXPECT_EQ(controller.VoiceMode(), eVoiceMode::OfflineVoice);
  controller.RoomId("room-7");
  EXPECT_EQ(controller.RoomId(), "room-7");
  controller.OnInit("open-1");
  EXPECT_EQ(controller.OpenID(), "open-1");
}

TEST_F(VoiceTest, TheScriptsVolumeScaleReachesTheAdapterAndTheRestAnswerFixedValues) {
  // Read before any script sets it, so 0.5 is the starting value.
  EXPECT_FLOAT_EQ(VoiceButtJoint::GetVolumeScaleRate(), 0.5f);
  LuaCodeBridge::SetVolumeScaleRate(0.8f);
  EXPECT_FLOAT_EQ(VoiceButtJoint::GetVolumeScaleRate(), 0.8f);
  RecordingVoiceController controller;
  // A controller is installed so that the empty call list at the end means the scripts' functions
  // pass it by, not that there was nothing to call.
  VoiceButtJoint::sVoiceController = &controller;
  EXPECT_FALSE(LuaCodeBridge::EnableMic(true));
  EXPECT_FALSE(LuaCodeBridge::EnableSpeaker(true));
  EXPECT_EQ(LuaCodeBridge::GetMicState(), 0);
  LuaCodeBridge::EnterRoom();
  LuaCodeBridge::ExitRoom();
  LuaCodeBridge::SetRoomID("r");
  EXPECT_TRUE(controller.calls.empty()) << "no voice service behind the scripts' functions";
  VoiceButtJoint::sVoiceController = nullptr;
}

}  // namespace
