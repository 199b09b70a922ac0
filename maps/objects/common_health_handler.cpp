#include "maps/objects/common_health_handler.h"

#include "foundation/core/events.h"
#include "foundation/util/extension.h"
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(CommonHealthHandler::Tag) {
  t.Value("None", CommonHealthHandler::Tag::None);
  t.Value("MapObjectBoss3", CommonHealthHandler::Tag::MapObjectBoss3);
}
RT_TYPE(CommonHealthHandler, rt::MonoBehaviour) {
  t.Field("max_hp", &CommonHealthHandler::max_hp);
  t.Field("hp", &CommonHealthHandler::hp);
  t.Field("_Tag", &CommonHealthHandler::_Tag);
  t.Field("curBloodBars", &CommonHealthHandler::curBloodBars);
  t.Method("TakeDamageNet", &CommonHealthHandler::TakeDamageNet);
}

void CommonHealthHandler::Awake() { sync = Extension::GetComponentFully<SyncableMapObject>(gameObject()); }

void CommonHealthHandler::TakeDamageNet(int type, int64_t uuid, int new_hp) {
  (void)type;
  if (new_hp <= 0 && !isDie) {
    isDie = true;
    if (SyncableMapObject* s = sync.get()) s->Die(uuid);
  }
  hp = new_hp;
  Base::Events::ins()->FireLua("uib", "CommonHealthHandlerHpChange",
                 {rt::Variant(int(_Tag)), rt::Variant(hp), rt::Variant(max_hp), rt::Variant(curBloodBars)});
}
