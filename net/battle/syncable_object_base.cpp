/*
 * Exposes the sync id by name through the type registry.
 */
#include "net/battle/syncable_object_base.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(SyncableObjectBase, rt::ScriptBehaviour) { t.Field("id", &SyncableObjectBase::id); }
