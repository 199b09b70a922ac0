// Bots' emoji: the kill triggers, the one-per-second sending while a match runs, the facade's
// battle emote message, and silence on a client that is not host.
#include "characters/body/player_root_script.h"
#include "account/bridge/emoji_play.h"
#include "characters/bots/ai_manager.h"
#include "tests/characters/fight_fixture.h"
#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "net/battle/msg_stream.h"
#include "ui/lua/lua_code_bridge.h"

namespace chartest {
namespace {

using Client::AI::AIManager;

// Each test gets its own scene with a GameMgr, and pairs the triggers on AIManager with what a
// recording session saw go out. Bots are keyed by uuid, which follows the seat: seat 1 is 1001 and
// seat 2 is 1002.
class BotEmoji : public FightTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the scene that takes the GameMgr comes from it.
    FightTest::SetUp();
    game = scene->AddComponent<GameMgr>();
  }
  PlayerRootScript* Bot(int seat, float z) {
    PlayerRootScript* p = Fighter(seat, z);
    p->IsAI = true;
    // The list is filled by hand here, so a test must create its bots after SetUp has set game.
    game->characterAllList.emplace_back(p);
    return p;
  }
  // Replaces the whole emoji table, so call it before firing a trigger. The expected ids follow
  // from it: a killer draws "11", its victim "12", and "0" stands for no emoji.
  AIManager* Manager() {
    AIManager* m = AIManager::Instance();
    // One emoji per condition, so every draw is known.
    m->facialConfig = {{EFacialCondition::KillEnemy, {"11"}},   {EFacialCondition::DeadBecauseOfEnemy, {"12"}},
                       {EFacialCondition::IdleTimeOut, {"13"}}, {EFacialCondition::Win, {"14"}},
                       {EFacialCondition::Lose, {"15"}},        {EFacialCondition::KillMember, {"0"}}};
    return m;
  }
  // Real and game time move with the frames of 1/60 s.
  void Wait(double seconds) { Frames(int(seconds * 60 + 0.5)); }
  // The facial messages sent so far: (uuid, emoji).
  std::vector<std::pair<int64_t, std::string>> Sent(const RecordingBattleSession& s) {
    std::vector<std::pair<int64_t, std::string>> out;
    for (size_t i = 0; i < s.sent.size(); ++i) {
      auto msg = s.SentMessage(i);
      // Other traffic of the match is skipped, so the tests can compare the list exactly.
      if (msg->Type() != MsgType::GAME_PLAYER_USE_FACIAL) continue;
      // The reads must keep the order of writing, uuid first and then the emoji.
      const int64_t uuid = msg->Long();
      std::string emoji = msg->String();
      // Strings cross with a closing U+0000.
      if (!emoji.empty() && emoji.back() == '\0') emoji.pop_back();
      out.emplace_back(uuid, emoji);
    }
    return out;
  }
  GameMgr* game = nullptr;
};

TEST_F(BotEmoji, TwoDueEmojiGoOutOneSecondApartInTableOrder) {
  auto session = Network(true);
  PlayerRootScript* a = Bot(1, -3);
  PlayerRootScript* b = Bot(2, 3);
  AIManager* m = Manager();
  AIManager::DeadBecauseOfEnemy(b, a);  // b first into the table, then a
  ASSERT_EQ(m->robotFacials.size(), 2u);
  // Three seconds outlast the 2 s delay of a kill emoji, so both are already due when the match
  // starts and only the sending limit separates them.
  Wait(3);
  EXPECT_TRUE(Sent(*session).empty()) << "nothing before the match runs";

  game->GameHasStartForMap(true);
  Wait(1.0 / 60.0);
  using Row = std::pair<int64_t, std::string>;
  EXPECT_EQ(Sent(*session), (std::vector<Row>{{1002, "12"}}));
  // 0.95 s is 57 frames after the first send, just short of the 60 in a second; the 6 frames of
  // the next wait bring it to 63, and the second emoji goes out.
  Wait(0.95);
  EXPECT_EQ(Sent(*session).size(), 1u) << "at most one per second";
  Wait(0.1);
  EXPECT_EQ(Sent(*session), (std::vector<Row>{{1002, "12"}, {1001, "11"}}));
  Wait(3);
  EXPECT_EQ(Sent(*session).size(), 2u) << "each emoji goes once";
}

