#pragma once
// Marks an object that goes when a new level starts or a test play ends.
#include "runtime/engine/component.h"

class DestroyWhenSceneChanged : public rt::ScriptBehaviour {};
