#pragma once
// The networked main job: the client in a room of the battle relay, as its host (the room's first
// player) or as another player (--seat). It does what the
// scripts would do after a match: hands the room to the bridge as the match-found push, writes the
// bots' records and its own identity, picks the mode Team1 and loads the battle scene "GameLobby";
// once every seat has its character it ends the pre-loading countdown. A bot brain drives the
// local fighter. The levels and their kills, crown holders and the places come from the script
// events of the battle.
//
// Same seed, same result: at the end of a frame that sent the enter request, a heartbeat, or a
// battle message the relay answers or decides, one more heartbeat goes out last and the frame
// waits (at most 10 s of wall time) for its answer. The relay handles a session in order, so all
// that the frame caused has arrived by then, and the next frame sees it whatever the speed.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/client/room_file.h"
#include "runtime/engine/log.h"

namespace BattleExit {
inline constexpr int kDone = 0;    // round over, match over, a leave, the frame limit asked for
inline constexpr int kFailed = 1;  // an error outside the known error lines
inline constexpr int kBadUsage = 2;
inline constexpr int kLostSession = 3;  // the lost-session or kick dialog
inline constexpr int kNoAnswer = 4;     // the relay did not answer within 10 s
inline constexpr int kUnfinished = 5;   // the default frame limit reached with the battle unfinished
}  // namespace BattleExit

struct BattleRecord;

// What a road built on the battle changes: the modes the scripts would choose, the end of the
// pre-loading, and what it watches and reports. The plain battle takes the defaults.
class BattleRoadFlavour {
 public:
  virtual ~BattleRoadFlavour() = default;
  // After the match push: the battle mode, the map game mode and the entry mode.
  virtual void ChooseModes();
  // Then the room's data and the battle scene "GameLobby" (a selector does both).
  virtual void EnterRoom(int64_t room, int32_t token);
  // Every seat has its character: the pre-loading countdown ends.
  virtual void PreloadingDone();
  // After each frame; true ends the run as the match's end.
  virtual bool AfterFrame(BattleRecord& record) {
    (void)record;
    return false;
  }
  // Every battle message this client receives, and every one it sends, as bytes.
  virtual void Heard(const std::string& bytes) { (void)bytes; }
  virtual void Sent(const std::string& bytes) { (void)bytes; }
  // The match's result was decided on this client (its host then is the result's "host").
  virtual bool MatchDecided() const { return false; }
  // The record's last changes, before its final stock is taken, printed and written.
  virtual void Complete(BattleRecord& record) { (void)record; }
  // Lines of its own before the report's end line ("" for none; no trailing newline).
  virtual std::string Report(const BattleRecord& record) const {
    (void)record;
    return "";
  }
  // The result file's text with what the road adds.
  virtual std::string ResultJson(const std::string& battleJson) const { return battleJson; }
};

struct BattleRoadOptions {
  RoomFile room;
  std::string roomPath;  // shown with --verbose
  int seed = 1;
  // On the battle road: 15 min of game time.
  static constexpr int kDefaultFrames = 54000;
  int frames = kDefaultFrames;
  bool framesAsked = false;  // --frames was given: reaching it is a success
  double frameTime = 1.0 / 60.0;
  bool verbose = false;    // loopback addresses in the output
  std::string resultPath;  // --result FILE, "" for none
  // How long a frame waits for the relay's answer (wall time).
  double answerWaitSeconds = 10;
  // Null: the plain battle.
  std::shared_ptr<BattleRoadFlavour> flavour;
  int seat = 0;         // the player this client is, by seat; 0: the room's first
  int pace = 0;         // game seconds per wall second; 0: unpaced
  double leaveAt = -1;  // game seconds after which the client leaves; below 0: never
  // During play the own fighter, while unarmed, asks for a weapon lying in the level (each frame,
  // as a touch of it would): a pick-up by this client, whatever its brain does.
  bool grabWeapons = false;
  // The room came from matchmaking: the bridge runs already and has taken the match push (which
  // counted the mode and asked the scripts), so neither is done again; the room's number is
  // learnt when the relay seats the client.
  bool matched = false;
  // Error lines logged before the road started (the matchmaking's), counted with the battle's.
  int errorsBefore = 0, knownBefore = 0;
};

// A log line as the battle shows it: on stderr with its type, the loopback addresses hidden unless
// `verbose`; what kind of line it is for the counts.
enum class LogLineKind { Other, KnownError, Error };
LogLineKind EchoBattleLogLine(const std::string& message, rt::LogType type, bool verbose);

