#pragma once
// The body's physics hub: owns the physics parts the body systems work on.
#include "runtime/engine/component.h"

class PlayerPhysicsMisc : public rt::MonoBehaviour {};