TEST_F(BotEmoji, AKillReplacesThePendingIdleEmojiAndAZeroDrawGivesNone) {
  auto session = Network(true);
  PlayerRootScript* a = Bot(1, -3);
  PlayerRootScript* b = Bot(2, 3);
  AIManager* m = Manager();
  game->GameHasStartForMap(true);
  // This gives seat 1 the first row, with "13" pending. The kill then overwrites that row in place
  // and the victim gets a second one, hence two rows and "11" at index 0.
  AIManager::IdleTimeOut(1001);
  AIManager::DeadBecauseOfEnemy(b, a);
  ASSERT_EQ(m->robotFacials.size(), 2u);
  EXPECT_EQ(m->robotFacials[0].second->facialId, "11");
  AIManager::DeadBecauseOfMember(b, a);  // "0" for the killer: nothing replaces the kill emoji
  EXPECT_EQ(m->robotFacials[0].second->facialId, "11");
  Wait(1.5);
  EXPECT_TRUE(Sent(*session).empty()) << "kill emoji wait 2 s";
  // 90 + 36 frames make 2.1 s, past the delay. Only the first row has gone, since the next send
  // must wait another second.
  Wait(0.6);
  ASSERT_EQ(Sent(*session).size(), 1u);
  EXPECT_EQ(Sent(*session)[0].second, "11");
}

TEST_F(BotEmoji, NothingIsSentOnAClientThatIsNotHost) {
  auto session = Network(false);
  PlayerRootScript* a = Bot(1, -3);
  PlayerRootScript* b = Bot(2, 3);
  AIManager* m = Manager();
  game->GameHasStartForMap(true);
  AIManager::DeadBecauseOfEnemy(b, a);
  // Long enough for the 2 s delay and one second for each of the two rows, so both have had their
  // turn.
  Wait(5);
  EXPECT_TRUE(Sent(*session).empty());
  // The rows stay in the table with an empty pointer, so a client that is not host drops its emoji
  // instead of keeping them for later.
  for (const auto& [uid, f] : m->robotFacials) EXPECT_FALSE(f) << "used up unseen: " << uid;
}

TEST_F(BotEmoji, TheFacadeEmoteNeedsTheBattleFacadeAndShowsTheSeatsEmoji) {
  PlayerRootScript* a = Bot(1, -3);
  auto* ui = rt::GameObject::Create("Emoji");
  auto* emoji = ui->AddComponent<EmojiPlay>();
  rt::GameObject* face = rt::GameObject::Create("Face1", ui->transform());
  face->AddComponent<EmojiPlayController>();
  face->SetActive(false);
  emoji->faces[0] = face;
  // Seats in the room count from 1 and faces from 0, so seat 1 shows on faces[0].
  a->info->id_in_room = 1;

  LuaCodeBridge::BattleUseFacial(1001, "7");
  EXPECT_FALSE(face->activeSelf()) << "nothing without the battle facade";

  auto session = Network(true);
  LuaCodeBridge::BattleUseFacial(1001, "7");
  // No frame has passed since the call: the sender's own face shows at once, without waiting for a
  // message to come back.
  EXPECT_TRUE(face->activeSelf());
  EXPECT_EQ(face->GetComponent<EmojiPlayController>()->emoji, "7");
  EXPECT_EQ(Sent(*session), (std::vector<std::pair<int64_t, std::string>>{{1001, "7"}}));
  Wait(3.1);
  EXPECT_FALSE(face->activeSelf()) << "hidden after 3 s";
}

TEST_F(BotEmoji, ArrivingEmotesPlayUnlessBlocked) {
  PlayerRootScript* a = Bot(1, -3);
  auto* ui = rt::GameObject::Create("Emoji");
  auto* emoji = ui->AddComponent<EmojiPlay>();
  rt::GameObject* face = rt::GameObject::Create("Face1", ui->transform());
  face->AddComponent<EmojiPlayController>();
  face->SetActive(false);
  emoji->faces[0] = face;
  a->info->id_in_room = 1;
  auto session = Network(false);
  auto emote = [&](const char* id) {
    // Built as a sender would write it, uuid and then emoji, the same order in which Sent reads.
    auto msg = MsgStream::Create(MsgType::GAME_PLAYER_USE_FACIAL, CustomMsgType::none);
    msg->Write(int64_t(1001)).Write(id);
    session->Receive(*msg);
  };

  auto* settings = scene->GetComponent<Settings>();
  settings->blockFacial = true;
  emote("12");
  // The frame gives the message time to be handled; without it the face could be hidden merely
  // because nothing had been read yet.
  Frames(1);
  EXPECT_FALSE(face->activeSelf()) << "blocked";
  settings->blockFacial = false;
  emote("007");
  Frames(1);
  EXPECT_TRUE(face->activeSelf());
  EXPECT_EQ(face->GetComponent<EmojiPlayController>()->emoji, "7") << "read as a number";
  EXPECT_EQ(game->UseFacialTimes, 0) << "arrivals count no use";
}

}  // namespace
}  // namespace chartest
