// The room client's message loop against a seated room: every message type and custom command
// reaches its handler (or logs its line), unknown ids and seats change nothing, the transform
// batch stops at 59 entries, blocked emotes and a failing handler end the frame's drain with the
// rest left queued, and the receive refuses messages no reader takes.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/resources/effects_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/old_res_loader.h"
#include "app/resources/weapons_loader.h"
#include "apps/client/known_error_lines.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/core/game_sharing_data.h"
#include "game/core/global_error.h"
#include "game/modes/wild_melee_mgr.h"
#include "level_flow_fixture.h"
#include "net/battle/msg.h"
#include "net/battle/msg_stream.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "tests/support/log_capture.h"

namespace leveltest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using MsgPtr = std::shared_ptr<MsgStream>;

// The weapon id the rows spawn, pick up and throw. Game-logic messages carry it as an Int16 and
// the bots' messages as an Int32, so the writer call has to match the message it goes into.
constexpr int kPistol = 2;
// Stands in the y of a position to test that a handler turns such a place away. NaN compares
// unequal even to itself, so a target that had taken it could not pass the later equality checks.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A message whose body starts right after the marker byte and the type byte. The custom command is
// passed as none because Create takes one beside a MsgType.
MsgPtr Ordinary(MsgType type) { return MsgStream::Create(type, CustomMsgType::none); }
// The command type is a third header byte, after the marker and the type. A body written to the
// result therefore starts one byte later than in an ordinary message.
MsgPtr Cmd(CustomMsgType type) { return MsgStream::Create(MsgType::CUSTOM_CMD, type); }
// The enum's own type picks the Create overload, so an outcome cannot be mixed up with a MsgType
// of the same number.
MsgPtr Logic(MsgTypeGameLogic type) { return MsgStream::Create(type); }

// A level object that records what reaches it.
class RecordingMapObject : public SyncableMapObject {
 public:
  std::vector<int32_t> commands;
  // Keeps the commands in order of arrival, so a test can check both the value and that it came
  // exactly once.
  void OnSyncMapCustomCmd(int32_t cmd) override { commands.push_back(cmd); }
};

// One step of a table test. Message and expectation are functions rather than values because a row
// is built only when its turn comes: its lambda may spawn a weapon, switch to the lobby or take a
// reading from the state the rows before it left.
struct Row {
  const char* what;
  std::function<MsgPtr()> message;
  std::function<void()> expect;
  // Lines the row logs, each "kind|text" (kinds E, W).
  std::vector<std::string> logs = {};
  // Frames stepped after the delivery (a force acts at the next physics step).
  int frames = 1;
};

// Errors and exceptions both come out as "E|", warnings as "W|", in the order they were logged.
// Lines of other kinds are dropped, so an ordinary log line does not fail a row.
std::vector<std::string> Logged(const testsupport::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.Lines()) {
    if (l.type == rt::LogType::Error || l.type == rt::LogType::Exception) out.push_back("E|" + l.text);
    if (l.type == rt::LogType::Warning) out.push_back("W|" + l.text);
  }
  return out;
}

class MsgLoopTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    // The base has to run first: the loaders below are added to the services it provides.
    LevelFlowTest::SetUp();
    services->AddComponent<MiscLoader>();
    services->AddComponent<WeaponsLoader>();
    services->AddComponent<OldResLoader>();
    services->AddComponent<EffectsLoader>();
    // The own account is 1001, set both as number and as text before the seats are made. The
    // messages below address seat 2 as account 1002 and seat 3 as 1003, while 1001 is the account
    // whose kick makes this client leave.
    StaticData::luuid = 1001;
    StaticData::SetUUID("1001");
    RecordScriptEvents();
    // The client starts as a plain member and not as host. Tests of the host's side set
    // server->ishost themselves.
    session = Network(false);
    // Seat 1 is this client's own character, seats 2 and 3 are remote players and seat 4 is a bot.
    // The tests use 6, 8, 9 and 12 as seats nobody holds, so seating more players here would break
    // them.
    me = Seat(1, true);
    two = Seat(2);
    three = Seat(3);
    bot = Seat(4, false, true);
    // A player who leaves during play is replaced by a bot, while one who leaves the lobby is
    // destroyed, so the default must be play. The row that needs the lobby switches it on itself.
    mgr->IsInLobby = false;
    Frames(1);
  }

  // Delivered through the relay's road: the session's receive, then one frame of the loop.
  void Deliver(const MsgPtr& m, int frames = 1) {
    // Receive only queues the message or refuses it. The handlers run inside Frames, so with a
    // bare Receive a test can look at the queue before anything is applied.
    session->Receive(*m);
    Frames(frames);
  }
  // The script events fired since the last call.
  std::vector<std::string> NewEvents() {
    // Fired returns the whole list and seen is how much of it was handed out before. The min keeps
    // the start inside the list: if the list is shorter than the count, the result is empty
    // instead of a read past its end. Each call uses up what it returns, so two calls in one row
    // do not see the same events.
    std::vector<std::string> all = Fired();
    std::vector<std::string> fresh(all.begin() + std::min(all.size(), seen), all.end());
    seen = all.size();
    return fresh;
  }
  SyncableObject* Object(int id, rt::Vector3 at) {
    rt::GameObject* go = rt::GameObject::Create("Loose" + std::to_string(id));
    go->transform()->SetPosition(at);
    // A kinematic body is moved neither by gravity nor by contacts, so the object does not fall or
    // drift while the tests step frames.
    go->AddComponent<rt::Rigidbody>()->SetIsKinematic(true);
    auto* o = go->AddComponent<SyncableObject>();
    // The id is set before the room gets the object, so that the room knows it under the id the
    // messages name.
    o->id = id;
    room->AddSyncObject(o, false);
    return o;
  }
  RecordingMapObject* MapObject(int id) {
    auto* o = rt::GameObject::Create("LevelObject")->AddComponent<RecordingMapObject>();
    // As with Object, the id comes before the hand-over to the room.
    o->id = id;
    room->AddSyncMapObject(o);
    return o;
  }
  // The player-status body of a seat.
  static MsgPtr Status(MsgPtr m, int seat, rt::Vector3 at, uint8_t status, rt::Vector3 bullet = {},
                       rt::Vector3 dir = {}) {
    // The order is seat, position, stick value, motivation, direction, status. The fixed 0.5 and 3
    // are what the tests look for afterwards in JoyStickY and motivationStatus, so changing them
    // here means changing the checks too.
    m->WriteByte(uint8_t(seat))
        .Write(at)
        .WriteShortFloat(0.5f)
        .WriteByte(3)
        .WriteShortVector3({0, 0, 1})
        .WriteByte(status);
    // The bullet's place and direction belong to the body only for status 5 and 6. For another
    // status the two arguments are ignored and the message ends with the status byte.
    if (status == 5 || status == 6) m->Write(bullet).WriteShortVector3(dir);
    return m;
  }
  // The upward speeds of the body's parts, summed.
  static float UpwardSpeed(PlayerRootScript* p) {
    float sum = 0;
    for (const auto& rb : p->syncPlayer->mAllRigidbody) sum += rb->velocity().y;
    return sum;
  }
  // The caller chooses the spawn id, because a pick-up message names the weapon by that id.
  rt::GameObject* Weapon(int spawnId) { return mgr->SpawnWeapon(kPistol, spawnId, {0, 20, 30}); }

  // Each row's message delivered, its effect checked, and exactly its lines logged.
  void RunRows(const std::vector<Row>& rows, bool checkLogs = true) {
    // Events left from the set-up would otherwise be counted as the first row's.
    NewEvents();
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      // The message is built before the log capture starts, so lines logged while a row prepares
      // its scene, such as by spawning a weapon, are not held against it. Script events have no
      // such cut: what the preparation fires is still seen by the row's expectation.
      MsgPtr m = r.message();
      testsupport::LogCapture log;
      Deliver(m, r.frames);
      // The expectation runs while the capture is still open, so a line it causes counts among the
      // row's lines as well.
      r.expect();
      if (checkLogs) {
        // The comparison is exact in number and order. A row without a log list therefore also
        // states that its message is handled silently.
        EXPECT_EQ(Logged(log), r.logs);
      }
      // Drops the events this row did not ask about, so the next row can demand an exact list with
      // ElementsAre or IsEmpty.
      NewEvents();
    }
  }

  // The session plays both ends: messages are fed in through Receive, and what the client sends is
  // collected in sent.
  std::shared_ptr<RecordingBattleSession> session;
  PlayerRootScript *me = nullptr, *two = nullptr, *three = nullptr, *bot = nullptr;
  // How many of the fired events NewEvents has already passed over.
  size_t seen = 0;
};

