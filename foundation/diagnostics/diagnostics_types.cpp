// Registration of the developer types of this folder.
#include "foundation/diagnostics/client_profile_check.h"
#include "foundation/diagnostics/msg_stream_gc_test.h"
#include "foundation/diagnostics/person.h"
#include "foundation/diagnostics/physics_performance_test.h"
#include "foundation/diagnostics/sphere_demo.h"
#include "foundation/diagnostics/test_physics_raycast.h"
#include "runtime/engine/type_registry.h"

// Run is a static member, so what is registered here is a plain function pointer that needs no
// instance.
RT_TYPE(ClientProfileCheck, rt::ScriptBehaviour) { t.Method("Run", &ClientProfileCheck::Run); }
RT_TYPE(MsgStreamGCTest, rt::ScriptBehaviour) {}
RT_TYPE(MiscStuff, rt::ScriptBehaviour) {}
// No base is named because Person is a plain struct, not a component; its fields are listed one by
// one under their exact member names.
RT_TYPE(Person) {
  t.Field("name", &Person::name);
  t.Field("Age", &Person::Age);
  t.Field("AAA", &Person::AAA);
  t.Field("AAAAA", &Person::AAAAA);
}

RT_TYPE(SphereDemo, rt::ScriptBehaviour) {}

RT_TYPE(PhysicsPerformanceTest, rt::ScriptBehaviour) {}

RT_TYPE(TestPhysicsRaycast, rt::ScriptBehaviour) { t.Field("radius", &TestPhysicsRaycast::radius); }