// How the battle ended for this client (the result file's "end").
enum class BattleEnd { None, RoundOver, MatchOver, Left, LostSession, NoAnswer, FrameLimit };
const char* BattleEndName(BattleEnd end);

// How near a remote fighter counts as at its latest status position, in units: the position is
// the mean of the body parts, and a copy that stands lower than its sender (a bot's copy at times
// sags some 0.8 below it) is in the same place in another pose.
inline constexpr float kPullNear = 0.75f;

// What the battle showed, for the printed report and the result file.
struct BattleRecord {
  struct Kill {
    int killer = 0;  // seat, 0 without a credited killer
    int victim = 0;
    std::string victimName;  // only for a victim without a seat
    double t = 0;            // game seconds since the level's play started
  };
  struct Level {
    int scene = 0;
    int king = 0;  // the crown holder's seat, 0 for none yet
    std::vector<Kill> kills;
    std::vector<int32_t> weapons;  // the spawn ids the relay gave the level's weapons, in order
  };
  // A weapon pick-up the relay passed on, and whether the seat's fighter held that weapon once
  // this client had read it.
  struct PickUp {
    int seat = 0;
    int32_t weapon = 0;  // its spawn id
    int index = 0;       // the weapon's kind, counted from 1
    bool held = false;
  };
  struct Player {
    int seat = 0;
    std::string uuid, name;
    bool bot = false;  // the relay made the seat a bot
    int kills = 0, deaths = 0, crowns = 0, score = 0;
    int place = 0;           // 0 before the round's result
    bool botDriven = false;  // a bot drove the seat's fighter when last looked at (a leaver's does)
  };
  int64_t room = 0;
  int seed = 0;
  double duration = 0;  // game seconds
  int frames = 0;
  BattleEnd end = BattleEnd::None;
  std::vector<Level> levels;
  std::vector<Player> players;   // by seat
  std::vector<int> places;       // seats, first place first
  std::vector<int32_t> weapons;  // every spawn id the relay gave a weapon, in order
  std::vector<PickUp> pickups;   // in the relay's order
  // The remote pull as a client that is not host sees it, during play: frames that looked at the
  // other seats' fighters, and the longest game time one of them took to reach (come within
  // kPullNear, plus the distance between its last two statuses) the position of a status that was
  // its latest on some frame, counted from that frame.
  int pullChecks = 0;
  double pullFarLongest = 0;
  int host = 0;    // the seat of the room's host at the end, 0 for none known
  int errors = 0;  // error lines outside the known ones
  int knownErrorLines = 0;
};

// The report lines of a record, as the run prints them (no trailing newline on the last).
std::string BattleReport(const BattleRecord& record);
// The result file's JSON text: {"seed", "room", "duration", "frames", "end", "host" (the host's
// seat at the end), "levels": [{"scene", "king", "kills": [{"killer" (null for none), "victim",
// "t"}]}], "players": [{"seat", "uuid", "name", "bot", "bot_driven", "kills", "deaths", "crowns",
// "score", "place"}], "places" (seats, first place first), "weapons" (every spawn id, in order), "pickups":
// [{"seat", "weapon", "index", "held"}], "pull": {"checks", "far_longest"}}; times in game seconds
// to the millisecond.
std::string BattleResultJson(const BattleRecord& record);
// The exit code of a finished record.
int BattleExitCode(const BattleRecord& record, bool framesAsked);

class BattleRoad {
 public:
  explicit BattleRoad(BattleRoadOptions options);
  ~BattleRoad();
  BattleRoad(const BattleRoad&) = delete;
  BattleRoad& operator=(const BattleRoad&) = delete;

  // Before the first frame: the session framework and the bridge's pushes, the start-up
  // components. False with `error` set when the road cannot start.
  bool Start(std::string& error);
  // One frame, and the wait for the relay when the frame needs it. False once the run is over.
  bool Frame();
  // Asks the run to end as a leave the user asked for (the next frame closes the battle).
  void Leave() { leaveAsked_ = true; }
  // Prints the report, writes the result file when asked; the exit code.
  int Finish();

  const BattleRecord& record() const { return record_; }
  // The room file's player this client is.
  const RoomFile::Player& Me() const;
  int framesRun() const { return record_.frames; }

  struct Impl;

 private:
  BattleRoadOptions options_;
  BattleRecord record_;
  bool leaveAsked_ = false;
  std::unique_ptr<Impl> impl_;
};
