/*
 * Registers an empty marker component that adds no fields or methods to its base.
 */
#include "app/scene/destroy_when_scene_changed.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(DestroyWhenSceneChanged, rt::ScriptBehaviour) {}
