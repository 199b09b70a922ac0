#include "net/battle/msg_types.h"

#include "runtime/engine/type_registry.h"

#define RT_MSG_ENUM_NAME(name, value) t.Value(#name, T::name);

RT_TYPE(MsgType) {
  using T = MsgType;
  RT_MSG_TYPES(RT_MSG_ENUM_NAME)
}
RT_TYPE(CustomMsgType) {
  using T = CustomMsgType;
  RT_CUSTOM_MSG_TYPES(RT_MSG_ENUM_NAME)
}
RT_TYPE(MsgTypeGameLogic) {
  using T = MsgTypeGameLogic;
  RT_MSG_TYPES_GAME_LOGIC(RT_MSG_ENUM_NAME)
}
