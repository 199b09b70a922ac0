#pragma once
// The boss form's displays on a character.
#include "runtime/engine/component.h"

class BossParticle : public rt::MonoBehaviour {};
class BossAim : public rt::MonoBehaviour {};
class BossNormal : public rt::MonoBehaviour {};
