// Reflection of the character looks.
#include "characters/skins/character_looks.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(CharacterMiscSet, rt::MonoBehaviour) {}
RT_TYPE(PlayerHeadVisual, rt::MonoBehaviour) {}
RT_TYPE(Skin::CharacterSkin, rt::MonoBehaviour) {}
RT_TYPE(Skin::SetSkinPartColor, rt::MonoBehaviour) {}
