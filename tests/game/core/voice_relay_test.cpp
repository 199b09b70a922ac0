// The battle's voice hooks: the voice mode manager removed with the battle's end, voice messages
// through the room (setting, voice manager and the two-against-two team rule) and the notice to
// the server when the application comes back from the background.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "account/bridge/voice_mgr.h"
#include "characters/combat/team_markers.h"
#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/engine.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A voice service's manager: records the file ids it is asked to fetch.
class RecordingVoiceMgr : public VoiceMgr {
 public:
  void StartDownload(const std::string& fileid) override { files.push_back(fileid); }
  std::vector<std::string> files;
};

class SpeakerModeMgr : public AVoiceModeMgr {
 public:
  void SetController(IVoiceControl* c) override { controller = c; }
  IVoiceControl* controller = nullptr;
};

class VoiceRelayTest : public FightTest {
 protected:
  GameMgr* Manager(std::initializer_list<PlayerRootScript*> all) {
    GameMgr* mgr = scene->AddComponent<GameMgr>();
    mgr->IsInLobby = false;
    for (PlayerRootScript* p : all) {
      p->info->id_in_room = p->syncPlayer->id;
      mgr->characterAllList.emplace_back(p);
      mgr->characterWhoIsNotDeath.emplace_back(p);
    }
    mgr->kingShowText = rt::GameObject::Create("RoundText")->AddComponent<rt::Text>();
    return mgr;
  }
  static void OnTeam(PlayerRootScript* p, int team) {
    p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
    p->teamHolder->id = team;
  }
  // GAME_VOICE_MESSAGE as another client writes it.
  static std::shared_ptr<MsgStream> VoiceMessage(int seat, const std::string& fileid) {
    auto msg = MsgStream::Create(MsgType::GAME_VOICE_MESSAGE, CustomMsgType::none);
    msg->Write(int32_t(seat)).Write(fileid);
    return msg;
  }
};

TEST_F(VoiceRelayTest, DestroyVoiceMgrRemovesOnlyTheManagersModeManagerAtOnce) {
  // Without a voice manager nothing is touched, not even a mode manager elsewhere.
  auto* stray = rt::GameObject::Create("Stray")->AddComponent<SpeakerModeMgr>();
  VoiceMgr::DestroyVoiceMgr();
  EXPECT_TRUE(rt::IsAlive(stray));

  rt::GameObject* holder = rt::GameObject::Create("Voice");
  rt::Ref<VoiceMgr> voice = holder->AddComponent<VoiceMgr>();
  ASSERT_EQ(VoiceMgr::ins(), voice.get());
  // A manager without a mode manager: nothing happens.
  VoiceMgr::DestroyVoiceMgr();
  EXPECT_TRUE(voice);

  rt::Ref<SpeakerModeMgr> mode = holder->AddComponent<SpeakerModeMgr>();
  VoiceMgr::DestroyVoiceMgr();
  EXPECT_FALSE(mode) << "gone before the frame ends";
  EXPECT_EQ(holder->GetComponent<AVoiceModeMgr>(), nullptr);
  EXPECT_TRUE(voice) << "the voice manager itself stays";
  EXPECT_TRUE(rt::IsAlive(stray));
  Frames(1);
  EXPECT_EQ(VoiceMgr::ins(), voice.get());
  EXPECT_TRUE(rt::IsAlive(stray));
}

TEST_F(VoiceRelayTest, TheBattlesEndRemovesTheVoiceModeManagerOnce) {
  PlayerRootScript* me = Fighter(1, -3, 1, true);
  PlayerRootScript* other = Fighter(2, 3);
  GameMgr* mgr = Manager({me, other});
  rt::GameObject* holder = rt::GameObject::Create("Voice");
  holder->AddComponent<VoiceMgr>();
  rt::Ref<SpeakerModeMgr> mode = holder->AddComponent<SpeakerModeMgr>();
  mgr->SyncGameRoundOver(false);
  EXPECT_TRUE(mgr->has_run_game_round_over);
  EXPECT_FALSE(mode);
  // A second round-over message finds the battle ended and leaves a new mode manager alone.
  rt::Ref<SpeakerModeMgr> again = holder->AddComponent<SpeakerModeMgr>();
  mgr->SyncGameRoundOver(false);
  EXPECT_TRUE(again);
}

