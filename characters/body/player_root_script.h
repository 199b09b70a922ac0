#pragma once
// The character hub.
#include "runtime/engine/component.h"

class PlayerRootScript : public rt::MonoBehaviour {};