// ---- ordinary messages ----

TEST_F(MsgLoopTest, EachOrdinaryMessageReachesItsHandler) {
  // The ids 101 and 7 are the ones the transform, level-object command and level-object transform
  // rows write into their messages.
  SyncableObject* loose = Object(101, {0, 1, 1});
  RecordingMapObject* lever = MapObject(7);
  // The attack clock starts at 1, above the 0.5 the punch row checks against, so a value below 0.5
  // after the message shows that the swing reset it.
  two->aggress->timeLeft = 1;
  two->aggress->timeStampingHitLeft = 1;
  // A known starting value for the damage row, whose message leaves 60.
  two->health->SetHp(100);
  // Past the first half second, in which damage is not taken.
  two->health->timeFromAwake = 1;
  // Seat 3 flies from the start and seat 2 begins to fly in row 20. Row 48 then has two flying
  // characters to share its two values between.
  three->flyAble = true;
  ConfigBoss* bosses = ConfigLoader::ins()->GetConfig<ConfigBoss>();
  ASSERT_NE(bosses, nullptr);
  // Stays null: the room is not in a lives mode here, and row 52 checks that the black-hole
  // message does not bring the manager into being.
  WildMeleeMgr* melee = nullptr;
  // Written when row 14 builds its message and read by its expectation, which is why both lambdas
  // capture it by reference.
  float liftFrom = 0;
  // The rows share one room and their order matters. Row 20 makes seat 2 a flying boss and row 21
  // sets the own full hit points, both of which row 48 checks again. The shield is raised by 50,
  // hit by 45 and ended by 51, and the bot throws in 55 what it picked up in 54. Put a new row
  // where the state it needs exists and where it does not disturb the rows after it.
  const std::vector<Row> rows = {
      {"9 transform batch",
       [] {
         // One entry of the batch: object id, position and two short floats. No count is written
         // ahead of the entries.
         auto m = Ordinary(MsgType::UPDATE_TRANSFORM);
         m->WriteInt16(101).Write(rt::Vector3(0, 4, -6)).WriteShortFloat(0).WriteShortFloat(1);
         return m;
       },
       [&] { EXPECT_EQ(loose->mPositionEnd, rt::Vector3(0, 4, -6)); }},
      {"10 player status object: nothing", [] { return Ordinary(MsgType::UPDATE_PLAYER_STATUS); }, [] {}},
      {"17 start game: nothing", [] { return Ordinary(MsgType::GAME_START_GAME); }, [] {}},
      {"18 init info: nothing", [] { return Ordinary(MsgType::GAME_INIT_INFO); }, [] {}},
      {"19 count down: nothing", [] { return Ordinary(MsgType::GAME_PLAY_COUNT_DOWN); }, [] {}},
      {"11 punch",
       [] {
         auto m = Ordinary(MsgType::PLAYER_ATTACK);
         m->WriteInt32(2).Write(rt::Vector3()).Write(rt::Vector3());
         return m;
       },
       [&] { EXPECT_LT(two->aggress->timeLeft, 0.5f) << "the swing restarts the attack clock"; }},
      {"12 shot without a weapon",
       [] {
         // Seat 2 still has empty hands here, since its boss weapon comes only with row 20. The
         // shot therefore ends in the warning.
         auto m = Ordinary(MsgType::PLAYER_ATTACK_SHOOT);
         m->WriteInt32(2).Write(rt::Vector3(0, 1, 2)).Write(rt::Vector3(0, 0, 1));
         return m;
       },
       [] {},
       {"W| recv fire pack but there has no weapon"}},
      {"13 damage", [] { return Msg::MsgPlayerTakeDamage(2, 3, 60, 40); }, [&] { EXPECT_EQ(two->health->hp(), 60); }},
      {"14 push",
       [&] {
         // The reading is taken just before delivery, so the row measures the gain from this push
         // and not the speed the body already had.
         liftFrom = UpwardSpeed(two);
         auto m = Ordinary(MsgType::PLAYER_ADD_FORCE);
         // Part index 0 with VelocityChange, which adds the speed without regard to mass. The push
         // gives 50 upward and the row asks for a gain above 30, which leaves room for what
         // gravity and the joints take away.
         m->WriteInt32(2).WriteInt32(0).Write(rt::Vector3(0, 50, 0)).WriteByte(uint8_t(rt::ForceMode::VelocityChange));
         return m;
       },
       // The joints share the change among the body's parts: their summed speed gains it.
       [&] { EXPECT_GT(UpwardSpeed(two) - liftFrom, 30); },
       {},
       2},
      {"14 push of a part the body lacks",
       [] {
         auto m = Ordinary(MsgType::PLAYER_ADD_FORCE);
         // The body has no part with index 14. The push is dropped and the error line names the
         // index.
         m->WriteInt32(2).WriteInt32(14).Write(rt::Vector3(0, 50, 0)).WriteByte(uint8_t(rt::ForceMode::Impulse));
         return m;
       },
       [] {},
       {"E|SyncPlayerAddForce error can not find index  14"}},
      {"15 a break that is no number",
       [] {
         auto m = Ordinary(MsgType::GAME_DESTROY_PIECE);
         // The warning is about the NaN height and not about the id: a break of the unknown piece
         // 555 with a proper position logs nothing in the test of unknown ids.
         m->WriteInt32(5).Write(rt::Vector3(0, kNaN, 0)).WriteFloat(1).WriteBool(false);
         return m;
       },
       [] {},
       {"W| bad break of piece id=5"}},
      {"16 change map", [] { return Ordinary(MsgType::GAME_CHANGE_MAP); }, [] {}, {"E|not impl   GAME_CHANGE_MAP    "}},
      {"20 boss",
       [] { return Ordinary(MsgType::PLAYER_CHANGE_TO_BOSS)->WriteInt32(2).shared_from_this(); },
       [&] {
         EXPECT_TRUE(two->flyAble);
         ArmedForcesGun* gun = two->aggress->attachedArmed();
         // An ASSERT inside a lambda leaves only that lambda. It keeps the following check from
         // using a null gun, but the table goes on with its next row.
         ASSERT_NE(gun, nullptr) << "the boss holds the boss weapon";
         EXPECT_TRUE(gun->isGun);
         EXPECT_EQ(two->aggress->WeaponId(), ArmedForcesGun::Boss3v1WeaponId);
       }},
      {"21 challenger",
       [] { return Ordinary(MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL)->WriteInt32(1).shared_from_this(); },
       [&] { EXPECT_EQ(me->health->fullHp, float(bosses->_3V1NoneBossHp)); }},
      {"23 level object command",
       [] {
         auto m = Ordinary(MsgType::GAME_MAP_CUSTOM_CMD);
         // The command travels as an Int64 and reaches the level object's handler as an int32_t,
         // so the value is kept small.
         m->WriteInt32(7).WriteInt64(4);
         return m;
       },
       [&] { EXPECT_THAT(lever->commands, ElementsAre(4)); }},
      {"24 level object transform",
       [] {
         auto m = Ordinary(MsgType::GAME_MAP_TRANSFORM);
         m->WriteInt32(7).Write(rt::Vector3(0, 2, 3)).Write(rt::Vector3(0, 1, 0));
         return m;
       },
       [&] { EXPECT_EQ(lever->mPositionEnd, rt::Vector3(0, 2, 3)); }},
      {"22 damage of a level object nobody holds",
       [] {
         // No level object 9 was registered, only 7, so the handler stops at the lookup.
         auto m = Ordinary(MsgType::GAME_MAP_TAKE_DAMAGE);
         m->WriteInt32(9).WriteInt32(1).WriteInt64(1002).WriteInt32(5);
         return m;
       },
       [] {},
       {"W| can not find map obj id=9"}},
      {"25 target of a snake nobody holds",
       [] { return Ordinary(MsgType::GAME_SNAKE_NEW_TARGET)->WriteInt32(77).WriteInt32(2).shared_from_this(); },
       [] {},
       {"W| can not find snake id=77"}},
      {"29 statistics",
       [&] {
         // This record belongs to no seat. It only lends its values to WriteStatistics, so the row
         // does not repeat the layout of the statistics by hand. The account 1002 ties them to
         // seat 2, in whose own info the expectation finds 6 kills and 44 points.
         PlayerInfo* record = rt::GameObject::Create("Record")->AddComponent<PlayerInfo>();
         record->SetLuuid(1002);
         record->kill_num = 6;
         record->score = 44;
         auto m = Ordinary(MsgType::GAME_STATISTICS_SYNC);
         m->WriteByte(1).WriteByte(2);
         record->WriteStatistics(*m);
         return m;
       },
       [&] {
         EXPECT_EQ(two->info->kill_num, 6);
         EXPECT_EQ(two->info->score, 44);
       }},
      {"30 race clock: nothing yet",
       [] { return Ordinary(MsgType::GAME_PARKOUR_SYNC_STATUS)->WriteFloat(3).shared_from_this(); }, [] {}},
      {"31 racer finished: nothing yet", [] { return Ordinary(MsgType::GAME_PARKOUR_REACH_FINAL_POINT); }, [] {}},
      {"32 race result: nothing yet", [] { return Ordinary(MsgType::GAME_PARKOUR_PROCESS_RESULT); }, [] {}},
      {"49 race round: nothing yet", [] { return Ordinary(MsgType::GAME_PARKOUR_ROUND); }, [] {}},
      {"33 race restart",
       [] { return Ordinary(MsgType::GAME_PARKOUR_GAMERESTART); },
       [] {},
       {"E|parse type:GAME_PARKOUR_GAMERESTART"}},
      {"34 custom-room rules",
       [] {
         // Of the four bytes 1, 10, 2 and 5, the third comes back as KillGotScore and the fourth
         // as KingGotScore. The values differ from one another, so a swapped read would show.
         auto m = Ordinary(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_NORMAL);
         m->WriteBool(true)
             .WriteBool(false)
             .WriteBool(true)
             .WriteBool(false)
             .WriteByte(1)
             .WriteByte(10)
             .WriteByte(2)
             .WriteByte(5)
             .WriteBool(true);
         return m;
       },
       [&] {
         EXPECT_EQ(GameSharingData::ins()->KillGotScore(), 2);
         EXPECT_EQ(GameSharingData::ins()->KingGotScore(), 5);
       }},
      {"40 reward",
       [] {
         auto m = Ordinary(MsgType::GAME_PLAYER_OVER_REWARD);
         // The account comes first and the coins second: 1002 with 70 gives seat 2 a gen_coin of
         // 70.
         m->WriteInt64(1002).WriteInt32(70).WriteInt32(8).WriteInt32(2).WriteInt32(0).WriteInt32(0).WriteFloat(0);
         return m;
       },
       [&] { EXPECT_EQ(two->info->gen_coin, 70); }},
      {"41 pass reward",
       [] {
         auto m = Ordinary(MsgType::GAME_PLAYER_OVER_PASS_REWARD);
         // Here the player is named by account 1003, not by seat number 3, and the number after it
         // is the pass score.
         m->WriteInt64(1003).WriteInt32(12).WriteInt32(9).WriteInt32(2).WriteInt32(0).WriteInt32(0);
         return m;
       },
       [&] { EXPECT_EQ(three->info->pass_score_gen_now, 12); }},
      {"44 broken physics of another player: nothing",
       [] { return Ordinary(MsgType::GAME_PHYSICE_BAD)->WriteByte(2).WriteInt64(1002).shared_from_this(); },
       [] { EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::None); }},
      {"44 broken physics of a seat nobody holds",
       [] { return Ordinary(MsgType::GAME_PHYSICE_BAD)->WriteByte(8).WriteInt64(1002).shared_from_this(); },
       [] {},
       {"W| can not find player id=8"}},
      {"50 shield raised", [] { return Ordinary(MsgType::GAME_PLAYER_START_BLOCK)->WriteByte(2).shared_from_this(); },
       [&] { EXPECT_TRUE(two->playerDefence->isDefence); }},
      {"45 shield hit",
       [] { return Ordinary(MsgType::GAME_PLAYER_BLOCK_TAKE_DAMAGE)->WriteByte(2).WriteByte(37).shared_from_this(); },
       [&] { EXPECT_EQ(two->playerDefence->hp, 37); }},
      {"51 shield timed out",
       [] { return Ordinary(MsgType::GAME_PLAYER_BLOCK_TIMEOUT)->WriteByte(2).shared_from_this(); },
       [&] { EXPECT_FALSE(two->playerDefence->isDefence); }},
      {"51 shield of a seat nobody holds",
       [] { return Ordinary(MsgType::GAME_PLAYER_BLOCK_TIMEOUT)->WriteByte(6).shared_from_this(); },
       [] {},
       {"W| can not find player id=6"}},
      {"47 boss level object absent: nothing", [] { return Msg::MsgBoss3Maxhealth(5000); }, [] {}},
      {"48 boss hit points: one value for each flying character, in list order",
       [] { return Msg::Msg3V1BossMaxhealth(900)->WriteFloat(800).shared_from_this(); },
       [&] {
         // Seat 2 flies since row 20 and comes before seat 3 in the list, so 900 goes to seat 2
         // and 800 to seat 3. The own character takes no value and keeps what row 21 gave it.
         EXPECT_EQ(two->health->fullHp, 900);
         EXPECT_EQ(three->health->fullHp, 800);
         EXPECT_EQ(me->health->fullHp, float(bosses->_3V1NoneBossHp)) << "not flying";
       }},
      {"52 black-hole kill outside the lives modes: nothing",
       [] { return Ordinary(MsgType::GAME_BLACKHOLE_KILL_SOMEONE)->WriteInt64(1002).WriteInt32(5).shared_from_this(); },
       [&] { EXPECT_EQ(WildMeleeMgr::ins(), melee); }},
      {"54 a bot's pick-up",
       [&] {
         // The weapon must be in the level before the message is handled, since the pick-up refers
         // to it by spawn id 2000001.
         Weapon(2000001);
         auto m = Ordinary(MsgType::GAME_AI_PICK_UP_WEAPON);
         // Seat, weapon id, spawn id. The server's pick-up outcome has the last two the other way
         // round, with the weapon id as an Int16.
         m->WriteByte(4).WriteInt32(kPistol).WriteInt32(2000001);
         return m;
       },
       [&] { EXPECT_NE(bot->aggress->attachedArmed(), nullptr); }},
      {"55 a bot's throw",
       [] {
         auto m = Ordinary(MsgType::GMAE_AI_THROW_WEAPON);
         // In the throw the spawn id comes before the weapon id. The bot still holds the pistol
         // from the row before, so its empty hand afterwards is the effect of this message.
         m->WriteByte(4)
             .WriteInt32(2000002)
             .WriteInt32(kPistol)
             .Write(rt::Vector3(0, 3, 1))
             .Write(rt::Vector3(0, 0, 1));
         return m;
       },
       [&] { EXPECT_EQ(bot->aggress->attachedArmed(), nullptr) << "the thrown weapon left the hand"; }},
      {"56 a bot's status",
       [] {
         // The status is taken up because this client is not the host. A host drives the bots
         // itself and ignores it, as a later test shows.
         return Status(Ordinary(MsgType::GAME_AI_PLAYER_STATUS), 4, {0, 3, -1}, 2);
       },
       [&] { EXPECT_TRUE(bot->syncPlayer->hasSync); }},
      {"240 script message", [] { return Msg::MsgLuaMsg()->WriteInt32(77).shared_from_this(); },
       [&] { EXPECT_THAT(NewEvents(), Contains(testing::StartsWith("battle|ON_MSG_LUA|"))); }},
      {"5 below the list", [] { return Ordinary(MsgType(5)); }, [] {}, {"E|parse type:MIN"}},
      {"8 test message",
       [] { return Ordinary(MsgType::MMSTREAM_TEST_MSG); },
       [] {},
       {"E|parse type:MMSTREAM_TEST_MSG"}},
      {"57 unnamed", [] { return Ordinary(MsgType(57)); }, [] {}, {"E|parse type:57"}},
      {"241 unnamed", [] { return Ordinary(MsgType(241)); }, [] {}, {"E|parse type:241"}},
  };
  RunRows(rows);
}

