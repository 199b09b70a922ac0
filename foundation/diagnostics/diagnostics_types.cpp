// Registration of the small developer types of this folder.
#include "foundation/diagnostics/client_profile_check.h"
#include "foundation/diagnostics/msg_stream_gc_test.h"
#include "foundation/diagnostics/person.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(ClientProfileCheck, rt::ScriptBehaviour) { t.Method("Run", &ClientProfileCheck::Run); }
RT_TYPE(MsgStreamGCTest, rt::ScriptBehaviour) {}
RT_TYPE(MiscStuff, rt::ScriptBehaviour) {}
RT_TYPE(Person) {
  t.Field("name", &Person::name);
  t.Field("Age", &Person::Age);
  t.Field("AAA", &Person::AAA);
  t.Field("AAAAA", &Person::AAAAA);
}
