#pragma once
// Markers of a character template's effect children: the punch flash seen by others, the punch
// flash of the local attacker, and the red screen alert of the local victim; and the parts of a
// bullet-hit effect that follow the hit body.
#include "runtime/engine/component.h"

class PunchHitParticle : public rt::ScriptBehaviour {};
class PunchHitOtherParticle : public rt::ScriptBehaviour {};
class PunchRedAlert : public rt::ScriptBehaviour {};
class HitEffectFollow : public rt::ScriptBehaviour {};
