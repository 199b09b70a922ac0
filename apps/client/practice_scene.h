#pragma once
// The practice ground, the offline road: the local fighter (driven by a bot brain) and three bots
// on a packaged battle map (the arena unless another is chosen), with the shipped weapons dropping in; every death goes
// through the game manager's kill handling (slow motion and the round text), until one fighter is left.
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class ManualClock;
}

namespace practice {

// The fighters' colour ids by seat, the local fighter's first (their line colour is the role
// colour of the id). A colour id also gives a role; these four raise a factor that counts only
// with a weapon of a kind or in a jump (melee 2, guns 4, throws 5, jumps 3), never one that counts
// in every exchange (movement 1, unarmed hits 6, defence 7), so no seat starts with an edge.
constexpr int kFighterColorIds[] = {2, 4, 5, 3};

// The packaged battle maps, sorted: every packaged map with a start point for each fighter, but
// the tutorial's own map. Reads the package's maps bundle.
std::vector<std::string> BattleMaps();
// Chooses the battle map the next "Practice" scene stands on; false, and the choice kept, for a
// name BattleMaps() does not list.
bool SetMap(std::string_view name);
// The chosen battle map ("flat_arena" until another is chosen).
const std::string& ChosenMap();
// Why the packaged maps cannot carry the offline fight on map `name`, as one line naming the map's
// file and the reason (a document that is empty or refused, a map that is missing or seats too
// few); "" when they can. Every packaged map must read; `name` (unless empty) must seat every
// fighter.
std::string MapProblem(const std::string& name);

// Makes `seed` decide the run, before the scene loads: it seeds the shared generator (mixed) and
// starts `clock`'s wall time `seed` seconds after a fixed moment, since the settings reseed the
// generator from the wall clock when the fight starts.
void SeedRun(rt::ManualClock& clock, int seed);

// Registers the scene "Practice" with the scene manager.
void Register();
// The fight is over: a moment ago no more than one fighter was left.
bool Finished();
// Once the fight is over, the seat (from 1) of the last one left; 0 before, or when nobody is.
int WinnerSeat();
// Prints the fight: what the scripts received, hit points over time, what each fighter did with
// weapons (pick-ups, shots and swings, throws, drops, thrown hits), every knock-out (when, by whom,
// the round text shown, who was left) and the last one left, or that nobody or several are left.
void Report();
// Renders the last frame through the battle camera, framing every fighter, into a PNG file; false
// (with a log line) on failure.
bool Capture(const std::string& path);
// Follows the fight with a picture sequence's framing; call after every frame. On every `every`th
// frame (by `frame`, counted from 1) also writes the picture through the battle camera to
// `dir`/frame_000120.png and so on. False (with a log line) when a picture could not be written.
bool SequenceFrame(int frame, int every, const std::string& dir);

// An orthographic side view of the plane: the picture's centre (z across, y up) and half-height.
struct SideView {
  float midZ = 0, midY = 0, halfHeight = 0;
};
// The view that shows everything in [zMin, zMax] x [yMin, yMax] with `margin` on every side, its
// bottom exactly `margin` below yMin (where the fighters' ground is), never smaller than
// `minHalfHeight`.
SideView FitSideView(float zMin, float zMax, float yMin, float yMax, float aspect, float margin, float minHalfHeight);
// A sequence's next view, `dt` seconds after `current`, following `target`: it moves and grows
// toward the target smoothly (most of the way in about a second) and shrinks more slowly, so the
// framing does not jump with every swing of a limb; yet it always shows [zMin, zMax] x
// [yMin, yMax] whole.
SideView FollowSideView(const SideView& current, const SideView& target, float zMin, float zMax, float yMin, float yMax,
                        float aspect, float dt);

}  // namespace practice
