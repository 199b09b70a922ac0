/*
 * Takes a battle from the command line's options to an exit code. The check settles whether the
 * room comes from a file or from matchmaking and leaves that in process-wide statics. The run
 * reads them, fills the road's options and steps the battle frame by frame until it ends, taking
 * the pictures asked for between frames. A signal only raises a flag, which the frame loop looks
 * at before each frame.
 */
#include "apps/client/battle_entry.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/client/battle_road.h"
#include "apps/client/client_options.h"
#include "apps/client/match_entry.h"
#include "apps/client/net_settings.h"
#include "apps/client/roads.h"
#include "apps/client/screen_picture.h"
#include "runtime/render/screen.h"
#include "tools/command_line/command_line.h"

namespace {

// SIGINT and SIGTERM during a battle: leave it as the user asked.
volatile std::sig_atomic_t g_leave = 0;
// Little is allowed inside a signal handler, so it sets the flag and leaves the work to the frame
// loop.
extern "C" void AskToLeave(int) { g_leave = 1; }

// The room file, read by the check.
RoomFile& CheckedRoom() {
  static RoomFile room;
  return room;
}
bool& Checked() {
  static bool checked = false;
  return checked;
}
// The battle's room comes from matchmaking.
bool& Matched() {
  static bool matched = false;
  return matched;
}

// --capture-every's pictures and --capture's last one: the screen with its HUD.
class ScreenPictures {
 public:
  // Keeps a reference and a pointer, so the options and the road's name must outlive this object.
  ScreenPictures(const ClientOptions& opt, const char* road) : opt_(opt), road_(road) {}

  void AfterFrame(int frame) {
    // Frames count from 1: with 30 the first pictures are of frames 30 and 60. After one failed
    // write no more are tried, so the error is printed once.
    if (opt_.captureEvery <= 0 || frame % opt_.captureEvery != 0 || failed_) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    failed_ = !Write((std::filesystem::path(opt_.captureDir) / name).string());
    count_ += !failed_;
  }

  // After the last frame; false when a picture could not be written (said once).
  bool Finish() {
    if (opt_.captureEvery > 0)
      std::printf("%s: %d pictures, every %d frames, of the screen to %s\n", road_, count_, opt_.captureEvery,
                  opt_.captureDir.c_str());
    if (!opt_.capture.empty() && !failed_) {
      failed_ = !Write(opt_.capture);
      if (!failed_)
        std::printf("%s: captured the screen (%d x %d) to %s\n", road_, rt::Screen::width(), rt::Screen::height(),
                    opt_.capture.c_str());
    }
    return !failed_;
  }

 private:
  bool Write(const std::string& path) {
    // Through the battle scene's cameras, the canvases over them.
    std::string why;
    if (WriteScreenPicture(path, why)) return true;
    std::fprintf(stderr, "client: --capture: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
  }

  const ClientOptions& opt_;
  const char* road_;
  int count_ = 0;
  bool failed_ = false;
};

}  // namespace

int CheckBattleRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  const std::string roadName = ChosenRoad(opt);
  // The battle (and the script road) without a room file finds its room through the account servers.
  if (opt.room.empty() && (roadName == "battle" || roadName == "script") && !opt.netSettings.empty()) {
    // There is no room to read yet: MatchRoom() fills it during the run.
    Matched() = true;
    Checked() = true;
    return CheckPackageForRoad(run);
  }
  if (opt.room.empty()) {
    std::fprintf(stderr,
                 "client: --road %s needs --room FILE, or --net-settings to find a match (scripts/run.sh makes either "
                 "with the local peers)\n",
                 roadName.c_str());
    return cmdline::kBadUsage;
  }
  std::string error;
  if (!ReadRoomFile(opt.room, CheckedRoom(), error)) {
    std::fprintf(stderr, "client: --room: %s\n", error.c_str());
    return cmdline::kBadUsage;
  }
  // A seat of 0 or less means none was asked for, and the battle then plays the room's first
  // player.
  if (opt.seat > 0 && !CheckedRoom().PlayerOn(opt.seat)) {
    std::fprintf(stderr, "client: --seat: the room has no player on seat %d\n", opt.seat);
    return cmdline::kBadUsage;
  }
  // Set only once the room is read and the seat found, so a run after a failed check reads the
  // file again.
  Checked() = true;
  return CheckPackageForRoad(run);
}

int RunBattleRoad(const RoadRun& run) { return RunBattleRoadWith(run, nullptr, "battle"); }

int RunBattleRoadWith(const RoadRun& run, std::shared_ptr<BattleRoadFlavour> flavour, const char* roadName) {
  // The check reads the room; a caller that skipped it has it read now.
  if (!Checked())
    if (int code = CheckBattleRoad(run)) return code;
  const ClientOptions& opt = run.opt;
  BattleRoadOptions road;
  std::string error;
  MatchLog matchLog;
  if (Matched())
    if (int code = MatchRoom(run, CheckedRoom(), matchLog)) return code;
  // Copied only after MatchRoom() has had its chance to fill the room.
  road.room = CheckedRoom();
  road.matched = Matched();
  // Errors logged while matching came before the battle listens to the log; Start() adds them to
  // its own counts, and they weigh on the exit code.
  road.errorsBefore = matchLog.errors;
  road.knownBefore = matchLog.known;
  // Has to precede Start(), which fails when the bridge has no way to open a session.
  InstallBattleSessions();
  road.roomPath = opt.room;
  road.seed = opt.seed;
  // Reaching the limit counts as done only when the user set it; at the default limit the battle
  // is reported as unfinished.
  road.frames = run.framesAsked ? opt.frames : ClientOptions::kBattleFrames;
  road.framesAsked = run.framesAsked;
  road.frameTime = opt.frameTime;
  road.verbose = opt.verbose;
  road.resultPath = opt.result;
  road.seat = opt.seat;
  road.pace = opt.pace;
  road.leaveAt = opt.leaveAt;
  road.grabWeapons = opt.grabWeapons;
  road.flavour = std::move(flavour);
  BattleRoad battle(road);
  if (!battle.Start(error)) {
    std::fprintf(stderr, "client: %s\n", error.c_str());
    return cmdline::kFailed;
  }
  // Installed only after a successful start; until here the signals keep their earlier handling.
  std::signal(SIGINT, AskToLeave);
  std::signal(SIGTERM, AskToLeave);
  ScreenPictures pictures(opt, roadName);
  for (int frame = 1;; ++frame) {
    if (g_leave) battle.Leave();
    // The call that ends the battle may have run a frame too; that one gets no numbered picture,
    // only the one --capture asks for.
    if (!battle.Frame()) break;
    pictures.AfterFrame(frame);
  }
  // The last picture is taken before the battle's Finish() disconnects from the server.
  const bool pictured = pictures.Finish();
  const int code = battle.Finish();
  // The battle's own failure code wins; a failed picture only turns a 0 into kFailed.
  return code == 0 && !pictured ? cmdline::kFailed : code;
}
