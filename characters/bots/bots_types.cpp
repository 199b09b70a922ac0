// Reflection of the bot components.
#include "characters/bots/ai_manager.h"
#include "characters/bots/simple_ai2.h"
#include "runtime/engine/type_registry.h"

// Registers the bot components under their base class; of the three, JackstrawAI lists fields, its
// two walking distances.
RT_TYPE(SimpleAI2, rt::ScriptBehaviour) {}
RT_TYPE(JackstrawAI, rt::ScriptBehaviour) {
  t.Field("minOffset", &JackstrawAI::minOffset);
  t.Field("maxOffset", &JackstrawAI::maxOffset);
}
RT_TYPE(Client::AI::AIManager, rt::ScriptBehaviour) {}
