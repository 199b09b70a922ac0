#pragma once
// Everything the engine core offers, for code that wants one include.
#include "runtime/engine/application.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/engine/log.h"
#include "runtime/engine/object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