// ---- custom commands ----

TEST_F(MsgLoopTest, EachCustomCommandReachesItsHandler) {
  // The host row sets the flag and the next row clears it again, so everything after runs as a
  // plain client. Commands that only travel to the server, or that have no handler, all end in the
  // same error line with their number.
  const std::vector<Row> rows = {
      {"3 host", [] { return Cmd(CustomMsgType::you_are_host); }, [&] { EXPECT_TRUE(server->ishost); }},
      {"4 not host", [] { return Cmd(CustomMsgType::kick_you_host); }, [&] { EXPECT_FALSE(server->ishost); }},
      {"8 room entry error: nothing", [] { return Cmd(CustomMsgType::enter_room_error); }, [] {}},
      {"13 round counters",
       [] { return Cmd(CustomMsgType::game_round_count)->WriteInt32(3).WriteInt32(7).shared_from_this(); },
       [&] { EXPECT_THAT(NewEvents(), ElementsAre("uib|SyncGameRoundCount|3|7")); }},
      {"14 script message", [] { return Msg::MsgLuaMsgCustom()->WriteInt32(5).shared_from_this(); },
       [&] { EXPECT_THAT(NewEvents(), Contains(testing::StartsWith("battle|ON_MSG_LUA_CUSTOM|"))); }},
      {"20 result clock",
       [] { return Cmd(CustomMsgType::game_sync_time)->WriteInt32(12).WriteInt32(90).shared_from_this(); },
       [&] {
         // The first number is the time passed and the second the limit; two different values show
         // that they are not swapped.
         EXPECT_EQ(mgr->ResultTypeCurrentTime, 12);
         EXPECT_EQ(mgr->ResultTypeMaxTime, 90);
       }},
      {"26 datagram port",
       [] { return Cmd(CustomMsgType::udp_info)->WriteInt32(1).WriteInt32(2).WriteInt32(4242).shared_from_this(); },
       [] {},
       {"E|4242"}},
      {"27 the others wait for this client",
       [] { return Cmd(CustomMsgType::game_load_map_waiting)->WriteBool(true).shared_from_this(); },
       [&] { EXPECT_THAT(NewEvents(), ElementsAre("Battle|ShowLoadMapWaitingSelf")); }},
      {"27 waiting for the others",
       [] { return Cmd(CustomMsgType::game_load_map_waiting)->WriteBool(false).shared_from_this(); },
       [&] { EXPECT_THAT(NewEvents(), ElementsAre("Battle|ShowLoadMapWaiting")); }},
      {"28 maps to fetch without a download task: nothing",
       [] { return Cmd(CustomMsgType::game_preloading_map)->WriteByte(1).WriteInt64(55).shared_from_this(); },
       [&] { EXPECT_THAT(NewEvents(), IsEmpty()); }},
      {"29 a remote player's status",
       [] {
         return Status(Cmd(CustomMsgType::player_status), 2, {0, 2, 5}, 2);
       },
       [&] {
         EXPECT_TRUE(two->syncPlayer->hasSync);
         EXPECT_EQ(two->motivationStatus, MotivationStatus(3));
       }},
      {"29 the status of a seat nobody holds",
       [] {
         // Unlike the shield messages, a status for an empty seat is dropped without a warning,
         // and the row's missing log list checks that.
         return Status(Cmd(CustomMsgType::player_status), 9, {0, 2, 5}, 2);
       },
       [] {}},
      {"1 none", [] { return Cmd(CustomMsgType::none); }, [] {}, {"E|unknow custom cmd type:CUSTOM_CMD   1"}},
      {"9 ping", [] { return Cmd(CustomMsgType::ping); }, [] {}, {"E|unknow custom cmd type:CUSTOM_CMD   9"}},
      {"11 crowns",
       [] { return Cmd(CustomMsgType::sync_king_ids); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   11"}},
      {"15 race mode",
       [] { return Cmd(CustomMsgType::game_mode_parkour); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   15"}},
      {"16 own character made",
       [] { return Cmd(CustomMsgType::game_self_has_create); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   16"}},
      {"17 to the server only",
       [] { return Cmd(CustomMsgType::game_join_or_create_push_map); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   17"}},
      {"18 to the server only",
       [] { return Cmd(CustomMsgType::game_join_or_create_room_setting_normal); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   18"}},
      {"19 to the server only",
       [] { return Cmd(CustomMsgType::game_join_or_create_room_setting_parkour); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   19"}},
      {"21 round end request",
       [] { return Cmd(CustomMsgType::game_round_over_force); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   21"}},
      {"240 benchmark",
       [] { return Cmd(CustomMsgType::benchmark_first); },
       [] {},
       {"E|unknow custom cmd type:CUSTOM_CMD   240"}},
      {"99 unnamed", [] { return Cmd(CustomMsgType(99)); }, [] {}, {"E|unknow custom cmd type:CUSTOM_CMD   99"}},
      {"12 round over", [] { return Cmd(CustomMsgType::game_round_over); },
       [&] { EXPECT_TRUE(mgr->has_run_game_round_over); }},
      // The level reloads at once: the rows after it find the room changed.
      {"22 boss level comes",
       [] { return Cmd(CustomMsgType::game_boss_info)->WriteInt16(1).shared_from_this(); },
       [&] {
         // The Int16 value 1 in the message selects this boss type.
         EXPECT_EQ(mgr->_BossType, BossType::_3V1);
         EXPECT_THAT(NewEvents(), Contains("uib|BossSpecialLevelWillCome"));
       },
       {"E|TerrainBox2222222222"}},
  };
  RunRows(rows);
}

// These commands drive whole level changes, so their log lines are left open and only state and
// script events are checked.
TEST_F(MsgLoopTest, LevelFlowCommandsReachTheGameManagerAndTheScripts) {
  const std::vector<Row> rows = {
      {"10 the next level",
       [] {
         // Here the 2 follows the map 101 directly and two Int64 fields come last. The two later
         // rows put an Int64 between the map and the 2, so the bodies are not interchangeable.
         return Cmd(CustomMsgType::load_scene_level)
             ->WriteInt32(101)
             .WriteInt32(2)
             .WriteInt64(0)
             .WriteInt64(0)
             .shared_from_this();
       },
       [&] {
         EXPECT_TRUE(mgr->KillLocking) << "the level change runs";
         EXPECT_THAT(NewEvents(), Contains("Battle|HideLoadMapWaiting"));
       }},
      {"23 every client has the level",
       [] {
         return Cmd(CustomMsgType::game_state_load_done)
             ->WriteInt32(101)
             .WriteInt64(0)
             .WriteInt32(2)
             .shared_from_this();
       },
       [&] { EXPECT_THAT(NewEvents(), Contains("Battle|HideLoadMapWaiting")); }},
      {"24 play starts",
       [] {
         return Cmd(CustomMsgType::game_state_game)->WriteInt32(101).WriteInt64(0).WriteInt32(2).shared_from_this();
       },
       [&] { EXPECT_THAT(NewEvents(), Contains("Battle|HideLoadMapWaiting")); }},
  };
  RunRows(rows, false);
}

// ---- game logic (the server's outcomes, to every client) ----

TEST_F(MsgLoopTest, GameLogicOutcomesReachTheSeatsSyncedPlayer) {
  // The rows pass the same two weapons along: the first spawn puts 2000001 and 2000002 into the
  // list, seat 2 takes the first and drops it, and the second must still lie there when an empty
  // seat tries to take it.
  const std::vector<Row> rows = {
      {"4 weapons spawn with the server's ids",
       [] {
         auto m = Logic(MsgTypeGameLogic::spawn_weapon);
         // The Int16 in front is the number of weapons. Each then has its spawn id, weapon id and
         // position, and the second follows in the next statement.
         m->WriteInt16(2).WriteInt32(2000001).WriteInt16(kPistol).Write(rt::Vector3(0, 20, 3));
         m->WriteInt32(2000002).WriteInt16(kPistol).Write(rt::Vector3(0, 20, -3));
         return m;
       },
       [&] {
         std::vector<int> ids;
         // An entry can be empty once its weapon has been taken, so the loop tests each one before
         // it asks for the component.
         for (const auto& w : mgr->mSpawnWeapons)
           if (w) ids.push_back(w->GetComponent<WeaponArmer>()->SpawnId);
         EXPECT_THAT(ids, ElementsAre(2000001, 2000002));
       }},
      {"4 a spawn whose place is no number is left out",
       [] {
         auto m = Logic(MsgTypeGameLogic::spawn_weapon);
         // The message announces one weapon, but its place has a NaN height. Nothing is added and
         // the list keeps the two entries of the row before.
         m->WriteInt16(1).WriteInt32(2000003).WriteInt16(kPistol).Write(rt::Vector3(0, kNaN, 3));
         return m;
       },
       [&] { EXPECT_EQ(mgr->mSpawnWeapons.size(), 2u); }},
      {"5 pick-up",
       [] {
         return Logic(MsgTypeGameLogic::pcik_up_weapon)
             ->WriteByte(2)
             .WriteInt32(2000001)
             .WriteInt16(kPistol)
             .shared_from_this();
       },
       [&] {
         EXPECT_NE(two->aggress->attachedArmed(), nullptr);
         // The entry becomes empty but is not removed, so the second weapon keeps index 1 and a
         // later row can still look it up there.
         EXPECT_FALSE(mgr->mSpawnWeapons[0]) << "the picked weapon left the level";
       }},
      {"7 drop without a new weapon",
       [] { return Logic(MsgTypeGameLogic::drop_weapon)->WriteByte(2).WriteBool(false).shared_from_this(); },
       [&] { EXPECT_EQ(two->aggress->attachedArmed(), nullptr); }},
      {"5 pick-up by a seat nobody holds",
       [] {
         return Logic(MsgTypeGameLogic::pcik_up_weapon)
             ->WriteByte(9)
             .WriteInt32(2000002)
             .WriteInt16(kPistol)
             .shared_from_this();
       },
       [&] { EXPECT_TRUE(mgr->mSpawnWeapons[1]) << "nobody took it"; }},
      {"6 throw",
       [] {
         auto m = Logic(MsgTypeGameLogic::throw_weapon);
         // Seat 3 holds nothing and no weapon in the level has the id 2000010. The throw still
         // goes through with a newly made weapon, which is what the warning reports.
         m->WriteByte(3)
             .WriteInt32(2000010)
             .WriteInt16(kPistol)
             .Write(rt::Vector3(0, 4, 1))
             .Write(rt::Vector3(0, 0, 1));
         return m;
       },
       [&] { EXPECT_EQ(three->aggress->attachedArmed(), nullptr); },
       {"W|  weapon index error from host gen a new weapon when throw"}},
      {"3 player status: nothing", [] { return Logic(MsgTypeGameLogic::player_status); }, [] {}},
      {"8 boss status: nothing",
       [] { return Logic(MsgTypeGameLogic::set_boss_status)->WriteBool(true).shared_from_this(); }, [] {}},
      {"unnamed: nothing", [] { return Logic(MsgTypeGameLogic(300)); }, [] {}},
  };
  RunRows(rows);
}

// ---- spawns, custom rooms, profiles and leaves ----

TEST_F(MsgLoopTest, SpawnsCustomRoomsProfilesAndLeavesReachTheirHandlers) {
  // The counter can be followed through the rows. From 40, the snake's id 35 lies below it and
  // adds 10, giving 50. Object id 80 is not below 50 and sets it to 80 + 100 = 180. Object id 81
  // lies below 180 and adds 10, giving 190.
  room->_AutoGenSpawnIdBaseOnThisMap = 40;
  std::string leaver;
  // The reference turns false when the character is destroyed. The plain pointer three cannot show
  // that and must not be followed after the leave.
  const rt::Ref<PlayerRootScript> threeRef = three;
  const std::vector<Row> rows = {
      {"26 snake of a type no template has; the counter moves past an id below it by 10",
       [] {
         auto m = Ordinary(MsgType::GAME_SNAKE_SPAWN);
         m->WriteInt32(35)
             .WriteInt32(3)
             .Write(rt::Vector3(0, 2, 0))
             .Write(rt::Vector3(0, 0, 1))
             .WriteInt64(1002)
             .WriteInt32(2);
         return m;
       },
       [&] {
         EXPECT_EQ(room->_AutoGenSpawnIdBaseOnThisMap, 50);
         // The counter moves although no snake was made: the id counts as used even when the spawn
         // fails.
         EXPECT_EQ(room->GetSyncSnake(35), nullptr);
       },
       {"W|unknow snake type snake is null"}},
      {"28 object; an id at or above the counter sets it 100 past the id",
       [] {
         auto m = Ordinary(MsgType::GAME_SPAWN_OBJECT);
         m->WriteInt32(80).WriteInt32(1).Write(rt::Vector3(0, 3, -2)).Write(rt::Vector3(0, 0, 1));
         return m;
       },
       [&] {
         EXPECT_EQ(room->_AutoGenSpawnIdBaseOnThisMap, 180);
         // ASSERT and not EXPECT, because the next check reads the first element.
         ASSERT_EQ(mgr->mSpawnObjects.size(), 1u);
         EXPECT_EQ(mgr->mSpawnObjects[0]->transform()->position(), rt::Vector3(0, 3, -2));
       }},
      {"28 object of a template nobody has",
       [] {
         auto m = Ordinary(MsgType::GAME_SPAWN_OBJECT);
         // Asset 999 has no template, so both error lines appear, yet the counter still goes from
         // 180 to 190.
         m->WriteInt32(81).WriteInt32(999).Write(rt::Vector3(0, 3, -2)).Write(rt::Vector3());
         return m;
       },
       [&] { EXPECT_EQ(room->_AutoGenSpawnIdBaseOnThisMap, 190); },
       {"E|can not find asset_id=999 id=81", "E|spawn object error id=81  asset_id=999"}},
      {"35 custom-room race rules",
       [] {
         auto m = Ordinary(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_PARKOUR);
         // The round number is the last byte, 3; the other fields hold different values.
         m->WriteInt32(90).WriteByte(2).WriteByte(0).WriteBool(false).WriteByte(3);
         return m;
       },
       [&] {
         ASSERT_NE(GameSharingData::ins()->_GamingParkourSettings, nullptr);
         EXPECT_EQ(GameSharingData::ins()->_GamingParkourSettings->RoundNum, 3);
       }},
      {"37 custom room starts loading", [] { return Ordinary(MsgType::GAME_JOIN_OR_CREATE_ROOM_START_LOADING); },
       [&] {
         // This flag stays set for the next row and is the reason the owner change there is
         // ignored.
         EXPECT_TRUE(mgr->WaitingJoinOrCreateStart);
         EXPECT_THAT(NewEvents(), Contains("battle|JoinOrCreateStartLoading"));
       }},
      {"38 owner change while the start is pending: ignored",
       [] {
         auto m = Ordinary(MsgType::GAME_JOIN_OR_CREATE_ROOM_CHANGE_HOST);
         m->WriteInt64(1003).Write("three").Write("Three");
         return m;
       },
       [&] { EXPECT_THAT(NewEvents(), IsEmpty()); }},
      {"39 profile of a seated player",
       [] {
         auto m = Ordinary(MsgType::GAME_PLAYER_INFO);
         // Account, seat and the names come first. The Int32 12 written before the last text is
         // the level that the expectation reads back.
         m->WriteInt64(1002).WriteByte(2).WriteInt32(6).Write("two").Write("Two!").WriteByte(1).WriteInt32(12).Write(
             "ace");
         // The byte after the 63 counts the skins, here one. Its id is passed with an explicit
         // length of 5 because a plain literal would end at the first zero byte, and the row wants
         // the extra zeros in the message to see them trimmed to "305".
         m->WriteInt16(63)
             .WriteByte(1)
             .WriteInt32(3)
             .Write(std::string_view("305\0\0", 5))
             .WriteInt32(60000)
             .WriteByte(4)
             .WriteBool(false);
         m->WriteByte(2).WriteInt32(11).WriteInt32(12);
         return m;
       },
       [&] {
         // Texts keep the writer's final 0 byte; only skin ids are trimmed.
         EXPECT_EQ(two->info->base_info_name, std::string("two", 4));
         // The length 5 is the four characters and the literal's closing zero. A comparison with
         // the plain literal would have four characters and fail.
         EXPECT_EQ(two->info->characterName, std::string("Two!", 5));
         EXPECT_EQ(two->info->base_info_lv, 12);
         EXPECT_EQ(two->info->t1_score, 60000) << "up to 300000 on a character";
         EXPECT_EQ(two->info->color_id, 4);
         EXPECT_THAT(StaticData::GetPlayerSkins("1002"), Contains("305"));
       },
       // The skin goes onto the character (the test content has no such part), and the worn skins
       // are asked of the scripts.
       {"E|can not find skinpart Elbow_Left  305", "W|Lua function GET_PLAYER_WEARING_SKIN not exists"}},
      {"39 profile of a seat without a character: cached",
       [] {
         auto m = Ordinary(MsgType::GAME_PLAYER_INFO);
         // Seat 7 has no character, so there is no info to write to and the profile waits in the
         // room's cache under the seat number.
         m->WriteInt64(1007).WriteByte(7).WriteInt32(6).Write("seven").Write("Seven").WriteByte(1).WriteInt32(3).Write(
             "");
         m->WriteInt16(63).WriteByte(0).WriteInt32(60000).WriteByte(2).WriteBool(true).WriteByte(0);
         return m;
       },
       [&] {
         // Stops the row if the entry is missing, since at() would throw in the checks that
         // follow.
         ASSERT_TRUE(room->_cache_player_info.contains(7));
         EXPECT_EQ(room->_cache_player_info.at(7).characterName, std::string("Seven", 6));
         // The same 60000 that was kept whole for the seated player is cut to 50000 here, so the
         // two roads have different upper limits.
         EXPECT_EQ(room->_cache_player_info.at(7).battle_season_t1_score, 50000) << "up to 50000 in the cache";
         EXPECT_EQ(room->_cache_player_info.at(7).skinIdsJson, "[]");
       }},
      {"39 profile with no player: ignored",
       [] {
         return Ordinary(MsgType::GAME_PLAYER_INFO)
             ->WriteInt64(0)
             .WriteByte(3)
             .WriteInt32(6)
             .Write("x")
             .shared_from_this();
       },
       [&] { EXPECT_NE(three->info->base_info_name, "x"); }},
      {"7 a player leaves during play: a bot takes the character over",
       [] { return Cmd(CustomMsgType::player_leave)->WriteByte(2).shared_from_this(); },
       [&] {
         EXPECT_EQ(room->GetSyncPlayer(2), two->syncPlayer.get()) << "seat and character stay";
         // The bot's component sits on the same character, so pointers to it stay valid after its
         // player has gone.
         EXPECT_NE(two->GetComponent<SimpleAI2>(), nullptr);
       },
       {"E|player_leave 2"}},
      {"7 a player leaves the lobby: the player goes",
       [&] {
         // The lobby stays switched on for the rows after this one; the newcomer row depends on it
         // to have its character made at once.
         mgr->IsInLobby = true;
         // The name is copied before the message is delivered, because the character it is read
         // from no longer exists when the event is checked.
         leaver = three->info->base_info_name;
         return Cmd(CustomMsgType::player_leave)->WriteByte(3).shared_from_this();
       },
       [&] {
         EXPECT_EQ(room->GetSyncPlayer(3), nullptr);
         EXPECT_FALSE(threeRef) << "its character is destroyed";
         EXPECT_THAT(NewEvents(), Contains("uib|PlayerLeaveRoom|" + leaver));
       },
       {"E|player_leave 3"}},
      {"7 the same seat leaves again: nothing more",
       [] { return Cmd(CustomMsgType::player_leave)->WriteByte(3).shared_from_this(); },
       [] {},
       {"E|player_leave 3"}},
      {"6 a newcomer in the lobby is made at once",
       [] {
         // Seat 3 was freed by the leave above. The new account 1013 shows that the seat holds a
         // new player and not the former one.
         return Cmd(CustomMsgType::new_player_enter)->WriteInt32(3).WriteInt64(1013).WriteByte(5).shared_from_this();
       },
       [&] {
         SyncablePlayer* s = room->GetSyncPlayer(3);
         ASSERT_NE(s, nullptr);
         EXPECT_EQ(s->controller->info->luuid(), 1013);
       },
       {"W|Lua function GET_PLAYER_WEARING_SKIN not exists"}},
  };
  RunRows(rows);
}

TEST_F(MsgLoopTest, TheLivesModesRowsReachTheWildMeleeManager) {
  // The mode is set before the manager is asked for: in the first test, outside the lives modes,
  // ins() gives null.
  GameMgr::mode = BattleMode::T1WildMelee;
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  ASSERT_NE(melee, nullptr);
  // Fills the lives table from the seated players. Account 1002 is then in it and 5555 is not,
  // which is the difference between the first two rows.
  WildMeleeMgr::SyncRoomInfo();
  NewEvents();
  const std::vector<Row> rows = {
      {"52 a black hole takes a player's lives",
       [] {
         return Ordinary(MsgType::GAME_BLACKHOLE_KILL_SOMEONE)
             ->WriteInt64(1002)
             .WriteInt32(1700000000)
             .shared_from_this();
       },
       [&] { EXPECT_THAT(NewEvents(), Contains("uib|WildMelleMode_SomeOneBeKill|1002|0|5")); }},
      {"52 of a player outside the lives table: nothing",
       [] {
         return Ordinary(MsgType::GAME_BLACKHOLE_KILL_SOMEONE)
             ->WriteInt64(5555)
             .WriteInt32(1700000000)
             .shared_from_this();
       },
       [&] { EXPECT_THAT(NewEvents(), IsEmpty()); }},
      {"53 the host's respawn",
       [] { return Ordinary(MsgType::GAME_PLAYER_RELIVE)->WriteByte(3).WriteInt32(0).shared_from_this(); },
       [] {},
       {"E|GAME_PLAYER_RELIVE=====3"}},
      {"12 round over: the player with the most lives first", [] { return Cmd(CustomMsgType::game_round_over); },
       [&] {
         // The own character comes first because seat 2 lost its lives in the first row. The name
         // is read when the row is checked.
         EXPECT_THAT(NewEvents(), Contains("uib|WildMelleMode_BattleResult|1|0|" + me->info->base_info_name + "|1"));
       }},
  };
  RunRows(rows);
}

TEST_F(MsgLoopTest, BrokenPhysicsOfTheOwnCharacterLatchesItsErrorAndAKickOfTheOwnAccountLeaves) {
  {
    // The block ends the capture before the room is torn down and built again, so only the lines
    // of the delivery are in it.
    testsupport::LogCapture log;
    // Both the seat 1 and the account 1001 are this client's own. For another player's seat the
    // same message leaves the error code at None.
    Deliver(Ordinary(MsgType::GAME_PHYSICE_BAD)->WriteByte(1).WriteInt64(1001).shared_from_this());
    EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrMulti);
    EXPECT_TRUE(log.Has(" I am IsErrorPhysicsCharacter ", rt::LogType::Error));
  }
  // The kick is tested on a newly built room, apart from the physics error just raised.
  TearDown();
  SetUp();
  GameMgr::mode = BattleMode::CreateOrJoinRoom;
  // The other player's kick has to come first: the own kick ends the network session, and after it
  // there would be nothing left to compare.
  Deliver(Msg::MsgGameJoinOrCreateRoomKickPlayer(1002));
  EXPECT_TRUE(BattleServer::IsNetwork()) << "another player's kick";
  Deliver(Msg::MsgGameJoinOrCreateRoomKickPlayer(1001));
  EXPECT_FALSE(BattleServer::IsNetwork());
}

// ---- what the drain skips, stops at and refuses ----

TEST_F(MsgLoopTest, UnknownSeatsAndIdsChangeNothing) {
  two->health->timeFromAwake = 1;
  two->health->SetHp(100);
  // Each message names a seat or id that nobody holds: 9, 0, -1 or 555. Zero and the negative
  // number cover a lookup below the first seat. The first one names the real seat 2 as the
  // attacker, whose hit points must not change either.
  const std::vector<MsgPtr> messages = {
      Msg::MsgPlayerTakeDamage(9, 2, 1, 99),
      Ordinary(MsgType::PLAYER_ADD_FORCE)
          ->WriteInt32(9)
          .WriteInt32(0)
          .Write(rt::Vector3(0, 50, 0))
          .WriteByte(2)
          .shared_from_this(),
      Ordinary(MsgType::PLAYER_CHANGE_TO_BOSS)->WriteInt32(0).shared_from_this(),
      Ordinary(MsgType::PLAYER_ATTACK)->WriteInt32(-1).shared_from_this(),
      Logic(MsgTypeGameLogic::pcik_up_weapon)->WriteByte(9).WriteInt32(1).WriteInt16(kPistol).shared_from_this(),
      Logic(MsgTypeGameLogic::drop_weapon)->WriteByte(9).WriteBool(false).shared_from_this(),
      Ordinary(MsgType::GAME_AI_PICK_UP_WEAPON)->WriteByte(9).WriteInt32(kPistol).WriteInt32(1).shared_from_this(),
      Ordinary(MsgType::UPDATE_TRANSFORM)->WriteInt16(555).Write(rt::Vector3(0, 1, 1)).WriteInt32(0).shared_from_this(),
      Ordinary(MsgType::GAME_DESTROY_PIECE)
          ->WriteInt32(555)
          .Write(rt::Vector3(0, 1, 1))
          .WriteFloat(1)
          .WriteBool(true)
          .shared_from_this(),
  };
  testsupport::LogCapture log;
  // All of them are queued before the single frame. A handler that ended the drain at an unknown
  // id would leave the rest behind, and the check for an empty queue would catch it.
  for (const MsgPtr& m : messages) session->Receive(*m);
  Frames(1);
  EXPECT_TRUE(ETGateBridge::PlumeMsgQueue.empty()) << "one frame takes them all";
  EXPECT_EQ(two->health->hp(), 100);
  for (PlayerRootScript* p : {me, two, three, bot}) {
    EXPECT_FALSE(p->flyAble);
    EXPECT_EQ(p->aggress->attachedArmed(), nullptr);
  }
  // Unknown ids in these messages are passed over without a warning or error.
  EXPECT_THAT(Logged(log), IsEmpty());
}

TEST_F(MsgLoopTest, ABatchAppliesItsFirst59EntriesAndStopsAtAnIdBelowOne) {
  std::vector<SyncableObject*> objects;
  // Sixty objects with ids in order, so an object's index is its id minus 101; the moved helper
  // relies on that.
  for (int id = 101; id <= 160; ++id) objects.push_back(Object(id, {0, 1, 0}));
  // 60 entries, the third of an id nobody holds.
  auto m = Ordinary(MsgType::UPDATE_TRANSFORM);
  std::vector<int> ids = {101, 102, 999};
  // Adds 103 to 159 and so brings the list to 60. Entry 59 is id 158 and entry 60 is id 159, which
  // means that the unknown 999 uses up one of the 59 places.
  for (int id = 103; ids.size() < 60; ++id) ids.push_back(id);
  for (int id : ids)
    m->WriteInt16(int16_t(id)).Write(rt::Vector3(0, 5, float(id))).WriteShortFloat(0).WriteShortFloat(1);
  Deliver(m);
  // Compares the target the object moves to and not its present position, so no further frames are
  // needed. The heights and ids are small whole numbers, which a float holds exactly.
  auto moved = [&](int id) { return objects[size_t(id - 101)]->mPositionEnd == rt::Vector3(0, 5, float(id)); };
  EXPECT_TRUE(moved(101));
  EXPECT_TRUE(moved(103)) << "the unknown id is skipped, the entries after it apply";
  EXPECT_TRUE(moved(158)) << "the 59th entry";
  EXPECT_FALSE(moved(159)) << "the 60th entry";

  // Object 159 was left out of the first batch, so it can serve again here: it stands behind the
  // entry with id 0 and must still be unmoved.
  auto stop = Ordinary(MsgType::UPDATE_TRANSFORM);
  stop->WriteInt16(160).Write(rt::Vector3(0, 5, 160)).WriteShortFloat(0).WriteShortFloat(1);
  stop->WriteInt16(0).Write(rt::Vector3()).WriteShortFloat(0).WriteShortFloat(1);
  stop->WriteInt16(159).Write(rt::Vector3(0, 5, 159)).WriteShortFloat(0).WriteShortFloat(1);
  Deliver(stop);
  EXPECT_TRUE(moved(160));
  EXPECT_FALSE(moved(159)) << "the batch ended at id 0";
}

TEST_F(MsgLoopTest, BlockedEmotesAndAFailingHandlerEndTheFramesDrainAndTheRestWaits) {
  two->health->timeFromAwake = 1;
  two->health->SetHp(100);
  // The emote id travels as text, which is what allows ids that are no number and an empty one to
  // be sent at all.
  auto emote = [](const char* id) {
    return Ordinary(MsgType::GAME_PLAYER_USE_FACIAL)->WriteInt64(1002).Write(id).shared_from_this();
  };
  Settings* settings = Settings::ins();
  ASSERT_NE(settings, nullptr);
  struct Case {
    const char* what;
    bool blocked;
    const char* emote;
    std::vector<std::string> logs;
  };
  const Case cases[] = {
      {"blocked emotes", true, "12", {}},
      {"an emote id that is no decimal number",
       false,
       "12a",
       {"E|MsgLoop GAME_PLAYER_USE_FACIAL: emote \"12a\" is not a decimal number"}},
      {"an empty emote id", false, "", {"E|MsgLoop GAME_PLAYER_USE_FACIAL: emote \"\" is not a decimal number"}},
  };
  // The hit points left by the last case. The three cases send 90, 80 and 70, and before each
  // damage arrives the character still has 100, 90 and 80.
  int hp = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings->blockFacial = c.blocked;
    hp -= 10;
    testsupport::LogCapture log;
    // The emote goes in ahead of the damage. Only in this order can the damage show whether the
    // drain went on after the emote.
    session->Receive(*emote(c.emote));
    // The third argument is the hit points left after the hit, not the amount taken off.
    session->Receive(*Msg::MsgPlayerTakeDamage(2, 3, hp, 10));
    Frames(1);
    EXPECT_EQ(two->health->hp(), hp + 10) << "the damage waits";
    EXPECT_EQ(ETGateBridge::PlumeMsgQueue.size(), 1u);
    // Blocked emotes end the drain silently, while an id that cannot be read does so with an error
    // line.
    EXPECT_EQ(Logged(log), c.logs);
    Frames(1);
    EXPECT_EQ(two->health->hp(), hp) << "and comes the next frame";
  }
  // A decimal id plays, and the drain goes on.
  settings->blockFacial = false;
  // Leading zeros are accepted, as the id only has to consist of decimal digits.
  session->Receive(*emote("007"));
  session->Receive(*Msg::MsgPlayerTakeDamage(2, 3, 50, 10));
  Frames(1);
  EXPECT_EQ(two->health->hp(), 50);
}

TEST_F(MsgLoopTest, TheReceiveRefusesMessagesNoReaderTakes) {
  struct Case {
    const char* what;
    RecordingBattleSession::Bytes bytes;
    bool queued;
  };
  // 20480 bytes is the largest size taken, header included. The first two bytes make it a
  // well-formed ordinary message, so the size alone decides; the copy with one byte added is 20481
  // long and refused.
  RecordingBattleSession::Bytes largest(20480, 0);
  largest[0] = 1;
  largest[1] = uint8_t(MsgType::GAME_PARKOUR_PROCESS_RESULT);
  RecordingBattleSession::Bytes over = largest;
  over.push_back(0);
  const Case cases[] = {
      {"the largest message a reader takes", largest, true},
      {"one byte more", over, false},
      {"nothing", {}, false},
      {"a marker alone", {1}, false},
      {"a bare header", {1, 9}, true},
      {"a custom command without its command", {1, 7}, false},
      {"a bare custom command", {1, 7, 12}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    session->Receive(c.bytes);
    // No frame is stepped, so this shows the decision of the receive itself, before a handler sees
    // the message.
    EXPECT_EQ(ETGateBridge::PlumeMsgQueue.size(), c.queued ? 1u : 0u);
    // The warning must appear exactly when the message is not queued, and it gives the message's
    // size.
    EXPECT_EQ(log.Has("battle message of " + std::to_string(c.bytes.size()) + " bytes refused", rt::LogType::Warning),
              !c.queued);
    // Nothing drains the queue in this test, so it is emptied by hand to let the next case count
    // from zero.
    ETGateBridge::PlumeMsgQueue.clear();
  }
}

// ---- the remote status ----

TEST_F(MsgLoopTest, AReceivedStatusSteersTheRemoteCharacterAndPullsItToThePosition) {
  two->aggress->timeLeft = 1;
  two->aggress->timeStampingHitLeft = 1;
  // The target is set relative to where the character stands, half a unit up and two along z, so
  // it is a bit over two units away wherever the seat was placed.
  const rt::Vector3 target = two->syncPlayer->GetRootPosition() + rt::Vector3(0, 0.5f, 2);
  Deliver(Status(Cmd(CustomMsgType::player_status), 2, target, 4));
  EXPECT_TRUE(two->syncPlayer->hasSync);
  EXPECT_EQ(two->motivationStatus, MotivationStatus(3));
  // The tolerance allows for the short form in which the stick value travels.
  EXPECT_NEAR(two->physics->stand->JoyStickY, 0.5f, 1e-6f);
  EXPECT_LT(two->aggress->timeLeft, 0.5f) << "status 4: a punch";
  // Both distances are measured to the target kept after the delivery, so they can be compared
  // with each other.
  const rt::Vector3 end = two->syncPlayer->mPositionEnd;
  const float before = rt::Vector3::Distance(two->transform()->position(), end);
  Frames(30);
  const float after = rt::Vector3::Distance(two->transform()->position(), end);
  // Makes sure there was a real distance to cover. Without it the 5 percent check would say little
  // about the pull.
  EXPECT_GT(before, 1);
  EXPECT_LT(after, 0.05f * before) << "pulled toward the received position";

  // A shot: the bullet's fields follow; without a weapon there is nothing to fire.
  {
    testsupport::LogCapture log;
    Deliver(Status(Cmd(CustomMsgType::player_status), 2, target, 6, {0, 1, 1}, {0, 0, 1}));
    EXPECT_TRUE(log.Has(" recv fire pack but there has no weapon", rt::LogType::Warning));
  }
  // A position that is no number: one report to the room for that character, however many follow.
  session->sent.clear();
  const rt::Vector3 lastEnd = two->syncPlayer->mPositionEnd;
  const rt::Vector3 bad(0, kNaN, 1);
  for (int i = 0; i < 3; ++i) Deliver(Status(Cmd(CustomMsgType::player_status), 2, bad, 2));
  std::vector<MsgPtr> reports;
  // The client may send other messages during these frames, so the reports are picked out by type.
  for (size_t i = 0; i < session->sent.size(); ++i)
    if (session->SentMessage(i)->Type() == MsgType::GAME_PHYSICE_BAD) reports.push_back(session->SentMessage(i));
  ASSERT_EQ(reports.size(), 1u);
  MsgPtr report = reports[0];
  // The body is read in the order it was written, first the seat and then the account, so these
  // two checks cannot change places.
  EXPECT_EQ(report->Byte(), 2);
  EXPECT_EQ(report->Long(), 1002);
  // A NaN target would be unequal to everything, so this equality also shows that the bad position
  // was not taken over.
  EXPECT_EQ(two->syncPlayer->mPositionEnd, lastEnd) << "nothing else applied";
}

TEST_F(MsgLoopTest, StatusOfCharactersThisClientDrivesIsIgnored) {
  server->ishost = true;
  // One frame as host passes before the bot's target is noted, so that changes which come with the
  // new role are not mistaken for the effect of the message.
  Frames(1);
  const rt::Vector3 botEnd = bot->syncPlayer->mPositionEnd;
  Deliver(Status(Ordinary(MsgType::GAME_AI_PLAYER_STATUS), 4, {0, 9, 9}, 2));
  EXPECT_FALSE(bot->syncPlayer->hasSync) << "the host drives its bots";
  EXPECT_EQ(bot->syncPlayer->mPositionEnd, botEnd);
  Deliver(Status(Cmd(CustomMsgType::player_status), 1, {0, 9, 9}, 2));
  EXPECT_FALSE(me->syncPlayer->hasSync) << "the own character";
}

// ---- error lines of normal roads ----

TEST_F(MsgLoopTest, ErrorLinesOfNormalRoadsAreKnownAndUnknownTypesAreNot) {
  struct Road {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> lines;
  };
  // The body gives the map, the own seat and a count of one, then the one player already there:
  // account 1002 on seat 2. The mode is set inside the lambda because each road runs only after
  // its own fresh set-up.
  auto join = [&](int map, int ownSeat, BattleMode mode) {
    GameMgr::mode = mode;
    auto m = Cmd(CustomMsgType::join_room);
    m->WriteInt32(map).WriteInt32(0).WriteInt64(0).WriteInt32(ownSeat).WriteByte(1);
    m->WriteInt64(1002).WriteByte(2).WriteBool(false).WriteByte(3);
    Deliver(m);
  };
  const std::vector<Road> roads = {
      {"a join with a player already there",
       [&] { join(0, 1, BattleMode::Team1); },
       {"CustomMsgType.join_room", "lazyCreatePlayers", "lazyCreatePlayers"}},
      {"a late join into a running Team1 level",
       [&] { join(101, 1, BattleMode::Team1); },
       {"CustomMsgType.join_room", "lazyCreatePlayers", "lazyCreatePlayers", "TerrainBox333333333",
        "UIPanelTeam1PreLoading   2222222"}},
      {"a late join into a running wild melee",
       [&] { join(101, 1, BattleMode::T1WildMelee); },
       {"CustomMsgType.join_room", "lazyCreatePlayers", "lazyCreatePlayers", "TerrainBox333333333",
        "UIPanelTeam1PreLoading   1111111"}},
      {"a leave",
       [&] { Deliver(Cmd(CustomMsgType::player_leave)->WriteByte(4).shared_from_this()); },
       {"player_leave 4"}},
      {"a wild-melee respawn",
       [&] {
         // Nobody sits on seat 12, yet the respawn line is logged with that number.
         GameMgr::mode = BattleMode::T1WildMelee;
         Deliver(Ordinary(MsgType::GAME_PLAYER_RELIVE)->WriteByte(12).WriteInt32(0).shared_from_this());
       },
       {"GAME_PLAYER_RELIVE=====12"}},
      {"the datagram port",
       [&] { Deliver(Cmd(CustomMsgType::udp_info)->WriteInt32(1).WriteInt32(2).WriteInt32(30517).shared_from_this()); },
       {"30517"}},
      {"a forced level change with the lobby's terrain",
       [&] {
         mgr->ChangeSceneLevelForce(LoadMapInfo{101, 0, 0});
         Frames(1);
       },
       {"TerrainBox2222222222"}},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    // Each road starts from a newly built room, because a join or a level change would alter the
    // lines of the roads after it. The first pass takes down the room the fixture made.
    TearDown();
    SetUp();
    // The capture starts after the set-up, so errors logged while seating the players are not
    // counted as the road's.
    testsupport::LogCapture log;
    r.run();
    std::vector<std::string> errors = log.Errors();
    // First the exact lines in order, then each against the list of known ones. A changed line
    // thus fails here even if the list would accept it.
    EXPECT_EQ(errors, r.lines);
    for (const std::string& line : errors) EXPECT_TRUE(IsKnownErrorLine(line)) << line;
  }
  // Near misses of the known lines: letters or nothing where a number belongs, a trailing space,
  // or a type the loop does not know. They must stay unknown, so that a pattern in the list made
  // too wide is noticed.
  for (const char* line :
       {"parse type:GAME_PARKOUR_GAMERESTART", "parse type:57", "unknow custom cmd type:CUSTOM_CMD   21",
        "MsgLoop GAME_PLAYER_USE_FACIAL: emote \"x\" is not a decimal number", "player_leave x",
        "GAME_PLAYER_RELIVE=====", "lazyCreatePlayers "})
    EXPECT_FALSE(IsKnownErrorLine(line)) << line;
}

// ---- the room's own senders ----

TEST_F(MsgLoopTest, TheRoomsSpawnAndBossSendersWriteTheirBytes) {
  using Bytes = RecordingBattleSession::Bytes;
  // Picks the sent messages of one type by their second byte, after the marker. The size test
  // comes first so that a shorter one is not read past its end.
  auto sentOf = [&](MsgType type) {
    std::vector<Bytes> out;
    for (const Bytes& b : session->sent)
      if (b.size() >= 2 && b[1] == uint8_t(type)) out.push_back(b);
    return out;
  };
  // A client that is not the host gets null, sends nothing and makes nothing.
  EXPECT_EQ(room->SendSpawnObject(90, 1, {0, 3, 1}, {}), nullptr) << "not the host: nothing";
  EXPECT_TRUE(sentOf(MsgType::GAME_SPAWN_OBJECT).empty());
  EXPECT_TRUE(mgr->mSpawnObjects.empty());

  server->ishost = true;
  room->_AutoGenSpawnIdBaseOnThisMap = 40;
  // The counter goes up first and then gives the id: 40 becomes 41, and the object is sent as 41.
  // Of the position (0, 3, 1) only y and z are written, as little-endian floats, so 3 appears as
  // 00 00 40 40 and 1 as 00 00 80 3F.
  rt::GameObject* made = room->RequestSpawnObject(1, {0, 3, 1}, {});
  ASSERT_NE(made, nullptr) << "the host makes it itself";
  EXPECT_EQ(room->_AutoGenSpawnIdBaseOnThisMap, 41) << "the host keeps its counter";
  // 28, id 41, asset 1, position (3, 1), rotation (0, 0).
  EXPECT_THAT(sentOf(MsgType::GAME_SPAWN_OBJECT),
              ElementsAre(Bytes{0x01, 0x1C, 41,   0,    0,    0, 1, 0, 0, 0, 0x00, 0x00, 0x40,
                                0x40, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0,    0,    0}));

  room->SendPlayerChangeToBoss(2);
  room->SendPlayerChangeToBossNormal(3);
  // 0x14 is type 20 and 0x15 in the next check is type 21. The seat follows as four bytes, lowest
  // first.
  EXPECT_THAT(sentOf(MsgType::PLAYER_CHANGE_TO_BOSS), ElementsAre(Bytes{0x01, 0x14, 2, 0, 0, 0}));
  EXPECT_THAT(sentOf(MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL), ElementsAre(Bytes{0x01, 0x15, 3, 0, 0, 0}));
}

}  // namespace
}  // namespace leveltest