TEST_F(VoiceRelayTest, ASentVoiceMessageRelayedToAnotherClientReachesItsVoiceManager) {
  auto session = Network(false);
  PlayerRootScript* me = Fighter(1, -3, 1, true);
  PlayerRootScript* talker = Fighter(3, 3);
  GameMgr* mgr = Manager({me, talker});
  auto* voice = rt::GameObject::Create("Voice")->AddComponent<RecordingVoiceMgr>();
  LuaCodeBridge::SettingsChatVoice(true);

  // The talker's client sends its message...
  room->LocalPlayerSync = talker->syncPlayer.get();
  mgr->SendGameVoiceMessage("v9");
  const auto sent = OfType(*session, MsgType::GAME_VOICE_MESSAGE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Bytes{1, 27, 3, 0, 0, 0, 3, 0, 0, 0, 'v', '9', 0}))
      << "seat, then the text's byte count with its final 0";

  // ...and the relay hands the same bytes to this client.
  room->LocalPlayerSync = me->syncPlayer.get();
  session->Receive(sent[0]);
  Frames(1);
  EXPECT_THAT(voice->files, ElementsAre(std::string("v9\0", 3)));

  // Without a local synced player nothing is sent.
  room->LocalPlayerSync = nullptr;
  mgr->SendGameVoiceMessage("v10");
  EXPECT_EQ(OfType(*session, MsgType::GAME_VOICE_MESSAGE).size(), 1u);
}

TEST_F(VoiceRelayTest, AReceivedVoiceMessagePlaysByTheSettingTheVoiceManagerAndTheTeamRule) {
  auto session = Network(false);
  PlayerRootScript* me = Fighter(1, -6, 1, true);
  PlayerRootScript* mate = Fighter(2, 0);
  PlayerRootScript* foe = Fighter(3, 6);
  OnTeam(me, 1);
  OnTeam(mate, 1);
  OnTeam(foe, 2);
  Manager({me, mate, foe});
  using M = BattleMode;
  struct Case {
    const char* what;
    M mode;
    bool voice, chat, localKnown;
    int seat;
    bool plays;
  };
  const std::vector<Case> cases = {
      {"anyone outside 2v2", M::RandomJoinOrCreate, true, true, true, 3, true},
      {"an unseated sender outside 2v2", M::Team1, true, true, false, 4, true},
      {"voice chat off", M::RandomJoinOrCreate, true, false, true, 3, false},
      {"no voice manager", M::RandomJoinOrCreate, false, true, true, 3, false},
      {"a team mate in 2v2", M::Team2V2, true, true, true, 2, true},
      {"an opponent in 2v2", M::Team2V2, true, true, true, 3, false},
      {"an unseated sender in 2v2", M::Team2V2, true, true, true, 4, false},
      {"no local player in 2v2", M::Team2V2, true, true, false, 2, false},
      {"a team mate with voice chat off", M::Team2V2, true, false, true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameMgr::mode = c.mode;
    LuaCodeBridge::SettingsChatVoice(c.chat);
    room->LocalPlayerSync = c.localKnown ? me->syncPlayer.get() : nullptr;
    rt::GameObject* holder = rt::GameObject::Create("Voice");
    RecordingVoiceMgr* voice = c.voice ? holder->AddComponent<RecordingVoiceMgr>() : nullptr;
    session->Receive(*VoiceMessage(c.seat, "f" + std::to_string(c.seat)));
    Frames(1);
    if (voice) {
      if (c.plays)
        EXPECT_THAT(voice->files, ElementsAre("f" + std::to_string(c.seat) + '\0'));
      else
        EXPECT_THAT(voice->files, IsEmpty());
    }
    rt::Object::DestroyImmediate(holder);
    EXPECT_EQ(VoiceMgr::ins(), nullptr);
  }

  // The setting reads as off once the settings object is gone.
  GameMgr::mode = M::RandomJoinOrCreate;
  LuaCodeBridge::SettingsChatVoice(true);
  auto* voice = rt::GameObject::Create("Voice")->AddComponent<RecordingVoiceMgr>();
  rt::Object::DestroyImmediate(scene->GetComponent<Settings>());
  EXPECT_FALSE(LuaCodeBridge::SettingsGetChatVoice());
  LuaCodeBridge::SettingsChatVoice(true);
  session->Receive(*VoiceMessage(3, "late"));
  Frames(1);
  EXPECT_THAT(voice->files, IsEmpty());
}

TEST_F(VoiceRelayTest, ComingBackFromTheBackgroundTellsTheServerOnlyInANetworkedBattle) {
  PlayerRootScript* me = Fighter(1, 0, 1, true);
  Manager({me});
  // Offline: the session is down, nothing goes out.
  auto offline = Offline();
  rt::Engine::SendApplicationPause(true);
  rt::Engine::SendApplicationPause(false);
  EXPECT_THAT(offline->sent, IsEmpty());
  // Networked but the battle facade is not there yet: nothing either.
  auto early = RecordingBattleSession::Connect();
  rt::Engine::SendApplicationPause(false);
  EXPECT_THAT(early->sent, IsEmpty());

  auto session = Network(false);
  rt::Engine::SendApplicationPause(true);
  EXPECT_THAT(session->sent, IsEmpty()) << "going to the background says nothing";
  rt::Engine::SendApplicationPause(false);
  EXPECT_THAT(session->sent, ElementsAre(Bytes{1, 7, 25})) << "CUSTOM_CMD game_sync_background, no body";
}

}  // namespace
}  // namespace chartest
