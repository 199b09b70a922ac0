/*
 * Expands the header's lists twice: into registry declarations that pair each enumerator with its
 * spelling, and into the switches behind the two name functions, where a number without a case
 * falls through to null.
 */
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

#define RT_MSG_NAME_CASE(name, value) \
  case T::name:                       \
    return #name;

const char* MsgTypeName(MsgType type) {
  using T = MsgType;
  switch (type) { RT_MSG_TYPES(RT_MSG_NAME_CASE) }
  return nullptr;
}

const char* CustomMsgTypeName(CustomMsgType type) {
  using T = CustomMsgType;
  switch (type) { RT_CUSTOM_MSG_TYPES(RT_MSG_NAME_CASE) }
  return nullptr;
}
