#pragma once
// What the level flow does to a character's bodies: freezing them for a carry, reading the hip,
// moving every body by one offset, and the start point of a seat.
#include "runtime/math/vector.h"

class PlayerRootScript;
class SceneLevelInfo;

namespace CharacterPlacement {

// Gives the list the freezes and moves gather a character's bodies in its room now, so that the
// first revival of a battle allocates nothing (call it when a battle's mode manager is made).
void Prime();
// Every rigid body under the character's root becomes kinematic (or dynamic).
void SetBodiesKinematic(PlayerRootScript* p, bool kinematic);
// The hip's world position; false without a hip.
bool HipPosition(const PlayerRootScript* p, rt::Vector3& out);
// Every rigid body of the character moves by `offset`.
void MoveBodies(PlayerRootScript* p, const rt::Vector3& offset);
// The character's root goes to `target` and every body by the offset that brings the hip there.
// With `check`, false (no body moved) when a body would land on a position that is not valid.
bool MoveHipTo(PlayerRootScript* p, const rt::Vector3& target, bool check);
// The seat of the character's synced player (1..4); 0 without one.
int SeatOf(const PlayerRootScript* p);
// The start point of `seat` on `level` (entry seat - 1); false when the level has none.
bool StartPoint(const SceneLevelInfo* level, int seat, rt::Vector3& out);
// The character is carried and placed by this client: its own, or a bot on the host.
bool MovedHere(const PlayerRootScript* p);

}  // namespace CharacterPlacement
